/*
 * Tests the analytics, share and QQ open-platform singletons through a harness whose runFor drives
 * a run loop and time. Share tests send every line the services print into a vector through
 * setOutput, so the printed text can be matched and searched for configured keys. Share and
 * sign-in callbacks arrive only when the loop turns, so tests call runFor(0) before reading them.
 * Each service keeps at most kKeptRecords records and drops the oldest first.
 */
#include <gmock/gmock.h>

#include "platform/services/Analytics.h"
#include "platform/services/Output.h"
#include "platform/services/QQOpenPlatform.h"
#include "platform/services/Records.h"
#include "platform/services/Share.h"
#include "platform/ui/ViewController.h"
#include "support/Harness.h"

namespace {

using svc::Analytics;
using svc::Share;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

using AnalyticsTest = testing_support::HarnessTest;

TEST_F(AnalyticsTest, PagesBeginAndEndWithTheirTimeOnScreen) {
    auto& analytics = Analytics::shared();
    analytics.pageBegin("机械圈-推荐");
    harness.runFor(2);
    analytics.pageBegin("设置");  // pushed over it
    harness.runFor(1);
    analytics.pageEnd("设置");
    analytics.pageEnd("机械圈-推荐");
    analytics.pageEnd("");  // a screen without a page name, never begun

    using Kind = Analytics::Event::Kind;
    EXPECT_THAT(analytics.pages(Kind::PageBegin), ElementsAre("机械圈-推荐", "设置"));
    EXPECT_THAT(analytics.pages(Kind::PageEnd), ElementsAre("设置", "机械圈-推荐", ""));
    // Events are logged in call order: begins at indices 0 and 1, then the ends. The settings end
    // at index 2 lasted 1 second, and the outer page at index 3 lasted 2 + 1 = 3 seconds since its
    // begin.
    const auto& events = analytics.events();
    EXPECT_DOUBLE_EQ(*events[2].duration, 1.0);
    EXPECT_DOUBLE_EQ(*events[3].duration, 3.0);
    // An end with no matching begin is still logged but carries no duration.
    EXPECT_FALSE(events[4].duration);
}

TEST_F(AnalyticsTest, StartsOnlyWithAnAppKeyAndKeepsTheSignedInProfile) {
    auto& analytics = Analytics::shared();
    // Without any configuration start does nothing, and an empty app key is refused the same way.
    analytics.start();
    EXPECT_FALSE(analytics.isStarted());
    analytics.configure({"", "App Store", "1.0.0"});
    analytics.start();
    EXPECT_FALSE(analytics.isStarted());
    analytics.configure({"analytics-key", "App Store", "1.0.0"});
    analytics.start();
    EXPECT_TRUE(analytics.isStarted());
    EXPECT_EQ(analytics.configuration()->channel, "App Store");

    analytics.profileSignIn("42", "Tornivo__QQ");
    EXPECT_EQ(analytics.signedInUser(), "42");
    // Signing in is itself logged as an event that carries the provider.
    EXPECT_EQ(analytics.events().back().provider, "Tornivo__QQ");
    analytics.profileSignOff();
    // signedInUser is an optional that sign-off empties.
    EXPECT_FALSE(analytics.signedInUser());
}

class ShareTest : public testing_support::HarnessTest {
  protected:
    ShareTest() {
        // Each line the services print is appended to output.
        svc::setOutput([this](const std::string& line) { output.push_back(line); });
    }
    void configure() {
        auto& share = Share::shared();
        share.configure("SHARE-APP-KEY");
        // Registers the QQ and WeChat handlers, whose ids and secrets must never appear in printed
        // output.
        share.setQQHandler({"1234567890", "QQ-SECRET-KEY", "http://tornivo.example"});
        share.setWeChatHandler({"wx0123456789abcdef", "WECHAT-SECRET", "http://tornivo.example"});
    }
    std::string allOutput() const {
        std::string all;
        for (const auto& line : output) {
            all += line + "\n";
        }
        return all;
    }
    std::vector<std::string> output;
};

class Presenter : public ui::ViewController {
  public:
    // The share record keeps the presenter's class name, so this override is what the record
    // shows.
    std::string className() const override { return "LookCodeViewController"; }
};

TEST_F(ShareTest, PrintsAndRecordsTheShareWithoutKeysAndCompletesOnTheMainLoop) {
    configure();
    std::optional<Share::Response> response;
    Share::shared().share("qq",
                          {"公制梯形外螺纹", "程序", {"logo", nullptr}, "http://x.example/p/1"},
                          ui::make<Presenter>(), [&](const Share::Response& r) { response = r; });
    EXPECT_FALSE(response);  // not before the loop turns
    // runFor(0) turns the loop without advancing time, delivering the completion queued by share.
    harness.runFor(0);
    ASSERT_TRUE(response);
    EXPECT_TRUE(response->ok());

    EXPECT_THAT(output, ElementsAre("share to qq: title \"公制梯形外螺纹\", text \"程序\", "
                                    "picture \"logo\", link http://x.example/p/1"));
    for (const char* secret : {"SHARE-APP-KEY", "QQ-SECRET-KEY", "WECHAT-SECRET", "1234567890"}) {
        EXPECT_THAT(allOutput(), Not(HasSubstr(secret)));
    }
    const auto& record = Share::shared().shares().back();
    EXPECT_EQ(record.platform, "qq");
    EXPECT_EQ(record.content.url, "http://x.example/p/1");
    EXPECT_EQ(record.presenter, "LookCodeViewController");

    // A whole program is printed by its start; the share carries all of it.
    const std::string program(300, 'G');
    Share::shared().share("qq", {"公制蜗杆", program, {}, "http://x.example/p/2"},
                          ui::make<Presenter>(), {});
    harness.runFor(0);
    EXPECT_THAT(output.back(),
                HasSubstr("text \"" + std::string(200, 'G') + "\" ... (300 characters), "));
    EXPECT_EQ(Share::shared().shares().back().content.text, program);
}

TEST_F(ShareTest, PlatformsWithoutAHandlerFail) {
    struct Case {
        bool configured;
        std::string platform;
        int code;
    };
    // The timeline and zone targets succeed once the WeChat and QQ handlers are set. Unknown
    // targets, and any target before configuration, fail with kNotConfigured.
    const Case cases[] = {
        {true, "wxtimeline", Share::kSuccess},       {true, "qzone", Share::kSuccess},
        {true, "sina", Share::kNotConfigured},  // no microblog app is configured
        {true, "facebook", Share::kNotConfigured},   {false, "qq", Share::kNotConfigured},
        {false, "wxsession", Share::kNotConfigured},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.platform);
        // Clearing share state per case keeps a handler set by an earlier configured case from
        // making an unconfigured one succeed.
        Share::shared().reset();
        output.clear();
        if (c.configured) {
            configure();
        }
        int code = 0;
        // A null presenter is accepted, and each case prints exactly one line, containing "failed"
        // only on error.
        Share::shared().share(c.platform, {"t", "d", {"logo", nullptr}, ""}, nullptr,
                              [&](const Share::Response& r) { code = r.code; });
        harness.runFor(0);
        EXPECT_EQ(code, c.code);
        ASSERT_EQ(output.size(), 1u);
        EXPECT_EQ(output[0].find("failed") != std::string::npos, c.code != Share::kSuccess);
    }
}

