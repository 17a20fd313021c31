/*
 * Keeps a stack of child screens, root first and top last, and shows the top screen's view under a
 * NavigationBar. Push, pop, pop-to and set all build a new list and pass it to changeStack.
 * changeStack detaches removed children, attaches new ones, swaps the top view, lays out, and
 * starts appearance transitions that end in transition_'s completion. The bar's back button and an
 * edge pan both lead to a pop. The pan moves the top view by hand through interactivePopBegan,
 * Changed and Ended, and finishInteractive either detaches the top screen or puts it back. Content
 * frames depend on the bar's visibility, its translucency and an enclosing TabBarController.
 */
#include "platform/ui/NavigationController.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Weak.h"
#include "platform/ui/Application.h"
#include "platform/ui/TabBarController.h"

namespace ui {

namespace {
constexpr double kPopSpeed = 500;  // points a second that finish a back pan
constexpr double kEdgeWidth = 20;  // where the built-in back pan may start

// A pan that starts at the left edge and goes right, while its stack can go back.
class EdgePan : public PanGestureRecognizer {
  public:
    explicit EdgePan(std::weak_ptr<ViewController> navigation)
        : navigation_(std::move(navigation)) {}

  protected:
    // The start is the current location less the translation, in the recognizer's view. Example:
    // the finger is now at x 70 after moving 60 right and 10 down. It started at x 10, inside the
    // 20-point edge, and moved mostly sideways, so the pan may begin.
    bool canBegin() override {
        // The weak pointer comes from the controller's own weak_from_this in loadView, so the cast
        // matches the object.
        auto nav = std::static_pointer_cast<NavigationController>(navigation_.lock());
        auto own = view();
        if (!nav || !own || !nav->shouldBeginInteractivePop()) {
            return false;
        }
        const Point moved = translationInView(nullptr);
        const Point start = own->locationIn(Touch{locationInView(nullptr) - moved});
        return start.x <= kEdgeWidth && moved.x > 0 && std::abs(moved.x) > std::abs(moved.y);
    }

