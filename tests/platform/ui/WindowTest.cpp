/*
 * Tests the windowing layer of a UI platform through a fixture that builds screens, shows them on
 * windows and records their lifecycle calls in one shared log. The areas covered are presenting
 * and dismissing screens with lifecycle calls timed by a simulated clock, replacing a window's
 * root, alerts and action sheets drawn in front of every window, the status bar and interface
 * orientation following the screen on top, and the application forwarding system events to its
 * delegate. Each test advances animations with harness.runFor. Tests call take() to drain the log
 * before the step they check, so each expectation sees only the calls that step made.
 */
#include <gmock/gmock.h>

#include "platform/core/NotificationCenter.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TouchDispatch.h"
#include "tests/platform/ui/ScreenTestSupport.h"

namespace {

using screen_test::Log;
using screen_test::ScreenTest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class WindowTest : public ScreenTest {
  protected:
    // True when the dispatch returns a non-null result. Tests assert this before checking what the
    // tap did, so a point that hits nothing fails loudly instead of silently doing nothing.
    static bool tap(ui::Point point) { return ui::TouchDispatch::tap(point) != nullptr; }
    static ui::Point centreOnScreen(const ui::View& view) {
        // Converting to a null view gives coordinates in the space TouchDispatch::tap takes, so
        // the result can be tapped directly.
        return view.convertPoint(view.bounds().center(), nullptr);
    }
};

// With animation, the will-calls happen at once and the did-calls and completion happen only when
// the 0.3 s transition ends.
TEST_F(WindowTest, PresentAndDismissCallTheLifecycleInOrderAfterTheAnimation) {
    auto a = screen("A");
    auto window = show(a);
    take();

    auto b = screen("B");
    b->setModalTransitionStyle(ui::ModalTransitionStyle::CrossDissolve);
    bool presented = false;
    ASSERT_TRUE(a->presentViewController(b, true, [&] { presented = true; }));
    // B loads its view before any appearance call, and the disappearing screen is told first.
    EXPECT_THAT(take(), ElementsAre("B.didLoad", "A.willDisappear", "B.willAppear"));
    EXPECT_EQ(a->presentedViewController(), b);
    EXPECT_EQ(b->presentingViewController(), a);
    EXPECT_EQ(window->topViewController(), b);
    EXPECT_EQ(b->view()->superview(), window);
    // A's view leaves the window as soon as the presentation starts, not when the animation ends.
    EXPECT_EQ(a->view()->superview(), nullptr);
    // A screen that already has a presented screen refuses a second presentation with false.
    EXPECT_FALSE(a->presentViewController(screen("C"), false));  // already presenting
    // 0.29 s then 0.01 s pins the completion to exactly 0.3 s, not earlier.
    harness.runFor(0.29);
    EXPECT_FALSE(presented);
    harness.runFor(0.01);
    EXPECT_TRUE(presented);
    EXPECT_THAT(take(), ElementsAre("A.didDisappear", "B.didAppear"));

    // The presented screen dismisses itself.
    std::weak_ptr<ui::ViewController> gone = b;
    b->dismissViewController(true);
    // The test drops its own reference so the check on gone shows that nothing else keeps B alive
    // once the dismissal ends.
    b.reset();
    EXPECT_THAT(take(), ElementsAre("B.willDisappear", "A.willAppear"));
    // A's view is back in the window at the start of the dismissal, before its didAppear.
    EXPECT_EQ(a->view()->superview(), window);
    EXPECT_EQ(a->presentedViewController(), nullptr);
    harness.runFor(0.3);
    EXPECT_THAT(take(), ElementsAre("B.didDisappear", "A.didAppear"));
    EXPECT_TRUE(gone.expired());
}

// A screen nested in a navigation stack inside tabs presents from the outermost container, so the
// whole hierarchy is covered.
TEST_F(WindowTest, AScreenInsideAContainerPresentsOverTheWholeHierarchy) {
    auto root = screen("Root");
    auto tabs = ui::make<ui::TabBarController>();
    tabs->setViewControllers({ui::make<ui::NavigationController>(root)});
    auto window = show(tabs);

    auto search = screen("Search");
    auto modal = ui::make<ui::NavigationController>(search);
    ASSERT_TRUE(root->presentViewController(modal, false));
    // Both the presented stack and the screen inside it report the tab container as presenting,
    // while root still reports the stack as the screen it presented.
    EXPECT_EQ(modal->presentingViewController(), tabs);
    EXPECT_EQ(search->presentingViewController(), tabs);
    EXPECT_EQ(root->presentedViewController(), modal);
    // The presented stack is outside the tab container, so its screen finds no tab bar controller.
    EXPECT_EQ(search->tabBarController(), nullptr);
    EXPECT_EQ(window->topViewController(), search);
    take();

    // Dismissed from the screen inside the presented stack.
    search->dismissViewController(false);
    // Without animation all four calls arrive at once, still ordered will, will, did, did.
    EXPECT_THAT(take(), ElementsAre("Search.willDisappear", "Root.willAppear",
                                    "Search.didDisappear", "Root.didAppear"));
    EXPECT_EQ(window->topViewController(), root);
}

TEST_F(WindowTest, TheRootTransitionEndsAtItsDurationAndLetsTheOldRootGo) {
    auto welcome = screen("Welcome");
    auto window = show(welcome);
    welcome->presentViewController(screen("Modal"), false);
    // Only a weak reference is kept, so the final check shows the window itself releases the old
    // hierarchy when the transition ends.
    std::weak_ptr<ui::ViewController> old = welcome;
    welcome.reset();
    take();

    auto tabs = screen("Tabs");
    bool done = false;
    window->setRootViewController(
        tabs, {ui::TransitionType::Push, ui::TransitionSubtype::FromRight, 0.25},
        [&] { done = true; });
    // The screen on top of the old hierarchy leaves; the covered root gets no calls.
    EXPECT_THAT(take(), ElementsAre("Tabs.didLoad", "Modal.willDisappear", "Tabs.willAppear"));
    EXPECT_TRUE(window->isTransitioning());
    EXPECT_EQ(window->topViewController(), tabs);
    // During the transition the window holds only the new root's view.
    ASSERT_EQ(window->subviews().size(), 1u);
    EXPECT_EQ(window->subviews().front(), tabs->view());
    // 0.24 s then 0.01 s ends the transition at exactly its 0.25 s duration.
    harness.runFor(0.24);
    EXPECT_FALSE(done);
    // The old hierarchy stays alive for the whole transition.
    EXPECT_FALSE(old.expired());
    harness.runFor(0.01);
    EXPECT_TRUE(done);
    EXPECT_FALSE(window->isTransitioning());
    EXPECT_THAT(take(), ElementsAre("Modal.didDisappear", "Tabs.didAppear"));
    EXPECT_TRUE(old.expired());
}

TEST_F(WindowTest, ANewRootTakesAwayTheAlertsItsOldScreensPresentedAndKeepsTheAppsOwn) {
    auto navigation = ui::make<ui::NavigationController>(screen("List"));
    auto window = show(navigation);
    auto list = navigation->topViewController();
    auto modal = screen("Modal");
    // List presents a full screen and, below, also an alert. An alert does not take the presented
    // slot (see the alert test), so both are accepted.
    ASSERT_TRUE(list->presentViewController(modal, false));
    auto sheet = ui::make<ui::AlertController>(std::nullopt, std::nullopt,
                                               ui::AlertControllerStyle::ActionSheet);
    bool ran = false;
    sheet->addAction(
        ui::AlertAction::make("举报", ui::AlertActionStyle::Default, [&](auto&) { ran = true; }));
    ASSERT_TRUE(modal->presentViewController(sheet, false));
    auto fromList = ui::make<ui::AlertController>("请输入评论!", std::nullopt);
    ASSERT_TRUE(list->presentViewController(fromList, false));
    // Alerts of the application itself and of another window's screens are not the old root's.
    auto own = ui::make<ui::AlertController>("你已经被迫下线", std::nullopt);
    ui::Application::shared().presentAlert(own, false, {});
    auto other = screen("Other");
    auto otherWindow = show(other);
    auto fromOther = ui::make<ui::AlertController>("另一个", std::nullopt);
    ASSERT_TRUE(other->presentViewController(fromOther, false));

    std::vector<std::shared_ptr<ui::ViewController>> rootsWhenPosted;
    // The observer keeps only posts whose sender is this window and records the window's root at
    // the moment of posting.
    auto observer = core::NotificationCenter::defaultCenter().addObserver(
        ui::kWindowWillReplaceRootNotification, [&](const core::Notification& posted) {
            if (posted.sender == window.get()) {
                rootsWhenPosted.push_back(window->rootViewController());
            }
        });
    ui::make<ui::Window>()->setRootViewController(screen("First"));  // no old root: no post
    window->setRootViewController(screen("Welcome"));

    // Only alerts from the old root's screens are removed, including the sheet from the screen
    // that list presented. The other window's alert and the application's own remain, newest
    // first.
    EXPECT_THAT(ui::Application::shared().alerts(), ElementsAre(fromOther, own));
    // Taking an alert away does not run any of its actions.
    EXPECT_FALSE(ran);
    // One post, sent while the old navigation root is still in place.
    EXPECT_THAT(rootsWhenPosted, ElementsAre(navigation));
}

TEST_F(WindowTest, AlertsShowAboveAPopupWindowAndATappedActionRunsAfterTheAlertIsGone) {
    auto a = screen("A");
    auto main = show(a);
    // A popup in a full-screen window of its own, its content at the bottom.
    auto popup = ui::make<ui::Window>();
    // The panel ends at y = 467 + 200 = 667, the bottom of the 375×667 screen.
    auto panel = ui::make<ui::View>(ui::Rect{0, 467, 375, 200});
    popup->addSubview(panel);
    popup->makeKeyAndVisible();
    // windows() lists the front window first. The popup, made key last, is in front of main.
    ASSERT_THAT(ui::Application::shared().windows(), ElementsAre(popup, main));
    EXPECT_EQ(ui::Application::shared().keyWindow(), popup);
    // The popup has no root screen, so the application's top screen is still A in the window
    // behind it.
    EXPECT_EQ(ui::Application::shared().topViewController(), a);  // the popup has no screen
    // (187, 560) lies inside the panel: x is within 0–375 and y within 467–667.
    const ui::Point onPanel{187, 560};
    EXPECT_EQ(ui::Application::shared().hitTest(onPanel), panel);
    take();

    auto alert = ui::make<ui::AlertController>("网络连接错误!", std::nullopt);
    std::vector<std::string> handled;
    alert->addAction(
        ui::AlertAction::make("确定", ui::AlertActionStyle::Default, [&](ui::AlertAction& action) {
            handled.push_back(action.title());
            // The alert is already gone for the handler.
            EXPECT_TRUE(ui::Application::shared().alerts().empty());
        }));
    ASSERT_TRUE(a->presentViewController(alert, true));
    // Even when animated, the alert is listed at once.
    EXPECT_THAT(ui::Application::shared().alerts(), ElementsAre(alert));
    EXPECT_EQ(alert->titleLabel()->text(), "网络连接错误!");
    // A missing message hides its label instead of showing empty text.
    EXPECT_TRUE(alert->messageLabel()->isHidden());
    EXPECT_EQ(alert->viewForAction(0)->accessibilityLabel(), "确定");
    EXPECT_EQ(alert->presentingViewController(), a);
    EXPECT_EQ(a->presentedViewController(), nullptr);  // the screen stays on screen under it
    // Showing an alert gives the screen under it no lifecycle calls.
    EXPECT_THAT(take(), IsEmpty());
    // The panel is covered.
    auto hit = ui::Application::shared().hitTest(onPanel);
    ASSERT_TRUE(hit);
    // The alert is drawn above the popup window, so a touch on the panel now lands inside the
    // alert's view.
    EXPECT_TRUE(hit->isDescendantOf(alert->view().get()));

    // A second alert shows in front of the first.
    auto second = ui::make<ui::AlertController>("Second", "text");
    second->addAction(ui::AlertAction::make("取消", ui::AlertActionStyle::Cancel));
    second->addAction(ui::AlertAction::make("继续", ui::AlertActionStyle::Default));
    a->presentViewController(second, false);
    // Alerts are listed front first, so the newer alert comes first.
    EXPECT_THAT(ui::Application::shared().alerts(), ElementsAre(second, alert));
    // Two actions side by side, the cancel action on the left.
    EXPECT_LT(centreOnScreen(*second->viewForAction(0)).x,
              centreOnScreen(*second->viewForAction(1)).x);
    // The tapped action has no handler; tapping it removes only that alert.
    ASSERT_TRUE(tap(centreOnScreen(*second->viewForAction(1))));
    EXPECT_THAT(ui::Application::shared().alerts(), ElementsAre(alert));

    // The handler checks that the alert list is already empty, which shows the alert is removed
    // before its action runs.
    ASSERT_TRUE(tap(centreOnScreen(*alert->viewForAction(0))));
    EXPECT_THAT(handled, ElementsAre("确定"));
    // With no alerts left, the alert window is released and touches reach the panel again.
    EXPECT_EQ(ui::Application::shared().alertWindow(), nullptr);
    EXPECT_EQ(ui::Application::shared().hitTest(onPanel), panel);

    // The popup's window let go: it disappears with its content.
    std::weak_ptr<ui::View> panelGone = panel;
    panel.reset();
    popup.reset();
    // The panel was held only by the popup window, so releasing the window frees its content.
    EXPECT_TRUE(panelGone.expired());
    EXPECT_THAT(ui::Application::shared().windows(), ElementsAre(main));
    // Once the popup is gone, the key window falls back to the main window.
    EXPECT_EQ(ui::Application::shared().keyWindow(), main);
}

TEST_F(WindowTest, ActionSheetsListTheirActionsWithTheCancelActionApartAtTheBottom) {
    auto a = screen("A");
    auto window = show(a);
    auto sheet = ui::make<ui::AlertController>(std::nullopt, std::nullopt,
                                               ui::AlertControllerStyle::ActionSheet);
    sheet->addAction(ui::AlertAction::make("取消", ui::AlertActionStyle::Cancel));
    sheet->addAction(ui::AlertAction::make("拍照"));
    sheet->addAction(ui::AlertAction::make("从相册选择"));
    a->presentViewController(sheet, false);
    // The cancel action was added first but is shown last, and the other actions keep the order
    // they were added in.
    EXPECT_THAT(sheet->actionsInDisplayOrder(),
                ElementsAre(sheet->actions()[1], sheet->actions()[2], sheet->actions()[0]));
    const ui::Point cancel = centreOnScreen(*sheet->viewForAction(0));
    // The cancel button is 57 high and sits 10 above the bottom edge, so its centre is at 667 − 10
    // − 28.5 = 628.5.
    EXPECT_EQ(cancel.y, 667 - 10 - 57.0 / 2);
    EXPECT_LT(centreOnScreen(*sheet->viewForAction(2)).y, cancel.y);
    EXPECT_TRUE(sheet->tapAction("取消"));
    EXPECT_TRUE(ui::Application::shared().alerts().empty());
}

// A sheet the app gave no 取消 offers its own, apart at the bottom, which takes the sheet away and
// runs nothing; an action of another title in the cancel style (a post menu's 分享) joins the
// list. An alert offers none: it is answered.
TEST_F(WindowTest, ASheetWithoutACancelOffersItsOwnAndAnAlertNone) {
    auto a = screen("A");
    auto window = show(a);
    int ran = 0;
    // One counter shared by every action, so a single check shows whether any handler ran.
    const auto counted = [&ran](ui::AlertAction&) { ++ran; };
    auto sheet = ui::make<ui::AlertController>(std::nullopt, std::nullopt,
                                               ui::AlertControllerStyle::ActionSheet);
    sheet->addAction(ui::AlertAction::make("举报", ui::AlertActionStyle::Destructive, counted));
    sheet->addAction(ui::AlertAction::make("分享", ui::AlertActionStyle::Cancel, counted));
    // The added way out appears only when the sheet is presented; before that there is none.
    EXPECT_EQ(sheet->wayOut(), nullptr);
    a->presentViewController(sheet, false);
    const auto& actions = sheet->actions();
    // Presenting appends an action titled 取消 as the third action. The cancel-style 分享 did not
    // count, because its title differs.
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_EQ(actions[2]->title(), "取消");
    EXPECT_EQ(sheet->wayOut(), actions[2]);
    // The display order equals the order the actions were added, so cancel-style 分享 stays in the
    // list instead of moving to the bottom.
    EXPECT_THAT(sheet->actionsInDisplayOrder(), ElementsAre(actions[0], actions[1], actions[2]));
    EXPECT_EQ(sheet->backControl(), sheet->viewForAction(2));
    const ui::Point cancel = centreOnScreen(*sheet->viewForAction(2));
    EXPECT_EQ(cancel.y, 667 - 10 - 57.0 / 2);
    // A row above the cancel button sits one button height plus an 8 gap higher: 628.5 − 57 − 8 =
    // 563.5.
    EXPECT_EQ(centreOnScreen(*sheet->viewForAction(1)).y, cancel.y - 57 - 8);
    EXPECT_TRUE(tap(cancel));
    EXPECT_TRUE(ui::Application::shared().alerts().empty());
    // The added way out only removes the sheet; no handler runs.
    EXPECT_EQ(ran, 0);

    auto alert = ui::make<ui::AlertController>("提示", std::nullopt);
    alert->addAction(ui::AlertAction::make("确定", ui::AlertActionStyle::Default, counted));
    a->presentViewController(alert, false);
    // An alert gains no way out and keeps its single action.
    EXPECT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->wayOut(), nullptr);
    EXPECT_EQ(alert->backControl(), nullptr);
}