TEST_F(ShareTest, QQSignInAnswersWhatWasSetAndFillsTheAccountStore) {
    auto& share = Share::shared();
    auto signIn = [&] {
        std::optional<Share::LoginResponse> response;
        share.login("qq", nullptr, [&](const Share::LoginResponse& r) { response = r; });
        harness.runFor(0);
        // Relies on runFor(0) having delivered the callback before the optional is read.
        return *response;
    };

    EXPECT_EQ(signIn().code, Share::kNotConfigured);
    configure();
    // Configured but with no answer set, sign-in ends as cancelled rather than failed.
    EXPECT_EQ(signIn().code, Share::kCancelled);  // nobody set an account

    share.setLoginAnswer(
        "qq", Share::LoginAnswer::success({"OPENID42", "车工老王", "http://q.example/avatar.png"}));
    auto ok = signIn();
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(ok.account->uid, "OPENID42");
    EXPECT_EQ(share.account("qq")->iconURL, "http://q.example/avatar.png");

    share.setLoginAnswer("qq", Share::LoginAnswer::failed());
    EXPECT_EQ(signIn().code, Share::kFailed);
    // A failed sign-in also clears the account stored by the earlier success.
    EXPECT_FALSE(share.account("qq"));
    // One line per attempt: the unconfigured failure, the cancel, the success naming the account
    // and its uid, and the refusal.
    EXPECT_THAT(output, ElementsAre(HasSubstr("failed"), "qq sign-in cancelled",
                                    "qq sign-in as \"车工老王\" (OPENID42)",
                                    "qq sign-in failed: refused by qq"));
}

