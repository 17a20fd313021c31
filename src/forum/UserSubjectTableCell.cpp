/*
 * Builds and lays out a forum post row. The constructor creates every subview once; fill writes a
 * post's author, texts, counts and picture addresses into them, and layoutRow stacks the title,
 * summary, thumbnails and buttons by the measured text heights. calcCellHeight derives the row
 * height from a post alone, so the table can size rows without a cell, and layoutRow uses the same
 * value to size the cell and place the separator. Taps go through gesture recognizers attached in
 * didMake: the author opens the user centre, and a thumbnail opens a pager over the post's
 * pictures, presented from the weakly held root screen.
 */
#include "forum/UserSubjectTableCell.h"

#include <algorithm>

#include "base/LookBigImageViewController.h"
#include "base/Pubilc.h"
#include "base/UIViewController+Extension.h"
#include "forum/PostBody.h"
#include "platform/core/Weak.h"
#include "platform/services/ImageCache.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Text.h"

namespace {

// The row from top to bottom: the author's line (avatar, name, age, views, tags), the title
// at kTitleTop, the summary 5 below it, 6.5 of space, the thumbnails, the gap, the buttons and
// the grey strip that parts the rows.
constexpr double kTitleTop = 64;
constexpr double kTitleToSummary = 5;
// The summary's measured height is capped at this in both fill and calcCellHeight, so the laid-out
// row and the computed height agree.
constexpr double kSummaryCap = 57.5;
constexpr double kSummaryToPictures = 6.5;
constexpr double kButtonRowHeight = 38;
constexpr double kSeparatorHeight = 10;
constexpr double kSubjectCellMargin = 15;

ui::Font subjectTitleFont() {
    return ui::Font::boldSystem(17);
}
ui::Font summaryFont() {
    return ui::Font::system(16);
}

}  // namespace

