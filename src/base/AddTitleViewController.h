#pragma once

#include <memory>

#include "base/BasisNavigationTitleView.h"
#include "base/BasisViewController.h"

// The content kind of a tab root, handed on to the search (as its number, a screen parameter).
enum class VcType {
    Skill = 101,  // videos
    BBS = 102,    // posts
};

// The base of the tab roots that carry a title bar (and of the followed lists): the title view
// with its switch, search and message buttons and the unread badge. As a tab root it follows the
// stored push messages (registerNewsApns), so every title bar shows their count at once.
class AddTitleViewController : public BasisViewController {
  protected:
    AddTitleViewController() = default;

  public:
    ~AddTitleViewController() override;

    using Base = BasisViewController;
    static constexpr const char* kClassName = "AddTitleViewController";
    std::string className() const override { return kClassName; }

    void viewDidLoad() override;

    // Selects the tapped switch button and slides the underline under it in 0.2 seconds.
    // Screens that switch pages override it and call it first.
    virtual void changeVC(const std::shared_ptr<ui::Button>& button);
    // Presents the search, on this root's content kind, modally in a navigation container.
    void clickSearchToPushEvents();
    // Clears the stored push messages and "tips" and pushes the message centre.
    void clickLookMessageToPushEvents();
    // The hidden write button's action: nothing.
    void clickWriteBBSToPushEvents() {}

    // Follows "receivePushMsg" with settingDebg.
    void registerNewsApns();
    // Stops observing every notification.
    void removeApns();
    // Shows the number of stored push messages on the badge.
    void settingDebg();

    const std::shared_ptr<BasisNavigationTitleView>& navTitleView() const { return navTitleView_; }
    // The switch button selected last.
    const std::shared_ptr<ui::Button>& befornBtn() const { return befornBtn_; }
    void setBefornBtn(std::shared_ptr<ui::Button> button) { befornBtn_ = std::move(button); }
    // Videos until set (the machining tab sets none).
    VcType vcType() const { return vcType_; }
    void setVcType(VcType type) { vcType_ = type; }

  private:
    void wireTitleView();

    std::shared_ptr<ui::Button> befornBtn_;
    VcType vcType_ = VcType::Skill;
    std::shared_ptr<BasisNavigationTitleView> navTitleView_;
};