// Texts from the content and the account reach the terminal escaped, as the screen text shows them.
TEST_F(ShareTest, PrintedTextsKeepNoTerminalCommands) {
    configure();
    Share::shared().share("qq", {"\x1b[31mred", "a\nb", {"p\x07", nullptr}, "http://x/\x1b[0m"});
    Share::shared().setLoginAnswer(
        "qq", Share::LoginAnswer::success({"ID\x1b[K", "\x1b]0;name\x07", "http://q/a.png"}));
    // With no callback and no runFor afterwards, the sign-in line must already be printed when
    // login returns.
    Share::shared().login("qq");
    // The raw strings hold the expected backslash escapes literally, so each control byte must
    // print as its escape sequence, not as itself.
    EXPECT_THAT(
        output,
        ElementsAre(
            R"(share to qq: title "\x1b[31mred", text "a\nb", picture "p\x07", link http://x/\x1b[0m)",
            R"(qq sign-in as "\x1b]0;name\x07" (ID\x1b[K))"));
}

// A long run keeps the most recent records only.
TEST_F(ShareTest, RecordsKeepTheMostRecentOnly) {
    configure();
    auto& analytics = Analytics::shared();
    // 500 more than the cap, so the oldest 500 entries of each record list must have been dropped.
    const size_t many = svc::kKeptRecords + 500;
    for (size_t i = 0; i < many; ++i) {
        const std::string page = "page" + std::to_string(i);
        analytics.pageBegin(page);  // never ended
        Share::shared().share("qq", {page, "", {}, ""});
        // Every handled URL is recorded, whether or not its scheme matches the configured QQ app.
        svc::QQOpenPlatform::shared().handleOpenURL("tencent1234567890://" + page);
    }
    ASSERT_EQ(analytics.events().size(), svc::kKeptRecords);
    EXPECT_EQ(analytics.events().back().page, "page" + std::to_string(many - 1));
    ASSERT_EQ(Share::shared().shares().size(), svc::kKeptRecords);
    EXPECT_EQ(Share::shared().shares().back().content.title, "page" + std::to_string(many - 1));
    EXPECT_EQ(svc::QQOpenPlatform::shared().handledURLs().size(), svc::kKeptRecords);
    // The latest begin of a page is still there to end it.
    harness.runFor(2);
    analytics.pageEnd("page" + std::to_string(many - 1));
    // The duration equals the 2 seconds run since that newest begin.
    EXPECT_EQ(analytics.events().back().duration, 2.0);
}

TEST_F(ShareTest, QQTakesOnlyTheReturnURLsOfItsOwnApp) {
    auto& qq = svc::QQOpenPlatform::shared();
    // Before configure no QQ app exists, so even a well-formed return URL is refused, yet it is
    // still recorded.
    EXPECT_FALSE(qq.handleOpenURL("tencent1234567890://qzapp/mqzone/0"));  // no QQ app yet
    configure();
    EXPECT_TRUE(qq.handleOpenURL("tencent1234567890://qzapp/mqzone/0"));
    // The scheme prefix matches regardless of letter case.
    EXPECT_TRUE(qq.handleOpenURL("Tencent1234567890://response"));
    EXPECT_FALSE(qq.handleOpenURL("tencent999://qzapp"));
    EXPECT_FALSE(qq.handleOpenURL("tencent"));
    EXPECT_FALSE(qq.handleOpenURL("wx0123456789abcdef://oauth"));
    // All six calls are recorded, accepted or not, and index 3 is the one with a different app id.
    ASSERT_EQ(qq.handledURLs().size(), 6u);
    EXPECT_EQ(qq.handledURLs()[3].url, "tencent999://qzapp");
}

}  // namespace