UserSubjectTableCell::UserSubjectTableCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    // Frames that depend only on the screen width are fixed here. The title, summary, thumbnails,
    // buttons and separator get their frames in layoutRow once a post is known.
    const double width = ui::Screen::size().width;
    const auto& content = contentView();

    userAvatarImage_ = ui::make<ui::ImageView>(ui::Rect{kSubjectCellMargin, 12, 40, 40});
    Pubilc::cutRoundView(userAvatarImage_, 20);
    userAvatarImage_->setUserInteractionEnabled(true);

    userNameLabel_ = ui::make<ui::Label>(ui::Rect{65, 14, width - 175, 18});
    userNameLabel_->setFont(ui::Font::system(15));
    userNameLabel_->setUserInteractionEnabled(true);

    releaseForTime_ = ui::make<ui::Label>(ui::Rect{65, 34, 110, 16});
    releaseForTime_->setFont(ui::Font::system(12));
    releaseForTime_->setTextColor(Pubilc::colorWithHexString("B0BEC5"));

    // The view count borrows the row-button look but takes no touches.
    watchNumberBtn_ = rowButton("watchNumber", "", "浏览");
    watchNumberBtn_->setFrame({width - 95, 12, 80, 20});
    watchNumberBtn_->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Right);
    watchNumberBtn_->setUserInteractionEnabled(false);

    bbsTags_ = ui::make<ui::Label>(ui::Rect{175, 34, width - 190, 16});
    bbsTags_->setFont(ui::Font::system(12));
    bbsTags_->setTextColor(Pubilc::colorWithHexString("FFC200"));
    bbsTags_->setTextAlignment(ui::TextAlignment::Right);

    bbsTitleLabel_ = ui::make<ui::Label>();
    bbsTitleLabel_->setFont(subjectTitleFont());
    bbsTitleLabel_->setNumberOfLines(0);

    bbsDescLabel_ = ui::make<ui::Label>();
    bbsDescLabel_->setFont(summaryFont());
    bbsDescLabel_->setNumberOfLines(3);
    bbsDescLabel_->setTextColor(Pubilc::colorWithHexString("77909D"));

    for (size_t i = 0; i < bbsImgs_.size(); ++i) {
        auto thumbnail = ui::make<ui::ImageView>();
        // The tag gives the thumbnail's index back in presentBigImage, as the tag minus
        // kFirstThumbnailTag.
        thumbnail->setTag(kFirstThumbnailTag + static_cast<int>(i));
        thumbnail->setContentMode(ui::ContentMode::AspectFill);
        thumbnail->setClipsToBounds(true);
        thumbnail->setUserInteractionEnabled(true);
        // Downloaded pictures have no name of their own: each goes by its picture's name in the
        // post, so a finger can open it from the screen text.
        thumbnail->setAccessibilityLabel(ImagePlaceholder(i));
        bbsImgs_[i] = std::move(thumbnail);
    }

    bbsStarBtn_ = rowButton("bbsStar", "bbsStarSelected", "点赞");
    bbsCommentBtn_ = rowButton("bbsComment", "", "评论");
    bbsConcernBtn_ = rowButton("bbsConcern", "bbsConcernSelected", "关注帖子");

    separator_ = ui::make<ui::View>();
    separator_->setBackgroundColor(ui::Color::rgb(244, 244, 244));

    for (const std::shared_ptr<ui::View>& view :
         {std::static_pointer_cast<ui::View>(userAvatarImage_),
          std::static_pointer_cast<ui::View>(userNameLabel_),
          std::static_pointer_cast<ui::View>(releaseForTime_),
          std::static_pointer_cast<ui::View>(watchNumberBtn_),
          std::static_pointer_cast<ui::View>(bbsTags_),
          std::static_pointer_cast<ui::View>(bbsTitleLabel_),
          std::static_pointer_cast<ui::View>(bbsDescLabel_)}) {
        content->addSubview(view);
    }
    for (const auto& thumbnail : bbsImgs_) {
        content->addSubview(thumbnail);
    }
    for (const auto& button : {bbsStarBtn_, bbsCommentBtn_, bbsConcernBtn_}) {
        content->addSubview(button);
    }
    content->addSubview(separator_);
}

void UserSubjectTableCell::didMake() {
    ui::TableViewCell::didMake();
    // The taps are attached here rather than in the constructor because weak_from_this is empty
    // until a shared_ptr owns the cell.
    const std::weak_ptr<const void> self = weak_from_this();
    auto avatarTap = ui::make<ui::TapGestureRecognizer>();
    avatarTap->addTarget(self, core::weakCallback(this, &UserSubjectTableCell::avatarPushUC));
    userAvatarImage_->addGestureRecognizer(avatarTap);
    auto nameTap = ui::make<ui::TapGestureRecognizer>();
    nameTap->addTarget(self, core::weakCallback(this, &UserSubjectTableCell::namePushUC));
    userNameLabel_->addGestureRecognizer(nameTap);

    using LookBig = void (UserSubjectTableCell::*)(ui::GestureRecognizer&);
    // One handler per thumbnail, in order: actions[i] pairs with bbsImgs_[i].
    const std::array<LookBig, 4> actions = {
        &UserSubjectTableCell::lookBig1, &UserSubjectTableCell::lookBig2,
        &UserSubjectTableCell::lookBig3, &UserSubjectTableCell::lookBig4};
    for (size_t i = 0; i < bbsImgs_.size(); ++i) {
        auto tap = ui::make<ui::TapGestureRecognizer>();
        tap->addTarget(self, core::weakCallback(this, actions[i]));
        bbsImgs_[i]->addGestureRecognizer(tap);
    }
}

std::shared_ptr<UserSubjectTableCell> UserSubjectTableCell::cell(
    const std::string& reuseIdentifier) {
    return ui::make<UserSubjectTableCell>(reuseIdentifier);
}

