#pragma once

#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ViewController.h"

// Where setBaseItemWithObject puts its bar button.
enum class BarItemDirection {
    Left = 101,
    Right = 102,
};

// What a bar button shows: a text or a picture. Anything else (nothing, a null picture) makes no
// button.
using BarItemObject = std::variant<std::monostate, std::string, std::shared_ptr<ui::Image>>;

// The base of every screen: the common background and opaque navigation bar, the page name
// logged with usage analytics while the screen is shown, the standard back button on every
// pushed screen, a one-call text or picture bar button, and the tab-bar hiding of a screen about
// to be pushed.
class BasisViewController : public ui::ViewController {
  protected:
    BasisViewController() = default;

  public:
    using Base = ui::ViewController;
    static constexpr const char* kClassName = "BasisViewController";
    std::string className() const override { return kClassName; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Pops this screen, animated: the back button's action.
    virtual void goBack();

    // A bar button showing `object`, on the left or right, whose tap runs `action` (through
    // baseHandle). A direction other than left or right places nothing; the action is kept
    // either way, replacing the earlier one.
    void setBaseItemWithObject(const BarItemObject& object, BarItemDirection direction,
                               std::function<void()> action);
    // The same on the right.
    void setBaseItemWithObject(const BarItemObject& object, std::function<void()> action) {
        setBaseItemWithObject(object, BarItemDirection::Right, std::move(action));
    }
    // Runs the bar button's action, if any. Screens may take the tap over.
    virtual void baseHandle();
    const std::function<void()>& action() const { return action_; }

    // Marks `screen` to hide the tab bar while it is on the stack; call it before pushing.
    static void hideTabbar(const std::shared_ptr<ui::ViewController>& screen);
    // A bar button of the lists that mark rows to delete ("编辑", "全选"): its title in 15-point
    // `color`, at the right of `frame`, centred in height.
    static std::shared_ptr<ui::Button> textBarButton(const ui::Rect& frame,
                                                     const std::string& title,
                                                     const ui::Color& color);

    bool hiddenBackBtn() const { return hiddenBackBtn_; }
    void setHiddenBackBtn(bool hidden) { hiddenBackBtn_ = hidden; }
    // The page name logged with usage analytics; empty until a screen sets one.
    const std::string& AnalyticsKeyWordsText() const { return analyticsKeyWordsText_; }
    void setAnalyticsKeyWordsText(std::string text) { analyticsKeyWordsText_ = std::move(text); }
    // The standard back button, made anew each time a pushed screen is about to show.
    const std::shared_ptr<ui::Button>& backBtn() const { return backBtn_; }

    // The grey 244/244/244 of every screen's background.
    static ui::Color backgroundColor() { return ui::Color::rgb(244, 244, 244); }

  private:
    void makeBarOpaque();
    void installBackButton();

    std::function<void()> action_;
    bool hiddenBackBtn_ = false;
    std::string analyticsKeyWordsText_;
    std::shared_ptr<ui::Button> backBtn_;
};
