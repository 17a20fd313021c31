/*
 * Builds an uploader's cell: a cover 170 high, then a row with the avatar, name, time since the
 * video came out and the comment count. setFrame places all of these from the cell's width.
 * pastedata fills the cell, with both images loaded through the shared image cache from
 * URL-encoded addresses.
 */
#include "video/ConcernCollectionCell.h"

#include "base/Pubilc.h"
#include "platform/services/ImageCache.h"
#include "video/VideoModels.h"

ConcernCollectionCell::ConcernCollectionCell(std::string reuseIdentifier)
    : ui::CollectionViewCell(std::move(reuseIdentifier)) {
    setBackgroundColor(ui::Color::white());
    showImage_ = ui::make<ui::ImageView>();
    showImage_->setContentMode(ui::ContentMode::AspectFill);
    showImage_->setClipsToBounds(true);
    DOCAvatarImage_ = ui::make<ui::ImageView>();
    DOCLabel_ = ui::make<ui::Label>();
    DOCLabel_->setFont(ui::Font::system(14));
    DOCOutTimeLabel_ = ui::make<ui::Label>();
    DOCOutTimeLabel_->setFont(ui::Font::system(12));
    DOCOutTimeLabel_->setTextColor(ui::Color::gray());
    commentIcon_ = ui::make<ui::ImageView>();
    commentIcon_->setImageNamed("commentIcon");
    commentNumberLabel_ = ui::make<ui::Label>();
    commentNumberLabel_->setFont(ui::Font::system(12));
    commentNumberLabel_->setTextColor(ui::Color::gray());
    noShopTipsView_ = ui::make<ui::View>();
    tipsView_VideoNameLabel_ = ui::make<ui::Label>();
    tipsView_watchVideoNumberLabel_ = ui::make<ui::Label>();
    tipsView_starVideoNumberLabel_ = ui::make<ui::Label>();
    tipsView_videoPriceLabel_ = ui::make<ui::Label>();
    // The four tips labels live inside noShopTipsView_, which the constructor hides.
    for (const auto& label : {tipsView_VideoNameLabel_, tipsView_watchVideoNumberLabel_,
                              tipsView_starVideoNumberLabel_, tipsView_videoPriceLabel_}) {
        noShopTipsView_->addSubview(label);
    }
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{
             showImage_, noShopTipsView_, DOCAvatarImage_, DOCLabel_, DOCOutTimeLabel_,
             commentIcon_, commentNumberLabel_}) {
        contentView()->addSubview(view);
    }
    // A radius of 18 on the 36-point avatar makes it a circle.
    Pubilc::cutRoundView(DOCAvatarImage_, 18);
    noShopTipsView_->setHidden(true);
}

void ConcernCollectionCell::setFrame(const ui::Rect& frame) {
    ui::CollectionViewCell::setFrame(frame);
    const double width = frame.width();
    // On a 375-wide cell the name and time labels are 225 wide, the comment icon sits at x 295 and
    // the count at x 315.
    showImage_->setFrame({0, 0, width, 170});
    noShopTipsView_->setFrame({0, 0, width, 170});
    DOCAvatarImage_->setFrame({10, 182, 36, 36});
    DOCLabel_->setFrame({54, 180, width - 150, 20});
    DOCOutTimeLabel_->setFrame({54, 202, width - 150, 16});
    commentIcon_->setFrame({width - 80, 192, 16, 16});
    commentNumberLabel_->setFrame({width - 60, 190, 50, 20});
}

void ConcernCollectionCell::pastedata(const protocol::user::Uploader& uploader) {
    const protocol::user::LatestVideo none;
    // An uploader without a latest video uses a default entry, so the cover and time come from its
    // fields.
    const auto& latest = uploader.latest ? *uploader.latest : none;
    auto& images = svc::ImageCache::shared();
    images.setImage(showImage_, Pubilc::URLEncodedString(latest.vCover));
    images.setImage(DOCAvatarImage_, Pubilc::URLEncodedString(uploader.uIcon));
    DOCLabel_->setText(uploader.uName);
    DOCOutTimeLabel_->setText(Pubilc::changedataFormat(latest.vCreateTime));
    // An uploader without a video has no count: "%@" of nothing.
    commentNumberLabel_->setText(uploader.latest ? latest.vComCount : "(null)");
}