// A screen with the preferences the app's screens answer.
class Preferring : public ui::ViewController {
  public:
    // The overrides read these fields on every query, so a test can change a preference while the
    // screen is shown and the next query sees it.
    bool hideStatusBar = false;
    bool autorotate = true;
    ui::InterfaceOrientationMask mask = ui::kOrientationMaskPortrait;
    bool prefersStatusBarHidden() const override { return hideStatusBar; }
    bool shouldAutorotate() const override { return autorotate; }
    ui::InterfaceOrientationMask supportedInterfaceOrientations() const override { return mask; }
};

TEST_F(WindowTest, TheStatusBarFollowsTheScreenOnTopAndTheApp) {
    auto& app = ui::Application::shared();
    auto welcome = ui::make<Preferring>();
    welcome->hideStatusBar = true;
    auto nav = ui::make<ui::NavigationController>(welcome);
    auto window = show(nav);
    // The only screen in the stack asks to hide the status bar, and the application reports it
    // hidden.
    EXPECT_TRUE(app.isStatusBarHidden());
    EXPECT_TRUE(app.statusBar()->isHidden());

    // The pushed screen keeps the default false, so the bar shows again when it becomes the top of
    // the stack.
    nav->pushViewController(ui::make<Preferring>(), false);
    EXPECT_FALSE(app.statusBar()->isHidden());
    // The application's own setting hides the bar even though the top screen wants it shown.
    app.setStatusBarHidden(true);
    EXPECT_TRUE(app.statusBar()->isHidden());
    // Restored so later checks see the screen's preference again.
    app.setStatusBarHidden(false);

    app.setStatusBarStyle(ui::StatusBarStyle::LightContent);
    EXPECT_EQ(app.statusBar()->style(), ui::StatusBarStyle::LightContent);
    app.setNetworkActivityIndicatorVisible(true);
    EXPECT_TRUE(app.statusBar()->isNetworkActivityIndicatorVisible());
}

