/*
 * Tests the shared PushService as a phone app drives it: PhoneApp registers at launch in either
 * the modern form, which passes itself as the push delegate, or the older form, which passes no
 * delegate. It then sets the service up and forwards the device token it receives. The fixture
 * collects every line the service prints. launch() installs the delegate, launches the app and
 * turns the run loop once so that the token arrives. quit() discards the application and run loop
 * state, so a later launch sees only what was kept on disk. Tests cover routing by system form and
 * app state, the saved identifier, payload parsing limits, the record caps and escaped output.
 */
#include <gmock/gmock.h>

#include <filesystem>

#include "platform/core/RunLoop.h"
#include "platform/driver/Driver.h"
#include "platform/services/Output.h"
#include "platform/services/PushService.h"
#include "platform/services/Records.h"
#include "platform/ui/Application.h"
#include "support/Harness.h"

namespace {

using svc::PushService;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The setup test records these three types combined as 7.
constexpr svc::NotificationTypes kAll =
    svc::kNotificationBadge | svc::kNotificationSound | svc::kNotificationAlert;

// An app that uses the push service the way a phone app does: registers at launch (the
// version-10 form, or the older one), sets the service up and hands the token over.
class PhoneApp : public ui::ApplicationDelegate,
                 public svc::PushServiceDelegate,
                 public std::enable_shared_from_this<PhoneApp> {
  public:
    // Selects the registration form: only the modern one hands the service a push delegate, so the
    // older form sends every delivery to the app delegate.
    bool modern = true;
    std::string appKey = "push-key";
    std::vector<std::string> log;
    // Kept so the launch-by-tap test can check what the application passed in.
    core::Json launchOptions;

    // Registration comes before setup. weak_from_this needs the app to be owned by a shared_ptr,
    // which launch() and the tests ensure through make_shared; otherwise the service would get an
    // empty delegate.
    bool didFinishLaunching(const core::Json& options) override {
        launchOptions = options;
        auto& push = PushService::shared();
        if (modern) {
            push.registerForRemoteNotification({kAll}, weak_from_this());
        } else {
            push.registerForRemoteNotificationTypes(kAll);
        }
        // An empty appKey lets setup go ahead but start no service and print a notice, as the
        // no-key test shows.
        push.setup(options, appKey, "App Stroe", true);
        return true;
    }
    // This forwarding is how registeredTokens() gets its single entry after launch.
    void didRegisterForRemoteNotifications(const std::vector<std::uint8_t>& token) override {
        PushService::shared().registerDeviceToken(token);
    }
    // The app-delegate path: it is the only place that calls handleRemoteNotification, so
    // handledNotifications() grows only for deliveries that come this way.
    void didReceiveRemoteNotification(
        const core::Json& payload, std::function<void(ui::BackgroundFetchResult)> done) override {
        PushService::shared().handleRemoteNotification(payload);
        log.push_back("remote " + PushService::alertText(payload));
        done(ui::BackgroundFetchResult::NewData);
    }
    // The answer given to done() becomes the return value of deliverInFront, which is why tests
    // expect kAll back.
    void pushWillPresentNotification(const svc::PushNotification& notification,
                                     std::function<void(svc::NotificationTypes)> done) override {
        log.push_back(
            std::string(notification.fromPushTrigger ? "present push " : "present local ") +
            PushService::alertText(notification.userInfo));
        done(kAll);
    }
    void pushDidReceiveNotificationResponse(const svc::PushNotificationResponse& response,
                                            std::function<void()> done) override {
        log.push_back("tap " + PushService::alertText(response.notification.userInfo));
        done();
    }
};

class PushServiceTest : public testing_support::HarnessTest {
  protected:
    PushServiceTest() {
        // Routes the service's printed lines into output so tests can assert their exact text and
        // count.
        svc::setOutput([this](const std::string& line) { output.push_back(line); });
    }

