/*
 * Builds the first row of the post detail. The constructor makes each view once at fixed frames
 * inside one holder, and layoutRows later stacks the title, the body and the three buttons from
 * heights the screen has measured. It then sizes the holder, the content view and the cell to
 * their sum. bodyViewWidth and bodyLayoutWidth give the body view's frame width and the width its
 * text lays out in, so the screen can measure the body before it calls layoutRows.
 */
#include "forum/BBSDetailTableCell.h"

#include "base/Pubilc.h"
#include "forum/UserSubjectTableCell.h"

namespace {

constexpr double kDetailCellMargin = 15;

}  // namespace

// Screen width less two 15 margins and 5 more; a 375-wide screen gives 375 − 30 − 5 = 340.
double BBSDetailTableCell::bodyViewWidth() {
    return ui::Screen::size().width - 2 * kDetailCellMargin - 5;
}

// On a 375-wide screen the view is 340 wide and the text lays out in 340 + 15 − 10 = 345.
double BBSDetailTableCell::bodyLayoutWidth() {
    // The view's width, the insets taken off (-5 and -10), the line padding on both sides.
    return bodyViewWidth() + 5 + 10 - 2 * 5;
}

BBSDetailTableCell::BBSDetailTableCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    const double width = ui::Screen::size().width;
    // Starts 44 high; layoutRows gives the holder its real height.
    holder_ = ui::make<ui::View>(ui::Rect{0, 0, width, 44});
    // The holder must stay the content view's first subview, because the picture tap recogniser
    // looks for the body text view there.
    contentView()->addSubview(holder_);

    userAvatarImg_ = ui::make<ui::ImageView>(ui::Rect{kDetailCellMargin, 12, 40, 40});
    Pubilc::cutRoundView(userAvatarImg_, 20);
    userNameLabel_ = ui::make<ui::Label>(ui::Rect{65, 14, width - 175, 18});
    userNameLabel_->setFont(ui::Font::system(15));
    releaseTime_ = ui::make<ui::Label>(ui::Rect{65, 34, 110, 16});
    releaseTime_->setFont(ui::Font::system(12));
    releaseTime_->setTextColor(Pubilc::colorWithHexString("B0BEC5"));
    // Starts where the time label ends (65 + 110) and stops 15 short of the right edge.
    tagsLabel_ = ui::make<ui::Label>(ui::Rect{175, 34, width - 190, 16});
    tagsLabel_->setFont(ui::Font::system(12));
    tagsLabel_->setTextColor(Pubilc::colorWithHexString("FFC200"));
    tagsLabel_->setTextAlignment(ui::TextAlignment::Right);
    // The view count only displays, so taps are turned off; its 80-wide frame ends 15 from the
    // right edge.
    watchNumberLabel_ = UserSubjectTableCell::rowButton("watchNumber", "", "浏览");
    watchNumberLabel_->setFrame({width - 95, 12, 80, 20});
    watchNumberLabel_->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Right);
    watchNumberLabel_->setUserInteractionEnabled(false);
    bbsTitleLabel_ = ui::make<ui::Label>();
    bbsTitleLabel_->setFont(ui::Font::boldSystem(17));
    bbsTitleLabel_->setNumberOfLines(0);

    // Zero height until layoutRows sets the frame from the measured body.
    bbsDescTextView_ =
        ui::make<ui::TextView>(ui::Rect{kDetailCellMargin, kTitleTop, bodyViewWidth(), 0});
    bbsDescTextView_->setEditable(false);
    bbsDescTextView_->setSelectable(false);
    bbsDescTextView_->setFont(ui::Font::system(16));
    bbsDescTextView_->setTextColor(Pubilc::colorWithHexString("4A4A4A"));
    bbsDescTextView_->setContentOffset({0, 0});
    // The negative side insets widen the text container, and bodyLayoutWidth counts them, so
    // changing one means changing the other.
    bbsDescTextView_->setTextContainerInset({0, -5, 0, -10});
    // With scrolling off, the view shows the whole body at the height layoutRows gives it.
    bbsDescTextView_->setScrollEnabled(false);

    bbsStarBtn_ = UserSubjectTableCell::rowButton("bbsStar", "bbsStarSelected", "点赞");
    bbsCommentBtn_ = UserSubjectTableCell::rowButton("bbsComment", "", "评论");
    // The comment button only shows the count and takes no taps.
    bbsCommentBtn_->setUserInteractionEnabled(false);
    concernBtn_ = UserSubjectTableCell::rowButton("bbsConcern", "bbsConcernSelected", "关注帖子");

    for (const std::shared_ptr<ui::View>& view :
         {std::static_pointer_cast<ui::View>(userAvatarImg_),
          std::static_pointer_cast<ui::View>(userNameLabel_),
          std::static_pointer_cast<ui::View>(releaseTime_),
          std::static_pointer_cast<ui::View>(tagsLabel_),
          std::static_pointer_cast<ui::View>(watchNumberLabel_),
          std::static_pointer_cast<ui::View>(bbsTitleLabel_),
          std::static_pointer_cast<ui::View>(bbsDescTextView_),
          std::static_pointer_cast<ui::View>(bbsStarBtn_),
          std::static_pointer_cast<ui::View>(bbsCommentBtn_),
          std::static_pointer_cast<ui::View>(concernBtn_)}) {
        holder_->addSubview(view);
    }
}

std::shared_ptr<BBSDetailTableCell> BBSDetailTableCell::cell(const std::string& reuseIdentifier) {
    return ui::make<BBSDetailTableCell>(reuseIdentifier);
}

void BBSDetailTableCell::layoutRows(double titleHeight, double bodyHeight) {
    const double width = ui::Screen::size().width;
    bbsTitleLabel_->setFrame(
        {kDetailCellMargin, kTitleTop, width - 2 * kDetailCellMargin, titleHeight});
    // With a 40-high title and a 200-high body, the body starts at 64 + 40 + 5 = 109, the buttons
    // at 109 + 200 + 10.5 = 319.5, and the row is 319.5 + 38 + 20 = 377.5 high.
    const double bodyTop = kTitleTop + titleHeight + kTitleToBody;
    descViewHeight_ = bodyHeight;
    bbsDescTextView_->setFrame({kDetailCellMargin, bodyTop, bodyViewWidth(), bodyHeight});
    const double buttonsTop = bodyTop + bodyHeight + kBodyToButtons;
    // The three buttons split the width inside the margins evenly; a 375-wide screen gives 115
    // each.
    const double third = (width - 2 * kDetailCellMargin) / 3;
    double x = kDetailCellMargin;
    for (const auto& button : {bbsStarBtn_, bbsCommentBtn_, concernBtn_}) {
        button->setFrame({x, buttonsTop, third, kButtonsHeight});
        x += third;
    }
    const double height = buttonsTop + kButtonsHeight + kBottom;
    holder_->setFrame({0, 0, width, height});
    contentView()->setFrame({0, 0, width, height});
    // Keeps the cell's origin and changes only its size.
    auto frame = this->frame();
    frame.size = {width, height};
    setFrame(frame);
    layoutIfNeeded();
}
