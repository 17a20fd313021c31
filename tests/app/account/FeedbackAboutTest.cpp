// The feedback form and the about page.
#include <memory>
#include <string>

#include "account/UserAboutMeViewController.h"
#include "account/UserFeedbackViewController.h"
#include "app/account/SettingsScreens.h"
#include "base/BasisWebViewController.h"
#include "platform/core/Bundle.h"
#include "platform/net/Reachability.h"
#include "platform/services/Analytics.h"

namespace {

using account_test::FakeReply;
using account_test::Fields;
using account_test::SettingsScreens;
using testing::UnorderedElementsAreArray;

// Each test starts on the feedback screen, reached by tapping its row in settings. feedback is
// null when the tap did not land there, which each test asserts first.
class Feedback : public SettingsScreens {
  protected:
    Feedback() {
        openSettings();
        EXPECT_TRUE(person.tap("吐槽信箱"));
        feedback = top<UserFeedbackViewController>();
    }
    std::string text() const { return feedback->descTextView()->text(); }

    std::shared_ptr<UserFeedbackViewController> feedback;
};

TEST_F(Feedback, AnEmptyTextIsAskedForAndATextIsSentAsTypedAndEmptiedAfterSuccess) {
    ASSERT_TRUE(feedback);
    EXPECT_TRUE(shows("nav \"吐槽信箱\"")) << screen();
    server.answer<protocol::feedback::kSend>();

    // Nothing but blanks and line breaks is asked for and not sent.
    for (const char* blank : {"", " \n \n"}) {
        ASSERT_TRUE(person.fill(UserFeedbackViewController::kTextTag, blank));
        ASSERT_TRUE(person.tap("提交"));
        EXPECT_EQ(alertTitle(), "请填写吐槽内容");
        closeAlert();
    }
    // Past the server's 2000 characters: told, kept, not sent.
    ASSERT_TRUE(person.fill(UserFeedbackViewController::kTextTag, std::string(2001, 'x')));
    ASSERT_TRUE(person.tap("提交"));
    EXPECT_EQ(alertTitle(), "吐槽内容2000字以内!");
    closeAlert();
    // Lets any request from the taps above reach the server, so a count of 0 shows none of them
    // was sent.
    idle();
    EXPECT_EQ(server.requestCount(), 0u);

    ASSERT_TRUE(person.fill(UserFeedbackViewController::kTextTag, "丝杠间隙大\n怎么补偿?"));
    ASSERT_TRUE(person.tap("提交"));
    ASSERT_TRUE(sent(1));
    const auto first = server.lastRequest();
    EXPECT_EQ(first.path, account_test::api("Feedback.php"));
    // The order of fields is not checked. access_code "a1b2c3" and ssUId "42" are the signed-in
    // user's; the title is empty and ssHideName is "0".
    EXPECT_THAT(first.fields,
                UnorderedElementsAreArray(Fields{{"access_code", "a1b2c3"},
                                                 {"type", "20"},
                                                 {"ssUId", "42"},
                                                 {"ssTitle", ""},
                                                 {"ssContent", "丝杠间隙大\n怎么补偿?"},
                                                 {"ssHideName", "0"}}));
    // After a success the text is emptied, no alert is shown and the screen stays on top.
    EXPECT_EQ(text(), "");
    EXPECT_EQ(alertTitle(), std::nullopt);
    EXPECT_EQ(navigation->topViewController(), feedback);
    EXPECT_EQ(feedback->AnalyticsKeyWordsText(), "");
}

TEST_F(Feedback, ARefusedOrFailedSendKeepsTheText) {
    ASSERT_TRUE(feedback);
    ASSERT_TRUE(person.fill(UserFeedbackViewController::kTextTag, "刀塔换刀慢"));

    // With no network the app alerts before sending, so the server sees nothing.
    net::Reachability::shared().setStatus(net::NetworkStatus::NotReachable);
    ASSERT_TRUE(person.tap("提交"));
    EXPECT_EQ(alertTitle(), "没有网络!");
    closeAlert();
    EXPECT_EQ(server.requestCount(), 0u);
    // Wi-Fi again, so the cases below reach the server.
    net::Reachability::shared().setStatus(net::NetworkStatus::ReachableViaWiFi);

    struct Case {
        FakeReply reply;
        std::optional<std::string> message;
    };
    // A code of 500 shows a message, 403 shows no alert, and a body that is not JSON shows the
    // network error; the text is kept in each case.
    Case cases[] = {
        {FakeReply::json({{"code", 500}, {"msg", "FAIL"}}), "请求参数不正确"},
        {FakeReply::json({{"code", 403}, {"msg", "?"}}), std::nullopt},
        {FakeReply::raw("<html>", "text/plain"), "网络连接错误!"},
    };
    size_t count = 0;
    for (auto& c : cases) {
        server.setReply<protocol::feedback::kSend>(std::move(c.reply));
        ASSERT_TRUE(person.tap("提交"));
        // The server's count is cumulative, so each case waits for one more request than the last.
        ASSERT_TRUE(sent(++count));
        EXPECT_EQ(alertTitle(), c.message);
        closeAlert();
        EXPECT_EQ(text(), "刀塔换刀慢");
    }
}

class About : public SettingsScreens {};

TEST_F(About, TheLabelShowsTheBundlesShortVersion) {
    openSettings();
    EXPECT_TRUE(shows("row \"当前版本\" \"V1.0.0\"")) << screen();
    ASSERT_TRUE(person.tap("关于我们"));
    EXPECT_TRUE(shows("nav \"关于我们\"\n")) << screen();
    // The shipped Info.json names the version the settings row shows.
    EXPECT_TRUE(shows("label \"Tornivo\\nV 1.0.0\"")) << screen();
    ASSERT_TRUE(person.back());

    // Changing the bundle's short version changes the page opened next, so the version is read
    // from the bundle when the page opens.
    core::Bundle::main().setObjectForInfoDictionaryKey("1.2", core::Bundle::kShortVersionStringKey);
    ASSERT_TRUE(person.tap("关于我们"));
    auto about = top<UserAboutMeViewController>();
    ASSERT_TRUE(about);
    EXPECT_EQ(about->versionString()->text(), "Tornivo\nV 1.2");
    // Neither page names itself for the analytics.
    EXPECT_EQ(about->AnalyticsKeyWordsText(), "");

    ASSERT_TRUE(person.tap("《用户协议》"));
    auto web = top<BasisWebViewController>();
    ASSERT_TRUE(web);
    // The agreement page is built on the app's server address, here the fake server's.
    EXPECT_EQ(web->webURL(), server.baseUrl() + "/ds/123/zcsm.html");
    EXPECT_EQ(web->title(), "用户协议");
}

}  // namespace