    // The key is taken by value and moved into the app; an empty key exercises the not-started
    // path.
    std::shared_ptr<PhoneApp> launch(bool modern = true, std::string appKey = "push-key") {
        auto app = std::make_shared<PhoneApp>();
        app->modern = modern;
        app->appKey = std::move(appKey);
        ui::Application::shared().setDelegate(app);
        EXPECT_TRUE(ui::Application::shared().launch());
        harness.runFor(0);  // the phone answers the registration with the token
        return app;
    }

    // The process ends; the next launch starts from what the home keeps.
    void quit() {
        // The application and the main run loop are reset so that no delegate or queued work from
        // the previous process survives into the next launch.
        ui::Application::shared().reset();
        harness.relaunch();
        core::RunLoop::main().reset();
    }

    // Builds the shape alertText reads, ios.alert, with a badge (default 1) and extras beside it.
    static core::Json payload(const std::string& alert, int badge = 1) {
        return {{"ios", {{"alert", alert}, {"badge", badge}, {"extras", {{"pushType", 1}}}}}};
    }

    std::vector<std::string> output;
};

TEST_F(PushServiceTest, RegistrationIdentifierIsMadeOnceAndKeptOwnerOnlyAcrossLaunches) {
    auto& push = PushService::shared();
    launch();
    ASSERT_EQ(push.registeredTokens().size(), 1u);
    const auto token = push.registeredTokens().front();
    const std::string id = push.registrationID();
    // The identifier has 18 characters and the token 32 bytes.
    EXPECT_EQ(id.size(), 18u);
    EXPECT_EQ(token.size(), 32u);
    EXPECT_TRUE(ui::Application::shared().isRegisteredForRemoteNotifications());

    const auto file = PushService::stateFile();
    ASSERT_TRUE(std::filesystem::exists(file));
    // The state file lives under the harness home, so it survives quit() and is readable only by
    // its owner (0600).
    EXPECT_TRUE(file.string().starts_with(harness.home().string()));
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    quit();
    auto& next = PushService::shared();
    // After quit, nothing is loaded until setup runs during launch.
    EXPECT_EQ(next.registrationID(), "");
    // Relaunching with the older form still restores the same identifier and token from the file.
    launch(/*modern=*/false);
    EXPECT_EQ(next.registrationID(), id);
    ASSERT_EQ(next.registeredTokens().size(), 1u);
    EXPECT_EQ(next.registeredTokens().front(), token);
}

TEST_F(PushServiceTest, NoAppKeyMeansNoRegistrationIdentifier) {
    launch(true, "");
    EXPECT_EQ(PushService::shared().registeredTokens().size(), 1u);
    EXPECT_EQ(PushService::shared().registrationID(), "");
    EXPECT_THAT(output, ElementsAre("push service not started: no app key"));
}

TEST_F(PushServiceTest, SetUpRecordsKeyChannelAndProductionWithoutAdvertisingId) {
    launch();
    const auto& setup = PushService::shared().setupInfo();
    ASSERT_TRUE(setup);
    EXPECT_EQ(setup->appKey, "push-key");
    EXPECT_EQ(setup->channel, "App Stroe");
    EXPECT_TRUE(setup->production);
    // Setup is made without an advertising identifier.
    EXPECT_FALSE(setup->advertisingIdentifier);
    ASSERT_EQ(PushService::shared().registrations().size(), 1u);
    EXPECT_TRUE(PushService::shared().registrations().front().withEntity);
    EXPECT_EQ(PushService::shared().registrations().front().types, 7u);
}

TEST_F(PushServiceTest, ModernDeliveriesReachThePushDelegate) {
    auto& push = PushService::shared();
    auto app = launch();
    auto& application = ui::Application::shared();

    // The badge of 3 from the payload is applied to the app icon as the notification is presented.
    EXPECT_EQ(push.deliverInFront(payload("in front", 3)), kAll);
    EXPECT_EQ(application.applicationIconBadgeNumber(), 3);

    // A background delivery moves the app to Background and goes to the app delegate rather than
    // being presented.
    push.deliverInBackground(payload("behind"));
    EXPECT_EQ(application.applicationState(), ui::ApplicationState::Background);

    // A tap brings the app back to Active and reaches the push delegate as a response.
    push.tapNotification(payload("tapped"));
    EXPECT_EQ(application.applicationState(), ui::ApplicationState::Active);

    push.showLocalNotificationAtFront({{"alertBody", "local"}});

    EXPECT_THAT(app->log, ElementsAre("present push in front", "remote behind", "tap tapped",
                                      "present local "));
    // Only presentations and background receipts are printed; the tap prints nothing, and the
    // local one has no badge clause because it carries no badge.
    EXPECT_THAT(output, ElementsAre("notification in front: \"in front\" with sound, icon badge 3",
                                    "notification received: \"behind\" with sound, icon badge 1",
                                    "notification in front: \"local\" with sound"));
    // Only the background delivery passed through didReceiveRemoteNotification, so one
    // notification is handled.
    EXPECT_EQ(push.handledNotifications().size(), 1u);
}

TEST_F(PushServiceTest, DeliveryFollowsTheAppsState) {
    auto app = launch();
    // deliverRemoteNotification picks its path from the app's state: presented while active,
    // handed to the app delegate once in the background.
    PushService::shared().deliverRemoteNotification(payload("a"));
    ui::Application::shared().enterBackground();
    PushService::shared().deliverRemoteNotification(payload("b"));
    EXPECT_THAT(app->log, ElementsAre("present push a", "remote b"));
}

TEST_F(PushServiceTest, OlderSystemsHandEveryPushToTheAppDelegateWithoutBanner) {
    auto app = launch(/*modern=*/false);
    auto& push = PushService::shared();
    // Without a push delegate there is nobody to ask for presentation options, so there is no
    // answer and the push goes to the app delegate instead.
    EXPECT_EQ(push.deliverInFront(payload("front")), std::nullopt);
    push.tapNotification(payload("tap"));
    EXPECT_THAT(app->log, ElementsAre("remote front", "remote tap"));
    EXPECT_THAT(output, IsEmpty());
}

TEST_F(PushServiceTest, LaunchByATapCarriesThePayloadAndReportsTheTapFromVersionTen) {
    auto modern = std::make_shared<PhoneApp>();
    ui::Application::shared().setDelegate(modern);
    // Launching through a notification before any ordinary launch puts the payload in the launch
    // options under the remote-notification key.
    EXPECT_TRUE(PushService::shared().launchWithNotification(payload("launch")));
    EXPECT_EQ(modern->launchOptions[ui::kLaunchOptionsRemoteNotificationKey], payload("launch"));
    EXPECT_THAT(modern->log, ElementsAre("tap launch"));

    quit();
    auto older = std::make_shared<PhoneApp>();
    older->modern = false;
    ui::Application::shared().setDelegate(older);
    PushService::shared().launchWithNotification(payload("launch"));
    EXPECT_EQ(older->launchOptions[ui::kLaunchOptionsRemoteNotificationKey], payload("launch"));
    // The older form still receives the payload in its options but is not told of a tap.
    EXPECT_THAT(older->log, IsEmpty());
}

TEST_F(PushServiceTest, NothingArrivesBeforeTheAppRegisters) {
    auto app = std::make_shared<PhoneApp>();
    ui::Application::shared().setDelegate(app);
    // No registration has happened yet, so the push is dropped with a printed notice.
    PushService::shared().deliverRemoteNotification(payload("early"));
    EXPECT_THAT(app->log, IsEmpty());
    EXPECT_THAT(output, ElementsAre(HasSubstr("not delivered")));
}

TEST_F(PushServiceTest, MalformedPayloadsAreShownWithoutText) {
    launch();
    for (const auto& odd :
         {core::Json("text"), core::Json{{"ios", 3}}, core::Json{{"ios", {{"alert", 5}}}}}) {
        EXPECT_EQ(PushService::alertText(odd), "");
        PushService::shared().deliverInFront(odd);
    }
    // Each malformed payload is still printed once, just without text.
    EXPECT_EQ(output.size(), 3u);
}

// A payload typed at the host nested 5,000 deep is refused as not JSON, before anything copies or
// prints it.
TEST_F(PushServiceTest, APayloadNestedPastTheLimitIsNotDelivered) {
    auto app = launch();
    // The prefix opens 2 braces and the loop adds 5,000 more, so the 5,002 closing braces balance
    // the text; it is refused only for its depth.
    std::string deep = R"({"ios":{"alert":"deep","extras":)";
    for (int i = 0; i < 5'000; ++i) {
        deep += R"({"a":)";
    }
    deep += "1" + std::string(5'002, '}');
    driver::Driver driver;
    const driver::Result result = driver.execute("push " + deep);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, "push takes a JSON payload");
    EXPECT_THAT(app->log, IsEmpty());
    // The driver still accepts a shallow payload afterwards, and the active app presents it.
    EXPECT_TRUE(driver.execute(R"(push {"ios":{"alert":"shallow"}})").ok);
    EXPECT_THAT(app->log, ElementsAre("present push shallow"));
}

