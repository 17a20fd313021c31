#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/BarItems.h"
#include "platform/ui/PendingTransition.h"
#include "platform/ui/Responder.h"
#include "platform/ui/View.h"

namespace ui {

class NavigationController;
class TabBarController;
class Window;

enum class ModalTransitionStyle { CoverVertical, FlipHorizontal, CrossDissolve, PartialCurl };

enum class StatusBarStyle { Default, LightContent };

// The interface's orientation; the numbers are the platform's (device orientations 1 to 4 map to
// the same numbers).
enum class InterfaceOrientation {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeRight = 3,
    LandscapeLeft = 4,
};

// A set of interface orientations: bit (1 << orientation).
using InterfaceOrientationMask = unsigned;
inline constexpr InterfaceOrientationMask kOrientationMaskPortrait = 1u << 1;
inline constexpr InterfaceOrientationMask kOrientationMaskPortraitUpsideDown = 1u << 2;
inline constexpr InterfaceOrientationMask kOrientationMaskLandscapeRight = 1u << 3;
inline constexpr InterfaceOrientationMask kOrientationMaskLandscapeLeft = 1u << 4;
inline constexpr InterfaceOrientationMask kOrientationMaskLandscape =
    kOrientationMaskLandscapeLeft | kOrientationMaskLandscapeRight;
inline constexpr InterfaceOrientationMask kOrientationMaskAllButUpsideDown =
    kOrientationMaskPortrait | kOrientationMaskLandscape;
inline constexpr InterfaceOrientationMask kOrientationMaskAll =
    kOrientationMaskAllButUpsideDown | kOrientationMaskPortraitUpsideDown;

inline InterfaceOrientationMask orientationMask(InterfaceOrientation orientation) {
    return orientation == InterfaceOrientation::Unknown ? 0u
                                                        : 1u << static_cast<unsigned>(orientation);
}
inline bool isLandscape(InterfaceOrientation orientation) {
    return orientation == InterfaceOrientation::LandscapeLeft ||
           orientation == InterfaceOrientation::LandscapeRight;
}

// Which edges of a screen's view may extend under the bars.
using RectEdges = unsigned;
inline constexpr RectEdges kRectEdgeNone = 0;
inline constexpr RectEdges kRectEdgeTop = 1;
inline constexpr RectEdges kRectEdgeLeft = 2;
inline constexpr RectEdges kRectEdgeBottom = 4;
inline constexpr RectEdges kRectEdgeRight = 8;
inline constexpr RectEdges kRectEdgeAll = 15;

enum class AppearanceState { Disappeared, Appearing, Appeared, Disappearing };

// How long the platform's screen transitions take.
inline constexpr double kNavigationTransitionDuration = 0.35;
inline constexpr double kModalTransitionDuration = 0.3;

// A screen: it owns a view (loaded on first use) and receives the appearance calls in the
// platform's order as it is pushed, popped, presented, dismissed, selected in a tab bar or made a
// window's root:
//   loadView, viewDidLoad (once, when the view is first asked for);
//   viewWillAppear, then after the transition's animation viewDidAppear;
//   viewWillDisappear, then after the animation viewDidDisappear.
// In a transition the outgoing screen's will-call comes before the incoming one's, and so do the
// did-calls. Screens are shared objects made by ui::make (see View.h); a parent holds its
// children, a child points back weakly, and a screen nobody holds any more is destroyed.
class ViewController : public Responder, public SharedObject<ViewController> {
  protected:
    ViewController();

  public:
    ~ViewController() override;
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    // The class's name. A screen opened by name spells it once, as its kClassName, which
    // ClassRegistry::add reads and className() returns.
    static constexpr const char* kClassName = "ViewController";
    virtual std::string className() const { return kClassName; }

    // The view, loaded on first use.
    std::shared_ptr<View> view();
    const std::shared_ptr<View>& viewIfLoaded() const { return view_; }
    bool isViewLoaded() const { return view_ != nullptr; }
    void loadViewIfNeeded() { (void)view(); }
    // Replaces the view (from loadView, or to give the screen a view of its own class).
    void setView(std::shared_ptr<View> view);

