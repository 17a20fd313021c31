#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/ui/PendingTransition.h"
#include "platform/ui/View.h"

namespace ui {

class ViewController;

// Posted on core::NotificationCenter::defaultCenter(), with the window as the sender, just before
// a window's root is replaced by another. What shows over the old root for its screens (a popup,
// a panel in a window of its own) belongs to it and goes: presenters observe this.
inline constexpr const char* kWindowWillReplaceRootNotification = "ui.WindowWillReplaceRoot";

// Windows are stacked by level, and within a level by the order they were shown (the last shown
// in front). Alerts live in the application's own layer above every level.
using WindowLevel = double;
inline constexpr WindowLevel kWindowLevelNormal = 0;
inline constexpr WindowLevel kWindowLevelStatusBar = 1000;
inline constexpr WindowLevel kWindowLevelAlert = 2000;

// A transition played over a whole view when its content is replaced (a window's root).
enum class TransitionType { Fade, Push, MoveIn, Reveal };
enum class TransitionSubtype { FromRight, FromLeft, FromTop, FromBottom };
struct ViewTransition {
    TransitionType type = TransitionType::Fade;
    TransitionSubtype subtype = TransitionSubtype::FromRight;
    double duration = 0.25;
    friend bool operator==(const ViewTransition&, const ViewTransition&) = default;
};

// The top of a view tree on screen. A window is hidden until it is shown (makeKeyAndVisible or
// setHidden(false)); the application then lists it among its windows. The application keeps no
// strong reference: a window that its owner lets go disappears with everything in it.
class Window : public View {
  protected:
    explicit Window(Rect frame = Screen::bounds());

  public:
    ~Window() override;

    bool isWindow() const override { return true; }

    // The root screen fills the window. Replacing it sends the old root's hierarchy away (its
    // presented screens, and the alerts and action sheets its screens presented, too), posts
    // kWindowWillReplaceRootNotification first, and shows the new one; with a transition, the
    // did-appear and did-disappear calls and `completion` come when the transition is over, and the
    // old root is let go then.
    const std::shared_ptr<ViewController>& rootViewController() const { return root_; }
    void setRootViewController(std::shared_ptr<ViewController> root);
    void setRootViewController(std::shared_ptr<ViewController> root,
                               const ViewTransition& transition,
                               std::function<void()> completion = {});
    // The root transition in progress, if any.
    const std::optional<ViewTransition>& activeTransition() const { return activeTransition_; }
    bool isTransitioning() const { return activeTransition_.has_value(); }

    WindowLevel windowLevel() const { return level_; }
    void setWindowLevel(WindowLevel level);

    // Shows the window in front of the others of its level and makes it the key window.
    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;
    // Shown on screen.
    bool isVisible() const { return !isHidden(); }
    void setHidden(bool hidden) override;
    void setFrame(const Rect& frame) override;

    // The screen a person sees in this window (through presentations and containers).
    std::shared_ptr<ViewController> topViewController() const;
    // What a person taps to put away a window without a screen (a popup's 取消 or 关闭), as
    // ViewController::backControl names a screen's; none when nothing is named.
    std::shared_ptr<View> backControl() const { return backControl_.lock(); }
    void setBackControl(std::weak_ptr<View> control) { backControl_ = std::move(control); }
    // Fits the root's view (and presented screens' views) to the window again.
    void layoutRootViews();

  private:
    friend class Application;

    std::shared_ptr<ViewController> root_;
    std::weak_ptr<View> backControl_;
    WindowLevel level_ = kWindowLevelNormal;
    bool internal_ = false;  // the application's own layers, not listed among the app's windows
    std::optional<ViewTransition> activeTransition_;
    PendingTransition transition_;
};

}  // namespace ui