TEST_F(PushServiceTest, ABadgePastTheLargestIntegerShowsTheLargest) {
    launch();
    PushService::shared().deliverInBackground(
        {{"ios", {{"alert", "many"}, {"badge", 9223372036854775808u}}}});
    EXPECT_EQ(ui::Application::shared().applicationIconBadgeNumber(), 9223372036854775807);
    EXPECT_THAT(output, ElementsAre(HasSubstr("icon badge 9223372036854775807")));
}

// A payload's text reaches the terminal escaped, as the screen text shows texts: it cannot clear
// the screen, retitle the window or fake a line.
TEST_F(PushServiceTest, PrintedTextsKeepNoTerminalCommands) {
    launch();
    PushService::shared().deliverInBackground(
        payload("\x1b[2J\x1b]0;owned\x07\r\nnotification \"x"));
    // The expected line is a raw string, so the backslash sequences must appear in the output as
    // plain characters.
    EXPECT_THAT(
        output,
        ElementsAre(
            R"(notification received: "\x1b[2J\x1b]0;owned\x07\r\nnotification \"x" with sound, icon badge 1)"));
}

// A long run keeps the most recent records only.
TEST_F(PushServiceTest, RecordsKeepTheMostRecentOnly) {
    launch();
    auto& push = PushService::shared();
    // Going 500 past the cap means the oldest 500 entries of each kind must have been dropped.
    const size_t many = svc::kKeptRecords + 500;
    for (size_t i = 0; i < many; ++i) {
        push.handleRemoteNotification(payload(std::to_string(i)));
        EXPECT_EQ(push.deliverInFront(payload("front")), kAll);  // still answered at the cap
    }
    ASSERT_EQ(push.handledNotifications().size(), svc::kKeptRecords);
    EXPECT_EQ(PushService::alertText(push.handledNotifications().back()), std::to_string(many - 1));
    // The oldest entry kept is number many - kKeptRecords, which is 500.
    EXPECT_EQ(PushService::alertText(push.handledNotifications().front()),
              std::to_string(many - svc::kKeptRecords));
    // Each front delivery in the loop adds one presentation, so that list is capped too.
    EXPECT_EQ(push.presentations().size(), svc::kKeptRecords);
}

TEST_F(PushServiceTest, BadgeResetAndSet) {
    // The badge setters work without any launch or registration.
    auto& push = PushService::shared();
    push.setBadge(4);
    EXPECT_EQ(push.badge(), 4);
    push.resetBadge();
    EXPECT_EQ(push.badge(), 0);
}

}  // namespace
