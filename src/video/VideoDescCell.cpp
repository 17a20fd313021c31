/*
 * Builds a grid cell with a cover image above three labels. Whenever its frame is set, it lays
 * them out by the cell's width, and it fills the image, title and uploader labels from a list
 * item.
 */
#include "video/VideoDescCell.h"

#include "base/Pubilc.h"
#include "platform/services/ImageCache.h"
#include "video/VideoModels.h"

VideoDescCell::VideoDescCell(std::string reuseIdentifier)
    : ui::CollectionViewCell(std::move(reuseIdentifier)) {
    videoFirstimage_ = ui::make<ui::ImageView>();
    videoFirstimage_->setContentMode(ui::ContentMode::AspectFill);
    videoFirstimage_->setClipsToBounds(true);
    videoFirstimage_->setBackgroundColor(Pubilc::colorWithHexString("#222630"));
    descLabel_ = ui::make<ui::Label>();
    descLabel_->setFont(ui::Font::system(14));
    priceLabel_ = ui::make<ui::Label>();
    priceLabel_->setFont(ui::Font::system(12));
    DOCLabel_ = ui::make<ui::Label>();
    DOCLabel_->setFont(ui::Font::system(12));
    DOCLabel_->setTextColor(ui::Color::gray());
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{
             videoFirstimage_, descLabel_, priceLabel_, DOCLabel_}) {
        contentView()->addSubview(view);
    }
}

void VideoDescCell::setFrame(const ui::Rect& frame) {
    ui::CollectionViewCell::setFrame(frame);
    const double width = frame.width();
    // Fixed rows from the top: a 120-high cover, then the title at 124, the price at 146 and the
    // uploader at 158. A cell 160 wide gets labels 150 wide and a price 75 wide.
    videoFirstimage_->setFrame({0, 0, width, 120});
    descLabel_->setFrame({5, 124, width - 10, 20});
    priceLabel_->setFrame({5, 146, width / 2 - 5, 14});
    DOCLabel_->setFrame({5, 158, width - 10, 18});
}

void VideoDescCell::parseData(const protocol::VideoItem& item) {
    // The cover's address is encoded before the shared image cache loads it into the view; the
    // price label is not touched here.
    svc::ImageCache::shared().setImage(videoFirstimage_, Pubilc::URLEncodedString(item.vCover));
    descLabel_->setText(item.vTitle);
    DOCLabel_->setText(item.uName);
}
