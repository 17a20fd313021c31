/*
 * Tests the request layer that posts URL-encoded forms and multipart uploads to scripts under the
 * API path of the "server" setting. The fixture shows the app's main window and points that
 * setting at a fake server. Each test sets canned or held replies, sends through
 * RequestLayerTesting or the typed post and upload, and drives the harness until a callback runs.
 * It then checks what the server recorded, what the Outcome callbacks received, the loading
 * overlays on the main window, and any alert. Time-outs and the overlay's fade are checked by
 * running the harness to just before and just after each limit.
 */
#include "net/RequestHelper.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/LodingHUD.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Settings.h"
#include "platform/core/UserDefaults.h"
#include "platform/net/Reachability.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "store/Notifications.h"
#include "store/UserInfo.h"
#include "support/FakeServer.h"
#include "support/Harness.h"
#include "support/RequestLayerTesting.h"

using testing::ElementsAre;
using testing::Pair;
using testing_support::FakeReply;
using testing_support::FakeServer;

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// The replies here are envelopes written by hand, whatever an operation's record says: the layer
// under the typed requests posts forms to scripts by name and hands on whatever object comes.
const std::string kUserPhp = "/tornivoApp/api/User.php";
const std::string kArticlePhp = "/tornivoApp/api/Article.php";

// What a request's callbacks received.
struct Outcome {
    // Each success reply is kept in arrival order; each failure keeps its code and message.
    std::vector<core::Json> replies;
    std::vector<std::pair<int, std::string>> failures;

    // The callbacks capture this Outcome's address, so the Outcome must stay alive and in place
    // until its request has called back.
    RequestHelper::Success success() {
        return [this](const core::Json& reply) { replies.push_back(reply); };
    }
    RequestHelper::Failure failure() {
        return
            [this](int code, const std::string& message) { failures.emplace_back(code, message); };
    }
    // Tests wait for calls() to pass zero and then check the exact split, which shows that only
    // one callback ran.
    size_t calls() const { return replies.size() + failures.size(); }
};

// The app's main window on screen, the fake server as the setting "server".
class RequestHelperTest : public testing_support::HarnessTest {
  protected:
    RequestHelperTest() {
        core::Settings::shared().set("server", server.baseUrl());
        // The main window gets a root screen and becomes key and visible, so the layer has a
        // window to put its overlay on and overlays() finds it there.
        window->setRootViewController(ui::make<ui::ViewController>());
        window->makeKeyAndVisible();
    }

    static RequestHelper& helper() { return RequestHelper::shareInstance(); }
    // Any JSON value can be stored, which lets the tests store numbers and odd strings as the
    // code.
    static void storeAccessCode(const core::Json& code) {
        core::UserDefaults::standard().setObject(code, "accesscode");
    }

    // Posts and waits (real time) for a callback.
    Outcome post(core::Json& fields, const std::string& endpoint = "User.php",
                 bool showHUD = false) {
        Outcome outcome;
        RequestLayerTesting::postUrl(endpoint, fields, outcome.success(), outcome.failure(),
                                     showHUD);
        // A request that never calls back is recorded as a failure here, and the Outcome comes
        // back empty.
        EXPECT_TRUE(harness.runUntil([&] { return outcome.calls() > 0; }));
        return outcome;
    }
    // Lets a test pass a braced field list it does not read again; the layer's writes land in the
    // temporary.
    Outcome post(core::Json&& fields, const std::string& endpoint = "User.php") {
        return post(fields, endpoint);
    }
    // Before a check that something did not happen: the app and the server are quiet.
    void quiet() { ASSERT_TRUE(harness.runUntilQuiet(server)); }

    // Only direct subviews of the main window are searched, in subview order. Index 0 is therefore
    // the overlay added first, lying under later ones.
    std::vector<std::shared_ptr<LodingHUD>> overlays() const {
        std::vector<std::shared_ptr<LodingHUD>> found;
        for (const auto& view : window->subviews()) {
            if (auto hud = std::dynamic_pointer_cast<LodingHUD>(view)) {
                found.push_back(hud);
            }
        }
        return found;
    }

    FakeServer server;
    std::shared_ptr<ui::Window> window = ui::make<ui::Window>();
};