TEST_F(WindowTest, TheInterfaceTurnsWithTheDeviceOnlyWhereTheScreenOnTopAllowsIt) {
    auto& app = ui::Application::shared();
    auto& device = ui::Device::current();
    auto player = ui::make<Preferring>();
    player->mask = ui::kOrientationMaskAllButUpsideDown;
    // Landscape is allowed, but the screen refuses to rotate for now.
    player->autorotate = false;  // locked
    auto window = show(player);

    int notes = 0;
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        ui::kDeviceOrientationDidChangeNotification, [&](const core::Notification& n) {
            ++notes;
            EXPECT_EQ(std::any_cast<ui::Device*>(n.object)->orientation(),
                      ui::DeviceOrientation::LandscapeLeft);
        });
    device.setOrientation(ui::DeviceOrientation::LandscapeLeft);
    // No notification is posted before beginGeneratingDeviceOrientationNotifications, and the
    // locked screen keeps the interface in portrait.
    EXPECT_EQ(notes, 0);  // nobody asked for the reports
    EXPECT_EQ(app.interfaceOrientation(), ui::InterfaceOrientation::Portrait);

    // The device returns to portrait first, so the next setOrientation is a real change that is
    // reported.
    device.setOrientation(ui::DeviceOrientation::Portrait);
    device.beginGeneratingDeviceOrientationNotifications();
    player->autorotate = true;
    device.setOrientation(ui::DeviceOrientation::LandscapeLeft);
    EXPECT_EQ(notes, 1);
    // Device LandscapeLeft gives interface LandscapeRight; the screen size swaps to 667×375, and
    // the root view is resized to fill it.
    EXPECT_EQ(app.interfaceOrientation(), ui::InterfaceOrientation::LandscapeRight);
    EXPECT_EQ(ui::Screen::size(), (ui::Size{667, 375}));
    EXPECT_EQ(player->view()->frame(), (ui::Rect{0, 0, 667, 375}));

    // The screen no longer allows landscape: the next transition turns the interface back.
    player->mask = ui::kOrientationMaskPortrait;
    // Narrowing the mask does not turn the interface by itself. The presentation makes the window
    // check again, and it returns to portrait.
    player->presentViewController(ui::make<Preferring>(), false);
    EXPECT_EQ(app.interfaceOrientation(), ui::InterfaceOrientation::Portrait);
    EXPECT_EQ(ui::Screen::size(), (ui::Size{375, 667}));
}

