#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// The 300-point header of both personal centres: the blurred avatar behind everything, the round
// avatar, the nickname and sex icon, the user's skill tags as chips under "标签" with the edit
// arrow (as many as four rows hold, then "+N"), a back button and the three counters "订阅", "关注"
// and "追随", each under a transparent button. It lays itself out once, for the tags it is made
// with; afterwards only texts and pictures change. The screens attach their actions to its buttons
// and build a new header when the tags change.
class UserTableHeaderView : public ui::View {
  public:
    static constexpr double kHeight = 300;
    // The number labels' view tags; the count setters find their label by them.
    static constexpr int kConcernNumberTag = 101;
    static constexpr int kStarNumberTag = 102;
    static constexpr int kZhuisNumberTag = 103;
    // The chips' view tags: the first tag's chip is kFirstChipTag, the next one more.
    static constexpr int kFirstChipTag = 300;

  protected:
    // initWithFrame:forTag: — the screens pass (0, 0, W, 300) and the tag names.
    UserTableHeaderView(ui::Rect frame, const std::vector<std::string>& tags);

  public:
    // Where the chips of tags whose measured widths (in font 12) are these stand in the tag
    // area, on a screen `screenWidth` wide: rows 25 points apart from y 28, chips 10 apart; a
    // chip goes to the next row when the running width (each chip + 20, the first of a wrapped
    // row alone) passes the area's width W - 144.
    static std::vector<ui::Rect> chipFrames(const std::vector<double>& measuredWidths,
                                            double screenWidth);
    // A tag name's width in font 12 within (W - 144, 20), as the chips measure it.
    static double measureTag(const std::string& name, double screenWidth);
    // The tag area's 130 points hold four rows of chips; rows below would cover the counters.
    static constexpr int kChipRows = 4;
    // The chips' titles for these tags on a screen `screenWidth` wide: the tags in order while
    // their chips fit in kChipRows rows; when some do not, a last chip "+N" counts those left
    // out, in place of as many chips as it needs. Only names that may show are measured, so a
    // list of any length costs what a few chips do.
    static std::vector<std::string> chipTitles(const std::vector<std::string>& tags,
                                               double screenWidth);

    const std::string& userNameString() const { return userNameString_; }
    void setUserNameString(std::string name);
    const std::shared_ptr<ui::Image>& sexImage() const { return sexImage_; }
    void setSexImage(std::shared_ptr<ui::Image> image);
    const std::string& concernNumberString() const { return concernNumberString_; }
    void setConcernNumberString(std::string count);
    const std::string& starNumberString() const { return starNumberString_; }
    void setStarNumberString(std::string count);
    const std::string& zhuisNumberString() const { return zhuisNumberString_; }
    void setZhuisNumberString(std::string count);
    bool hiddenPop() const { return hiddenPop_; }
    void setHiddenPop(bool hidden);

    const std::shared_ptr<ui::ImageView>& fitterImg() const { return fitterImg_; }
    const std::shared_ptr<ui::View>& buttomView() const { return buttomView_; }
    const std::shared_ptr<ui::ImageView>& userAvatarImg() const { return userAvatarImg_; }
    const std::shared_ptr<ui::Label>& userNameLabel() const { return userNameLabel_; }
    const std::shared_ptr<ui::ImageView>& sexImg() const { return sexImg_; }
    const std::shared_ptr<ui::Button>& arrowBtn() const { return arrowBtn_; }
    const std::shared_ptr<ui::Button>& popBtn() const { return popBtn_; }
    const std::shared_ptr<ui::Button>& concernBtn() const { return concernBtn_; }
    const std::shared_ptr<ui::Button>& starBtn() const { return starBtn_; }
    const std::shared_ptr<ui::Button>& zhuisBtn() const { return zhuisBtn_; }
    // The tag area holding "标签", the arrow and the chips.
    const std::shared_ptr<ui::View>& tagView() const { return tagView_; }
    const std::vector<std::shared_ptr<ui::Button>>& chips() const { return chips_; }

  private:
    // Builds every subview; called once, by the constructor.
    void loadTagView(const std::vector<std::string>& tags);
    void setCount(int tag, const std::string& count);

    bool hiddenPop_ = false;
    std::string userNameString_;
    std::shared_ptr<ui::Image> sexImage_;
    std::string concernNumberString_;
    std::string starNumberString_;
    std::string zhuisNumberString_;

    std::shared_ptr<ui::View> contentView_;
    std::shared_ptr<ui::ImageView> fitterImg_;
    std::shared_ptr<ui::View> buttomView_;
    std::shared_ptr<ui::ImageView> userAvatarImg_;
    std::shared_ptr<ui::Label> userNameLabel_;
    std::shared_ptr<ui::ImageView> sexImg_;
    std::shared_ptr<ui::View> tagView_;
    std::shared_ptr<ui::Button> arrowBtn_;
    std::shared_ptr<ui::Button> popBtn_;
    std::shared_ptr<ui::Button> concernBtn_;
    std::shared_ptr<ui::Button> starBtn_;
    std::shared_ptr<ui::Button> zhuisBtn_;
    std::vector<std::shared_ptr<ui::Button>> chips_;
};