  private:
    // Weak, because the controller holds this recognizer in edgePan_ and a strong pointer back
    // would form a cycle.
    std::weak_ptr<ViewController> navigation_;
};
}  // namespace

// The root is only stored here. It is adopted in didMake, once the controller is owned by its
// shared_ptr.
NavigationController::NavigationController(std::shared_ptr<ViewController> root)
    : pendingRoot_(std::move(root)) {}

NavigationController::~NavigationController() = default;

// A root that already has a parent is not adopted, and this stack starts empty.
void NavigationController::didMake() {
    ViewController::didMake();
    auto root = std::move(pendingRoot_);
    if (root && !root->parentViewController()) {
        addChildViewController(root);
        root->didMoveToParentViewController(this);
    }
}

const ViewControllers& NavigationController::viewControllers() {
    return childViewControllers();
}

std::shared_ptr<ViewController> NavigationController::topViewController() {
    const auto& stack = viewControllers();
    return stack.empty() ? nullptr : stack.back();
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() {
    if (auto presented = presentedViewController()) {
        return presented;
    }
    return topViewController();
}

std::shared_ptr<ViewController> NavigationController::shownChild() const {
    const auto& stack = childViewControllers();
    return stack.empty() ? nullptr : stack.back();
}

// The top screen is the only child reported for appearance. An empty stack reports none.
std::vector<std::shared_ptr<ViewController>> NavigationController::appearanceChildren() const {
    auto top = shownChild();
    if (!top) {
        return {};
    }
    return {top};
}

std::shared_ptr<NavigationBar> NavigationController::navigationBar() {
    loadViewIfNeeded();
    return bar_;
}

// Only the top screen's view is put in the root. Lower screens' views come in only during an
// interactive pop.
void NavigationController::loadView() {
    auto root = ui::make<View>(Screen::bounds());
    root->setBackgroundColor(Color::white());
    setView(root);
    bar_ = ui::make<NavigationBar>();
    bar_->setHidden(barHidden_);
    root->addSubview(bar_);
    bar_->setBackAction(core::weakCallback(
        this, [](NavigationController& navigation) { navigation.popViewController(true); }));
    bar_->translucencyChanged_ = core::weakCallback(this, &NavigationController::layoutChildViews);
    // Index 0 keeps the content beneath the bar, which was added first.
    if (auto top = shownChild()) {
        root->insertSubview(top->view(), 0);
    }
    std::weak_ptr<ViewController> weak = weak_from_this();
    edgePan_ = ui::make<EdgePan>(weak);
    edgePan_->addTarget(
        weak, core::weakCallback(this, [](NavigationController& navigation,
                                          GestureRecognizer& recognizer) {
            navigation.handleNavigationTransition(static_cast<PanGestureRecognizer&>(recognizer));
        }));
    root->addGestureRecognizer(edgePan_);
    relayout();
}

std::shared_ptr<PanGestureRecognizer> NavigationController::interactivePopGestureRecognizer() {
    loadViewIfNeeded();
    return edgePan_;
}

// Translation and velocity are read with no view, as canBegin does. If interactivePopBegan
// refuses, the later Changed and Ended calls do nothing, because the pop never became active.
void NavigationController::handleNavigationTransition(PanGestureRecognizer& pan) {
    using State = GestureRecognizer::State;
    const double tx = pan.translationInView(nullptr).x;
    switch (pan.state()) {
        case State::Began:
            if (interactivePopBegan()) {
                interactivePopChanged(tx);
            }
            break;
        case State::Changed:
            interactivePopChanged(tx);
            break;
        case State::Ended:
            interactivePopEnded(tx, pan.velocityInView(nullptr).x);
            break;
        case State::Cancelled:
        case State::Failed:
            interactivePopCancelled();
            break;
        case State::Possible:
            break;
    }
}

// Example: root height 568, bar ending at 64, tab overlap 49, and a screen that extends under
// neither bar. The frame is y 64, height 455. A translucent bar, or
// extendedLayoutIncludesOpaqueBars, lets an extending screen start at 0.
Rect NavigationController::contentFrameFor(const ViewController& screen) const {
    const auto& root = viewIfLoaded();
    const Rect bounds = root ? root->bounds() : Screen::bounds();
    const RectEdges edges = screen.edgesForExtendedLayout();
    double top = 0;
    if (!barHidden_ && bar_) {
        const bool under = (edges & kRectEdgeTop) &&
                           (bar_->isTranslucent() || screen.extendedLayoutIncludesOpaqueBars());
        if (!under) {
            top = bar_->frame().maxY();
        }
    }
    double bottom = bounds.height();
    if (auto tabs = std::dynamic_pointer_cast<TabBarController>(parentViewController())) {
        const bool under = (edges & kRectEdgeBottom) && (tabs->tabBar()->isTranslucent() ||
                                                         screen.extendedLayoutIncludesOpaqueBars());
        if (!under) {
            bottom -= tabs->bottomBarOverlap(*this);
        }
    }
    // max gives a zero height rather than a negative one when the bars overlap.
    return {0, top, bounds.width(), std::max(0.0, bottom - top)};
}

// Only children whose view sits directly in the root are laid out. That is normally the top
// screen, plus the screen below it during a pan. Afterwards the bar gets the current top and
// previous screens and refreshes its items.
void NavigationController::layoutChildViews() {
    const auto& root = viewIfLoaded();
    if (!root || !bar_) {
        return;
    }
    bar_->setFrame(
        {0, Screen::kStatusBarHeight, root->bounds().width(), Screen::kNavigationBarHeight});
    bar_->setHidden(barHidden_);
    const auto& stack = childViewControllers();
    for (const auto& screen : stack) {
        const auto& v = screen->viewIfLoaded();
        if (v && v->superview() == root) {
            Rect frame = contentFrameFor(*screen);
            if (interactive_.active && screen == interactive_.from) {
                // Without this, a layout during the pan would snap the dragged view back to x 0.
                frame.origin.x = v->frame().x();  // where the finger has dragged it
            }
            v->setFrame(frame);
            screen->layoutChildViews();
            screen->viewDidLayoutSubviews();
        }
    }
    std::shared_ptr<ViewController> top = stack.empty() ? nullptr : stack.back();
    std::shared_ptr<ViewController> back = stack.size() < 2 ? nullptr : stack[stack.size() - 2];
    bar_->showItems(top, back);
}

void NavigationController::relayout() {
    // updateTabBarVisibility comes first in the condition, so it runs for any tab parent, even
    // when this stack is not the selected tab.
    auto tabs = std::dynamic_pointer_cast<TabBarController>(parentViewController());
    if (tabs && tabs->updateTabBarVisibility() && tabs->selectedViewController().get() == this) {
        tabs->layoutChildViews();  // this stack's own frame may change with the tab bar
        return;
    }
    layoutChildViews();
}

// Falls back to the root screen's title. An empty stack gives an empty title.
std::string NavigationController::title() const {
    std::string own = ViewController::title();
    if (!own.empty()) {
        return own;
    }
    const auto& stack = childViewControllers();
    return stack.empty() ? std::string() : stack.front()->title();
}

ViewController* NavigationController::childViewControllerForStatusBarStyle() const {
    // A visible bar sets the style itself; without it the top screen does.
    return barHidden_ ? shownChild().get() : nullptr;
}

// The bar takes its final state at once, animated or not.
void NavigationController::setNavigationBarHidden(bool hidden, bool) {
    // The status bar is updated because barHidden_ decides whether this controller or its top
    // screen sets the style.
    barHidden_ = hidden;
    if (bar_) {
        bar_->setHidden(hidden);
    }
    layoutChildViews();
    Application::shared().updateStatusBar();
}

// Refuses a null screen, a screen that already has a parent (including this stack, so there are no
// duplicates) and a presented screen. In that case it returns false and the completion never runs.
bool NavigationController::pushViewController(const std::shared_ptr<ViewController>& screen,
                                              bool animated, std::function<void()> completion) {
    if (!screen || screen->parentViewController() || screen->presentingViewController()) {
        return false;
    }
    ViewControllers stack = childViewControllers();
    stack.push_back(screen);
    changeStack(std::move(stack), animated, std::move(completion));
    return true;
}

// The root cannot be popped. With fewer than two screens it returns null and the completion never
// runs.
std::shared_ptr<ViewController> NavigationController::popViewController(
    bool animated, std::function<void()> completion) {
    ViewControllers stack = childViewControllers();
    if (stack.size() < 2) {
        return nullptr;
    }
    auto popped = stack.back();
    stack.pop_back();
    changeStack(std::move(stack), animated, std::move(completion));
    return popped;
}

// Nothing happens when the screen is not in the stack or is already the top. Example: for stack A
// B C D, popping to B returns C D and leaves A B.
ViewControllers NavigationController::popToViewController(
    const std::shared_ptr<ViewController>& screen, bool animated,
    std::function<void()> completion) {
    ViewControllers stack = childViewControllers();
    const auto it = std::find(stack.begin(), stack.end(), screen);
    if (it == stack.end() || it + 1 == stack.end()) {
        return {};
    }
    ViewControllers popped(it + 1, stack.end());
    stack.erase(it + 1, stack.end());
    changeStack(std::move(stack), animated, std::move(completion));
    return popped;
}

// Returns empty both when the stack is empty and when the root is already the top.
ViewControllers NavigationController::popToRootViewController(bool animated,
                                                              std::function<void()> completion) {
    const auto& stack = childViewControllers();
    if (stack.empty()) {
        return {};
    }
    return popToViewController(stack.front(), animated, std::move(completion));
}

// Drops nulls, repeats after the first, and screens owned by another parent. Example: [A, null, B,
// A, X owned elsewhere] becomes [A, B]. An empty result empties the stack.
void NavigationController::setViewControllers(ViewControllers screens, bool animated,
                                              std::function<void()> completion) {
    ViewControllers unique;
    for (auto& s : screens) {
        if (s && std::find(unique.begin(), unique.end(), s) == unique.end() &&
            (!s->parentViewController() || s->parentViewController().get() == this)) {
            unique.push_back(std::move(s));
        }
    }
    changeStack(std::move(unique), animated, std::move(completion));
}

// A pan in progress is abandoned first, leaving the dragged screen in place. The running
// transition is brought to its end so that it does not overlap the new one.
void NavigationController::changeStack(ViewControllers screens, bool animated,
                                       std::function<void()> completion) {
    if (interactive_.active) {
        finishInteractive(false, 0);
    }
    transition_.finishNow();

    const ViewControllers old = childViewControllers();
    auto from = old.empty() ? nullptr : old.back();
    auto to = screens.empty() ? nullptr : screens.back();
    const auto& root = viewIfLoaded();

    ViewControllers removed;
    for (const auto& c : old) {
        if (std::find(screens.begin(), screens.end(), c) == screens.end()) {
            removed.push_back(c);
        }
    }
    for (const auto& c : removed) {
        c->willMoveToParentViewController(nullptr);
        if (const auto& v = c->viewIfLoaded(); v && root && v->superview() == root) {
            v->removeFromSuperview();
        }
        c->removeFromParentViewController();
    }
    ViewControllers added;
    for (const auto& s : screens) {
        if (s->parentViewController().get() != this) {
            addChildViewController(s);
            added.push_back(s);
        }
    }
    // Sets the child order to exactly the requested list. addChildViewController only appends,
    // which would leave a reordering of existing children unchanged.
    mutableChildren() = screens;

    // Only the top view is swapped. Views of screens that stay but are no longer on top are taken
    // out only if they belonged to the old top.
    if (root && from != to) {
        if (from) {
            if (const auto& v = from->viewIfLoaded(); v && v->superview() == root) {
                v->removeFromSuperview();
            }
        }
        if (to) {
            root->insertSubview(to->view(), 0);
        }
    }
    relayout();
    // didMoveToParentViewController runs only after the child list is final and the layout is
    // done.
    for (const auto& a : added) {
        a->didMoveToParentViewController(this);
    }

    // Appearance transitions begin only while this controller is visible and the top really
    // changes. They end in transition_'s completion, after kNavigationTransitionDuration when
    // animated and after 0 otherwise.
    const bool shows = isVisible() && from != to;
    if (shows) {
        if (from) {
            from->beginAppearanceTransition(false, animated);
        }
        if (to) {
            to->beginAppearanceTransition(true, animated);
        }
    }
    Application::shared().updateStatusBar();
    transition_.start(animated && shows ? kNavigationTransitionDuration : 0,
                      [from, to, removed = std::move(removed), completion = std::move(completion)] {
                          if (from) {
                              from->endAppearanceTransition();
                          }
                          if (to) {
                              to->endAppearanceTransition();
                          }
                          Application::shared().updateStatusBar();
                          Application::shared().attemptRotationToSupportedOrientation();
                          if (completion) {
                              completion();
                          }
                      });
}

// A back pan needs a screen to go back to, no running transition and no pan already in progress.
bool NavigationController::shouldBeginInteractivePop() const {
    return childViewControllers().size() >= 2 && !transition_.isRunning() && !interactive_.active;
}

// Puts the previous screen's view under the top one and lays it out, then records the pop as
// active with progress 0. When visible, both screens start appearance transitions as animated.
bool NavigationController::interactivePopBegan() {
    if (!shouldBeginInteractivePop() || !isViewLoaded()) {
        return false;
    }
    const auto& stack = childViewControllers();
    auto from = stack.back();
    auto to = stack[stack.size() - 2];
    const auto& root = viewIfLoaded();
    auto below = to->view();
    root->insertSubview(below, 0);
    below->setFrame(contentFrameFor(*to));
    to->layoutChildViews();
    to->viewDidLayoutSubviews();
    interactive_ = {true, from, to, 0};
    if (isVisible()) {
        from->beginAppearanceTransition(false, true);
        to->beginAppearanceTransition(true, true);
    }
    return true;
}

// Progress is the drag as a fraction of the width, clamped to 0 to 1. Example: width 320 and a
// drag of 80 give 0.25, and the top view moves to x 80. A drag left of the start stays at 0.
void NavigationController::interactivePopChanged(double translationX) {
    if (!interactive_.active) {
        return;
    }
    const double width = viewIfLoaded()->bounds().width();
    interactive_.progress = width > 0 ? std::clamp(translationX / width, 0.0, 1.0) : 0;
    const auto& v = interactive_.from->view();
    Rect frame = v->frame();
    frame.origin.x = interactive_.progress * width;
    v->setFrame(frame);
}

void NavigationController::interactivePopEnded(double translationX, double velocityX) {
    if (!interactive_.active) {
        return;
    }
    interactivePopChanged(translationX);
    const double progress = interactive_.progress;
    // Pops on a rightward fling faster than 500 points a second, or past half way unless flung
    // left faster than 500. The time left scales with the distance still to go. Example: popping
    // at progress 0.7 takes 0.3 of the duration.
    const bool pop = velocityX > kPopSpeed || (progress > 0.5 && velocityX > -kPopSpeed);
    finishInteractive(pop, (pop ? 1 - progress : progress) * kNavigationTransitionDuration);
}

void NavigationController::interactivePopCancelled() {
    if (interactive_.active) {
        // Cancelling moves the view back over the distance already dragged.
        finishInteractive(false, interactive_.progress * kNavigationTransitionDuration);
    }
}

// interactive_ is cleared before anything else, so calls made from here onwards see no active pop.
// The top view returns to x 0 in both outcomes.
void NavigationController::finishInteractive(bool pop, double remaining) {
    auto from = std::move(interactive_.from);
    auto to = std::move(interactive_.to);
    interactive_ = {};
    const auto& fromView = from->view();
    Rect frame = fromView->frame();
    frame.origin.x = 0;
    fromView->setFrame(frame);

    // Popping detaches the top screen directly, without changeStack. relayout then hands the bar
    // the new top.
    if (pop) {
        from->willMoveToParentViewController(nullptr);
        fromView->removeFromSuperview();
        from->removeFromParentViewController();
        relayout();
        Application::shared().updateStatusBar();
        transition_.start(remaining, [from, to] {
            from->endAppearanceTransition();
            to->endAppearanceTransition();
            Application::shared().updateStatusBar();
            Application::shared().attemptRotationToSupportedOrientation();
        });
        return;
    }
    // Staying removes the lower screen's view and reverses the appearance transitions begun in
    // interactivePopBegan.
    if (const auto& v = to->viewIfLoaded()) {
        v->removeFromSuperview();
    }
    if (isVisible()) {
        to->beginAppearanceTransition(false, true);
        from->beginAppearanceTransition(true, true);
    }
    transition_.start(remaining, [from, to] {
        to->endAppearanceTransition();
        from->endAppearanceTransition();
    });
}

}  // namespace ui
