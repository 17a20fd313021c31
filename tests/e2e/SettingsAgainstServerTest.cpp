// The settings pages of the real app against the real local server.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "devserver/seed/DemoAccount.h"
#include "platform/core/Files.h"
#include "platform/sql/Database.h"
#include "support/AppProcess.h"
#include "support/DevServerProcess.h"
#include "support/PngByHand.h"
#include "support/SignedInApp.h"
#include "support/TempHome.h"

namespace testing_support {
namespace {

constexpr const char* kMovedPhone = "13755556666";

class SettingsAgainstServerTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(server.started()) << server.output(); }
    void TearDown() override { EXPECT_EQ(server.stop(), 0) << server.output(); }

    nlohmann::json signIn(const std::string& phone, const std::string& password) {
        return server.post("Login.php", {{"type", "2"}, {"uMark", phone}, {"uPsd", password}});
    }

    // The server has answered `operation` (its log line may lag the reply a moment).
    void answered(const std::string& operation) {
        EXPECT_TRUE(server.waitForLog(operation + ": 200")) << server.log();
    }

    // Runs the commands in order; the first that fails ends the test.
    void run(AppProcess& app, std::initializer_list<std::string> commands) {
        for (const auto& command : commands) {
            const auto step = app.run(command);
            ASSERT_TRUE(step.ok) << command << "\n" << step.output;
        }
    }

    DevServerProcess server;
    TempDir home;
};

TEST_F(SettingsAgainstServerTest, TheDemoUserChangesProfileNumberAndPasswordAndSignsOut) {
    const auto user = signInDemo(server, home.path());
    ASSERT_FALSE(user.is_null()) << server.output();
    // A photo as a phone's 108-megapixel camera takes it.
    const auto photo = home.path() / "photo.png";
    const auto png = blackPng(12000, 9000);
    ASSERT_TRUE(core::writeFileAtomically(photo, std::string(png.begin(), png.end())));

    AppProcess app({.serverUrl = server.baseUrl(), .home = home.path()});
    ASSERT_TRUE(app.started()) << app.output();
    // The personal centre's menu opens the settings by class name; an unknown name opens nothing.
    EXPECT_FALSE(app.run("open NoSuchViewController").ok);
    run(app, {"tap 我", "open UserSettingViewController", "expect nav \"设置\"",
              "expect row \"手机号\" \"13912345678\""});

    // Nickname, sex and avatar, changed in place.
    run(app, {"fill #301 车工老李", "type \\n"});
    answered("User.php type 2");
    run(app, {"tap 女", "expect button #201 \"女\" [selected]"});
    answered("User.php type 3");
    run(app, {"tap 头像", "expect sheet \"设置头像\"", "back"});
    EXPECT_EQ(app.run("screen").output.find("sheet"), std::string::npos) << app.output();
    run(app, {"tap 头像", "tap 从相册中选择", "pick " + photo.string()});
    answered("User.php type 1");
    EXPECT_NE(app.output().find("picked photo.png (4729x3547, reduced from 12000x9000)"),
              std::string::npos)
        << app.output();

    // The number, with the code the server sent to the new one.
    run(app, {"tap 更换", "expect nav \"更换手机号\"",
              std::string("fill #101 ") + devserver::demo::kPhone,
              std::string("fill #102 ") + devserver::demo::kPassword,
              std::string("fill #103 ") + kMovedPhone, "tap 获取"});
    const std::string code = server.waitForSmsCode(kMovedPhone);
    ASSERT_EQ(code.size(), 6u) << server.log();
    run(app, {"fill #104 " + code, "tap 确认更换"});
    answered("User.php type 4");
    run(app, {"expect nav \"更换手机号\"", "back",
              std::string("expect row \"手机号\" \"") + kMovedPhone + "\""});

    // Feedback, kept by the server with its sender; part of it pasted from another app.
    run(app, {"tap 吐槽信箱", "pasteboard 怎么排查?", "hold #101",
              "expect textview #101 [focused] [editable]", "expect menu \"粘贴\"\n", "tap 粘贴",
              "expect | 怎么排查?", "hold 怎么排查?", "expect menu \"粘贴\" \"选择\" \"全选\"",
              "tap 全选", "tap 剪切", "fill #101 主轴异响", "hold #101", "tap 粘贴",
              "expect | 主轴异响怎么排查?", "tap 提交"});
    answered("Feedback.php type 20");
    run(app, {"expect textview #101 [editable]", "back"});
    {
        sql::Database db(server.dataDir() / "devserver.db");
        ASSERT_TRUE(db.open()) << db.lastErrorMessage();
        auto rows = db.executeQuery("select user_id, content from feedback");
        ASSERT_TRUE(rows.next());
        EXPECT_EQ(rows.integer("user_id"), std::stoll(user["userId"].get<std::string>()));
        EXPECT_EQ(rows.text("content"), "主轴异响怎么排查?");
    }

    // The caches, the about page, the questions, then out.
    run(app, {"tap 清理缓存", "expect alert \"缓存清除成功\"", "tap 确定", "tap 关于我们",
              "expect label \"Tornivo\\nV 1.0.0\"", "back", "tap 常见问题", "expect 收不到验证码",
              "back"});

    // The password, with a code for the account's (new) number.
    constexpr const char* kChangedPassword = "lathe-2024";
    run(app, {"tap 修改密码", "expect nav \"修改密码\"", std::string("fill #101 ") + kMovedPhone,
              std::string("fill #102 ") + kChangedPassword, "tap 获取"});
    const std::string passwordCode = server.waitForSmsCode(kMovedPhone);
    ASSERT_EQ(passwordCode.size(), 6u) << server.log();
    run(app, {"fill #103 " + passwordCode, "tap \"修  改\"", "expect alert \"修改成功\"",
              "tap 确定", "expect nav \"设置\""});

    // Out, to the welcome pages.
    run(app, {"swipe up", "tap 退出登录", "expect button \"注册\"", "expect button \"登录\""});
    EXPECT_EQ(app.quit(), 0) << app.output();

    // What the server keeps: the new number signs in with the new password, name, sex and avatar.
    EXPECT_EQ(signIn(devserver::demo::kPhone, devserver::demo::kPassword)["code"], -1);
    EXPECT_EQ(signIn(kMovedPhone, devserver::demo::kPassword)["code"], 500);
    const auto moved = signIn(kMovedPhone, kChangedPassword);
    ASSERT_EQ(moved["code"], 200) << moved;
    EXPECT_EQ(moved["data"]["uName"], "车工老李");
    EXPECT_EQ(moved["data"]["uSex"], 0);
    EXPECT_NE(moved["data"]["uIcon"], user["uIcon"]);
}

