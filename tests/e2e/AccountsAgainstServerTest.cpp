// The account roads end to end: the real app against the real local server.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "devserver/seed/DemoAccount.h"
#include "platform/ui/Image.h"
#include "support/AppProcess.h"
#include "support/DevServerProcess.h"
#include "support/TempHome.h"

namespace testing_support {
namespace {

constexpr const char* kNewPhone = "13800009999";
constexpr const char* kNewPassword = "chegong88";
// The exact text the app shows when its stored access code has been retired; the steps match it
// word for word with "expect".
constexpr const char* kForcedOut = "你的账号在别处登录,你已经被迫下线";

class AccountsAgainstServer : public ::testing::Test {
  protected:
    // The default argument lets gtest build this fixture with no arguments, while a derived
    // fixture passes command-line flags through to the server. Because the server is a member,
    // each test starts its own server, so a password changed in one test does not carry into the
    // next.
    explicit AccountsAgainstServer(const std::vector<std::string>& serverArguments = {})
        : server(serverArguments) {}
    // A fatal failure here skips the test body, but TearDown still runs and stops the server.
    void SetUp() override { ASSERT_TRUE(server.started()) << server.output(); }
    // The server must exit with status 0, so a crash during the test fails it even when every step
    // passed.
    void TearDown() override { EXPECT_EQ(server.stop(), 0) << server.output(); }

    // Runs each command, failing the test at the first that fails.
    static void run(AppProcess& app, std::initializer_list<std::string> commands) {
        for (const auto& command : commands) {
            const auto step = app.run(command);
            // An ASSERT inside this void helper only returns from the helper. Callers therefore
            // wrap each call in ASSERT_NO_FATAL_FAILURE so that the test stops too. The message
            // carries the failed command, its own output and the whole app output.
            ASSERT_TRUE(step.ok) << command << "\n" << step.output << "\n" << app.output();
        }
    }
    static void expectTabs(AppProcess& app) {
        // The four bottom tabs, with the first one selected, are how a signed-in home screen is
        // recognised.
        ASSERT_NO_FATAL_FAILURE(
            run(app, {"expect tab \"加工库\" [selected]", "expect tab \"技术流\"",
                      "expect tab \"机械圈\"", "expect tab \"我\""}));
    }
    // Signs in from the welcome page.
    static void signIn(AppProcess& app, const std::string& phone, const std::string& password) {
        ASSERT_NO_FATAL_FAILURE(
            run(app, {"tap 登录", "fill #101 " + phone, "fill #102 " + password, "tap 立即登录"}));
    }
    // A photo of our own for the picker.
    std::string photo() {
        // Each call overwrites the same me.png in the test's files directory, with a 640 x 480
        // image of one colour.
        const auto path = files.path() / "me.png";
        const auto bytes = ui::Image::filled({640, 480}, ui::Color::rgb(30, 110, 190))->pngData();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path.string();
    }

