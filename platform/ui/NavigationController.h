#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/PendingTransition.h"
#include "platform/ui/ViewController.h"

namespace ui {

using ViewControllers = std::vector<std::shared_ptr<ViewController>>;

// A stack of screens under a navigation bar. The stack changes at once; the screens' will-calls
// come at once and their did-calls, with the completion, after the animation (0.35 seconds when
// animated). A popped screen is let go when its transition is over: nobody else holding it, it is
// destroyed then.
//
// Screens take the space the bars leave: under an opaque bar (or with the top edge excluded
// from extended layout) a screen starts at y 64; above a visible tab bar that it does not extend
// under, it ends at the tab bar. Inside a tab bar controller, the tab bar is hidden while any
// screen above the root of the stack hides the bottom bar when pushed.
class NavigationController : public ViewController {
  protected:
    // ui::make<NavigationController>(root) (or a subclass's constructor from its root): the
    // root is on the stack once made.
    explicit NavigationController(std::shared_ptr<ViewController> root = nullptr);
    void didMake() override;

  public:
    ~NavigationController() override;

    std::string className() const override { return "NavigationController"; }

    const ViewControllers& viewControllers();
    std::shared_ptr<ViewController> topViewController();
    // The screen presented over the stack, else the top screen.
    std::shared_ptr<ViewController> visibleViewController();

    // Pushing a screen that already has a parent (or is on this stack) does nothing: false.
    bool pushViewController(const std::shared_ptr<ViewController>& screen, bool animated,
                            std::function<void()> completion = {});
    // Pops the top screen; none when only the root is left.
    std::shared_ptr<ViewController> popViewController(bool animated,
                                                      std::function<void()> completion = {});
    // Pops down to `screen` (on the stack); returns the popped screens, bottom first.
    ViewControllers popToViewController(const std::shared_ptr<ViewController>& screen,
                                        bool animated, std::function<void()> completion = {});
    ViewControllers popToRootViewController(bool animated, std::function<void()> completion = {});
    void setViewControllers(ViewControllers screens, bool animated,
                            std::function<void()> completion = {});
    // A push or pop whose animation is still running.
    bool isTransitioning() const { return transition_.isRunning() || interactive_.active; }

    // The bar (loads the view).
    std::shared_ptr<NavigationBar> navigationBar();
    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated);

    // The interactive back pan: a finger dragging the top screen to the right. The pan's
    // recogniser calls these: began -> changed ... -> ended (or cancelled). It only begins when
    // shouldBeginInteractivePop() holds: a screen to go back to and no transition running.
    // Ending past half the width, or with a rightward speed above 500 points a second, pops
    // the screen (the rest of the animation still to run); otherwise the screen slides back and
    // stays.
    virtual bool shouldBeginInteractivePop() const;
    bool interactivePopBegan();
    void interactivePopChanged(double translationX);
    void interactivePopEnded(double translationX, double velocityX);
    void interactivePopCancelled();
    bool isInteractivelyPopping() const { return interactive_.active; }
    // The built-in back pan on the controller's view: it begins only for a finger that comes
    // down within 20 points of the left edge and moves rightwards, while
    // shouldBeginInteractivePop() holds; its delegate (none by default) may refuse it too.
    std::shared_ptr<PanGestureRecognizer> interactivePopGestureRecognizer();
    // Drives the interactive pop from a pan's state and translation: the built-in pan's action,
    // which an app's own pan (a back swipe anywhere on the screen) may use as well.
    void handleNavigationTransition(PanGestureRecognizer& pan);

    void loadView() override;
    void layoutChildViews() override;
    std::string title() const override;
    ViewController* childViewControllerForStatusBarStyle() const override;

    // The frame a screen of this stack gets in the controller's view.
    Rect contentFrameFor(const ViewController& screen) const;

  protected:
    std::vector<std::shared_ptr<ViewController>> appearanceChildren() const override;
    std::shared_ptr<ViewController> shownChild() const override;

  private:
    void changeStack(ViewControllers screens, bool animated, std::function<void()> completion);
    void relayout();
    void finishInteractive(bool pop, double remaining);

    std::shared_ptr<ViewController> pendingRoot_;  // from the constructor until didMake
    std::shared_ptr<NavigationBar> bar_;
    std::shared_ptr<PanGestureRecognizer> edgePan_;
    bool barHidden_ = false;
    PendingTransition transition_;
    struct Interactive {
        bool active = false;
        std::shared_ptr<ViewController> from;
        std::shared_ptr<ViewController> to;
        double progress = 0;
    } interactive_;
};

}  // namespace ui