TEST_F(RequestHelperTest, SendsTheFieldsAsTextInOrderWithTheStoredAccessCode) {
    // Code 200 for every case, so each post ends in the success callback.
    server.setReply(kUserPhp, FakeReply::json({{"code", 200}}));
    const core::Json none;  // nothing stored
    // The expected lists are sorted by name, not kept in the order given, and numbers become text:
    // 2.5 as "2.5", -1 as "-1". A caller's own access_code is replaced by the stored one, and null
    // fields still send the code. A stored "(null)", blank, empty or numeric value sends no code
    // at all.
    const struct {
        core::Json stored;
        core::Json fields;
        Fields sent;
    } cases[] = {
        {none, {{"type", 14}, {"uId", "7"}}, {{"type", "14"}, {"uId", "7"}}},
        {"ac1",
         {{"type", 10}, {"uId", "7"}, {"timeFlg", "2026-01-02 10:20:30:456"}, {"offset", 0}},
         {{"access_code", "ac1"},
          {"offset", "0"},
          {"timeFlg", "2026-01-02 10:20:30:456"},
          {"type", "10"},
          {"uId", "7"}}},
        {"ac1", {{"type", 3}, {"access_code", "mine"}}, {{"access_code", "ac1"}, {"type", "3"}}},
        {"ac1", nullptr, {{"access_code", "ac1"}}},
        {"(null)", {{"type", 1}}, {{"type", "1"}}},
        {"   ", {{"type", 1}}, {{"type", "1"}}},
        {"", {{"type", 1}}, {{"type", "1"}}},
        {12345, {{"type", 1}}, {{"type", "1"}}},
        {none,
         {{"type", 2}, {"x", 2.5}, {"y", -1}, {"z", "李 & 王=1"}},
         {{"type", "2"}, {"x", "2.5"}, {"y", "-1"}, {"z", "李 & 王=1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields.dump() + " with " + c.stored.dump());
        // A null case removes the stored code instead of storing a JSON null.
        if (c.stored.is_null()) {
            core::UserDefaults::standard().removeObjectForKey("accesscode");
        } else {
            storeAccessCode(c.stored);
        }
        core::Json fields = c.fields;
        // Counting first lets the check below prove that each post makes exactly one request.
        const size_t before = server.requestCount();
        const Outcome outcome = post(fields);
        ASSERT_EQ(outcome.replies.size(), 1u);
        ASSERT_EQ(server.requestCount(), before + 1);
        const auto request = server.lastRequest();
        EXPECT_EQ(request.path, kUserPhp);
        EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
        // Compares the whole decoded field list, so a missing, extra or reordered field fails the
        // case.
        EXPECT_EQ(request.fields, c.sent);
        // The caller's own fields now hold the code that was sent.
        EXPECT_EQ(fields.value("access_code", ""), request.field("access_code"));
    }
    // After requests have gone out, the shared activity indicator reads enabled; the no-network
    // test expects it off.
    EXPECT_TRUE(net::NetworkActivityIndicator::shared().isEnabled());
}

TEST_F(RequestHelperTest, TheSuccessCallbackGetsEveryReplyObjectWhole) {
    // The replies carry codes of 200, 500 and -1, a code as text, and no code at all. The layer
    // judges none of them and hands each to the success callback unchanged.
    const core::Json replies[] = {
        {{"code", 200}, {"msg", "SUCCESS"}, {"data", {{"articles", core::Json::array()}}}},
        {{"code", 500}, {"msg", "FAIL"}, {"data", nullptr}},
        {{"code", -1}, {"msg", "ALREADY EXIST"}},
        {{"code", "200"}},
        {{"msg", "no code at all"}},
    };
    for (const auto& reply : replies) {
        server.setReply(kUserPhp, FakeReply::json(reply));
        const Outcome outcome = post({{"type", 1}});
        EXPECT_THAT(outcome.replies, ElementsAre(reply));
        EXPECT_TRUE(outcome.failures.empty());
    }
    // JSON under each accepted content type.
    for (const char* type : {"application/json", "text/json", "text/javascript", "text/html"}) {
        // Each of these four content types is parsed as JSON.
        server.setReply(kUserPhp, FakeReply::raw(R"({"code":200})", type));
        EXPECT_EQ(post({{"type", 1}}).replies.size(), 1u) << type;
    }
}

TEST_F(RequestHelperTest, UnusableRepliesFailWithTheConnectionError) {
    // Builds {"code":200,"data": followed by 5,000 nested {"a": objects around 1. The outer object
    // plus the 5,000 nested ones need 5,001 closing braces.
    std::string deep = R"({"code":200,"data":)";
    for (int i = 0; i < 5'000; ++i) {
        deep += R"({"a":)";
    }
    deep += "1" + std::string(5'001, '}');
    // An HTTP error status, an unaccepted content type, a body that is not JSON, and JSON whose
    // top level is not an object all end in the post's connection-error failure, as does the
    // over-deep nesting.
    const struct {
        const char* what;
        FakeReply reply;
    } cases[] = {
        {"HTTP 500", FakeReply::json({{"code", 200}}, 500)},
        {"HTTP 404", FakeReply::raw("not here", "text/html", 404)},
        {"not an accepted type", FakeReply::raw(R"({"code":200})", "text/plain")},
        {"HTML", FakeReply::raw("<html><body>Bad gateway</body></html>", "text/html")},
        {"empty body", FakeReply::raw("", "application/json")},
        {"JSON array", FakeReply::json({1, 2, 3})},
        {"JSON null", FakeReply::raw("null", "application/json")},
        {"JSON text", FakeReply::raw(R"("501")", "text/html")},
        {"JSON number", FakeReply::raw("501", "application/json")},
        {"JSON nested 5,000 deep", FakeReply::raw(deep, "application/json")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy, because the cases are const.
        server.setReply(kUserPhp, FakeReply(c.reply));
        const Outcome outcome = post({{"type", 1}});
        EXPECT_TRUE(outcome.replies.empty());
        EXPECT_THAT(outcome.failures, ElementsAre(Pair(-99999, "网络连接错误!")));
    }
    // Nobody listening.
    core::Settings::shared().set("server", "http://127.0.0.1:1");
    // Port 1 on this machine, where nothing listens: a refused connection fails the same way.
    EXPECT_THAT(post({{"type", 1}}).failures, ElementsAre(Pair(-99999, "网络连接错误!")));
}

TEST_F(RequestHelperTest, AServerWhoseCertificateCannotBeVerifiedIsAConnectionError) {
    // The server's certificate is self-signed, so the connection fails before any request is read,
    // and the server counts none.
    FakeServer selfSigned{FakeServer::SelfSignedTls{}};
    selfSigned.setReply(kUserPhp, FakeReply::json({{"code", 200}}));
    core::Settings::shared().set("server", selfSigned.baseUrl());
    EXPECT_THAT(post({{"type", 1}}).failures, ElementsAre(Pair(-99999, "网络连接错误!")));
    EXPECT_EQ(selfSigned.requestCount(), 0u);
}

TEST_F(RequestHelperTest, WithoutNetworkTheFailureComesInsideTheCallAndNothingIsSent) {
    // If the send went ahead, the stored code would be added to the fields. The unchanged fields
    // below show that the layer stopped before adding it.
    storeAccessCode("ac1");
    // The reachability status says there is no network, and the layer checks it before sending.
    net::Reachability::shared().setStatus(net::NetworkStatus::NotReachable);
    server.setReply(kUserPhp, FakeReply::json({{"code", 200}}));

    core::Json fields = {{"type", 1}};
    Outcome posted;
    RequestLayerTesting::postUrl("User.php", fields, posted.success(), posted.failure(), true);
    // Checked straight after the call, without running the harness: the failure is delivered
    // before postUrl returns.
    EXPECT_THAT(posted.failures, ElementsAre(Pair(-2, "没有网络!")));
    EXPECT_EQ(fields, (core::Json{{"type", 1}}));

    Outcome uploaded;
    RequestLayerTesting::uploadFilesUrl("User.php", "uIcon", fields,
                                        {std::vector<std::uint8_t>{1, 2}}, uploaded.success(),
                                        uploaded.failure(), true);
    EXPECT_THAT(uploaded.failures, ElementsAre(Pair(-2, "没有网络!")));

    // No overlay was shown, though both calls asked for one, and the activity indicator stays off.
    EXPECT_TRUE(overlays().empty());
    EXPECT_FALSE(net::NetworkActivityIndicator::shared().isEnabled());
    // Once the app and the server go quiet, the single failure is still single and no request has
    // arrived.
    quiet();
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_TRUE(posted.replies.empty());
    EXPECT_EQ(posted.failures.size(), 1u);
}

// A redirect would carry the form, access code included, wherever the server points: to another
// script of its own, or to another server.
TEST_F(RequestHelperTest, PostsAndUploadsFollowNoRedirect) {
    FakeServer elsewhere;
    elsewhere.setReply(kUserPhp, FakeReply::json({{"code", 200}}));
    server.setReply(kArticlePhp, FakeReply::json({{"code", 200}}));
    // For each script, type "1" is answered with a 307 to another script on the same server, and
    // type "2" with a 308 to the other server's User.php.
    for (const auto& path : {kUserPhp, kArticlePhp}) {
        server.setReply(path, "1",
                        FakeReply::redirect(307, server.url("/tornivoApp/api/Moved.php")));
        server.setReply(path, "2", FakeReply::redirect(308, elsewhere.url(kUserPhp)));
    }
    // Moved.php would answer 200, so a followed redirect would have ended in success.
    server.setReply("/tornivoApp/api/Moved.php", FakeReply::json({{"code", 200}}));
    storeAccessCode("c0de");

    for (const char* type : {"1", "2"}) {
        SCOPED_TRACE(type);
        const Outcome posted = post({{"type", type}});
        Outcome uploaded;
        RequestLayerTesting::uploadFilesUrl("Article.php", "uIcon", {{"type", type}},
                                            {std::vector<std::uint8_t>{1, 2, 3}},
                                            uploaded.success(), uploaded.failure(), false);
        ASSERT_TRUE(harness.runUntil([&] { return uploaded.calls() > 0; }));
        EXPECT_THAT(posted.failures, ElementsAre(Pair(-99999, "网络连接错误!")));
        // The upload fails with its own connection-error message, which differs from the post's.
        EXPECT_THAT(uploaded.failures, ElementsAre(Pair(-99999, "连接错误!")));
    }
    // Two types, each posted and uploaded once, make four requests. A followed 307 would have
    // added a fifth on this server, and a followed 308 would show on the other one.
    EXPECT_EQ(server.requestCount(), 4u);
    EXPECT_EQ(elsewhere.requestCount(), 0u);
}

TEST_F(RequestHelperTest, AFormPostTimesOutAfterFifteenSecondsAndItsOverlayGoes) {
    // held() keeps the reply back until releaseHeld, so the request stays open.
    server.setReply(kUserPhp, FakeReply::json({{"code", 200}}).held());
    Outcome outcome;
    RequestLayerTesting::postUrl("User.php", {{"type", 1}}, outcome.success(), outcome.failure(),
                                 true);
    ASSERT_TRUE(server.waitForHeld(1));
    ASSERT_EQ(overlays().size(), 1u);
    const auto hud = overlays().front();

    // 14.995 s is just under the 15 s limit; another 0.01 s passes it.
    harness.runFor(14.995);
    EXPECT_EQ(outcome.calls(), 0u);
    // stopAnimation reports whether the overlay has been told to stop, and it is false while the
    // request is open.
    EXPECT_FALSE(hud->stopAnimation());
    harness.runFor(0.01);
    EXPECT_THAT(outcome.failures, ElementsAre(Pair(-99999, "网络连接错误!")));
    EXPECT_TRUE(hud->stopAnimation());
    // The overlay leaves the window within 0.52 s of being stopped.
    harness.runFor(0.52);
    EXPECT_TRUE(overlays().empty());

    // The held reply now arrives after the time-out. The count stays at one, so the reply reaches
    // no callback.
    server.releaseHeld();
    quiet();
    EXPECT_EQ(outcome.calls(), 1u) << "the late reply is dropped";
}

TEST_F(RequestHelperTest, TheOverlayCoversTheMainWindowUntilTheReplyThenFades) {
    // A popup window in front, key: the overlay still goes on the window with the screens.
    auto popup = ui::make<ui::Window>();
    // The popup, made key after the main window, is in front; the overlay is still expected on the
    // main window.
    popup->makeKeyAndVisible();
    server.setReply(kUserPhp, FakeReply::json({{"code", 200}}).held());

    Outcome outcome;
    RequestLayerTesting::postUrl("User.php", {{"type", 1}}, outcome.success(), outcome.failure(),
                                 true);
    ASSERT_EQ(overlays().size(), 1u);
    const auto hud = overlays().front();
    // Last subview means on top of the main window's content, and its frame is the whole window's.
    EXPECT_EQ(window->subviews().back(), hud);
    EXPECT_EQ(hud->frame(), window->frame());
    EXPECT_TRUE(popup->subviews().empty());

    ASSERT_TRUE(server.waitForHeld(1));
    server.releaseHeld();
    ASSERT_TRUE(harness.runUntil([&] { return outcome.calls() > 0; }));
    EXPECT_EQ(outcome.replies.size(), 1u);
    EXPECT_TRUE(hud->stopAnimation());
    // Stopped on the reply, but still in the window until the fade ends.
    EXPECT_EQ(hud->superview(), window);
    harness.runFor(0.515);  // the rest of the step and the fade
    EXPECT_TRUE(overlays().empty());

    // Without the overlay asked for, none.
    server.setReply(kUserPhp, FakeReply::json({{"code", 200}}));
    // With showHUD false, nothing is added even while the request is open.
    Outcome plain;
    RequestLayerTesting::postUrl("User.php", {{"type", 1}}, plain.success(), plain.failure(),
                                 false);
    EXPECT_TRUE(overlays().empty());
    ASSERT_TRUE(harness.runUntil([&] { return plain.calls() > 0; }));
}

TEST_F(RequestHelperTest, TwoRequestsStackTwoOverlaysEachHiddenByItsOwnReply) {
    // Article.php holds its reply while User.php answers at once, so the second request finishes
    // first.
    server.setReply(kArticlePhp, FakeReply::json({{"code", 200}}).held());
    server.setReply(kUserPhp, FakeReply::json({{"code", 200}}));
    Outcome slow;
    Outcome quick;
    RequestLayerTesting::postUrl("Article.php", {{"type", 10}}, slow.success(), slow.failure(),
                                 true);
    ASSERT_TRUE(server.waitForHeld(1));
    RequestLayerTesting::postUrl("User.php", {{"type", 1}}, quick.success(), quick.failure(), true);
    // In subview order, huds[0] is the slow request's overlay and huds[1] the quick one's.
    const auto huds = overlays();
    ASSERT_EQ(huds.size(), 2u);

    ASSERT_TRUE(harness.runUntil([&] { return quick.calls() > 0; }));
    // Each reply stops only the overlay its own request put up.
    EXPECT_FALSE(huds[0]->stopAnimation());
    EXPECT_TRUE(huds[1]->stopAnimation());
    harness.runFor(0.515);
    EXPECT_THAT(overlays(), ElementsAre(huds[0]));

    server.releaseHeld();
    ASSERT_TRUE(harness.runUntil([&] { return slow.calls() > 0; }));
    harness.runFor(0.515);
    EXPECT_TRUE(overlays().empty());
}

TEST_F(RequestHelperTest, A501SignsTheUserOutWithAnAlertAndCallsNobody) {
    // Signs a user in, so the 501 has someone to sign out.
    ASSERT_TRUE(UserInfo::shareInstance().userDataNeedUpdate({{"userId", 42}}, true));
    storeAccessCode("ac1");
    int loginChecks = 0;
    // Counts the login-check notifications; the forced sign-out posts one.
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        UserInfo::kCheckUserLogin, [&](const core::Notification&) { ++loginChecks; });
    server.setReply(kUserPhp, FakeReply::json({{"code", 501}, {"msg", "SIGNED IN ELSEWHERE"}}));

    Outcome outcome;
    RequestLayerTesting::postUrl("User.php", {{"type", 5}}, outcome.success(), outcome.failure(),
                                 true);
    auto& application = ui::Application::shared();
    // The alert shows that the 501 was handled. quiet() then lets any late callback surface before
    // the check that there was none.
    ASSERT_TRUE(harness.runUntil([&] { return !application.alerts().empty(); }));
    quiet();
    EXPECT_EQ(outcome.calls(), 0u);

    ASSERT_EQ(application.alerts().size(), 1u);
    const auto alert = application.alerts().front();
    EXPECT_EQ(alert->title(), "你的账号在别处登录,你已经被迫下线");
    // The alert has a title, no message, and one button.
    EXPECT_FALSE(alert->message());
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions().front()->title(), "确定");

    EXPECT_FALSE(UserInfo::shareInstance().checkLogin());
    EXPECT_EQ(loginChecks, 1);
    // The stored access code stays in place after the sign-out and is the one that was sent.
    EXPECT_EQ(core::UserDefaults::standard().stringForKey("accesscode"), "ac1");
    EXPECT_EQ(server.lastRequest().field("access_code"), "ac1");
    harness.runFor(0.515);
    EXPECT_TRUE(overlays().empty());

    // The other requests of the screen, refused too while the alert shows ("501" as text reads
    // as 501): one alert is enough, and the user is not signed out again.
    server.setReply(kUserPhp, FakeReply::json({{"code", "501"}}));
    // Code "501" as a string, sent three times without overlays while the first alert still shows.
    const size_t sent = server.requestCount();
    for (int i = 0; i < 3; ++i) {
        RequestLayerTesting::postUrl("User.php", {{"type", 5}}, outcome.success(),
                                     outcome.failure(), false);
    }
    // Waits for all three requests to reach the server, so the checks below cover their replies.
    ASSERT_TRUE(server.waitForRequests(sent + 3));
    quiet();
    EXPECT_EQ(outcome.calls(), 0u);
    // Still only the first alert, and no second login-check notification.
    EXPECT_THAT(application.alerts(), ElementsAre(alert));
    EXPECT_EQ(loginChecks, 1);

    // Once answered, a later refusal is told again.
    EXPECT_TRUE(alert->tapAction("确定"));
    EXPECT_TRUE(application.alerts().empty());
    // Tapping the only button dismissed the alert, so the next 501 raises a new one with the same
    // title.
    RequestLayerTesting::postUrl("User.php", {{"type", 5}}, outcome.success(), outcome.failure(),
                                 false);
    ASSERT_TRUE(harness.runUntil([&] { return application.alerts().size() == 1; }));
    EXPECT_EQ(application.alerts().front()->title(), RequestHelper::kForcedSignOutMessage);
}

// An upload's 501 is the same forced sign-out as a post's: the screens hear of it first (to keep
// what is unsent), then the alert, and no callback runs.
TEST_F(RequestHelperTest, AnUploads501SignsTheUserOutAfterTellingTheScreens) {
    ASSERT_TRUE(UserInfo::shareInstance().userDataNeedUpdate({{"userId", 42}}, true));
    std::vector<std::string> heard;
    // Records whether the user is still signed in at the moment the screens hear of the forced
    // sign-out.
    auto forced = core::NotificationCenter::defaultCenter().addObserver(
        notifications::kForcedSignOut, [&](const core::Notification&) {
            heard.push_back(UserInfo::shareInstance().checkLogin() ? "signed in" : "signed out");
        });
    server.setReply(kUserPhp, FakeReply::json({{"code", 501}}));
    Outcome outcome;
    RequestLayerTesting::uploadFilesUrl("User.php", "uIcon", {{"type", 1}},
                                        {ui::Image::filled({2, 2}, ui::Color::white())},
                                        outcome.success(), outcome.failure(), true);
    auto& application = ui::Application::shared();
    ASSERT_TRUE(harness.runUntil([&] { return !application.alerts().empty(); }));
    quiet();
    EXPECT_EQ(outcome.calls(), 0u);
    // One notice, heard while still signed in: the screens are told before the sign-out.
    EXPECT_THAT(heard, ElementsAre("signed in"));
    EXPECT_EQ(application.alerts().front()->title(), "你的账号在别处登录,你已经被迫下线");
    EXPECT_FALSE(UserInfo::shareInstance().checkLogin());
    harness.runFor(0.515);
    EXPECT_TRUE(overlays().empty());
}

TEST_F(RequestHelperTest, AnUploadSendsTheFieldsThenEachFileAsAPngPartUnderOneName) {
    storeAccessCode("ac1");
    // Article.php replies with data, so the test can see the reply object reach the success
    // callback.
    server.setReply(kArticlePhp, FakeReply::json({{"code", 200}, {"data", {{"artId", 9}}}}));
    // A 3×2 red image, a 1×4 blue one, and raw bytes given as bytes rather than as an image.
    const auto red = ui::Image::filled({3, 2}, ui::Color::rgb(255, 0, 0));
    const auto blue = ui::Image::filled({1, 4}, ui::Color::rgb(0, 0, 255));
    const std::vector<std::uint8_t> jpeg = {0xFF, 0xD8, 0x00, 0x01, 0xFF, 0xD9};

    core::Json fields = {{"type", 1}, {"uId", "7"}, {"artTitle", "梯形螺纹"}};
    Outcome outcome;
    // Files go out in the order given: red, the raw bytes, then blue.
    RequestLayerTesting::uploadFilesUrl("Article.php", "artPics[]", fields, {red, jpeg, blue},
                                        outcome.success(), outcome.failure(), true);
    ASSERT_EQ(overlays().size(), 1u);
    ASSERT_TRUE(harness.runUntil([&] { return outcome.calls() > 0; }));
    ASSERT_EQ(outcome.replies.size(), 1u);
    EXPECT_EQ(outcome.replies[0]["data"]["artId"], 9);
    // As with posts, the caller's fields get the stored access code.
    EXPECT_EQ(fields["access_code"], "ac1");

    const auto request = server.lastRequest();
    EXPECT_EQ(request.path, kArticlePhp);
    EXPECT_THAT(request.header("Content-Type"), testing::StartsWith("multipart/form-data"));
    // Text fields in name order, with the access code among them.
    EXPECT_EQ(
        request.fields,
        (Fields{{"access_code", "ac1"}, {"artTitle", "梯形螺纹"}, {"type", "1"}, {"uId", "7"}}));
    ASSERT_EQ(request.files.size(), 3u);
    for (const auto& file : request.files) {
        EXPECT_EQ(file.name, "artPics[]");
        // Every part is named "png" with content type image/png, the raw bytes included.
        EXPECT_EQ(file.fileName, "png");
        EXPECT_EQ(file.contentType, "image/png");
    }
    const auto first = ui::Image::decode(request.files[0].bytes);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->pixelWidth(), 3);
    // Pixel (2,1) is the last one of the 3×2 image; its colour and the width survive the PNG
    // encoding.
    EXPECT_EQ(first->pixelAt(2, 1), ui::Color::rgb(255, 0, 0));
    // The raw bytes go out as given, though labelled as PNG.
    EXPECT_EQ(request.files[1].bytes, std::string(jpeg.begin(), jpeg.end())) << "sent unchanged";
    const auto third = ui::Image::decode(request.files[2].bytes);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->pixelHeight(), 4);

    harness.runFor(0.515);
    EXPECT_TRUE(overlays().empty());
}