void UserSubjectTableCell::parseData(const ExchangeModel& post) {
    // The cell keeps its own copy of the record. Later taps and relayouts read the values as they
    // were filled, not the list's live record.
    receiveModel_ = std::make_shared<ExchangeModel>(post);
    fill();
}

void UserSubjectTableCell::fill() {
    const ExchangeModel& post = *receiveModel_;
    auto& images = svc::ImageCache::shared();
    images.setImage(userAvatarImage_, Pubilc::URLEncodedString(post.uIcon));
    userNameLabel_->setText(post.uName);
    releaseForTime_->setText(Pubilc::changedataFormat(post.artCreateTime));
    bbsTags_->setText(post.tagsText());
    bbsTitleLabel_->setText(post.artTitle);
    bbsDescLabel_->setText(post.artSummary);

    // When userId_ is set, the star and follow buttons keep whatever selection they already have
    // instead of taking the record's.
    if (Pubilc::isNullOrEmpty(userId_)) {
        bbsConcernBtn_->setSelected(post.artIsFocused);
        bbsStarBtn_->setSelected(post.alreadyStarred);
    }
    bbsStarBtn_->setTitle("  " + post.artStarCount);
    bbsCommentBtn_->setTitle("  " + post.artCommentCount);
    watchNumberBtn_->setTitle("  " + post.artViewCount);

    imgU_ = postPictureURLs(post.artPicURL);
    // No more thumbnails are shown than the cell has. With four thumbnails, six addresses fill all
    // four, and the other two are reached only through the pager.
    const size_t shown = std::min(imgU_.size(), bbsImgs_.size());
    for (size_t i = 0; i < bbsImgs_.size(); ++i) {
        const auto& thumbnail = bbsImgs_[i];
        if (i < shown) {
            thumbnail->setHidden(false);
            images.setImage(thumbnail, Pubilc::URLEncodedString(imgU_[i]));
        } else {
            // A reused cell may still be loading its previous post's picture into this thumbnail.
            // Cancelling the load and clearing the image keep that picture off the hidden view.
            images.cancelImageLoad(thumbnail.get());
            thumbnail->setImage(nullptr);
            thumbnail->setHidden(true);
        }
    }
    // Without pictures the thumbnails collapse to height 0 and the buttons use the no-picture gap.
    if (imgU_.empty()) {
        bbsImageHeight_ = 0;
        btnMarinPhoto_ = kButtonGapWithoutPictures;
    } else {
        bbsImageHeight_ = kThumbnailRowHeight;
        btnMarinPhoto_ = kButtonGapWithPictures;
    }
    // The title is measured in full, while the summary is capped at kSummaryCap, as in
    // calcCellHeight.
    layoutRow(loadUseroutPuttextLength(post.artTitle, subjectTitleFont()),
              std::min(loadUseroutPuttextLength(post.artSummary, summaryFont()), kSummaryCap));
}

void UserSubjectTableCell::layoutRow(double titleHeight, double summaryHeight) {
    const double width = ui::Screen::size().width;
    const double inner = width - 2 * kSubjectCellMargin;
    bbsTitleLabel_->setFrame({kSubjectCellMargin, kTitleTop, inner, titleHeight});
    const double summaryTop = kTitleTop + titleHeight + kTitleToSummary;
    bbsDescLabel_->setFrame({kSubjectCellMargin, summaryTop, inner, summaryHeight});

    const double picturesTop = summaryTop + summaryHeight + kSummaryToPictures;
    // Four slots with three gaps of 5 share the inner width. On a 375-wide screen the inner width
    // is 345, so each thumbnail is 82.5 wide and sits at x 15, 102.5, 190 and 277.5.
    const double side = (inner - 3 * 5) / 4;
    for (size_t i = 0; i < bbsImgs_.size(); ++i) {
        bbsImgs_[i]->setFrame({kSubjectCellMargin + static_cast<double>(i) * (side + 5),
                               picturesTop, side, bbsImageHeight_});
    }
    const double buttonsTop = picturesTop + bbsImageHeight_ + btnMarinPhoto_;
    // The three buttons split the inner width evenly, for example 115 each on a 375-wide screen.
    const double third = inner / 3;
    double x = kSubjectCellMargin;
    for (const auto& button : {bbsStarBtn_, bbsCommentBtn_, bbsConcernBtn_}) {
        button->setFrame({x, buttonsTop, third, kButtonRowHeight});
        x += third;
    }
    // The height comes from calcCellHeight, not from the frames above. This keeps the cell and its
    // separator at the height postHeight reports to the table.
    const double height = calcCellHeight(*receiveModel_);
    separator_->setFrame({0, height - kSeparatorHeight, width, kSeparatorHeight});
    auto frame = this->frame();
    frame.size = {width, height};
    setFrame(frame);
    contentView()->setFrame({0, 0, width, height});
    layoutIfNeeded();
}

