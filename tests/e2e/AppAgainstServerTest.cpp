// The app against the local server, both as they ship.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "devserver/seed/DemoAccount.h"
#include "support/AppProcess.h"
#include "support/DevServerProcess.h"
#include "support/TempHome.h"

namespace testing_support {
namespace {

// The lines of a process's memory map that name one of FFmpeg's libraries.
std::string mappedMediaLibraries(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    EXPECT_TRUE(maps) << pid;
    std::string found;
    for (std::string line; std::getline(maps, line);) {
        for (const char* library :
             {"/libavcodec.", "/libavformat.", "/libavutil.", "/libswscale.", "/libswresample."}) {
            if (line.find(library) != std::string::npos) {
                found += line + "\n";
                break;
            }
        }
    }
    return found;
}

class AppAgainstServerTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(server.started()) << server.output(); }
    void TearDown() override { EXPECT_EQ(server.stop(), 0) << server.output(); }

    // Signs the demo account in over HTTP, as another phone would; the reply's data.
    nlohmann::json signInDemo() {
        const auto reply = server.post("Login.php", {{"type", "2"},
                                                     {"uMark", devserver::demo::kPhone},
                                                     {"uPsd", devserver::demo::kPassword}});
        EXPECT_EQ(reply["code"], 200) << reply;
        return reply["data"];
    }

    DevServerProcess server;
    TempDir home;
};

TEST_F(AppAgainstServerTest, TheAppShowsTheFourTabsAndItsCallsAreAnswered) {
    const auto user = signInDemo();
    AppProcess::storeSignedInUser(home.path(), user, user["accessCode"]);

    AppProcess app({.serverUrl = server.baseUrl(), .home = home.path()});
    ASSERT_TRUE(app.started()) << app.output();
    // The media libraries are loaded when a movie is first opened, and none has been.
    EXPECT_EQ(mappedMediaLibraries(app.pid()), "");
    for (const char* tab : {"加工库", "技术流", "机械圈", "我"}) {
        EXPECT_TRUE(app.run(std::string("expect ") + tab).ok) << app.output();
    }
    EXPECT_FALSE(app.run("tap 没有这个按钮").ok);
    // At launch the app sends its push identifier with the stored access code.
    EXPECT_TRUE(server.waitForLog("User.php type 14: 200")) << server.log();
    EXPECT_EQ(app.quit(), 0) << app.output();
}

TEST_F(AppAgainstServerTest, ASignInElsewhereForcesTheAppOut) {
    const auto user = signInDemo();
    AppProcess::storeSignedInUser(home.path(), user, user["accessCode"]);
    signInDemo();  // another phone: the app's code is retired

    AppProcess app({.serverUrl = server.baseUrl(), .home = home.path()});
    ASSERT_TRUE(app.started()) << app.output();
    EXPECT_TRUE(app.run("expect 你的账号在别处登录,你已经被迫下线").ok) << app.output();
    EXPECT_TRUE(server.waitForLog("User.php type 14: 501")) << server.log();
    EXPECT_TRUE(app.run("tap 确定").ok) << app.output();
    EXPECT_TRUE(app.run("expect button \"注册\"").ok) << app.output();
}

TEST_F(AppAgainstServerTest, SmsCodesAreReadFromTheServerLogInOrder) {
    // A registration code, then a code for a new number: one number gets at most one code a
    // minute for each purpose.
    ASSERT_EQ(server.post("MessageCode.php",
                          {{"type", "1"}, {"pNum", "13800001111"}, {"REG", "vorrel"}})["code"],
              200);
    ASSERT_EQ(server.post("MessageCode.php", {{"type", "1"}, {"pNum", "13800001111"}})["code"],
              200);
    const std::string first = server.waitForSmsCode("13800001111");
    const std::string second = server.waitForSmsCode("13800001111");
    ASSERT_EQ(first.size(), 6u) << server.log();
    ASSERT_EQ(second.size(), 6u) << server.log();
    EXPECT_EQ(server.waitForSmsCode("13800001111", 0.2), "");
    const auto check = [&](const std::string& code) {
        return server.post("MessageCode.php",
                           {{"type", "2"}, {"pNum", "13800001111"}, {"msgCode", code}})["code"];
    };
    if (first != second) {
        EXPECT_EQ(check(first), 500);  // replaced by the second
    }
    EXPECT_EQ(check(second), 200);
}

}  // namespace
}  // namespace testing_support
