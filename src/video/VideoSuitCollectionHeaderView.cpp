/*
 * Builds the detail header's views once and places them by width on each frame change: the title,
 * a row of four action buttons, the uploader line with its subscribe button, a divider, and the
 * category line with its more-videos button. The state images and titles set here (disabled
 * download, selected star, selected subscribe) let the screen show a state by toggling the
 * buttons.
 */
#include "video/VideoSuitCollectionHeaderView.h"

#include "base/Pubilc.h"

namespace {

// Makes one action button from a title and the named image for its normal state.
std::shared_ptr<PlayVideoBtn> actionButton(const char* title, const char* picture) {
    auto button = ui::make<PlayVideoBtn>();
    button->setTitle(title);
    button->setImage(ui::Image::named(picture));
    return button;
}

}  // namespace

VideoSuitCollectionHeaderView::VideoSuitCollectionHeaderView(std::string reuseIdentifier)
    : ui::CollectionReusableView(std::move(reuseIdentifier)) {
    setBackgroundColor(ui::Color::white());
    videoDescTitleLabel_ = ui::make<ui::Label>();
    videoDescTitleLabel_->setFont(ui::Font::boldSystem(16));

    shareBtn_ = actionButton("分享", "video_share");
    downLoadVideoBtn_ = actionButton("缓存", "video_download");
    // The disabled state shows the downloaded image, so disabling the button marks the video as
    // cached.
    downLoadVideoBtn_->setImage(ui::Image::named("video_downloaded"), ui::ControlState::Disabled);
    starBtn_ = actionButton("收藏", "video_star");
    starBtn_->setImage(ui::Image::named("video_star_selected"), ui::ControlState::Selected);
    CommentBtn_ = actionButton(kCommentTitle, "video_comment");

    DOCAvatatImage_ = ui::make<ui::ImageView>();
    DOCNameLabel_ = ui::make<ui::Label>();
    DOCNameLabel_->setFont(ui::Font::system(14));
    DOCFansNumberLabel_ = ui::make<ui::Label>();
    DOCFansNumberLabel_->setFont(ui::Font::system(12));
    DOCFansNumberLabel_->setTextColor(ui::Color::gray());
    addConcernBtn_ = ui::make<ui::Button>(ui::ButtonType::Custom);
    addConcernBtn_->setTitle(kSubscribeTitle);
    // Selecting the button switches its title to the subscribed text without another setTitle
    // call.
    addConcernBtn_->setTitle(kSubscribedTitle, ui::ControlState::Selected);
    addConcernBtn_->setTitleColor(ui::Color::white());
    addConcernBtn_->setBackgroundColor(Pubilc::colorWithHexString("#FF3344"));
    addConcernBtn_->titleLabel()->setFont(ui::Font::system(14));

    tipsLineImage_ = ui::make<ui::ImageView>();
    tipsLineImage_->setBackgroundColor(Pubilc::colorWithHexString("#E0E0E0"));
    collectionGroupLabel_ = ui::make<ui::Label>();
    collectionGroupLabel_->setFont(ui::Font::boldSystem(15));
    // Made with an empty frame; setFrame places it.
    lookMoreVideoBtn_ = ui::make<KeyedButton>(ui::Rect{}, ui::ButtonType::Custom);
    lookMoreVideoBtn_->setTitle("更多视频");
    lookMoreVideoBtn_->setTitleColor(ui::Color::gray());
    lookMoreVideoBtn_->titleLabel()->setFont(ui::Font::system(13));

    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{
             videoDescTitleLabel_, shareBtn_, downLoadVideoBtn_, starBtn_, CommentBtn_,
             DOCAvatatImage_, DOCNameLabel_, DOCFansNumberLabel_, addConcernBtn_, tipsLineImage_,
             collectionGroupLabel_, lookMoreVideoBtn_}) {
        addSubview(view);
    }
}

void VideoSuitCollectionHeaderView::setFrame(const ui::Rect& frame) {
    ui::CollectionReusableView::setFrame(frame);
    const double width = frame.width();
    videoDescTitleLabel_->setFrame({15, 10, width - 30, 22});
    const double quarter = width / 4;
    double x = 0;
    // The four actions split the width evenly: at width 320 each is 80 wide, at x 0, 80, 160 and
    // 240.
    for (const auto& button : {shareBtn_, downLoadVideoBtn_, starBtn_, CommentBtn_}) {
        button->setFrame({x, 42, quarter, 66});
        x += quarter;
    }
    DOCAvatatImage_->setFrame({15, 122, 36, 36});
    DOCNameLabel_->setFrame({60, 120, width - 160, 20});
    DOCFansNumberLabel_->setFrame({60, 142, width - 160, 16});
    // The name and fans labels end at width - 100, 15 points short of this button.
    addConcernBtn_->setFrame({width - 85, 125, 70, 30});
    // A half-point line separates the uploader from the category row.
    tipsLineImage_->setFrame({0, 172, width, 0.5});
    collectionGroupLabel_->setFrame({15, 190, width - 130, 20});
    lookMoreVideoBtn_->setFrame({width - 110, 185, 95, 30});
}
