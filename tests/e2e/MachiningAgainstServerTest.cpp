// The machining library end to end: the real tornivo, signed in, against the real
// tornivo-devserver: a program typed on the keypad, written, read in the viewer and shared.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

#include "machining/generators/MetricWorm.h"
#include "platform/core/Files.h"
#include "support/AppProcess.h"
#include "support/DevServerProcess.h"
#include "support/SignedInApp.h"
#include "support/TempHome.h"
#include "tests/app/machining/ControllerReader.h"
#include "tests/app/machining/ToolPaths.h"

namespace testing_support {
namespace {

using machining_test::ControllerReader;
using machining_test::LatheModel;

class MachiningAgainstServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.started()) << server.output();
        ASSERT_FALSE(signInDemo(server, home.path()).is_null()) << server.output();
    }
    void TearDown() override { EXPECT_EQ(server.stop(), 0) << server.output(); }

    // Runs a command that must succeed; what the app printed meanwhile (the screen after it).
    static std::string step(AppProcess& app, const std::string& command) {
        const auto result = app.run(command);
        EXPECT_TRUE(result.ok) << command << "\n" << result.output;
        return result.output;
    }

    // Types a form page's rows on the keypad from the field firstTag on, and scrolls the form
    // up to its generate button.
    static void typeForm(AppProcess& app, const std::vector<std::string>& rows, int firstTag) {
        step(app, "fill #" + std::to_string(firstTag) + " " + rows[0]);
        for (size_t i = 1; i < rows.size(); ++i) {
            step(app, "tap 换行");
            step(app, "type " + rows[i]);
        }
        step(app, "tap 换行");
        step(app, "swipe up");
    }

    // Types the metric worm's fields (101 to 108) on the keypad and generates its G-code program.
    static void generateMetricWorm(AppProcess& app, const std::vector<std::string>& rows) {
        step(app, "tap 加工库");
        step(app, "tap exchange");
        step(app, "expect nav \"螺纹编程\"");
        step(app, "tap 公制蜗杆");
        step(app, "expect image <index6-1>");
        typeForm(app, rows, 101);
        step(app, "tap 生成代码");
        step(app, "expect wheel 0: \"选择代码类型\" *\"生成G代码\"");
        step(app, "tap 确定");
        step(app, "expect nav \"查看代码\"");
        step(app, "expect | T0707");
    }

    // Shares the program in the viewer to QQ; the page behind the link the share carries, as the
    // server answers it.
    struct Page {
        int status = 0;
        std::string body;
    };
    std::optional<Page> shareToQQ(AppProcess& app) {
        step(app, "tap 分享代码");
        EXPECT_TRUE(server.waitForLog("User.php type 16: 200")) << server.log();
        step(app, "expect button \"QQ\"");
        step(app, "tap QQ");
        std::smatch link;
        const std::string output = app.output();
        const std::regex shared(R"(http://127\.0\.0\.1:[0-9]+/share/program/[0-9a-f]{32})");
        if (!std::regex_search(output, link, shared)) {
            ADD_FAILURE() << "no link shared:\n" << output;
            return std::nullopt;
        }
        httplib::Client client(server.baseUrl());
        const auto page = client.Get(link.str().substr(server.baseUrl().size()));
        if (!page) {
            return std::nullopt;
        }
        return Page{page->status, page->body};
    }

    DevServerProcess server;
    TempDir home;
};

TEST_F(MachiningAgainstServerTest, AMetricWormProgramIsTypedWrittenReadAndShared) {
    AppProcess app({.serverUrl = server.baseUrl(), .home = home.path()});
    ASSERT_TRUE(app.started()) << app.output();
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
    step(app, "hold T0707");
    step(app, "expect menu \"拷贝\" \"全选\" \"粘贴到剪切板\"");
    step(app, "tap 全选");
    step(app, "tap 拷贝");
    EXPECT_EQ(step(app, "screen").find("menu"), std::string::npos);

    // Shared: the server keeps it and answers its page, which the QQ share carries.
    const auto page = shareToQQ(app);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("<title>公制蜗杆</title>"), std::string::npos);
    EXPECT_NE(page->body.find("<pre>" + expected.text + "</pre>"), std::string::npos);
    step(app, "tap 取消");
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