    DevServerProcess server;
    TempDir home;
    TempDir files;
};

TEST_F(AccountsAgainstServer, ANewPhoneRegistersIsForcedOutAndTheDemoAccountSignsIn) {
    {
        // The app runs inside a block so that it has quit before the HTTP sign-in below. Its home
        // directory keeps the signed-in user for the second app started later in this test.
        AppProcess app({.serverUrl = server.baseUrl(), .home = home.path()});
        ASSERT_TRUE(app.started()) << app.output();
        ASSERT_NO_FATAL_FAILURE(
            run(app, {"expect button \"注册\"", "tap 注册", "fill #101 " + std::string(kNewPhone),
                      "tap 获取", "expect button \"60S\" [disabled]"}));
        // The code is read from the server's log rather than a phone, and a real code is six
        // characters long.
        const std::string code = server.waitForSmsCode(kNewPhone);
        ASSERT_EQ(code.size(), 6u) << server.log();
        ASSERT_NO_FATAL_FAILURE(
            run(app,
                {"fill #102 " + std::string(kNewPassword), "fill #103 " + std::string(kNewPassword),
                 "fill #104 " + code, "tap 下一步", "expect field #101 placeholder \"请输入昵称\"",
                 "fill #101 小张", "tap 下一步", "tap registerAvatar", "tap 从相册中选择",
                 "expect label \"pick FILE\"", "pick " + photo(), "tap 下一步", "expect 数控车床",
                 "tap 数控车床", "tap 螺纹车削", "tap 完成"}));
        ASSERT_NO_FATAL_FAILURE(expectTabs(app));
        ASSERT_NO_FATAL_FAILURE(run(app, {"tap 我", "expect label \"小张\""}));
        EXPECT_EQ(app.quit(), 0) << app.output();
    }
    // The server keeps the new account with its tags and avatar.
    const auto again =
        server.post("Login.php", {{"type", "2"}, {"uMark", kNewPhone}, {"uPsd", kNewPassword}});
    ASSERT_EQ(again["code"], 200) << again;
    EXPECT_EQ(again["data"]["uName"], "小张");
    // The avatar picked in the app must be stored by this server, so its address starts with the
    // server's base URL.
    EXPECT_NE(again["data"]["uIcon"].get<std::string>().find(server.baseUrl()), std::string::npos)
        << again;
    // The whole tag list is dumped as JSON text and searched for the one tag chosen in the app.
    EXPECT_NE(again["data"]["userTags"].dump().find("螺纹车削"), std::string::npos) << again;

    // That sign-in elsewhere retired the app's code: at its next start the app is forced out,
    // and signs in again although it still sends the retired code.
    AppProcess app({.serverUrl = server.baseUrl(), .home = home.path()});
    ASSERT_TRUE(app.started()) << app.output();
    ASSERT_NO_FATAL_FAILURE(
        run(app, {std::string("expect ") + kForcedOut, "tap 确定", "expect button \"注册\""}));
    ASSERT_NO_FATAL_FAILURE(signIn(app, devserver::demo::kPhone, devserver::demo::kPassword));
    ASSERT_NO_FATAL_FAILURE(expectTabs(app));
    ASSERT_NO_FATAL_FAILURE(
        run(app, {"tap 我", std::string("expect label \"") + devserver::demo::kName + "\""}));
    EXPECT_EQ(app.quit(), 0) << app.output();
}

TEST_F(AccountsAgainstServer, AForgottenPasswordIsResetWithACodeFromTheLog) {
    AppProcess app({.serverUrl = server.baseUrl(), .home = home.path()});
    ASSERT_TRUE(app.started()) << app.output();
    ASSERT_NO_FATAL_FAILURE(
        run(app, {"tap 登录", "tap 忘记密码?", "expect nav \"重置密码\"",
                  std::string("fill #101 ") + devserver::demo::kPhone, "tap 获取"}));
    const std::string code = server.waitForSmsCode(devserver::demo::kPhone);
    ASSERT_EQ(code.size(), 6u) << server.log();
    // After the reset, the demo account's old password is refused and only the new one signs in.
    ASSERT_NO_FATAL_FAILURE(
        run(app,
            {"fill #102 newpass2024", "fill #103 " + code, "tap \"重  置\"", "expect 修改成功",
             "tap 确定", "expect nav \"登录\"", "fill #101 " + std::string(devserver::demo::kPhone),
             "fill #102 " + std::string(devserver::demo::kPassword), "tap 立即登录",
             "expect 手机号或者密码不正确", "tap 确定", "fill #102 newpass2024", "tap 立即登录"}));
    ASSERT_NO_FATAL_FAILURE(expectTabs(app));
    EXPECT_EQ(app.quit(), 0) << app.output();
}

// The server makes an address wait after wrong passwords, 5 minutes at first here.
class SignInLimitAgainstServer : public AccountsAgainstServer {
  protected:
    // A wait of 300 seconds gives the "5分钟" in the message the test expects.
    SignInLimitAgainstServer() : AccountsAgainstServer({"--sign-in-wait", "300"}) {}
};

TEST_F(SignInLimitAgainstServer, TheAppSaysHowLongToWaitAndAnSmsResetEndsTheWait) {
    const std::string phone = devserver::demo::kPhone;
    AppProcess app({.serverUrl = server.baseUrl(), .home = home.path()});
    ASSERT_TRUE(app.started()) << app.output();
    ASSERT_NO_FATAL_FAILURE(run(app, {"tap 登录", "fill #101 " + phone}));
    // Five distinct wrong passwords (guess0 to guess4) are each refused. The sixth attempt then
    // gets the wait message, even though its password is right.
    for (int i = 0; i < 5; ++i) {
        ASSERT_NO_FATAL_FAILURE(run(app, {"fill #102 guess" + std::to_string(i), "tap 立即登录",
                                          "expect 手机号或者密码不正确", "tap 确定"}));
    }
    ASSERT_NO_FATAL_FAILURE(
        run(app, {"fill #102 " + std::string(devserver::demo::kPassword), "tap 立即登录",
                  "expect 尝试次数过多,请5分钟后再试", "tap 确定", "tap 忘记密码?",
                  "expect nav \"重置密码\"", "fill #101 " + phone, "tap 获取"}));
    // A new code after the lockout lets the password be reset. The new password then signs in
    // although the wait has not run out.
    const std::string code = server.waitForSmsCode(phone);
    ASSERT_EQ(code.size(), 6u) << server.log();
    ASSERT_NO_FATAL_FAILURE(
        run(app, {"fill #102 newpass2024", "fill #103 " + code, "tap \"重  置\"", "expect 修改成功",
                  "tap 确定", "expect nav \"登录\"", "fill #101 " + phone, "fill #102 newpass2024",
                  "tap 立即登录"}));
    ASSERT_NO_FATAL_FAILURE(expectTabs(app));
    EXPECT_EQ(app.quit(), 0) << app.output();
}

TEST_F(AccountsAgainstServer, QQSignsInWithTagsTheFirstTimeAndFailsQuietlyOrVisibly) {
    {
        // No home directory is passed to this app.
        AppProcess app({.serverUrl = server.baseUrl()});
        ASSERT_TRUE(app.started()) << app.output();
        // The first QQ sign-in leads to the registration page, where a tag is chosen before the
        // tabs appear.
        ASSERT_NO_FATAL_FAILURE(run(app, {"tap 登录", "tap QQ登录", "expect nav \"注册\"",
                                          "expect 加工中心", "tap 加工中心", "tap 完成"}));
        ASSERT_NO_FATAL_FAILURE(expectTabs(app));
        EXPECT_EQ(app.quit(), 0) << app.output();
    }
    {
        // The QQ window fails: nothing shows and nothing is sent.
        AppProcess app({.serverUrl = server.baseUrl()});
        ASSERT_TRUE(app.started()) << app.output();
        // The "qq fail" command makes the QQ window fail before the sign-in is tapped.
        ASSERT_NO_FATAL_FAILURE(
            run(app, {"qq fail", "tap 登录", "tap QQ登录", "expect nav \"登录\""}));
        // The server's error text must never reach the app's output, which shows that no sign-in
        // request was answered.
        EXPECT_EQ(app.output().find("请求参数不正确"), std::string::npos) << app.output();
        EXPECT_EQ(app.quit(), 0) << app.output();
    }
    {
        // A QQ account without an avatar (an empty word in quotes): the app says so and sends
        // nothing.
        const auto signIns = [this] {
            const std::string log = server.log();
            size_t count = 0;
            for (size_t at = log.find("Login.php type 3:"); at != std::string::npos;
                 at = log.find("Login.php type 3:", at + 1)) {
                ++count;
            }
            return count;
        };
        const size_t before = signIns();
        AppProcess app({.serverUrl = server.baseUrl()});
        ASSERT_TRUE(app.started()) << app.output();
        ASSERT_NO_FATAL_FAILURE(
            run(app, {"qq ok QQOPENID0002 \"车工 小王\" \"\"", "tap 登录", "tap QQ登录",
                      "expect alert \"QQ登录失败,请重试!\"", "tap 确定", "expect nav \"登录\""}));
        EXPECT_EQ(app.quit(), 0) << app.output();
        EXPECT_EQ(signIns(), before) << server.log();
    }
    // A token signed with another key is refused by the server.
    AppProcess app({.serverUrl = server.baseUrl(),
                    .environment = {{"TORNIVO_SHARE_QQ_APPKEY", "another-key"}}});
    ASSERT_TRUE(app.started()) << app.output();
    ASSERT_NO_FATAL_FAILURE(run(app, {"tap 登录", "tap QQ登录", "expect 请求参数不正确", "tap 确定",
                                      "expect nav \"登录\""}));
    // The server logs a type 3 sign-in answered with 500.
    EXPECT_TRUE(server.waitForLog("Login.php type 3: 500")) << server.log();
    EXPECT_EQ(app.quit(), 0) << app.output();
}

}  // namespace
}  // namespace testing_support
