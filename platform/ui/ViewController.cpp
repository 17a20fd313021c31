/*
 * Implements the screen object: its lazily loaded view, parent and child containment, full-screen
 * modal presentation and the appearance-call state machine. Presentation always hangs off
 * rootAncestor(). A root holds the screen it presents strongly in presented_, and that screen
 * points back weakly through presenting_, so the screens form a chain up to topPresented().
 * presentViewController and dismissViewController move views in and out of the window and begin
 * the appearance transitions at once. They end those transitions in a PendingTransition callback,
 * so each pending transition is finished with finishNow() before the chain changes again. Alerts
 * skip all of this and go through Application.
 */
#include "platform/ui/ViewController.h"

#include <algorithm>
#include <atomic>

#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {
// Constructors add one and destructors take one away; being atomic keeps the count exact whichever
// thread creates or destroys screens.
std::atomic<long long> liveControllers{0};

// Null when there is no view or when the view's window() is not a Window, since the dynamic_cast
// fails then.
Window* windowOf(const std::shared_ptr<View>& view) {
    return view ? dynamic_cast<Window*>(view->window()) : nullptr;
}

// Where a view sits among its superview's subviews.
size_t indexInSuperview(const View& view) {
    // A view with no superview counts as index 0.
    auto parent = view.superview();
    if (!parent) {
        return 0;
    }
    const auto& subs = parent->subviews();
    const auto it =
        std::find_if(subs.begin(), subs.end(), [&](const auto& sub) { return sub.get() == &view; });
    return static_cast<size_t>(it - subs.begin());
}
}  // namespace

// Every screen gets its own navigation item from the start, so navigationItem() and setTitle can
// dereference it without a check.
ViewController::ViewController() : navigationItem_(std::make_shared<NavigationItem>()) {
    ++liveControllers;
}

ViewController::~ViewController() {
    // What this screen presented leaves the window with it; no calls run from a destructor.
    for (auto p = std::move(presented_); p; p = std::move(p->presented_)) {
        // Cutting the weak back link first means the presented screen no longer reports this dying
        // screen as its presenter.
        p->presenting_.reset();
        if (p->view_) {
            p->view_->removeFromSuperview();
        }
    }
    // The view may already belong to another screen through setView; only a view that still names
    // this screen as its owner is released.
    if (view_ && view_->owningResponder() == this) {
        view_->setOwningResponder(nullptr);
    }
    Responder::forget(this);
    --liveControllers;
}

long long ViewController::liveCount() {
    return liveControllers.load();
}

std::shared_ptr<View> ViewController::view() {
    // loadingView_ stops re-entry. If loadView or anything it calls asks for view() again, it gets
    // the current view_, possibly null, and loadView does not run recursively.
    if (!view_ && !loadingView_) {
        loadingView_ = true;
        loadView();
        // An overriding loadView that sets no view falls back to the base class's plain white
        // view, so view() returns a view once loading ends normally.
        if (!view_) {
            ViewController::loadView();
        }
        loadingView_ = false;
        // viewDidLoad runs after the flag is cleared, so it can call view() and get the loaded
        // view.
        viewDidLoad();
    }
    return view_;
}

void ViewController::setView(std::shared_ptr<View> view) {
    // Ownership moves with the view: the old view stops naming this screen, and the new one names
    // it. Passing null unloads the screen, and the next view() call loads it again.
    if (view_ && view_->owningResponder() == this) {
        view_->setOwningResponder(nullptr);
    }
    view_ = std::move(view);
    if (view_) {
        view_->setOwningResponder(this);
    }
}

void ViewController::loadView() {
    auto view = ui::make<View>(Screen::bounds());
    view->setBackgroundColor(Color::white());
    setView(std::move(view));
}

void ViewController::setTitle(std::string title) {
    title_ = std::move(title);
    // The navigation bar shows title() when the navigation item has none, so the item is marked
    // changed even though only the screen's title moved.
    navigationItem_->changed();
}

void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child) {
    // Null, the screen itself and a child already held here are all ignored. A child held by
    // another parent is detached from it first, and that detach calls its
    // didMoveToParentViewController(nullptr).
    if (!child || child.get() == this || child->parent_.lock().get() == this) {
        return;
    }
    if (child->parent_.lock()) {
        child->removeFromParentViewController();
    }
    // willMoveToParentViewController runs before the child is listed.
    // didMoveToParentViewController is not called here.
    child->willMoveToParentViewController(this);
    children_.push_back(child);
    child->parent_ = weak_from_this();
}

