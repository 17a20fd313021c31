/*
 * Drives navigation and tab bar controllers through the screen-test harness. Each test reads the
 * log of lifecycle calls, and the log is emptied by take(). Animated pushes and pops only finish
 * after harness time runs, taking more than 0.34 and at most 0.35 seconds, so the tests check the
 * log on both sides of that boundary. The tests cover how screens are sized around the bars, which
 * bar items follow the top screen, when popped screens are freed, and the interactive back pan.
 * The pan is driven by swiped touches or by calling its began, changed and ended steps directly.
 */
#include <gmock/gmock.h>

#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TouchDispatch.h"
#include "tests/platform/ui/ScreenTestSupport.h"

namespace {

using screen_test::Log;
using screen_test::ScreenTest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Adds nothing to ScreenTest, which supplies screen(), show(), take() and the harness clock.
class NavigationTest : public ScreenTest {};

TEST_F(NavigationTest, PushAndPopCallTheLifecycleInOrderAfterTheAnimation) {
    auto a = screen("A");
    auto nav = ui::make<ui::NavigationController>(a);
    auto window = show(nav);
    // A screen loads on first appearance, so didLoad comes before willAppear.
    EXPECT_THAT(take(), ElementsAre("A.didLoad", "A.willAppear", "A.didAppear"));

    auto b = screen("B");
    bool pushed = false;
    nav->pushViewController(b, true, [&] { pushed = true; });
    EXPECT_EQ(nav->topViewController(), b);
    // The will-calls come at once, while the did-calls and the completion wait for the animation
    // to end.
    EXPECT_THAT(take(), ElementsAre("B.didLoad", "A.willDisappear", "B.willAppear"));
    harness.runFor(0.34);
    EXPECT_THAT(take(), IsEmpty());
    EXPECT_FALSE(pushed);
    harness.runFor(0.01);
    EXPECT_THAT(take(), ElementsAre("A.didDisappear", "B.didAppear"));
    EXPECT_TRUE(pushed);

    EXPECT_EQ(nav->popViewController(true), b);
    EXPECT_THAT(take(), ElementsAre("B.willDisappear", "A.willAppear"));
    harness.runFor(0.35);
    EXPECT_THAT(take(), ElementsAre("B.didDisappear", "A.didAppear"));

    // Not animated: everything at once. Nothing to pop below the root.
    nav->pushViewController(b, false);
    EXPECT_THAT(take(),
                ElementsAre("A.willDisappear", "B.willAppear", "A.didDisappear", "B.didAppear"));
    // take() drops the pop-to-root log, so the next check sees only what the root-level pop logs.
    nav->popToRootViewController(false);
    take();
    EXPECT_EQ(nav->popViewController(true), nullptr);
    EXPECT_THAT(take(), IsEmpty());
}

TEST_F(NavigationTest, APushDuringATransitionEndsTheRunningOneFirst) {
    auto nav = ui::make<ui::NavigationController>(screen("A"));
    auto window = show(nav);
    take();
    nav->pushViewController(screen("B"), true);
    nav->pushViewController(screen("C"), true);
    EXPECT_THAT(take(),
                ElementsAre("B.didLoad", "A.willDisappear", "B.willAppear", "A.didDisappear",
                            "B.didAppear", "C.didLoad", "B.willDisappear", "C.willAppear"));
    harness.runFor(0.35);
    EXPECT_THAT(take(), ElementsAre("B.didDisappear", "C.didAppear"));
}

TEST_F(NavigationTest, ScreensAreDestroyedOnceTheyArePoppedAndLetGo) {
    // The application's own views (its status bar) live as long as the context.
    ui::Application::shared();
    const long long before = ui::ViewController::liveCount();
    const long long viewsBefore = ui::View::liveCount();
    {
        auto nav = ui::make<ui::NavigationController>(screen("A"));
        auto window = show(nav);
        std::weak_ptr<ui::ViewController> b;
        std::weak_ptr<ui::ViewController> c;
        {
            auto sb = screen("B");
            auto sc = screen("C");
            b = sb;
            c = sc;
            nav->pushViewController(sb, true);
            nav->pushViewController(sc, true);
            // Giving the popped screen a title view checks that the view is freed with its screen;
            // the view count at the end would show it otherwise.
            sb->navigationItem().setTitleView(ui::make<ui::View>(ui::Rect{0, 0, 100, 44}));
        }
        harness.runFor(1);
        nav->popToRootViewController(true);
        // Still animating: the popped screens live until the transition is over.
        EXPECT_FALSE(c.expired());
        harness.runFor(0.35);
        EXPECT_TRUE(b.expired());
        EXPECT_TRUE(c.expired());
        // Once the popped screens are freed, the only new controllers still alive are the
        // navigation controller and its root.
        EXPECT_EQ(ui::ViewController::liveCount(), before + 2);  // the stack and its root
    }
    EXPECT_EQ(ui::ViewController::liveCount(), before);
    EXPECT_EQ(ui::View::liveCount(), viewsBefore);
}

TEST_F(NavigationTest, ScreensTakeTheSpaceTheBarsLeave) {
    auto root = screen("Root");
    root->setEdgesForExtendedLayout(ui::kRectEdgeNone);
    auto nav = ui::make<ui::NavigationController>(root);
    auto tabs = ui::make<ui::TabBarController>();
    tabs->setViewControllers({nav});
    auto window = show(tabs);
    nav->navigationBar()->setTranslucent(false);
    // With no extended edges under an opaque bar, the root starts below the bars at y 64 and stops
    // above the tab bar: 667 − 64 − 554 = 49.
    EXPECT_EQ(root->view()->frame(), (ui::Rect{0, 64, 375, 554}));
    EXPECT_EQ(root->view()->convertPoint({0, 0}, nullptr), (ui::Point{0, 64}));

    // Under a translucent bar a screen that extends its edges fills the controller.
    auto under = screen("Under");
    nav->navigationBar()->setTranslucent(true);
    nav->pushViewController(under, false);
    EXPECT_EQ(under->view()->frame(), (ui::Rect{0, 0, 375, 667}));

    nav->setNavigationBarHidden(true, true);
    nav->popViewController(false);
    // With the bar hidden, the root starts at the top but still leaves 667 − 618 = 49 for the tab
    // bar.
    EXPECT_EQ(root->view()->frame(), (ui::Rect{0, 0, 375, 618}));
    EXPECT_TRUE(nav->navigationBar()->isHidden());
}

TEST_F(NavigationTest, TheTabBarStaysHiddenForEveryScreenPushedAboveOneThatHidesIt) {
    for (const bool translucentTabBar : {true, false}) {
        // The tab bar must hide and come back the same way whether or not it is translucent.
        SCOPED_TRACE(translucentTabBar ? "translucent tab bar" : "opaque tab bar");
        auto root = screen("Root");
        root->setEdgesForExtendedLayout(ui::kRectEdgeNone);
        auto nav = ui::make<ui::NavigationController>(root);
        auto tabs = ui::make<ui::TabBarController>();
        tabs->setViewControllers({nav});
        tabs->tabBar()->setTranslucent(translucentTabBar);
        auto window = show(tabs);
        ASSERT_TRUE(tabs->isTabBarVisible());
        EXPECT_EQ(root->view()->frame(), (ui::Rect{0, 64, 375, 554}));

        auto hiding = screen("Hiding");
        hiding->setHidesBottomBarWhenPushed(true);
        hiding->setEdgesForExtendedLayout(ui::kRectEdgeNone);
        auto above = screen("Above");
        above->setEdgesForExtendedLayout(ui::kRectEdgeNone);

        nav->pushViewController(hiding, true);
        EXPECT_FALSE(tabs->isTabBarVisible());
        nav->pushViewController(above, true);
        EXPECT_FALSE(tabs->isTabBarVisible());
        // With the tab bar hidden, the frame runs from below the navigation bar to the bottom: 667
        // − 64 = 603.
        EXPECT_EQ(above->view()->frame(), (ui::Rect{0, 64, 375, 603}));  // down to the bottom
        nav->popViewController(true);
        EXPECT_FALSE(tabs->isTabBarVisible());
        nav->popViewController(true);
        // The bar only comes back when the pop lands on a screen with no hiding screen beneath it.
        EXPECT_TRUE(tabs->isTabBarVisible());
        EXPECT_EQ(root->view()->frame(), (ui::Rect{0, 64, 375, 554}));

        // The app's own hiding is kept apart from the stack's.
        tabs->tabBar()->setHidden(true);
        nav->pushViewController(screen("Plain"), false);
        nav->popViewController(false);
        EXPECT_FALSE(tabs->isTabBarVisible());
        // Lets the last animations end before the next pass builds a fresh window.
        harness.runFor(1);
    }
}

TEST_F(NavigationTest, TheTopItemsTitleViewIsPutBackWhenItsScreenShowsAgain) {
    auto root = screen("Root");
    auto titleView = ui::make<ui::View>(ui::Rect{0, 0, 375, 44});
    root->navigationItem().setTitleView(titleView);
    auto nav = ui::make<ui::NavigationController>(root);
    auto window = show(nav);
    auto bar = nav->navigationBar();
    EXPECT_EQ(titleView->superview(), bar);
    EXPECT_EQ(titleView->frame(), (ui::Rect{0, 0, 375, 44}));

    // The app takes the title view out before pushing (the message button does).
    titleView->removeFromSuperview();
    auto pushed = screen("Pushed");
    auto back = ui::make<ui::View>(ui::Rect{0, 0, 40, 40});
    pushed->navigationItem().setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>(back));
    nav->pushViewController(pushed, true);
    EXPECT_EQ(titleView->superview(), nullptr);
    EXPECT_EQ(bar->title(), "Pushed");
    EXPECT_EQ(back->superview(), bar);
    // Item views sit 16 points in from the edge and are centred in the 44-point bar, so a 40-high
    // view gets y = 2.
    EXPECT_EQ(back->frame(), (ui::Rect{16, 2, 40, 40}));
    // A left item replaces the back button.
    EXPECT_FALSE(bar->showsBackButton());

