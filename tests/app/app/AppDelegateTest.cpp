/*
 * Launches the app delegate the way the application loop does, against a fake server, and checks
 * what it does. The checks cover which root it shows for the stored user and after each sign-in
 * change, how it sets up services and uploads the push identifier, and how it handles pushes in
 * front, in the background and at launch. They also cover the forced sign-out that follows a 501
 * reply and which open URLs it takes. AppLaunch points the server setting at the fake server and
 * answers the user script before each test. launch() creates the delegate, hands it to the
 * application, launches with the given options and runs half a second. Tests that need a signed-in
 * user store one before calling launch().
 */
#include "app/AppDelegate.h"

#include <gtest/gtest.h>

#include "account/SelectActionViewController.h"
#include "app/BasisTabBarController.h"
#include "base/PopupHelper.h"
#include "center/MessageViewController.h"
#include "net/RequestHelper.h"
#include "platform/core/Settings.h"
#include "platform/core/UserDefaults.h"
#include "platform/driver/Driver.h"
#include "platform/services/PopupPresenter.h"
#include "platform/services/PushService.h"
#include "platform/services/QQOpenPlatform.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/ClassRegistry.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/WebView.h"
#include "store/DBInfo.h"
#include "store/UserInfo.h"
#include "support/FakeServer.h"
#include "support/Harness.h"
#include "support/RequestLayerTesting.h"
#include "video/PlayerVideoViewController.h"

namespace {

// User 42 matches the centre record answered by the fixture and the uId expected in the push
// upload.
const core::Json kUser = {{"userId", 42}, {"uName", "老王"}, {"uSex", 1}};
// The alert text under "ios" is what the background test taps, and extras carries pushType 1.
const core::Json kPush = {{"ios", {{"alert", "有人回复了你"}, {"extras", {{"pushType", 1}}}}}};

// The app launched as the phone's application loop launches it, against a fake server.
class AppLaunch : public testing_support::HarnessTest {
  protected:
    // The class registry is reset first so that nothing registered by an earlier test carries
    // over. The server setting sends every request to the fake server's base URL.
    AppLaunch() {
        ui::ClassRegistry::shared().reset();
        core::Settings::shared().set("server", server.baseUrl());
        core::Settings::shared().set("push.appKey", "0123456789abcdef01234567");
        server.answerAll(protocol::kUserScript);
        server.answer<protocol::user::kCentreRecord>(
            {.userCenterInfo = {.userId = "42", .uName = "老王", .uSex = 1}});
    }
    ~AppLaunch() override { delegate.reset(); }

    // Options default to an empty object. The half second run lets the work done at launch settle
    // before the test reads the screen.
    void launch(const core::Json& options = core::Json::object()) {
        delegate = ui::make<AppDelegate>();
        ui::Application::shared().setDelegate(delegate);
        ui::Application::shared().launch(options);
        harness.runFor(0.5);
    }
    std::shared_ptr<ui::ViewController> root() const {
        return delegate->window()->rootViewController();
    }
    std::shared_ptr<BasisTabBarController> tabs() const {
        return std::dynamic_pointer_cast<BasisTabBarController>(root());
    }
    std::string screen() const { return driver::Driver().screen(); }
    // The account signs in on another phone: the app's next request (to `script`) is answered
    // 501 and the tab bar goes.
    void signInElsewhere(const std::string& script) {
        // The 501 reply is set on the api path built from script, then a type 10 request is posted
        // there with callbacks that do nothing. The helper then runs until the root is no longer a
        // tab bar.
        server.setReply("/tornivoApp/api/" + script,
                        testing_support::FakeReply::json({{"code", 501}, {"msg", "OTHER"}}));
        RequestLayerTesting::postUrl(
            script, core::Json{{"type", 10}}, [](const core::Json&) {},
            [](long long, const std::string&) {}, false);
        ASSERT_TRUE(harness.runUntil([&] { return !tabs(); }));
    }