double UserSubjectTableCell::calcCellHeight(const ExchangeModel& post) {
    const double t = loadUseroutPuttextLength(post.artTitle, subjectTitleFont());
    const double s = loadUseroutPuttextLength(post.artSummary, summaryFont());
    // For example, a title 20 high and a summary measured at 80 (capped to 57.5) give h = 20 + 64
    // + 5 + 57.5 + 6.5 = 153. The row is then 294 high with pictures and 209 without.
    const double h =
        t + kTitleTop + kTitleToSummary + std::min(s, kSummaryCap) + kSummaryToPictures;
    if (!postPictureURLs(post.artPicURL).empty()) {
        return h + 83 + 48 + 10;
    }
    return h + 50 + 6;
}

// Measured at the screen width less 30, the same inner width layoutRow gives the labels, with no
// line limit.
double UserSubjectTableCell::loadUseroutPuttextLength(const std::string& text,
                                                      const ui::Font& font) {
    return ui::TextLayout::measure(text, font, ui::Screen::size().width - 30).height;
}

void UserSubjectTableCell::namePushUC() {
    // Needs both a live root screen and a filled record, or the tap does nothing. The avatar tap
    // takes the same path.
    if (auto root = root_.lock(); root && receiveModel_) {
        pushUserCenter(*root, receiveModel_->uId);
    }
}

void UserSubjectTableCell::avatarPushUC() {
    namePushUC();
}

void UserSubjectTableCell::presentBigImage(ui::GestureRecognizer& recognizer) {
    auto root = root_.lock();
    const auto thumbnail = recognizer.view();
    if (!root || !thumbnail || imgU_.empty()) {
        return;
    }
    // The pager loads the addresses itself, so every picture of the post can be paged to, also
    // those beyond the four thumbnails.
    std::vector<BigImageElement> pictures(imgU_.begin(), imgU_.end());
    const long page = thumbnail->tag() - kFirstThumbnailTag;
    auto pager = ui::make<LookBigImageViewController>();
    pager->setImgURLArray(std::move(pictures));
    // The index is clamped into the range of the addresses. For example, tapping the third
    // thumbnail of a six-picture post opens page 2.
    pager->setIndex(std::clamp(page, 0L, static_cast<long>(imgU_.size()) - 1));
    pager->setModalTransitionStyle(ui::ModalTransitionStyle::CrossDissolve);
    root->presentViewController(pager, true);
}

std::shared_ptr<ui::Button> UserSubjectTableCell::rowButton(const std::string& image,
                                                            const std::string& selectedImage,
                                                            const std::string& name) {
    auto button = ui::make<ui::Button>();
    button->setImage(ui::Image::named(image));
    if (!selectedImage.empty()) {
        button->setImage(ui::Image::named(selectedImage), ui::ControlState::Selected);
    }
    button->titleLabel()->setFont(ui::Font::system(13));
    button->setTitleColor(Pubilc::colorWithHexString("77909D"));
    // Each button gets an accessibility name for its action, since its title shows only a count.
    button->setAccessibilityLabel(name);
    return button;
}
