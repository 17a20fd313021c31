// The program viewer: the text, its copy menu item, and the share through "User.php" type 16
// against the recording fake server.
#include "machining/LookCodeViewController.h"
#include "platform/core/Settings.h"
#include "platform/core/UserDefaults.h"
#include "platform/net/Reachability.h"
#include "platform/services/Output.h"
#include "platform/services/PopupPresenter.h"
#include "platform/services/Share.h"
#include "platform/ui/EditMenu.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Pasteboard.h"
#include "support/FakeServer.h"
#include "tests/app/machining/MachiningScreens.h"

namespace machining_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::Pair;
using testing_support::FakeReply;
using testing_support::FakeServer;

const std::string kUserPhp = "/tornivoApp/api/User.php";
const std::string kName = "矩形螺纹外螺纹";
const std::string kProgram = "T0707\nS500 M3\nG0 X22. Z5.\nG0 Z5.\nX19.2\nM30\n";

class Viewer : public MachiningScreens {
  protected:
    Viewer() {
        core::Settings::shared().set("server", server.baseUrl());
        core::UserDefaults::standard().setObject("code-7", "accesscode");
        svc::setOutput([](const std::string&) {});  // the share sheet's lines
    }
    ~Viewer() override { svc::setOutput(nullptr); }

    // The viewer on a program file, pushed on the first tab as a generator pushes it.
    std::shared_ptr<LookCodeViewController> open(const std::string& name,
                                                 std::optional<std::string> text) {
        if (text) {
            EXPECT_TRUE(core::writeFileAtomically(programPath(name), *text));
        }
        auto viewer = ui::make<LookCodeViewController>();
        viewer->setFileName(name);
        BasisViewController::hideTabbar(viewer);
        stack(*tabs_, 0)->pushViewController(viewer, true);
        harness.runFor(1);
        return viewer;
    }
    // Taps the share button and waits for the reply to be handled.
    void share() {
        const size_t before = server.requestCount();
        run("tap 分享代码");
        ASSERT_TRUE(server.waitForRequests(before + 1));
        // The reply is in when the loading overlay has gone: it fades on the app's clock once
        // the reply has come over the network.
        bool gone = false;
        for (int tries = 0; tries < 500 && !gone; ++tries) {
            (void)harness.runUntil([] { return false; }, 0.01);
            harness.runFor(0.05);
            gone = shownText().find("请稍后") == std::string::npos;
        }
        ASSERT_TRUE(gone);
        harness.runFor(1);
    }
    void replyWithLink(const std::string& link) {
        server.answer<protocol::user::kShareProgram>({.shareURL = link});
    }
    static const svc::Share::ShareRecord& lastShare() {
        return svc::Share::shared().shares().back();
    }

    FakeServer server;
};

TEST_F(Viewer, ShowsTheProgramReadOnlyAndCopiesAllOfIt) {
    const auto viewer = open(kName, kProgram);
    EXPECT_THAT(shownText(), HasSubstr("nav \"查看代码\"\n"));
    EXPECT_THAT(shownText(), HasSubstr("textview\n  | T0707\n  | S500 M3\n  | G0 X22. Z5.\n"));
    EXPECT_FALSE(viewer->textview()->isEditable());
    EXPECT_TRUE(viewer->textview()->isSelectable());
    EXPECT_FALSE(viewer->textview()->showsVerticalScrollIndicator());
    EXPECT_EQ(viewer->textview()->cornerRadius(), 8);
    EXPECT_EQ(viewer->shareCodeBtn()->cornerRadius(), 20);

    // One word selected: the menu offers the app's item beside the system's, which copies all.
    run("hold X19.2");
    EXPECT_THAT(shownText(), HasSubstr("menu \"拷贝\""));
    EXPECT_THAT(shownText(), HasSubstr("\"粘贴到剪切板\""));
    run("tap 粘贴到剪切板");
    EXPECT_EQ(ui::Pasteboard::general().string(), kProgram);
}

TEST_F(Viewer, AFileThatCannotBeReadShowsAndCopiesNothing) {
    const auto viewer = open("没有这个程序", std::nullopt);
    EXPECT_EQ(viewer->textview()->text(), "");
    viewer->copyToClipboard();
    EXPECT_EQ(ui::Pasteboard::general().string(), "");
}