void ViewController::removeFromParentViewController() {
    auto parent = parent_.lock();
    if (!parent) {
        return;
    }
    auto keep = weak_from_this().lock();  // the parent may hold the last reference
    std::erase_if(parent->children_, [&](const auto& c) { return c.get() == this; });
    parent_.reset();
    didMoveToParentViewController(nullptr);
}

std::shared_ptr<NavigationController> ViewController::navigationController() const {
    // The nearest container wins. For a tab bar holding a navigation stack holding this screen,
    // this returns the navigation controller, and tabBarController() returns the tab bar.
    for (auto p = parent_.lock(); p; p = p->parent_.lock()) {
        if (auto nav = std::dynamic_pointer_cast<NavigationController>(p)) {
            return nav;
        }
    }
    return nullptr;
}

std::shared_ptr<TabBarController> ViewController::tabBarController() const {
    for (auto p = parent_.lock(); p; p = p->parent_.lock()) {
        if (auto tabs = std::dynamic_pointer_cast<TabBarController>(p)) {
            return tabs;
        }
    }
    return nullptr;
}

std::shared_ptr<ViewController> ViewController::rootAncestor() {
    auto top = shared_from_this();
    while (auto p = top->parent_.lock()) {
        top = p;
    }
    return top;
}

std::shared_ptr<ViewController> ViewController::topPresented() {
    // Presentation links live on hierarchy roots, so the walk starts at the root and follows
    // presented_ to the last screen.
    auto top = rootAncestor();
    while (top->presented_) {
        top = top->presented_;
    }
    return top;
}

std::shared_ptr<ViewController> ViewController::presentedViewController() const {
    const ViewController* root = this;
    // The walk uses raw pointers, so the shared_ptr keeps each parent alive while it is read.
    // Every screen in one hierarchy reports the same presented screen, the root's.
    std::shared_ptr<ViewController> hold;  // keeps the walked parent alive
    while ((hold = root->parent_.lock())) {
        root = hold.get();
    }
    return root->presented_;
}

std::shared_ptr<ViewController> ViewController::presentingViewController() const {
    const ViewController* vc = this;
    std::shared_ptr<ViewController> hold;
    for (;;) {
        // The first screen, starting with this one and going up through its parents, that has a
        // live presenting link gives the answer.
        if (auto presenting = vc->presenting_.lock()) {
            return presenting;
        }
        if (!(hold = vc->parent_.lock())) {
            return nullptr;
        }
        vc = hold.get();
    }
}

