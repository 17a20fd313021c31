/*
 * Drives the screen helpers from a screen shown in the shell harness and checks their visible
 * effects. The helpers covered map failed server replies to fixed alert texts, show one-button
 * alerts, push another user's centre and share content to a platform. The fixture reads the
 * on-screen alert through the shared application and taps it away. After a dismissal or push, each
 * test runs the harness for a tick so the presentation settles before the next step.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/base/ShellScreens.h"
#include "base/UIViewController+Extension.h"
#include "center/OtherUserCenterViewController.h"
#include "machining/MachiningViewController.h"
#include "platform/services/Share.h"
#include "platform/ui/AlertController.h"

namespace {

using shell_test::ShellScreens;

class ScreenHelpers : public ShellScreens {
  protected:
    // The title of the one alert on screen, or nothing.
    static std::optional<std::string> shownAlert() {
        // Every alert must have exactly one button, no message and only a title. The EXPECTs fail
        // the test on any other shape, yet still return the title.
        const auto alerts = ui::Application::shared().alerts();
        if (alerts.empty()) {
            return std::nullopt;
        }
        EXPECT_EQ(alerts.size(), 1u);
        const auto& alert = alerts.front();
        EXPECT_FALSE(alert->message());
        EXPECT_EQ(alert->actions().size(), 1u);
        EXPECT_EQ(alert->actions().front()->title(), "确定");
        return alert->title();
    }
    // Tapping the button is the only way these alerts close, so it dismisses every one shown.
    static void dismissAlert() {
        for (const auto& alert : ui::Application::shared().alerts()) {
            alert->tapAction("确定");
        }
    }
};

// The code may be a number, a numeric string or a whole float. A message is produced only for the
// listed code and msg pairs. The retryAfter of 300 seconds is shown as 5 minutes. Codes beyond the
// integer range, non-numeric strings and non-object replies give no message.
TEST_F(ScreenHelpers, FailedRepliesMapToTheirFixedMessages) {
    struct Case {
        core::Json reply;
        std::optional<std::string> message;
    };
    const Case cases[] = {
        {{{"code", -1}, {"msg", "ALREADY EXIST"}}, "该手机号已经注册"},
        {{{"code", -1}, {"msg", "NOT EXIST"}}, "该手机号还没有注册"},
        {{{"code", 500}, {"msg", "FAIL"}}, "请求参数不正确"},
        {{{"code", "500"}, {"msg", "FAIL"}}, "请求参数不正确"},
        {{{"code", 500.0}, {"msg", "FAIL"}}, "请求参数不正确"},
        {{{"code", 500}, {"msg", "TOO MANY TRIES"}, {"data", {{"retryAfter", 300}}}},
         "尝试次数过多,请5分钟后再试"},
        {{{"code", 500}, {"msg", "QUOTA EXCEEDED"}, {"data", {{"quota", 1073741824}}}},
         "存储空间已用完,请删除部分上传后再试"},
        {{{"code", 500}, {"msg", "ERROR"}}, std::nullopt},
        {{{"code", -1}, {"msg", "FAIL"}}, std::nullopt},
        {{{"code", 200}, {"msg", "FAIL"}}, std::nullopt},
        {{{"code", 500}}, std::nullopt},
        {{{"msg", "FAIL"}}, std::nullopt},
        {{{"code", "500x"}, {"msg", "FAIL"}}, std::nullopt},
        // Numbers no integer holds are no code at all, not a wrapped or undefined one.
        {{{"code", 1e300}, {"msg", "FAIL"}}, std::nullopt},
        {{{"code", -1e300}, {"msg", "ALREADY EXIST"}}, std::nullopt},
        {{{"code", 18446744073709551615u}, {"msg", "ALREADY EXIST"}}, std::nullopt},
        {{{"code", "99999999999999999999"}, {"msg", "FAIL"}}, std::nullopt},
        {core::Json::array({500, "FAIL"}), std::nullopt},
    };
    auto screen = ui::make<BasisViewController>();
    show(screen);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.dump());
        // The mapping is checked directly, then again through the request layer, which must show
        // the same text as an alert or show nothing.
        EXPECT_EQ(replyFailureMessage(c.reply), c.message);
        // The road every screen takes: the request layer reads the reply at the door and its
        // failure shows its text.
        RequestHelper::decoding<protocol::user::kChangeNickName>({},
                                                                 alertFailureOn(screen))(c.reply);
        EXPECT_EQ(shownAlert(), c.message);
        dismissAlert();
        // One tick lets the dismissal finish, so the next case's shownAlert sees only its own
        // alert.
        harness.runFor(1);
    }
}

TEST_F(ScreenHelpers, TheOneButtonAlertShowsAnyTextButNone) {
    auto screen = ui::make<BasisViewController>();
    show(screen);
    // No text means no alert at all. An empty string still shows an alert, with an empty title.
    createAlertforMessage(*screen, std::nullopt);
    EXPECT_EQ(shownAlert(), std::nullopt);
    createAlertforMessage(*screen, "");
    EXPECT_EQ(shownAlert(), "");
    dismissAlert();
    harness.runFor(1);
    createAlertforMessage(*screen, "网络连接错误!");
    EXPECT_EQ(shownAlert(), "网络连接错误!");
    dismissAlert();
    harness.runFor(1);
    EXPECT_EQ(shownAlert(), std::nullopt);
}

TEST_F(ScreenHelpers, AnotherUsersCentreOpensOnlyForAnotherUser) {
    auto tabs = showTabs();
    auto navigation = stack(*tabs, 0);
    auto machining = root<MachiningViewController>(*tabs, 0);

    // Empty, "(null)" and non-text ids neither push a screen nor show an alert.
    pushUserCenter(*machining, "");
    pushUserCenter(*machining, "(null)");
    pushUserCenter(*machining, 42);  // not text
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_EQ(shownAlert(), std::nullopt);

    // Id 7 is treated as the signed-in user, who gets an alert instead of a centre.
    pushUserCenter(*machining, "7");
    EXPECT_EQ(shownAlert(), "请到个人中心查看");
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    dismissAlert();
    harness.runFor(1);

    // From the tab root the centre hides the tab bar; from a pushed screen it leaves it as is.
    pushUserCenter(*machining, "12");
    harness.runFor(1);
    auto centre =
        std::dynamic_pointer_cast<OtherUserCenterViewController>(navigation->topViewController());
    ASSERT_TRUE(centre);
    EXPECT_EQ(centre->useriD(), "12");
    EXPECT_TRUE(centre->hidesBottomBarWhenPushed());
    EXPECT_FALSE(tabs->isTabBarVisible());

    pushUserCenter(*centre, "13");
    harness.runFor(1);
    auto next =
        std::dynamic_pointer_cast<OtherUserCenterViewController>(navigation->topViewController());
    ASSERT_TRUE(next);
    EXPECT_EQ(next->useriD(), "13");
    EXPECT_FALSE(next->hidesBottomBarWhenPushed());

    // The local strong pointers are reset first, so after the pop only a leak would keep either
    // centre alive.
    std::weak_ptr<ui::ViewController> firstGone = centre;
    std::weak_ptr<ui::ViewController> nextGone = next;
    centre.reset();
    next.reset();
    navigation->popToRootViewController(true);
    harness.runFor(1);
    EXPECT_TRUE(firstGone.expired());
    EXPECT_TRUE(nextGone.expired());
    // Popping back to the tab root shows the tab bar that the first centre hid.
    EXPECT_TRUE(tabs->isTabBarVisible());
}

TEST_F(ScreenHelpers, SharesGoToTheirPlatformWithTheLogo) {
    auto screen = ui::make<MachiningViewController>();
    show(screen);
    ShareInfo data;
    data.setShareTitle("公制梯形外螺纹");
    data.setShareDesc("宏程序");
    data.setShareContentURL("http://example.com/p/1");
    data.setShareImageURL("http://example.com/p/1.png");

    struct Case {
        SharePlatform platform;
        const char* name;
        bool titled;
    };
    const Case cases[] = {{SharePlatform::QQ, "qq", true},
                          {SharePlatform::WXSession, "wxsession", true},
                          {SharePlatform::WXTimeline, "wxtimeline", true},
                          {SharePlatform::Sina, "sina", false},
                          {SharePlatform::Qzone, "qzone", true}};
    // The reference follows the recorder as it grows, and shares.back() is each case's record.
    const auto& shares = svc::Share::shared().shares();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sharePlatformName(c.platform), c.name);
        shareToPlatform(*screen, c.platform, data);
        harness.runFor(1);
        ASSERT_FALSE(shares.empty());
        const auto& record = shares.back();
        EXPECT_EQ(record.platform, c.name);
        EXPECT_EQ(record.content.text, "宏程序");
        EXPECT_EQ(record.content.picture.name, "logo");
        // Only Sina drops the title and link, keeping the description text and the logo picture.
        EXPECT_EQ(record.content.title, c.titled ? "公制梯形外螺纹" : "");
        EXPECT_EQ(record.content.url, c.titled ? "http://example.com/p/1" : "");
        EXPECT_EQ(record.presenter, "MachiningViewController");
    }

    // Another value shares nothing and shows nothing.
    const size_t before = shares.size();
    // Values outside the platform enum, 0 included, are ignored: nothing is recorded and no alert
    // appears.
    shareToPlatform(*screen, static_cast<SharePlatform>(106), data);
    shareToPlatform(*screen, static_cast<SharePlatform>(0), data);
    harness.runFor(1);
    EXPECT_EQ(shares.size(), before);
    EXPECT_EQ(shownAlert(), std::nullopt);
}

}  // namespace