// The first screen of a 54,000-line program: only its lines in sight are read.
TEST_F(Viewer, ALongProgramShowsItsFirstLines) {
    std::string program = "T0707\nS400 M3\n";
    for (int i = 0; i < 54000; ++i) {
        program += "G0 X" + std::to_string(20 + i % 7) + " Z5.\n";
    }
    open("公制蜗杆", program);
    const std::string text = shownText();
    EXPECT_THAT(text, HasSubstr("textview\n  | T0707\n  | S400 M3\n"));
    size_t lines = 0;
    for (size_t at = text.find("  | "); at != std::string::npos; at = text.find("  | ", at + 1)) {
        ++lines;
    }
    EXPECT_LT(lines, 60u);
}

// A long press deep in a large program selects the word under the finger there, and the menu's
// copy takes that word: the characters are counted through the whole text before it (Chinese
// characters among them) without the text being read whole.
TEST_F(Viewer, ALongPressDeepInALargeProgramSelectsAndCopiesTheWordThere) {
    std::string program = "(公制蜗杆 模数5)\n";
    for (int i = 0; i < 200000; ++i) {
        program += "N" + std::to_string(i) + " G32 X" + std::to_string(20 + i % 7) + " Z-50\n";
    }
    const auto viewer = open("公制蜗杆", program);
    const auto& view = viewer->textview();
    // Line 150,001 (N150000) at the top: 16.8 points a line in the viewer's 14-point font.
    view->setContentOffset({0, 150001 * 16.8 + 1});
    run("hold N150000 G32 X" + std::to_string(20 + 150000 % 7) + " Z-50");
    const std::string word = "N150000";
    const size_t byte = program.find(word + " ");
    // Before it, six Chinese characters of three bytes each.
    EXPECT_EQ(view->selectedRange(), (ui::Range{byte - 12, word.size()}));
    EXPECT_THAT(shownText(), HasSubstr("menu \"拷贝\""));
    run("tap 拷贝");
    EXPECT_EQ(ui::Pasteboard::general().string(), word);
}

// A swipe moves the program by what shows at most: no line is skipped on the way down.
TEST_F(Viewer, ASwipeUpShowsTheLinesAfterThoseInSight) {
    std::string program;
    for (int i = 1; i <= 300; ++i) {
        program += "N" + std::to_string(i) + "\n";
    }
    open("公制蜗杆", program);
    auto shownLines = [&] {
        std::vector<int> numbers;
        const std::string text = shownText();
        for (size_t at = text.find("  | N"); at != std::string::npos;
             at = text.find("  | N", at + 1)) {
            numbers.push_back(std::stoi(text.substr(at + 5)));
        }
        return numbers;
    };
    const auto first = shownLines();
    ASSERT_GT(first.size(), 10u);
    EXPECT_EQ(first.front(), 1);
    run("swipe up");
    const auto second = shownLines();
    ASSERT_FALSE(second.empty());
    EXPECT_GT(second.front(), first.front());
    EXPECT_LE(second.front(), first.back() + 1);
    run("swipe down");
    EXPECT_EQ(shownLines(), first);
}