    testing_support::FakeServer server;
    std::shared_ptr<AppDelegate> delegate;
};

TEST_F(AppLaunch, RootFollowsTheStoredUserAndEverySignInChange) {
    launch();
    auto welcome = std::dynamic_pointer_cast<ui::NavigationController>(root());
    ASSERT_TRUE(welcome);
    EXPECT_TRUE(
        std::dynamic_pointer_cast<SelectActionViewController>(welcome->topViewController()));
    EXPECT_EQ(ui::Application::shared().keyWindow(), delegate->window());

    // Signing in swaps the root under a 0.25 s push from the right; the tabs start on the first.
    ASSERT_TRUE(UserInfo::shareInstance().userDataNeedUpdate(kUser, true));
    const auto transition = delegate->window()->activeTransition();
    ASSERT_TRUE(transition);
    EXPECT_EQ(transition->type, ui::TransitionType::Push);
    EXPECT_EQ(transition->subtype, ui::TransitionSubtype::FromRight);
    EXPECT_EQ(transition->duration, 0.25);
    ASSERT_TRUE(tabs());
    EXPECT_EQ(tabs()->selectedIndex(), 0u);
    harness.runFor(0.5);
    // Half a second after the swap, all four tab titles must appear in the screen text.
    for (const char* tab : {"加工库", "技术流", "机械圈", "我"}) {
        EXPECT_NE(screen().find(tab), std::string::npos) << screen();
    }

    // A later launch finds the stored user.
    harness.relaunch();
    launch();
    EXPECT_TRUE(tabs());

    ASSERT_TRUE(UserInfo::shareInstance().userLoginOut());
    EXPECT_TRUE(std::dynamic_pointer_cast<ui::NavigationController>(root()));
    EXPECT_FALSE(tabs());
}

TEST_F(AppLaunch, ServicesAreSetUpAndThePushIdentifierReachesTheServer) {
    ASSERT_TRUE(UserInfo::shareInstance().userDataNeedUpdate(kUser, false));
    launch();
    auto& push = svc::PushService::shared();
    // Push setup must have run with production on, and there must be one registration with an
    // entity and the types value 7.
    ASSERT_TRUE(push.setupInfo());
    EXPECT_EQ(push.setupInfo()->channel, "App Stroe");
    EXPECT_TRUE(push.setupInfo()->production);
    ASSERT_EQ(push.registrations().size(), 1u);
    EXPECT_TRUE(push.registrations()[0].withEntity);
    EXPECT_EQ(push.registrations()[0].types, 7u);

    const auto agent = core::UserDefaults::standard().stringForKey("UserAgent");
    ASSERT_TRUE(agent);
    // The stored UserAgent is the web view's default agent with a suffix appended.
    EXPECT_EQ(*agent, std::string(ui::WebView::kDefaultUserAgent) + "velmora");

    // Once the registration id is known, the last request must be the User.php type 14 upload with
    // uId 42 and that id. The id is also stored under PushRegistrationIdKey.
    ASSERT_TRUE(server.waitForRequests(1));
    harness.runUntil([&] { return !push.registrationID().empty(); });
    const auto request = server.lastRequest();
    EXPECT_EQ(request.path, "/tornivoApp/api/User.php");
    EXPECT_EQ(request.field("type"), "14");
    EXPECT_EQ(request.field("uId"), "42");
    EXPECT_EQ(request.field("uJGCommonRegId"), push.registrationID());
    EXPECT_EQ(request.field("uDeviceType"), "1");
    EXPECT_EQ(core::UserDefaults::standard().stringForKey(PushRegistrationIdKey),
              push.registrationID());
}

TEST_F(AppLaunch, NoPushIdentifierUploadWithoutASignedInUser) {
    launch();
    harness.runUntil([] { return !svc::PushService::shared().registrationID().empty(); });
    harness.runFor(1);
    ASSERT_TRUE(harness.runUntilQuiet(server));
    EXPECT_EQ(server.requestCount(), 0u);
    // Without a signed-in user no request is sent, but the registration id is still stored.
    EXPECT_TRUE(core::UserDefaults::standard().stringForKey(PushRegistrationIdKey));
}

TEST_F(AppLaunch, PushesRaiseTheTitleBarBadgesAndATapOpensTheMessageCentre) {
    ASSERT_TRUE(UserInfo::shareInstance().userDataNeedUpdate(kUser, false));
    launch();
    auto& push = svc::PushService::shared();
    harness.runFor(0.1);  // the phone answers the registration

    // A push delivered in front is presented with the types value 7. Together with the one
    // delivered in the background, two new messages are counted.
    push.deliverInFront(kPush);
    EXPECT_EQ(push.presentations(), (std::vector<svc::NotificationTypes>{7}));
    push.deliverInBackground(kPush);
    EXPECT_EQ(DBInfo::selectNewPushmsg(), 2);
    ui::Application::shared().enterForeground();
    // Entering the foreground clears the icon badge, but the title bar still shows the count 2.
    EXPECT_EQ(ui::Application::shared().applicationIconBadgeNumber(), 0);
    harness.runFor(0.5);
    EXPECT_NE(screen().find("label \"2\""), std::string::npos) << screen();

    // The "我" tab is selected: the centre opens there, no title view is touched.
    tabs()->setSelectedIndex(3);
    harness.runFor(0.5);
    push.tapNotification(kPush);
    harness.runFor(0.5);
    auto stack =
        std::dynamic_pointer_cast<ui::NavigationController>(tabs()->selectedViewController());
    ASSERT_TRUE(stack);
    EXPECT_TRUE(std::dynamic_pointer_cast<MessageViewController>(stack->topViewController()));
    // The tap opens MessageViewController in the selected tab's stack, resets the new-message
    // count to 0 and stores "0" under tips.
    EXPECT_EQ(DBInfo::selectNewPushmsg(), 0);
    EXPECT_EQ(core::UserDefaults::standard().stringForKey("tips"), "0");
}

TEST_F(AppLaunch, InTheBackgroundAFingerReachesOnlyTheNotificationWhichOpensTheMessageCentre) {
    ASSERT_TRUE(UserInfo::shareInstance().userDataNeedUpdate(kUser, false));
    launch();
    harness.runFor(0.1);  // the phone answers the registration
    driver::Driver driver;
    ASSERT_TRUE(driver.execute("app background"));
    ASSERT_TRUE(driver.execute("push " + kPush.dump()));
    // In the background the screen shows only the home screen and the notification. Taps on app
    // elements, back and swipes all fail.
    EXPECT_EQ(driver.screen(),
              "home screen: the app is in the background (app foreground opens it)\n"
              "  notification \"有人回复了你\"\n");
    EXPECT_EQ(driver.execute("tap 我").message,
              "cannot tap \"我\": the app is in the background (app foreground opens it)");
    EXPECT_FALSE(driver.execute("back"));
    EXPECT_FALSE(driver.execute("swipe up"));

    // Tapping the notification brings the app back and opens the message centre, and the home
    // screen is gone from the screen text.
    ASSERT_TRUE(driver.execute("tap 有人回复了你"));
    auto stack =
        std::dynamic_pointer_cast<ui::NavigationController>(tabs()->selectedViewController());
    ASSERT_TRUE(stack);
    EXPECT_TRUE(std::dynamic_pointer_cast<MessageViewController>(stack->topViewController()));
    EXPECT_EQ(driver.screen().find("home screen"), std::string::npos);
}

TEST_F(AppLaunch, ATappedPushLaunchOnAnOldSystemOpensTheMessageCentreWithoutStoringIt) {
    ASSERT_TRUE(UserInfo::shareInstance().userDataNeedUpdate(kUser, false));
    ASSERT_TRUE(DBInfo::savePushMsg(kPush));
    // With system version 9.3 and the push given as a launch option, the centre opens in the first
    // tab's stack. The saved message is cleared, and the registration has no entity.
    ui::Device::current().setSystemVersion("9.3");
    launch({{ui::kLaunchOptionsRemoteNotificationKey, kPush}});
    auto stack = std::dynamic_pointer_cast<ui::NavigationController>(tabs()->viewControllers()[0]);
    EXPECT_TRUE(std::dynamic_pointer_cast<MessageViewController>(stack->topViewController()));
    EXPECT_EQ(DBInfo::selectNewPushmsg(), 0);
    EXPECT_FALSE(svc::PushService::shared().registrations().at(0).withEntity);
}

TEST_F(AppLaunch, ATapWhileSignedOutOpensNothingAndKeepsTheMessages) {
    launch();
    ASSERT_TRUE(DBInfo::savePushMsg(kPush));
    delegate->userClickAPNS(kPush);
    // Signed out, tapping a push opens nothing and the saved message is still counted.
    EXPECT_EQ(DBInfo::selectNewPushmsg(), 1);
    EXPECT_FALSE(tabs());
}

TEST_F(AppLaunch, AForcedSignOutReturnsToTheWelcomePages) {
    ASSERT_TRUE(UserInfo::shareInstance().userDataNeedUpdate(kUser, false));
    launch();
    core::UserDefaults::standard().setObject("code-1", "accesscode");
    server.setReply("/tornivoApp/api/Article.php",
                    testing_support::FakeReply::json({{"code", 501}, {"msg", "OTHER"}}));
    bool called = false;
    // Neither callback of the request that got 501 is called. The access code stored just before
    // the sign-out is left as it was.
    RequestLayerTesting::postUrl(
        "Article.php", core::Json{{"type", 10}}, [&](const core::Json&) { called = true; },
        [&](long long, const std::string&) { called = true; }, false);
    ASSERT_TRUE(harness.runUntil([&] { return !tabs(); }));
    harness.runFor(0.5);
    EXPECT_FALSE(called);
    EXPECT_NE(screen().find("你的账号在别处登录,你已经被迫下线"), std::string::npos) << screen();
    EXPECT_EQ(core::UserDefaults::standard().stringForKey("accesscode"), "code-1");
    driver::Driver driver;
    // Confirming the sign-out alert leads to the welcome page with its register button.
    EXPECT_TRUE(driver.tap("确定"));
    EXPECT_NE(driver.screen().find("button \"注册\""), std::string::npos) << driver.screen();
}

TEST_F(AppLaunch, AForcedSignOutTakesAwayEverythingThatCoveredTheScreen) {
    ASSERT_TRUE(UserInfo::shareInstance().userDataNeedUpdate(kUser, false));
    launch();
    // A panel whose field is being typed in, a confirmation popup and a sheet of the tab's screen.
    auto panel = ui::make<ui::View>(ui::Rect{0, 0, 375, 340});
    auto field = ui::make<ui::TextField>(ui::Rect{10, 290, 300, 36});
    panel->addSubview(field);
    PopupHelper::sharedInstance().showContentView(panel);
    ASSERT_TRUE(field->becomeFirstResponder());
    auto toast = ui::make<ui::View>(ui::Rect{0, 0, 120, 40});
    toast->addSubview(ui::make<ui::Label>(ui::Rect{0, 0, 120, 40}, "已添加订阅!"));
    svc::PopupPresenter::shared().show(toast, true, {.dimAlpha = 0});
    auto sheet = ui::make<ui::AlertController>(std::nullopt, std::nullopt,
                                               ui::AlertControllerStyle::ActionSheet);
    sheet->addAction(ui::AlertAction::make("举报"));
    sheet->addAction(ui::AlertAction::make("取消", ui::AlertActionStyle::Cancel));
    ASSERT_TRUE(ui::Application::shared().topViewController()->presentViewController(sheet, false));
    harness.runFor(0.5);
    ASSERT_TRUE(ui::Keyboard::shared().isVisible());

    signInElsewhere("Article.php");
    driver::Driver person;
    ASSERT_TRUE(person.tap("确定"));
    // Only the welcome page is left, and it answers.
    EXPECT_EQ(person.screen(), "image <wecome0>\npages 1/3\nbutton \"注册\"\nbutton \"登录\"\n");
    EXPECT_FALSE(ui::Keyboard::shared().isVisible());
    EXPECT_EQ(ui::Application::shared().keyWindow(), delegate->window());
    EXPECT_TRUE(person.tap("登录"));
}

TEST_F(AppLaunch, AForcedSignOutOverTheTurnedPlayerStandsTheWelcomePagesUpright) {
    ASSERT_TRUE(UserInfo::shareInstance().userDataNeedUpdate(kUser, false));
    // What the player loads; the rest of the script is the forced sign-out's below.
    server.answer<protocol::video::kDetail>();
    server.answer<protocol::video::kCategory>();
    server.answer<protocol::video::kComments>();
    launch();
    const ui::Size upright = ui::Screen::size();
    tabs()->setSelectedIndex(BasisTabBarController::kSkillTab);
    auto skill = std::dynamic_pointer_cast<ui::NavigationController>(
        tabs()->viewControllers()[BasisTabBarController::kSkillTab]);
    skill->pushViewController(ui::make<PlayerVideoViewController>(), false);
    harness.runFor(1);
    driver::Driver person;
    // The player is turned to landscape before the sign-out, so the welcome pages are created
    // while the screen is sideways.
    ASSERT_TRUE(person.execute("turn landscape-left"));
    ASSERT_TRUE(ui::isLandscape(ui::Application::shared().interfaceOrientation()));

    signInElsewhere("Video.php");
    harness.runFor(0.5);
    ASSERT_TRUE(person.tap("确定"));

    // The pages were made sideways and are laid out again for the upright screen.
    EXPECT_EQ(ui::Application::shared().interfaceOrientation(), ui::InterfaceOrientation::Portrait);
    EXPECT_EQ(ui::Screen::size(), upright);
    auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(root());
    auto welcome =
        std::dynamic_pointer_cast<SelectActionViewController>(navigation->topViewController());
    ASSERT_TRUE(welcome);
    // After the sign-out the pager is laid out again for the upright size, three screens wide, and
    // paging still works.
    EXPECT_EQ(welcome->superView()->contentSize(), (ui::Size{3 * upright.width, upright.height}));
    ASSERT_TRUE(person.swipe(driver::SwipeDirection::Left));
    EXPECT_TRUE(person.expect("image <wecome1>\npages 2/3\nbutton \"注册\"\nbutton \"登录\""));
    EXPECT_TRUE(person.tap("登录"));
}

TEST_F(AppLaunch, OnlyQQReturnURLsAreTaken) {
    launch();
    // An https URL is refused. A tencent-scheme URL reaches the QQ open platform, which records
    // exactly one handled URL.
    EXPECT_FALSE(ui::Application::shared().deliverOpenURL("https://example.invalid/x"));
    ui::Application::shared().deliverOpenURL("tencent123://auth");
    ASSERT_EQ(svc::QQOpenPlatform::shared().handledURLs().size(), 1u);
}

}  // namespace