    nav->popViewController(true);
    EXPECT_EQ(titleView->superview(), bar);
    EXPECT_EQ(back->superview(), nullptr);
    EXPECT_EQ(bar->title(), "");
}

TEST_F(NavigationTest, BarItemsAndTitlesFollowTheTopScreen) {
    auto root = screen("首页");
    auto nav = ui::make<ui::NavigationController>(root);
    auto window = show(nav);
    auto bar = nav->navigationBar();
    EXPECT_EQ(bar->title(), "首页");
    EXPECT_EQ(bar->titleLabel()->text(), "首页");
    EXPECT_FALSE(bar->showsBackButton());
    EXPECT_TRUE(bar->backButton()->isHidden());

    auto detail = screen("Detail");
    nav->pushViewController(detail, false);
    EXPECT_TRUE(bar->showsBackButton());
    EXPECT_EQ(bar->backButton()->currentTitle(), "首页");
    detail->navigationItem().setTitle("详情");
    EXPECT_EQ(bar->titleLabel()->text(), "详情");

    auto right = ui::make<ui::View>(ui::Rect{0, 0, 50, 40});
    detail->navigationItem().setRightBarButtonItem(std::make_shared<ui::BarButtonItem>(right));
    // The right item is 16 points in from the right edge: 375 − 16 − 50 = 309.
    EXPECT_EQ(right->frame(), (ui::Rect{309, 2, 50, 40}));
    int edits = 0;
    auto edit = std::make_shared<ui::BarButtonItem>("编辑", [&] { ++edits; });
    detail->navigationItem().setLeftBarButtonItems({edit});
    EXPECT_FALSE(bar->showsBackButton());
    auto editView = bar->viewForItem(*edit);
    ASSERT_TRUE(editView);
    // The tap goes through touch dispatch at the item's centre in window coordinates, so hit
    // testing must find the view the bar made for the item.
    ui::TouchDispatch::tap(editView->convertPoint(editView->bounds().center(), nullptr));
    EXPECT_EQ(edits, 1);

    // Clearing the left items brings back the back button, and tapping it pops to Root. The pop
    // also takes Detail's right item out of the bar.
    detail->navigationItem().setLeftBarButtonItems({});
    const auto& back = bar->backButton();
    ASSERT_FALSE(back->isHidden());
    ui::TouchDispatch::tap(back->convertPoint(back->bounds().center(), nullptr));
    EXPECT_EQ(nav->topViewController(), root);
    EXPECT_EQ(right->superview(), nullptr);
}