// The largest program the app writes (a million lines but a few, 17.5 MB: past what a form's
// fields may take) is shared as the text file it is, and its page shows all of it.
TEST_F(MachiningAgainstServerTest, TheLargestProgramIsSharedWhole) {
    AppProcess app({.serverUrl = server.baseUrl(), .home = home.path()});
    ASSERT_TRUE(app.started()) << app.output();
    generateMetricWorm(app, {"5", "140.25", "2", "5.125", "-200.125", "4", "0.0054", "0.2"});
    const auto program =
        core::readFile(home.path() / "Documents" / "MACROCODE" / "公制蜗杆.txt").value_or("");
    EXPECT_GT(std::count(program.begin(), program.end(), '\n'), 990'000);
    ASSERT_GT(program.size(), 16u * 1024 * 1024);

    const auto page = shareToQQ(app);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_TRUE(page->body.find("<pre>" + program.substr(0, 100)) != std::string::npos);
    EXPECT_TRUE(page->body.find(program.substr(program.size() - 100) + "</pre>") !=
                std::string::npos);
    EXPECT_EQ(app.output().find("网络连接错误"), std::string::npos);
    step(app, "tap 取消");
    EXPECT_EQ(app.quit(), 0) << app.output();
}

// The paste path: the viewer's 粘贴到剪切板 fills the pasteboard, another app's text comes by
// the terminal, and a held field offers 粘贴. A 0 pasted into the rectangular thread's X
// finishing allowance (#112) shows its drawing for no allowance; another value, the other. A
// short drag of the form with the keypad up leaves the outer page and its focus.
TEST_F(MachiningAgainstServerTest, TextPastedIntoAFieldReachesItsDrawing) {
    AppProcess app({.serverUrl = server.baseUrl(), .home = home.path()});
    ASSERT_TRUE(app.started()) << app.output();
    generateMetricWorm(app, {"1", "20", "0.6", "5", "-20", "1", "2.2", "0.5"});
    step(app, "hold T0707");
    step(app, "tap 粘贴到剪切板");
    EXPECT_NE(step(app, "pasteboard").find("pasteboard: \"T0707\\nS400 M3\\n"), std::string::npos);
    step(app, "back");
    step(app, "back");
    step(app, "tap 矩形螺纹");
    step(app, "expect image <index0-2>");

    step(app, "fill #101 5");
    step(app, "swipe left 50");
    step(app, "expect segments *\"外螺纹\" \"内螺纹\"");
    step(app, "expect field #101 \"5\" [focused]");

    step(app, "pasteboard 0");
    step(app, "swipe up");
    step(app, "hold #112");
    step(app, "expect menu \"粘贴\"");
    step(app, "tap 粘贴");
    step(app, "expect field #112 \"0\" [focused]");
    step(app, "expect image <index0-3>");
    step(app, "pasteboard 0.5");
    step(app, "hold #112");
    step(app, "tap 全选");
    step(app, "tap 粘贴");
    step(app, "expect field #112 \"0.5\" [focused]");
    step(app, "expect image <index0-4>");

    // A text the keypad has no key for is refused before anything is typed: the field keeps
    // what it held, and its drawing.
    const auto refused = app.run("fill #112 1a");
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.output.find("cannot fill #112: the keypad has no key \"a\""),
              std::string::npos)
        << refused.output;
    step(app, "expect field #112 \"0.5\" [focused]");
    step(app, "expect image <index0-4>");
    EXPECT_EQ(app.quit(), 0) << app.output();
}

// The lines of the program viewer's text that a screen shows ("  | G0 X22. Z5.").
std::vector<std::string> shownProgramLines(const std::string& screen) {
    std::vector<std::string> lines;
    std::istringstream in(screen);
    for (std::string line; std::getline(in, line);) {
        const size_t bar = line.find_first_not_of(' ');
        if (bar != std::string::npos && line.compare(bar, 2, "| ") == 0) {
            lines.push_back(line.substr(bar + 2));
        }
    }
    return lines;
}