class RecordingAppDelegate : public ui::ApplicationDelegate {
  public:
    Log calls;
    bool didFinishLaunching(const core::Json& options) override {
        calls.push_back("launch " + options.dump());
        return true;
    }
    void willResignActive() override { calls.push_back("resign"); }
    void didBecomeActive() override { calls.push_back("active"); }
    void didEnterBackground() override { calls.push_back("background"); }
    void willEnterForeground() override { calls.push_back("foreground"); }
    bool openURL(const std::string& url, const core::Json&) override {
        // rfind from position 0 only matches at the start, so this is true only for URLs beginning
        // with the prefix checked here.
        return url.rfind("tencent", 0) == 0;
    }
    void didReceiveRemoteNotification(
        const core::Json& payload,
        std::function<void(ui::BackgroundFetchResult)> completion) override {
        calls.push_back("push " + payload.dump());
        // The completion is called before the method returns, and deliverRemoteNotification passes
        // this NewData back as its result.
        completion(ui::BackgroundFetchResult::NewData);
    }
};

TEST_F(WindowTest, TheApplicationHandsTheSystemsEventsToItsDelegate) {
    auto& app = ui::Application::shared();
    auto delegate = std::make_shared<RecordingAppDelegate>();
    app.setDelegate(delegate);
    app.launch({{ui::kLaunchOptionsRemoteNotificationKey, {{"ios", {{"alert", "hi"}}}}}});
    app.enterBackground();
    app.enterForeground();
    // Launch is followed by active; going to the background gives resign then background;
    // returning gives foreground then active.
    EXPECT_THAT(delegate->calls,
                ElementsAre(R"(launch {"remoteNotification":{"ios":{"alert":"hi"}}})", "active",
                            "resign", "background", "foreground", "active"));
    EXPECT_EQ(app.applicationState(), ui::ApplicationState::Active);

    EXPECT_TRUE(app.deliverOpenURL("tencent123://qzapp"));
    EXPECT_FALSE(app.deliverOpenURL("https://example.com"));
    EXPECT_EQ(app.deliverRemoteNotification({{"ios", {{"alert", "x"}}}}),
              ui::BackgroundFetchResult::NewData);

    std::vector<std::string> printed;
    app.setOutput([&](const std::string& line) { printed.push_back(line); });
    // Opening an outside URL is recorded and printed through the output hook instead of leaving
    // the app.
    EXPECT_TRUE(app.openExternalURL("https://apps.example.com/rate"));
    EXPECT_THAT(app.openedExternalURLs(), ElementsAre("https://apps.example.com/rate"));
    EXPECT_THAT(printed, ElementsAre("open URL outside the app: https://apps.example.com/rate"));

    app.setApplicationIconBadgeNumber(3);
    EXPECT_EQ(app.applicationIconBadgeNumber(), 3);
    app.setScreenBrightness(1.4);
    // A brightness of 1.4 is clamped to the maximum 1.0.
    EXPECT_EQ(app.screenBrightness(), 1.0);
}

}  // namespace