bool ViewController::presentViewController(const std::shared_ptr<ViewController>& screen,
                                           bool animated, std::function<void()> completion) {
    // Refused when the screen is null, is this screen, already has a parent, or is already
    // presented.
    if (!screen || screen.get() == this || screen->parent_.lock() || screen->presenting_.lock()) {
        return false;
    }
    if (auto alert = std::dynamic_pointer_cast<AlertController>(screen)) {
        // Setting the back link lets presentingViewController() answer for an alert too, although
        // the alert never joins the presented_ chain.
        alert->presenting_ = weak_from_this();
        Application::shared().presentAlert(alert, animated, std::move(completion));
        return true;
    }
    auto root = rootAncestor();
    Window* window = windowOf(root->view_);
    if (root->presented_ || !window) {
        return false;  // already presenting, or not on screen
    }
    // A transition still running on the root, such as a dismissal, is completed before its links
    // are reused, so its callback cannot run against the new presentation.
    root->presentation_.finishNow();

    root->presented_ = screen;
    screen->presenting_ = root;
    screen->beingPresented_ = true;

    const size_t index = indexInSuperview(*root->view_);
    auto shown = screen->view();
    shown->setFrame(window->bounds());
    // Placed directly above the root's view, so it keeps the root's place in the window's stacking
    // once the root's view is removed below.
    window->insertSubview(shown, index + 1);
    screen->layoutChildViews();
    screen->viewDidLayoutSubviews();

    // Appearance calls are sent only when the root is visible. A hierarchy that is on screen but
    // not appearing gets only the view moves.
    const bool visible = root->isVisible();
    if (visible) {
        root->beginAppearanceTransition(false, animated);
        screen->beginAppearanceTransition(true, animated);
    }
    // Full screen: the presenting hierarchy leaves the window under the presented screen.
    root->view_->removeFromSuperview();
    Application::shared().updateStatusBar();

    ViewController* presenter = root.get();  // the transition dies with it
    root->presentation_.start(animated ? kModalTransitionDuration : 0,
                              [presenter, screen, completion = std::move(completion)] {
                                  screen->beingPresented_ = false;
                                  presenter->endAppearanceTransition();
                                  screen->endAppearanceTransition();
                                  Application::shared().updateStatusBar();
                                  Application::shared().attemptRotationToSupportedOrientation();
                                  if (completion) {
                                      completion();
                                  }
                              });
    return true;
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
    auto root = rootAncestor();
    // An alert the application is showing is dismissed by the application, whichever screen asks.
    if (auto alert = std::dynamic_pointer_cast<AlertController>(root);
        alert && Application::shared().isShowingAlert(alert.get())) {
        Application::shared().dismissAlert(alert, animated, std::move(completion));
        return;
    }
    std::shared_ptr<ViewController> presenter = root;
    // The root may be the presented screen itself. Then its presenter does the dismissing, which
    // is how a presented screen that presents nothing dismisses itself. With no presenter at all,
    // only the completion runs.
    if (!presenter->presented_) {
        presenter = root->presenting_.lock();
        if (!presenter) {
            if (completion) {
                completion();
            }
            return;
        }
    }
    presenter->presentation_.finishNow();
    // Finishing the earlier transition runs its completion, which may already have dismissed, so
    // the link is checked again.
    if (!presenter->presented_) {
        if (completion) {
            completion();
        }
        return;
    }

    // Everything presented above the presenter goes; only the top one is on screen.
    std::vector<std::shared_ptr<ViewController>> chain;
    // Example: A presents B, which presents C. The chain is [B, C] and C is the top. Only C's view
    // is in a window, and A's view goes back at C's index.
    for (auto p = presenter->presented_; p; p = p->presented_) {
        p->presentation_.finishNow();
        chain.push_back(p);
    }
    auto top = chain.back();
    Window* window = windowOf(top->view_);
    const size_t index = window ? indexInSuperview(*top->view_) : 0;
    for (const auto& p : chain) {
        p->presenting_.reset();
        if (p->view_) {
            p->view_->removeFromSuperview();
        }
    }
    // The last screen in the chain presents nothing, so only the links before it need clearing.
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
        chain[i]->presented_ = nullptr;  // released after the transition, with `chain`
    }
    presenter->presented_ = nullptr;
    top->beingDismissed_ = true;

    // When the top screen was not in a window, the presenter's view is not reinserted and the
    // presenter gets no appearing call.
    if (window) {
        auto back = presenter->view();
        back->setFrame(window->bounds());
        window->insertSubview(back, index);
        presenter->layoutChildViews();
        presenter->viewDidLayoutSubviews();
    }
    const bool visible = top->isVisible();
    if (visible) {
        top->beginAppearanceTransition(false, animated);
        if (window) {
            presenter->beginAppearanceTransition(true, animated);
        }
    }
    Application::shared().updateStatusBar();

    ViewController* raw = presenter.get();
    presenter->presentation_.start(
        animated ? kModalTransitionDuration : 0,
        [raw, chain = std::move(chain), completion = std::move(completion)] {
            auto& gone = chain.back();
            gone->endAppearanceTransition();
            gone->beingDismissed_ = false;
            raw->endAppearanceTransition();
            Application::shared().updateStatusBar();
            Application::shared().attemptRotationToSupportedOrientation();
            if (completion) {
                completion();
            }
        });
}

bool ViewController::isIn(const ViewController& root) {
    // Hops from each hierarchy's root to the screen that presented it. Example: C is presented by
    // B, which is presented by root A; C.isIn(A) visits C, then B, then A, and returns true.
    for (auto vc = shared_from_this(); vc;) {
        auto top = vc->rootAncestor();
        if (top.get() == &root) {
            return true;
        }
        vc = top->presenting_.lock();
    }
    return false;
}