// Programs as a controller reads them, through the real app: a rectangular internal thread with a
// Z start of 1 and two starts is read from the viewer page by page, each line as the controller
// reads it; the trapezoidal outer macro program is shared under its own name; the broken-line
// thread refuses an empty form.
TEST_F(MachiningAgainstServerTest, ProgramsReadAsALatheControllerReadsThem) {
    AppProcess app({.serverUrl = server.baseUrl(), .home = home.path()});
    ASSERT_TRUE(app.started()) << app.output();
    step(app, "tap 加工库");
    step(app, "tap exchange");
    step(app, "tap 矩形螺纹");
    step(app, "tap 内螺纹");
    const std::vector<std::string> inner = {"40", "6", "2", "1", "-30", "2", "3", "0.2"};
    typeForm(app, inner, 1001);
    step(app, "tap 生成代码");
    step(app, "expect wheel 0: \"选择代码类型\" *\"生成G代码\"");
    std::string screen = step(app, "tap 确定");

    // The viewer's pages overlap by a line or two: each page goes on where the file says.
    const std::string file =
        core::readFile(home.path() / "Documents" / "MACROCODE" / "矩形螺纹内螺纹.txt").value_or("");
    std::vector<std::string> fileLines;
    std::istringstream in(file);
    for (std::string line; std::getline(in, line);) {
        fileLines.push_back(line);
    }
    std::vector<std::string> program;
    for (int page = 0; page < 20 && (program.empty() || program.back() != "M30"); ++page) {
        const std::vector<std::string> shown = shownProgramLines(screen);
        ASSERT_FALSE(shown.empty()) << screen;
        for (const std::string& line : shown) {
            EXPECT_EQ(ControllerReader::read(line + "\nM30\n", ControllerReader::Kind::gCode),
                      std::nullopt);
        }
        size_t overlap = 0;
        while (overlap < shown.size() &&
               !std::equal(shown.begin() + static_cast<long>(overlap), shown.end(),
                           fileLines.begin() + static_cast<long>(program.size()),
                           fileLines.begin() +
                               static_cast<long>(std::min(
                                   fileLines.size(), program.size() + shown.size() - overlap)))) {
            ++overlap;
        }
        ASSERT_LT(overlap, shown.size()) << "page " << page << " does not go on:\n" << screen;
        program.insert(program.end(), shown.begin() + static_cast<long>(overlap), shown.end());
        if (program.back() != "M30") {
            screen = step(app, "swipe up");
        }
    }
    EXPECT_EQ(program, fileLines);
    std::string text;
    for (const std::string& line : program) {
        text += line + "\n";
    }
    EXPECT_EQ(ControllerReader::read(text, ControllerReader::Kind::gCode), std::nullopt);
    EXPECT_NE(text.find("G0 X39.7 Z0.\n"), std::string::npos);
    EXPECT_NE(text.find("G32 Z-30. F12. Q180000\n"), std::string::npos);

    // Its macro program on a lathe: the second start half a turn from the first, on the path of
    // the G-code program.
    step(app, "back");
    step(app, "tap 生成代码");
    step(app, "select 0 生成宏代码");
    step(app, "tap 确定");
    step(app, "expect | G32 Z-30. F#20 Q[#12*1000]");
    const auto programs = home.path() / "Documents" / "MACROCODE";
    const auto macro =
        LatheModel::run(core::readFile(programs / "矩形螺纹内螺纹宏程序.txt").value_or(""));
    const auto written = LatheModel::run(text);
    ASSERT_EQ(macro.fault, std::nullopt);
    for (const auto& [spot, angles] : machining_test::startAnglesBySpot(macro)) {
        EXPECT_EQ(angles, (std::set<long long>{0, 180000}));
    }
    EXPECT_EQ(machining_test::firstDifference(written, macro), "");
    step(app, "back");
    step(app, "back");

    // A variable-pitch groove whose last width is 1.25 Z steps: three passes a level, none further
    // apart than the tool.
    step(app, "tap 矩形变螺距螺纹");
    typeForm(app, {"20", "2", "5", "6", "0.75", "3", "7.5", "2", "2", "1", "2"}, 101);
    step(app, "tap 生成代码");
    step(app, "expect | G32 W-4.000 F7.5");
    const auto groove =
        LatheModel::run(core::readFile(programs / "矩形变螺距外螺纹.txt").value_or(""));
    ASSERT_EQ(groove.fault, std::nullopt);
    EXPECT_EQ(machining_test::ridgeBetweenPasses(groove, 2), std::nullopt);
    EXPECT_EQ(machining_test::cuttingPasses(groove).size(), 3u * 3);
    step(app, "back");
    step(app, "back");

    // The trapezoidal outer programs: a file each, the macro program shared under its name.
    step(app, "tap 公制梯形螺纹");
    typeForm(app, {"40", "6", "1", "5", "-40", "0.5", "1.5", "1"}, 101);
    step(app, "tap 生成代码");
    step(app, "tap 确定");
    step(app, "expect | G32 Z-40.000 F6. Q0");
    step(app, "back");
    step(app, "tap 生成代码");
    step(app, "select 0 生成宏代码");
    step(app, "tap 确定");
    step(app, "expect | #16=6");
    EXPECT_NE(core::readFile(programs / "公制梯形外螺纹.txt").value_or("").find("Q0"),
              std::string::npos);
    EXPECT_NE(core::readFile(programs / "公制梯形外螺纹宏程序.txt").value_or("").find("#16=6"),
              std::string::npos);
    const auto page = shareToQQ(app);
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find("<title>公制梯形外螺纹宏程序</title>"), std::string::npos);
    step(app, "tap 取消");
    step(app, "back");
    step(app, "back");

    // The broken-line thread writes nothing from an empty form.
    step(app, "tap 里巴斯螺纹(折线)");
    step(app, "swipe up");
    step(app, "tap 生成代码");
    step(app, "expect 直径数据错误!");
    step(app, "tap 确定");
    EXPECT_FALSE(std::filesystem::exists(programs / "里巴斯螺纹(折线).txt"));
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
