#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// The title bar's two switch buttons, whose tags are these numbers.
enum class TitleSwitch {
    Recommend = 101,
    Concern = 102,
};

// The tab roots' title bar, the main screen's width wide and 44 high: a title, or a two-button
// switch ("推荐" and "关注" unless renamed) with its underline; a write button that never shows;
// the search and message buttons; and the red unread badge over the message button. The badge
// first shows the user-defaults value "tips"; setTipsNumber shows a count and stores it there.
class BasisNavigationTitleView : public ui::View {
  public:
    static constexpr const char* kTipsKey = "tips";

  protected:
    explicit BasisNavigationTitleView(ui::Rect frame);

  public:
    // True: the switch shows and the title is hidden; false: the reverse. Until it is set both
    // show.
    bool hiddenTitle() const { return hiddenTitle_; }
    void setHiddenTitle(bool hiddenTitle);
    const std::string& VCTitle() const { return VCTitle_; }
    void setVCTitle(std::string title);
    // The second switch button's title.
    const std::string& btnTitle() const { return btnTitle_; }
    void setBtnTitle(std::string title);
    // The count last shown; 0 hides the badge and leaves "tips" as it is.
    long long tipsNumber() const { return tipsNumber_; }
    void setTipsNumber(long long number);

    const std::shared_ptr<ui::Label>& navTitleLabel() const { return navTitleLabel_; }
    const std::shared_ptr<ui::Button>& recommendBtn() const { return recommendBtn_; }
    const std::shared_ptr<ui::Button>& concernBtn() const { return concernBtn_; }
    const std::shared_ptr<ui::View>& lineView() const { return lineView_; }
    const std::shared_ptr<ui::Button>& writeBBSBtn() const { return writeBBSBtn_; }
    const std::shared_ptr<ui::Button>& searchBtn() const { return searchBtn_; }
    const std::shared_ptr<ui::Button>& messageTipsBtn() const { return messageTipsBtn_; }
    const std::shared_ptr<ui::Label>& tipsNumberLabel() const { return tipsNumberLabel_; }

    // The switch button a button is, by its tag; none for another button.
    static std::optional<TitleSwitch> switchOf(const ui::Button& button);

  private:
    void setupUI();
    std::shared_ptr<ui::Button> makeSwitchButton(const ui::Rect& frame, const std::string& title,
                                                 TitleSwitch which);

    bool hiddenTitle_ = false;
    std::shared_ptr<ui::Label> navTitleLabel_;
    std::string VCTitle_;
    std::shared_ptr<ui::Button> recommendBtn_;
    std::shared_ptr<ui::Button> concernBtn_;
    std::string btnTitle_;
    std::shared_ptr<ui::View> lineView_;
    std::shared_ptr<ui::Button> writeBBSBtn_;
    std::shared_ptr<ui::Button> searchBtn_;
    std::shared_ptr<ui::Button> messageTipsBtn_;
    std::shared_ptr<ui::Label> tipsNumberLabel_;
    long long tipsNumber_ = 0;
};