TEST_F(RequestHelperTest, AnUploadHandsEveryReplyObjectOnAndFailsWithItsOwnMessage) {
    ASSERT_TRUE(UserInfo::shareInstance().userDataNeedUpdate({{"userId", 42}}, true));
    const auto avatar = ui::Image::filled({2, 2}, ui::Color::white());
    const auto upload = [&] {
        Outcome outcome;
        RequestLayerTesting::uploadFilesUrl("User.php", "uIcon", {{"type", 1}}, {avatar},
                                            outcome.success(), outcome.failure(), false);
        EXPECT_TRUE(harness.runUntil([&] { return outcome.calls() > 0; }));
        return outcome;
    };

    // An application-level 500 still counts as a reply and reaches the success callback whole.
    server.setReply(kUserPhp, FakeReply::json({{"code", 500}, {"msg", "FAIL"}}));
    EXPECT_THAT(upload().replies, ElementsAre(core::Json{{"code", 500}, {"msg", "FAIL"}}));
    // at(0) stops the test if no file part arrived.
    EXPECT_EQ(server.lastRequest().files.at(0).name, "uIcon");

    // An HTTP error status, a non-JSON body and a top-level array each end in the upload's own
    // connection-error message.
    for (auto reply : {FakeReply::json({{"code", 200}}, 500), FakeReply::raw("<html/>"),
                       FakeReply::json(core::Json::array())}) {
        server.setReply(kUserPhp, std::move(reply));
        EXPECT_THAT(upload().failures, ElementsAre(Pair(-99999, "连接错误!")));
    }
}

