// The machining library end to end: the real tornivo, signed in, against the real
// tornivo-devserver: a program typed on the keypad, written, read in the viewer and shared.
#include <gtest/gtest.h>
#include <httplib.h>

#include <regex>

#include "machining/generators/MetricWorm.h"
#include "platform/core/Files.h"
#include "support/AppProcess.h"
#include "support/DevServerProcess.h"
#include "support/SignedInApp.h"
#include "support/TempHome.h"

namespace testing_support {
namespace {

class MachiningAgainstServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.started()) << server.output();
        ASSERT_FALSE(signInDemo(server, home.path()).is_null()) << server.output();
    }
    void TearDown() override { EXPECT_EQ(server.stop(), 0) << server.output(); }

    // Types the metric worm's fields (101 to 108) on the keypad and generates its G-code program.
    void generateMetricWorm(AppProcess& app, const std::vector<std::string>& rows) {
        const auto step = [&app](const std::string& command) {
            const auto result = app.run(command);
            EXPECT_TRUE(result.ok) << command << "\n" << result.output;
        };
        step("tap 加工库");
        step("tap exchange");
        step("expect nav \"螺纹编程\"");
        step("tap 公制蜗杆");
        step("expect image <index6-1>");
        step("fill #101 " + rows[0]);
        for (size_t i = 1; i < rows.size(); ++i) {
            step("tap 换行");
            step("type " + rows[i]);
        }
        step("tap 换行");
        step("swipe up");
        step("tap 生成代码");
        step("expect wheel 0: \"选择代码类型\" *\"生成G代码\"");
        step("tap 确定");
        step("expect nav \"查看代码\"");
        step("expect | T0707");
    }

    DevServerProcess server;
    TempDir home;
};

TEST_F(MachiningAgainstServerTest, AMetricWormProgramIsTypedWrittenReadAndShared) {
    AppProcess app({.serverUrl = server.baseUrl(), .home = home.path()});
    ASSERT_TRUE(app.started()) << app.output();
    const auto step = [&app](const std::string& command) {
        const auto result = app.run(command);
        EXPECT_TRUE(result.ok) << command << "\n" << result.output;
        return result.output;
    };
    // The worked example, row after row on the keypad.
    const std::vector<std::string> rows = {"1", "20", "0.6", "5", "-20", "1", "2.2", "0.5"};
    generateMetricWorm(app, rows);

    // The file is the generator's text, byte for byte.
    machining::FieldTexts fields;
    for (size_t i = 0; i < rows.size(); ++i) {
        fields[101 + static_cast<int>(i)] = rows[i];
    }
    machining::StringSink expected;
    ASSERT_FALSE(machining::kMetricWormGCodeProgram.generate(fields, expected));
    EXPECT_EQ(core::readFile(home.path() / "Documents" / "MACROCODE" / "公制蜗杆.txt"),
              expected.text);

    // A word held: the edit menu speaks the app's language beside the app's own item.
    step("hold T0707");
    step("expect menu \"拷贝\" \"全选\" \"粘贴到剪切板\"");
    step("tap 全选");
    step("tap 拷贝");
    EXPECT_EQ(step("screen").find("menu"), std::string::npos);

    // Shared: the server keeps it and answers its page, which the QQ share carries.
    step("tap 分享代码");
    EXPECT_TRUE(server.waitForLog("User.php type 16: 200")) << server.log();
    step("expect button \"QQ\"");
    step("tap QQ");
    std::smatch link;
    const std::string output = app.output();
    ASSERT_TRUE(std::regex_search(
        output, link, std::regex(R"(http://127\.0\.0\.1:[0-9]+/share/program/[0-9a-f]{32})")))
        << output;
    httplib::Client client(server.baseUrl());
    const auto page = client.Get(link.str().substr(server.baseUrl().size()));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("<title>公制蜗杆</title>"), std::string::npos);
    EXPECT_NE(page->body.find("<pre>" + expected.text + "</pre>"), std::string::npos);
    step("tap 取消");
    EXPECT_EQ(app.quit(), 0) << app.output();
}

TEST_F(MachiningAgainstServerTest, AProgramOfTensOfThousandsOfLinesIsShared) {
    AppProcess app({.serverUrl = server.baseUrl(), .home = home.path()});
    ASSERT_TRUE(app.started()) << app.output();
    // Module 5 cut 0.1 deep, a 2 mm tool stepping 0.2, four starts: about 54,000 lines.
    generateMetricWorm(app, {"5", "40", "2", "5", "-20", "4", "0.1", "0.2"});
    const auto program =
        core::readFile(home.path() / "Documents" / "MACROCODE" / "公制蜗杆.txt").value_or("");
    EXPECT_GT(std::count(program.begin(), program.end(), '\n'), 50'000);
    const auto shared = app.run("tap 分享代码");
    EXPECT_TRUE(shared.ok) << shared.output;
    EXPECT_TRUE(server.waitForLog("User.php type 16: 200", 30)) << server.log();
    EXPECT_TRUE(app.run("expect button \"QQ\"").ok) << app.output();
    EXPECT_EQ(app.output().find("网络连接错误"), std::string::npos);
    EXPECT_TRUE(app.run("tap 取消").ok);
    EXPECT_EQ(app.quit(), 0) << app.output();
}

TEST_F(MachiningAgainstServerTest, ABookOpensItsShopPage) {
    AppProcess app({.serverUrl = server.baseUrl(), .home = home.path()});
    ASSERT_TRUE(app.started()) << app.output();
    for (const char* command :
         {"tap 书籍推荐", "tap BooksRecommended", "expect nav \"书籍推荐\"",
          "tap 数控线切割编程 100例", "expect nav \"数控线切割编程 100例\"", "expect 推荐图书 4"}) {
        const auto result = app.run(command);
        EXPECT_TRUE(result.ok) << command << "\n" << result.output;
    }
    EXPECT_EQ(app.quit(), 0) << app.output();
}

}  // namespace
}  // namespace testing_support