TEST_F(Viewer, ShareUploadsTheProgramAndShowsThePanelOnItsLink) {
    auto viewer = open(kName, kProgram);
    replyWithLink("http://share.example/p/1");
    share();
    const auto request = server.lastRequest();
    EXPECT_EQ(request.path, kUserPhp);
    EXPECT_THAT(request.fields,
                ElementsAre(Pair("access_code", "code-7"), Pair("msSource", kProgram),
                            Pair("msTitle", kName), Pair("type", "16"), Pair("uId", "7")));
    EXPECT_TRUE(svc::PopupPresenter::shared().isShowing());
    EXPECT_EQ(viewer->shareURLString(), "http://share.example/p/1");
    EXPECT_THAT(shownText(), HasSubstr("popup\n"));

    // QQ and WeChat share the same link, titled with the program's name, with its text.
    run("tap QQ");
    EXPECT_EQ(lastShare().platform, "qq");
    run("tap 微信");
    EXPECT_EQ(lastShare().platform, "wxsession");
    for (const auto& record : svc::Share::shared().shares()) {
        EXPECT_EQ(record.content.title, kName);
        EXPECT_EQ(record.content.text, kProgram);
        EXPECT_EQ(record.content.url, "http://share.example/p/1");
    }
    EXPECT_TRUE(svc::PopupPresenter::shared().isShowing());  // the panel stays for another
    run("tap 取消");
    EXPECT_FALSE(svc::PopupPresenter::shared().isShowing());

    // Every tap uploads again; the panel shares the newer link.
    replyWithLink("http://share.example/p/2");
    share();
    EXPECT_EQ(server.requestCount(), 2u);
    run("tap QQ");
    EXPECT_EQ(lastShare().content.url, "http://share.example/p/2");

    // Popped, the viewer goes: nothing it started holds it.
    run("tap 取消");
    std::weak_ptr<LookCodeViewController> popped = viewer;
    viewer.reset();
    run("back");
    harness.runFor(1);
    EXPECT_TRUE(popped.expired());
}

// A program past what a form's fields hold goes as the text file it is; one past what the server
// takes is not sent, and the person is told.
TEST_F(Viewer, ALongProgramGoesAsATextFileAndATooLongOneIsNotSent) {
    // Lines of 4 KB: few paragraphs for the text view to measure.
    const std::string line = "G1 X" + std::string(4090, '0') + " Z1\n";
    std::string program;
    while (program.size() <= protocol::user::kProgramInFormBytes) {
        program += line;
    }
    open(kName, program);
    replyWithLink("http://share.example/p/9");
    share();
    const auto request = server.lastRequest();
    EXPECT_THAT(request.fields, ElementsAre(Pair("access_code", "code-7"), Pair("msTitle", kName),
                                            Pair("type", "16"), Pair("uId", "7")));
    ASSERT_EQ(request.files.size(), 1u);
    EXPECT_EQ(request.files[0].name, "msSource");
    EXPECT_EQ(request.files[0].fileName, kName + ".txt");
    EXPECT_EQ(request.files[0].contentType, "text/plain; charset=utf-8");
    EXPECT_TRUE(request.files[0].bytes == program);
    EXPECT_TRUE(svc::PopupPresenter::shared().isShowing());
    run("tap 取消");
    run("back");

    while (program.size() <= protocol::user::kMaxSharedProgramBytes) {
        program += line;
    }
    open("公制蜗杆", program);
    const size_t sent = server.requestCount();
    run("tap 分享代码");
    EXPECT_EQ(alertTitle(), LookCodeViewController::kProgramTooLargeMessage);
    EXPECT_EQ(server.requestCount(), sent);
    EXPECT_FALSE(svc::PopupPresenter::shared().isShowing());
}

TEST_F(Viewer, AFailedShareShowsWhyAndNoPanel) {
    const auto viewer = open(kName, kProgram);
    replyWithLink("http://share.example/p/1");
    share();
    run("tap 取消");
    harness.runFor(1);

    const struct {
        FakeReply reply;
        std::optional<std::string> alert;
    } cases[] = {
        {FakeReply::json({{"code", 500}, {"msg", "FAIL"}}), "请求参数不正确"},
        {FakeReply::json({{"code", 400}, {"msg", "BAD"}}), std::nullopt},
        {FakeReply::raw("down", "text/plain", 503), "网络连接错误!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.body);
        server.setReply<protocol::user::kShareProgram>(FakeReply(c.reply));
        share();
        EXPECT_FALSE(svc::PopupPresenter::shared().isShowing());
        EXPECT_EQ(alertTitle(), c.alert);
        if (c.alert) {
            run("tap 确定");
        }
        EXPECT_EQ(viewer->shareURLString(), "http://share.example/p/1");
    }

    net::Reachability::shared().setStatus(net::NetworkStatus::NotReachable);
    const size_t sent = server.requestCount();
    run("tap 分享代码");
    EXPECT_EQ(alertTitle(), "没有网络!");
    EXPECT_EQ(server.requestCount(), sent);
}

}  // namespace
}  // namespace machining_test