// An empty nickname or feedback is asked for by name, and the server never sees it.
TEST_F(SettingsAgainstServerTest, AnEmptyNicknameOrFeedbackIsAskedForAndNotSent) {
    ASSERT_FALSE(signInDemo(server, home.path()).is_null()) << server.output();
    AppProcess app({.serverUrl = server.baseUrl(), .home = home.path()});
    ASSERT_TRUE(app.started()) << app.output();
    run(app, {"tap 我", "open UserSettingViewController", "fill #301", "type \\n",
              "expect alert \"请填写您的昵称\"", "tap 确定", "tap 吐槽信箱", "fill #101 \"  \"",
              "tap 提交", "expect alert \"请填写吐槽内容\"", "tap 确定", "back", "back"});
    run(app, {"expect label \"老车工\""});
    const std::string log = server.log();
    EXPECT_EQ(log.find("User.php type 2:"), std::string::npos) << log;
    EXPECT_EQ(log.find("Feedback.php type 20:"), std::string::npos) << log;
    EXPECT_EQ(app.quit(), 0) << app.output();
}

// A nickname typed and not saved stays through the screens the settings open and through a send
// that failed; the number changed on its own screen shows beside it.
TEST_F(SettingsAgainstServerTest, ANicknameTypedAndNotSavedStaysWhereItWasTyped) {
    ASSERT_FALSE(signInDemo(server, home.path()).is_null()) << server.output();
    AppProcess app({.serverUrl = server.baseUrl(), .home = home.path()});
    ASSERT_TRUE(app.started()) << app.output();
    run(app, {"tap 我", "open UserSettingViewController", "fill #301 车工小张", "tap 修改密码",
              "expect nav \"修改密码\"", "back", "expect field #301 \"车工小张\"", "tap 常见问题",
              "expect 收不到验证码", "back", "expect field #301 \"车工小张\""});
    run(app,
        {"network none", "fill #301 车工小王", "type \\n", "expect alert \"没有网络!\"", "tap 确定",
         "network wifi", "tap 修改密码", "back", "expect field #301 \"车工小王\""});

    run(app, {"tap 更换", std::string("fill #101 ") + devserver::demo::kPhone,
              std::string("fill #102 ") + devserver::demo::kPassword,
              std::string("fill #103 ") + kMovedPhone, "tap 获取"});
    const std::string code = server.waitForSmsCode(kMovedPhone);
    ASSERT_EQ(code.size(), 6u) << server.log();
    run(app, {"fill #104 " + code, "tap 确认更换"});
    answered("User.php type 4");
    run(app, {"back", std::string("expect row \"手机号\" \"") + kMovedPhone + "\"",
              "expect field #301 \"车工小王\""});
    EXPECT_EQ(server.log().find("User.php type 2:"), std::string::npos) << server.log();
    EXPECT_EQ(app.quit(), 0) << app.output();
}

// The screen checks the code again before each confirm, so a refused change must leave the code
// checkable: after a mistyped password the corrected try goes through without a new code.
TEST_F(SettingsAgainstServerTest, AMistypedPasswordInThePhoneChangeKeepsTheCode) {
    ASSERT_FALSE(signInDemo(server, home.path()).is_null()) << server.output();
    AppProcess app({.serverUrl = server.baseUrl(), .home = home.path()});
    ASSERT_TRUE(app.started()) << app.output();
    run(app, {"tap 我", "open UserSettingViewController", "tap 更换", "expect nav \"更换手机号\"",
              std::string("fill #101 ") + devserver::demo::kPhone, "fill #102 wrong-pass",
              std::string("fill #103 ") + kMovedPhone, "tap 获取"});
    const std::string code = server.waitForSmsCode(kMovedPhone);
    ASSERT_EQ(code.size(), 6u) << server.log();
    run(app, {"fill #104 " + code, "tap 确认更换"});
    EXPECT_TRUE(server.waitForLog("User.php type 4: 500")) << server.log();
    run(app, {"expect alert \"请求参数不正确\"", "tap 确定",
              std::string("fill #102 ") + devserver::demo::kPassword, "tap 确认更换"});
    answered("User.php type 4");
    run(app, {"expect nav \"更换手机号\"", "back",
              std::string("expect row \"手机号\" \"") + kMovedPhone + "\""});
    EXPECT_EQ(app.quit(), 0) << app.output();
}

}  // namespace
}  // namespace testing_support