TEST_F(RequestHelperTest, AnUploadIsNotCutOffAtFifteenSecondsButDoesNotHangForEver) {
    // Held, so the upload stays open until its own limit.
    server.setReply(kUserPhp, FakeReply::json({{"code", 200}}).held());
    Outcome outcome;
    // No files are given; the upload still goes out with its field.
    RequestLayerTesting::uploadFilesUrl("User.php", "uIcon", {{"type", 1}}, {}, outcome.success(),
                                        outcome.failure(), true);
    ASSERT_TRUE(server.waitForHeld(1));
    // 119.995 s is past a post's 15 s and just under 120 s; another 0.01 s passes it.
    harness.runFor(119.995);
    EXPECT_EQ(outcome.calls(), 0u);
    // The overlay stays up while the upload is open.
    EXPECT_EQ(overlays().size(), 1u);
    harness.runFor(0.01);
    EXPECT_THAT(outcome.failures, ElementsAre(Pair(-99999, "连接错误!")));
    harness.runFor(0.515);
    EXPECT_TRUE(overlays().empty());
}

TEST_F(RequestHelperTest, AddressesAreTheServerSettingWithTheApiPathAndTheEndpoint) {
    // An empty or blank setting falls back to the local server on port 8080. A trailing slash is
    // not doubled, and a host without a scheme is trimmed and given http.
    const struct {
        const char* setting;
        const char* base;
    } cases[] = {
        {"", "http://127.0.0.1:8080/tornivoApp/api/"},
        {"  ", "http://127.0.0.1:8080/tornivoApp/api/"},
        {"http://192.168.1.20:8080", "http://192.168.1.20:8080/tornivoApp/api/"},
        {"https://api.example.com/", "https://api.example.com/tornivoApp/api/"},
        {" example.com ", "http://example.com/tornivoApp/api/"},
    };
    for (const auto& c : cases) {
        core::Settings::shared().set("server", c.setting);
        // RequestBaseUrl and returnRequestUrl("") give the same base, and an endpoint is appended
        // to it as is.
        EXPECT_EQ(RequestBaseUrl(), c.base) << '"' << c.setting << '"';
        EXPECT_EQ(helper().returnRequestUrl(""), c.base);
        EXPECT_EQ(helper().returnRequestUrl("User.php"), std::string(c.base) + "User.php");
    }
}