    // Lifecycle hooks.
    // Makes the view; the default is a plain white view with the main screen's bounds.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool) {}
    virtual void viewDidAppear(bool) {}
    virtual void viewWillDisappear(bool) {}
    virtual void viewDidDisappear(bool) {}
    // After a container or window has set this view's frame.
    virtual void viewDidLayoutSubviews() {}
    // The interface is turning: the view is about to take `size`.
    virtual void viewWillTransitionToSize(Size) {}
    virtual void didReceiveMemoryWarning() {}

    AppearanceState appearanceState() const { return appearance_; }
    // Appearing or appeared.
    bool isVisible() const {
        return appearance_ == AppearanceState::Appearing ||
               appearance_ == AppearanceState::Appeared;
    }

    // The title that the navigation bar (when the navigation item has none) and the tab bar (when
    // the tab item has none) show. Screens with a fixed title may override the getter.
    virtual std::string title() const { return title_; }
    void setTitle(std::string title);
    NavigationItem& navigationItem() { return *navigationItem_; }
    const std::shared_ptr<NavigationItem>& navigationItemPtr() const { return navigationItem_; }
    TabBarItem& tabBarItem() { return tabBarItem_; }
    const TabBarItem& tabBarItem() const { return tabBarItem_; }

    // Containment. Containers (navigation, tab bar) manage their own children.
    std::shared_ptr<ViewController> parentViewController() const { return parent_.lock(); }
    const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const {
        return children_;
    }
    void addChildViewController(const std::shared_ptr<ViewController>& child);
    void removeFromParentViewController();
    virtual void willMoveToParentViewController(ViewController*) {}
    virtual void didMoveToParentViewController(ViewController*) {}
    // The nearest navigation or tab bar container above this screen, or none.
    std::shared_ptr<NavigationController> navigationController() const;
    std::shared_ptr<TabBarController> tabBarController() const;

    // Modal presentation. The screen is shown full screen over the top of this screen's
    // hierarchy (the window's root, or the screen presented last), in its window; alerts go to the
    // application's alert layer above every window. The completion runs when the animation is
    // over (at once when not animated). Presenting while this hierarchy already presents a screen
    // is refused (returns false), as on the platform.
    bool presentViewController(const std::shared_ptr<ViewController>& screen, bool animated,
                               std::function<void()> completion = {});
    // Dismisses the screen this hierarchy presents (and any presented above it); called on a
    // presented screen that presents nothing, dismisses that screen itself.
    void dismissViewController(bool animated, std::function<void()> completion = {});
    // The screen presented over this screen's hierarchy, or none.
    std::shared_ptr<ViewController> presentedViewController() const;
    // The screen that presented this one (or one of its ancestors), or none.
    std::shared_ptr<ViewController> presentingViewController() const;
    ModalTransitionStyle modalTransitionStyle() const { return transitionStyle_; }
    void setModalTransitionStyle(ModalTransitionStyle style) { transitionStyle_ = style; }
    bool isBeingPresented() const { return beingPresented_; }
    bool isBeingDismissed() const { return beingDismissed_; }

    // Pushed on a navigation stack inside a tab bar, this screen (and every screen pushed above
    // it) hides the tab bar.
    bool hidesBottomBarWhenPushed() const { return hidesBottomBar_; }
    void setHidesBottomBarWhenPushed(bool hides) { hidesBottomBar_ = hides; }

    // Layout under the bars: by default the view extends under translucent bars; a screen that
    // excludes an edge starts below (or ends above) that bar. Opaque bars are never extended
    // under unless extendedLayoutIncludesOpaqueBars.
    RectEdges edgesForExtendedLayout() const { return edges_; }
    void setEdgesForExtendedLayout(RectEdges edges) { edges_ = edges; }
    bool extendedLayoutIncludesOpaqueBars() const { return includesOpaqueBars_; }
    void setExtendedLayoutIncludesOpaqueBars(bool includes) { includesOpaqueBars_ = includes; }