void ViewController::tearDownPresentation() {
    // Finishing the transitions first lets their callbacks run while the links still exist. After
    // that, the screens are unlinked and their views removed, with no appearance calls.
    presentation_.finishNow();
    for (auto p = std::move(presented_); p; p = std::move(p->presented_)) {
        p->presentation_.finishNow();
        p->presenting_.reset();
        if (p->view_) {
            p->view_->removeFromSuperview();
        }
    }
}

InterfaceOrientationMask ViewController::supportedInterfaceOrientations() const {
    auto child = shownChild();
    // The default mask is Portrait plus both landscapes: (1 << 1) | (1 << 3) | (1 << 4) = 26.
    return child ? child->supportedInterfaceOrientations() : kOrientationMaskAllButUpsideDown;
}

bool ViewController::shouldAutorotate() const {
    auto child = shownChild();
    // With no shown child, a screen agrees to rotate.
    return !child || child->shouldAutorotate();
}

void ViewController::setNeedsStatusBarAppearanceUpdate() {
    Application::shared().updateStatusBar();
}

Responder* ViewController::nextResponder() const {
    // A view that is in a hierarchy hands events to its superview first. Parent and presenting
    // screen are used only for a detached or unloaded view.
    if (view_) {
        if (auto superview = view_->superview()) {
            return superview.get();
        }
    }
    if (auto parent = parent_.lock()) {
        return parent.get();
    }
    if (auto presenting = presenting_.lock()) {
        return presenting.get();
    }
    return nullptr;
}

std::vector<std::shared_ptr<ViewController>> ViewController::appearanceChildren() const {
    std::vector<std::shared_ptr<ViewController>> shown;
    for (const auto& child : children_) {
        // A child whose view is unloaded, or is not inside this view, gets no appearance calls
        // from this screen.
        if (view_ && child->view_ && child->view_->isDescendantOf(view_.get())) {
            shown.push_back(child);
        }
    }
    return shown;
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
    // Holds a reference when the screen is shared-owned, so a hook that releases the screen, for
    // example by dismissing it, cannot destroy it mid-call.
    auto keep = weak_from_this().lock();
    if (appearing) {
        // A screen already appearing or appeared ignores another appear. A disappearing screen is
        // not visible, so appearing again cancels the disappearance.
        if (isVisible()) {
            return;
        }
        // The view is loaded before viewWillAppear, so the hook can use it.
        loadViewIfNeeded();
        appearance_ = AppearanceState::Appearing;
        lastAnimated_ = animated;
        viewWillAppear(animated);
    } else {
        if (!isVisible()) {
            return;
        }
        appearance_ = AppearanceState::Disappearing;
        lastAnimated_ = animated;
        viewWillDisappear(animated);
        // A screen leaving the stack or covered by another screen ends the editing in it: the
        // keyboard would type into a field nobody sees.
        if (view_) {
            view_->endEditing(true);
        }
    }
    // Children follow after the screen's own will-call, so a parent hears each change before its
    // children.
    for (const auto& child : appearanceChildren()) {
        child->beginAppearanceTransition(appearing, animated);
    }
}

void ViewController::endAppearanceTransition() {
    auto keep = weak_from_this().lock();
    // The did-call follows from the state that beginAppearanceTransition left, and reuses the
    // animated flag saved there.
    if (appearance_ == AppearanceState::Appearing) {
        appearance_ = AppearanceState::Appeared;
        viewDidAppear(lastAnimated_);
    } else if (appearance_ == AppearanceState::Disappearing) {
        appearance_ = AppearanceState::Disappeared;
        viewDidDisappear(lastAnimated_);
    } else {
        // Without a transition in progress nothing is sent, and the children are not visited
        // either.
        return;
    }
    for (const auto& child : appearanceChildren()) {
        child->endAppearanceTransition();
    }
}

std::shared_ptr<ViewController> ViewController::visibleDescendant() {
    auto vc = shared_from_this();
    for (;;) {
        // At each level a presented screen covers everything else, so it is followed before any
        // container's shown child.
        if (vc->presented_) {
            vc = vc->presented_;
        } else if (auto child = vc->shownChild()) {
            vc = child;
        } else {
            return vc;
        }
    }
}

}  // namespace ui