// Plain http would carry the access code in the clear: only to this machine, unless allowed.
TEST_F(RequestHelperTest, PlainHttpGoesOnlyToThisMachineUnlessAllowed) {
    const struct {
        const char* setting;
        bool allowed;
    } cases[] = {
        {"", true},  // the local development server
        {"http://127.0.0.1:8080", true},
        {"127.0.0.1:9", true},
        {"http://127.45.6.7", true},
        {"HTTP://LocalHost:80/", true},
        {"http://[::1]:8080", true},
        {"https://api.example.com", true},
        {"http://api.example.com", false},
        {"api.example.com", false},
        {"http://192.168.1.20:8080", false},
        {"http://0.0.0.0:8080", false},
        {"http://127.0.0.1.example.com", false},
        {"http://localhost.example.com", false},
        {"http://127.0.0.1@example.com", false},
        {"http://[::ffff:127.0.0.1]", false},
        {"ftp://127.0.0.1", false},
    };
    for (const auto& c : cases) {
        core::Settings::shared().set("server", c.setting);
        // RequestServerProblem returns no value when the address is allowed, and a message
        // otherwise.
        EXPECT_EQ(!RequestServerProblem(), c.allowed) << '"' << c.setting << '"';
    }
    core::Settings::shared().set("server", "http://api.example.com");
    // The message names the setting that allows the address.
    EXPECT_THAT(RequestServerProblem().value_or(""), testing::HasSubstr("allowInsecureHttp"));
    // "1" allows plain http to any host; "0" refuses it again.
    core::Settings::shared().set("allowInsecureHttp", "1");
    EXPECT_FALSE(RequestServerProblem());
    core::Settings::shared().set("allowInsecureHttp", "0");
    EXPECT_TRUE(RequestServerProblem());

    // A refused address fails like an unreachable server, and nothing is sent. (Connecting to
    // 0.0.0.0 reaches this machine, so the fake server would hear a request that went out.)
    server.setReply(kUserPhp, FakeReply::json({{"code", 200}}));
    core::Settings::shared().set("server", "http://0.0.0.0:" + std::to_string(server.port()));
    EXPECT_THAT(post({{"type", 1}}).failures, ElementsAre(Pair(-99999, "网络连接错误!")));
    Outcome upload;
    RequestLayerTesting::uploadFilesUrl("User.php", "uIcon", core::Json::object(), {},
                                        upload.success(), upload.failure(), false);
    EXPECT_THAT(upload.failures, ElementsAre(Pair(-99999, "连接错误!")));
    quiet();
    // Neither the post nor the upload reached the server.
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace

namespace {

// A send that would store something again if repeated carries a key, kept for its content until
// a reply of any code comes: its retry after a lost reply (the time-out, a failed transfer)
// carries the same key, so that the server answers it with its first reply.
TEST_F(RequestHelperTest, ASendThatCreatesKeepsItsKeyUntilAReplyComes) {
    // Signed in with a stored code, so the typed sends below go out.
    ASSERT_TRUE(UserInfo::shareInstance().userDataNeedUpdate({{"userId", 42}}, true));
    storeAccessCode("ac1");
    // The name of the header that carries the key.
    const std::string header(protocol::kSendKeyHeader);
    Outcome outcome;
    // Sends one typed comment, waits for a callback, clears the outcome, and returns the key
    // header the server saw.
    const auto comment = [&](const std::string& text) {
        helper().post<protocol::article::kComment>(
            {.artId = "7", .artComContent = text},
            [&](const auto&) { outcome.replies.push_back({}); }, outcome.failure(), false);
        EXPECT_TRUE(harness.runUntil([&] { return outcome.calls() > 0; }));
        outcome = {};
        return server.lastRequest().header(header);
    };

    // The first comment's reply is held, so the client times out first.
    server.setReply<protocol::article::kComment>(FakeReply::json({{"code", 200}}).held());
    helper().post<protocol::article::kComment>({.artId = "7", .artComContent = "先查轴承"}, {},
                                               outcome.failure(), false);
    ASSERT_TRUE(server.waitForHeld(1));
    // Just past 15 s, the post fails with its connection-error message.
    harness.runFor(15.01);
    EXPECT_THAT(outcome.failures, ElementsAre(Pair(-99999, "网络连接错误!")));
    outcome = {};
    // Releasing the held reply after the time-out does not clear the key, as the retry below
    // shows.
    server.releaseHeld();
    const std::string lost = server.lastRequest().header(header);
    // The key is 32 lowercase hex characters.
    EXPECT_THAT(lost, testing::MatchesRegex("[0-9a-f]{32}"));

    // The retry (another access code meanwhile: the same send) carries it; answered, it goes.
    storeAccessCode("ac2");
    // The access code changed in between, yet the retry still counts as the same send.
    server.setReply<protocol::article::kComment>(FakeReply::json({{"code", 200}}));
    EXPECT_EQ(comment("先查轴承"), lost);
    // Once answered, the key is dropped, so the same text sent again gets a new one.
    const std::string next = comment("先查轴承");
    EXPECT_NE(next, lost);
    EXPECT_FALSE(next.empty());
    // A refusal is a reply too; another text is another send.
    server.setReply<protocol::article::kComment>(FakeReply::json({{"code", 500}, {"msg", "FAIL"}}));
    // A 500 reply clears the key just as a 200 does.
    EXPECT_NE(comment("先查轴承"), next);
    EXPECT_NE(comment("换个刀片"), comment("先查轴承"));

    // An upload's files are part of its content; a failed transfer keeps its key.
    server.setReply<protocol::article::kPublish>(FakeReply::json({{"code", 200}}, 502));
    // HTTP 502 is a failed transfer, so the key is kept across publishes of the same content.
    const auto publish = [&](ui::Color colour) {
        helper().upload<protocol::article::kPublish>(
            {.artTitle = "螺纹", .artContent = "图片0", .isuIds = "[1]"},
            {ui::Image::filled({2, 2}, colour)}, {}, outcome.failure(), false);
        EXPECT_TRUE(harness.runUntil([&] { return outcome.calls() > 0; }));
        outcome = {};
        return server.lastRequest().header(header);
    };
    const std::string red = publish(ui::Color::rgb(255, 0, 0));
    EXPECT_EQ(publish(ui::Color::rgb(255, 0, 0)), red);
    // A blue image instead of a red one changes the content, and so the key.
    EXPECT_NE(publish(ui::Color::rgb(0, 0, 255)), red);

    // What a repeat leaves as it was carries none.
    server.setReply<protocol::user::kChangeSex>(FakeReply::json({{"code", 200}}));
    // Changing sex sets a value that a repeat leaves as it was, so its request has no key header.
    helper().post<protocol::user::kChangeSex>(
        {.uSex = 1}, [&](const auto&) { outcome.replies.push_back({}); }, outcome.failure(), false);
    ASSERT_TRUE(harness.runUntil([&] { return outcome.calls() > 0; }));
    EXPECT_EQ(server.lastRequest().path, kUserPhp);
    EXPECT_EQ(server.lastRequest().header(header), "");
}

}  // namespace