    // Status bar and orientation, asked by the application for the screen on top. A container
    // answers with the child it shows, unless it says otherwise.
    virtual bool prefersStatusBarHidden() const { return false; }
    virtual StatusBarStyle preferredStatusBarStyle() const { return StatusBarStyle::Default; }
    // The child whose preferences stand for this container's; none: this screen's own.
    virtual ViewController* childViewControllerForStatusBarHidden() const {
        return shownChild().get();
    }
    virtual ViewController* childViewControllerForStatusBarStyle() const {
        return shownChild().get();
    }
    // Asks the application to read the status bar preferences again.
    void setNeedsStatusBarAppearanceUpdate();
    virtual InterfaceOrientationMask supportedInterfaceOrientations() const;
    virtual bool shouldAutorotate() const;

    // The back control the screen draws itself where it hides the navigation bar (a player's,
    // a header's): what a person taps to go back from it. None by default.
    virtual std::shared_ptr<View> backControl() const { return nullptr; }

    // The responder chain: the view's superview, else the parent, else the presenting screen.
    Responder* nextResponder() const override;

    // Appearance calls, as containers and windows drive them. Each is sent at most once per
    // change: appearing twice in a row calls viewWillAppear once. The state moves
    // Disappeared -> Appearing -> Appeared -> Disappearing -> Disappeared (or back to Appearing
    // when a disappearance is cancelled). The children that show with this screen follow. A
    // screen beginning to disappear ends the editing in its view, after viewWillDisappear.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();

    // Lays the shown children's views out again (after the bars or the view's size changed).
    virtual void layoutChildViews() {}

    // The screen a person sees in this hierarchy: through presented screens and the containers'
    // shown children, down to the last one.
    std::shared_ptr<ViewController> visibleDescendant();

    // Live screens, for tests that check screens go away.
    static long long liveCount();

  protected:
    // The children that appear and disappear with this screen: by default those whose views are
    // inside this screen's view; containers answer their shown child.
    virtual std::vector<std::shared_ptr<ViewController>> appearanceChildren() const;
    // For containers: the child shown now, which visibleDescendant() follows.
    virtual std::shared_ptr<ViewController> shownChild() const { return nullptr; }
    // For containers that reorder their children (a navigation stack set anew).
    std::vector<std::shared_ptr<ViewController>>& mutableChildren() { return children_; }

  private:
    friend class Window;
    friend class Application;

    // The top of this screen's parent chain, which presents and is presented.
    std::shared_ptr<ViewController> rootAncestor();
    // The last screen presented over this hierarchy's root (or the root itself).
    std::shared_ptr<ViewController> topPresented();
    // Whether this screen is `root` or lies in its hierarchy: under it, or in a screen presented
    // over it.
    bool isIn(const ViewController& root);
    // Removes the presentation above this root at once, without calls (the root goes away).
    void tearDownPresentation();
    void finishPresentationTransition();

    std::string title_;
    std::shared_ptr<View> view_;
    bool loadingView_ = false;
    std::shared_ptr<NavigationItem> navigationItem_;
    TabBarItem tabBarItem_;
    std::weak_ptr<ViewController> parent_;
    std::vector<std::shared_ptr<ViewController>> children_;
    AppearanceState appearance_ = AppearanceState::Disappeared;
    bool lastAnimated_ = false;

    std::shared_ptr<ViewController> presented_;
    std::weak_ptr<ViewController> presenting_;
    ModalTransitionStyle transitionStyle_ = ModalTransitionStyle::CoverVertical;
    bool beingPresented_ = false;
    bool beingDismissed_ = false;
    PendingTransition presentation_;

    bool hidesBottomBar_ = false;
    RectEdges edges_ = kRectEdgeAll;
    bool includesOpaqueBars_ = false;
};

}  // namespace ui
