#pragma once

#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextView.h"

// The first row of the post detail: the author's avatar, name and the post's age, the skill tags,
// the view count, the title, the body with its pictures in the flow of the text, and the star,
// comment and follow buttons. The detail screen fills it and gives its height; every view lies in
// one holder, the first subview of the content view, where the picture tap recogniser looks for
// the body's text view.
class BBSDetailTableCell : public ui::TableViewCell {
  public:
    static constexpr const char* kReuseIdentifier = "detailCellID";
    // The row from top to bottom: the title at kTitleTop, the body kTitleToBody below it, the
    // buttons kBodyToButtons below the body, kButtonsHeight high, and kBottom to the row's end.
    static constexpr double kTitleTop = 64;
    static constexpr double kTitleToBody = 5;
    static constexpr double kBodyToButtons = 10.5;
    static constexpr double kButtonsHeight = 38;
    static constexpr double kBottom = 20;

  protected:
    explicit BBSDetailTableCell(std::string reuseIdentifier = kReuseIdentifier);

  public:
    static std::shared_ptr<BBSDetailTableCell> cell(
        const std::string& reuseIdentifier = kReuseIdentifier);

    // A body view's laid-out width: the view is the screen less 35 wide and its container is
    // widened by the insets (-5, -10), less its line padding.
    static double bodyLayoutWidth();
    // The body view's width.
    static double bodyViewWidth();

    // Places the title (t high) and the body (b high), and the buttons below them.
    void layoutRows(double titleHeight, double bodyHeight);

    const std::shared_ptr<ui::View>& holder() const { return holder_; }
    const std::shared_ptr<ui::ImageView>& userAvatarImg() const { return userAvatarImg_; }
    const std::shared_ptr<ui::Label>& userNameLabel() const { return userNameLabel_; }
    const std::shared_ptr<ui::Label>& releaseTime() const { return releaseTime_; }
    const std::shared_ptr<ui::Label>& tagsLabel() const { return tagsLabel_; }
    const std::shared_ptr<ui::Button>& watchNumberLabel() const { return watchNumberLabel_; }
    const std::shared_ptr<ui::Label>& bbsTitleLabel() const { return bbsTitleLabel_; }
    const std::shared_ptr<ui::TextView>& bbsDescTextView() const { return bbsDescTextView_; }
    const std::shared_ptr<ui::Button>& bbsStarBtn() const { return bbsStarBtn_; }
    const std::shared_ptr<ui::Button>& bbsCommentBtn() const { return bbsCommentBtn_; }
    const std::shared_ptr<ui::Button>& concernBtn() const { return concernBtn_; }
    double descViewHeight() const { return descViewHeight_; }

    // Whether the picture tap recogniser is on this cell already.
    bool hasPictureTap() const { return hasPictureTap_; }
    void setHasPictureTap(bool has) { hasPictureTap_ = has; }

  private:
    std::shared_ptr<ui::View> holder_;
    std::shared_ptr<ui::ImageView> userAvatarImg_;
    std::shared_ptr<ui::Label> userNameLabel_;
    std::shared_ptr<ui::Label> releaseTime_;
    std::shared_ptr<ui::Label> tagsLabel_;
    std::shared_ptr<ui::Button> watchNumberLabel_;
    std::shared_ptr<ui::Label> bbsTitleLabel_;
    std::shared_ptr<ui::TextView> bbsDescTextView_;
    std::shared_ptr<ui::Button> bbsStarBtn_;
    std::shared_ptr<ui::Button> bbsCommentBtn_;
    std::shared_ptr<ui::Button> concernBtn_;
    double descViewHeight_ = 0;
    bool hasPictureTap_ = false;
};