// Refuses every gesture it is asked about.
class Refusing : public ui::GestureRecognizerDelegate {
  public:
    // Counts the calls, so the test can check that the delegate is asked once for each edge swipe.
    int asked = 0;
    bool gestureRecognizerShouldBegin(ui::GestureRecognizer&) override {
        ++asked;
        return false;
    }
};

TEST_F(NavigationTest, TheEdgeBackPanPopsUnlessItsDelegateRefuses) {
    auto nav = ui::make<ui::NavigationController>(screen("A"));
    auto window = show(nav);
    auto b = screen("B");
    nav->pushViewController(b, false);

    auto refusing = std::make_shared<Refusing>();
    nav->interactivePopGestureRecognizer()->setDelegate(refusing);
    ui::TouchDispatch::swipe({5, 300}, {300, 300});
    harness.runFor(1);
    // The delegate is asked only once the pan starts at the edge, and its refusal keeps B on top.
    EXPECT_EQ(refusing->asked, 1);
    EXPECT_EQ(nav->topViewController(), b);

    // Allowed, but not from the middle of the screen.
    nav->interactivePopGestureRecognizer()->setDelegate({});
    // A swipe starting at x 150 is not an edge swipe, so the built-in recognizer does not start.
    ui::TouchDispatch::swipe({150, 300}, {360, 300});
    harness.runFor(1);
    EXPECT_EQ(nav->topViewController(), b);

    take();
    ui::TouchDispatch::swipe({5, 300}, {300, 300});
    // The pop takes B off the stack as soon as the swipe ends, while its did-calls wait for the
    // animation.
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    harness.runFor(1);
    EXPECT_THAT(take(),
                ElementsAre("B.willDisappear", "A.willAppear", "B.didDisappear", "A.didAppear"));

    // An app's own pan anywhere on the screen drives the same transition.
    nav->pushViewController(screen("C"), false);
    auto anywhere = ui::make<ui::PanGestureRecognizer>();
    // The closure lives in a recognizer on the controller's own view, so a strong capture would
    // keep the controller alive through its own view.
    std::weak_ptr<ui::NavigationController> weak = nav;
    anywhere->addTarget([weak](ui::GestureRecognizer& pan) {
        if (auto n = weak.lock()) {
            // This target is only added to a PanGestureRecognizer, so the recognizer it receives
            // is of that class.
            n->handleNavigationTransition(static_cast<ui::PanGestureRecognizer&>(pan));
        }
    });
    nav->view()->addGestureRecognizer(anywhere);
    ui::TouchDispatch::swipe({150, 300}, {360, 300});
    harness.runFor(1);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

// A stack whose app refuses the back pan on some screens.
class GuardedNavigation : public ui::NavigationController {
  public:
    using NavigationController::NavigationController;
    bool refuse = false;
    bool shouldBeginInteractivePop() const override {
        // The app's flag can only narrow the stack's own rule, which refuses when there is nothing
        // to go back to.
        return !refuse && NavigationController::shouldBeginInteractivePop();
    }
};

TEST_F(NavigationTest, TheBackPanPopsOnlyWhenAllowedAndFarEnough) {
    auto a = screen("A");
    auto nav = ui::make<GuardedNavigation>(a);
    EXPECT_EQ(a->navigationController(), nav);
    auto window = show(nav);
    EXPECT_FALSE(nav->interactivePopBegan());  // nothing to go back to

    auto b = screen("B");
    nav->pushViewController(b, false);
    take();
    nav->refuse = true;
    EXPECT_FALSE(nav->interactivePopBegan());
    // The pan never began, so ending it does nothing, even far across the screen and fast.
    nav->interactivePopEnded(300, 1000);
    EXPECT_EQ(nav->topViewController(), b);
    EXPECT_THAT(take(), IsEmpty());

    // Not far enough: the screen slides back and stays.
    nav->refuse = false;
    ASSERT_TRUE(nav->interactivePopBegan());
    EXPECT_THAT(take(), ElementsAre("B.willDisappear", "A.willAppear"));
    nav->interactivePopChanged(100);
    EXPECT_EQ(b->view()->frame().x(), 100);
    // 100 is under half of the 375-point width and there is no velocity, so B slides back. A's
    // view is taken out, and the log shows the transition turned around.
    nav->interactivePopEnded(100, 0);
    EXPECT_EQ(b->view()->frame().x(), 0);
    EXPECT_EQ(a->view()->superview(), nullptr);
    EXPECT_THAT(take(), ElementsAre("A.willDisappear", "B.willAppear"));
    harness.runFor(0.35);
    EXPECT_THAT(take(), ElementsAre("A.didDisappear", "B.didAppear"));
    EXPECT_EQ(nav->topViewController(), b);

    // Past half the width: popped, the rest of the animation still to run.
    std::weak_ptr<ui::ViewController> gone = b;
    // The test drops its own reference, so only the stack and the transition hold B.
    b.reset();
    ASSERT_TRUE(nav->interactivePopBegan());
    nav->interactivePopChanged(250);
    // 250 passes half of 375, so the pop is committed and A is on top at once.
    nav->interactivePopEnded(250, 0);
    EXPECT_EQ(nav->topViewController(), a);
    take();
    // Only part of the animation is left: the test expects it to end between 0.1 and 0.12 seconds
    // later, and B to be freed then.
    harness.runFor(0.1);
    EXPECT_THAT(take(), IsEmpty());
    harness.runFor(0.02);
    EXPECT_THAT(take(), ElementsAre("B.didDisappear", "A.didAppear"));
    EXPECT_TRUE(gone.expired());
}

}  // namespace
