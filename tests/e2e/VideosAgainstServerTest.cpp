// The video tab, the detail screen with its player and the subscribed list: the real app against
// the real local server and its seeded videos.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/SignedInApp.h"

namespace testing_support {
namespace {

using VideosAgainstServerTest = SignedInAppTest;
using ::testing::HasSubstr;
using ::testing::Not;

// The host runs on a manual clock: the movie plays on the app's time, which `wait` moves at
// once (a minute's wait takes no minute). Ended and left alone until its controls would have
// faded, a tap on its picture does not start it again, and back leaves.
TEST_F(VideosAgainstServerTest, TheMoviePlaysOnTheAppsClockAndLeavesOnceEnded) {
    ASSERT_TRUE(step("tap 技术流"));
    ASSERT_TRUE(step("tap 车外圆的进刀与退刀"));
    ASSERT_TRUE(step("expect player #300 \"画面\" playing 00:00 / 00:04"));
    ASSERT_TRUE(step("wait 2"));
    ASSERT_TRUE(step("expect player #300 \"画面\" playing 00:02 / 00:04"));
    ASSERT_TRUE(step("wait 60"));
    ASSERT_TRUE(step("expect player #300 \"画面\" ended 00:04 / 00:04"));
    ASSERT_TRUE(step("tap 画面"));
    ASSERT_TRUE(step("expect player #300 \"画面\" ended 00:04 / 00:04"));
    ASSERT_TRUE(step("back"));
    ASSERT_TRUE(step("expect tab \"技术流\" [selected]"));
}

// Without the network the detail never comes and the player stays empty: the screen says so
// once, and long after the controls would have faded its back button still leaves the screen,
// upright at once, held sideways once it has turned upright.
TEST_F(VideosAgainstServerTest, OfflineTheEmptyVideoScreenStillLeaves) {
    ASSERT_TRUE(step("tap 技术流"));
    ASSERT_TRUE(step("network none"));
    for (const bool sideways : {false, true}) {
        SCOPED_TRACE(sideways ? "sideways" : "upright");
        ASSERT_TRUE(step("tap 端面车削的对刀要领"));
        // One alert for the detail, the related videos and the comments.
        ASSERT_TRUE(step("tap 确定"));
        EXPECT_THAT(app->run("screen").output, Not(HasSubstr("alert")));
        ASSERT_TRUE(step("expect player #300 \"画面\" empty"));
        ASSERT_TRUE(step("wait 10"));
        if (sideways) {
            ASSERT_TRUE(step("turn landscape-left"));
            ASSERT_TRUE(step("expect [full screen]"));
            ASSERT_TRUE(step("back"));
            ASSERT_TRUE(step("expect player #300 \"画面\" empty"));
        }
        ASSERT_TRUE(step("back"));
        ASSERT_TRUE(step("expect tab \"技术流\" [selected]"));
    }
}

// The account signs in on another phone while the comment panel is open and being typed in: the
// sign-out takes the panel and its keyboard away, and the welcome page answers.
TEST_F(VideosAgainstServerTest, ASignInElsewhereClosesTheCommentPanelAndItsKeyboard) {
    ASSERT_TRUE(step("tap 技术流"));
    ASSERT_TRUE(step("tap 车外圆的进刀与退刀"));
    ASSERT_TRUE(step("tap 评论(2)"));
    ASSERT_TRUE(step("fill #401 好视频"));
    ASSERT_TRUE(step("expect keyboard"));
    TempDir otherPhone;
    ASSERT_FALSE(signInDemo(server, otherPhone.path()).is_null());

    ASSERT_TRUE(step("tap 发送"));
    ASSERT_TRUE(step("expect 你的账号在别处登录,你已经被迫下线"));
    ASSERT_TRUE(step("tap 确定"));
    // Nothing but the welcome page is left on the screen.
    const auto shown = app->run("screen").output;
    EXPECT_TRUE(
        shown.ends_with("\nimage <wecome0>\npages 1/3\nbutton \"注册\"\nbutton \"登录\"\n") &&
        shown.find("popup") == std::string::npos && shown.find("keyboard") == std::string::npos)
        << shown;
    ASSERT_TRUE(step("tap 登录"));
    ASSERT_TRUE(step("expect nav \"登录\""));
}

// The detail screen's requests come back refused together once the account signed in elsewhere:
// one alert says so, and once it is answered the welcome page is all there is.
TEST_F(VideosAgainstServerTest, ASignInElsewhereIsToldOnceForAllTheScreensRequests) {
    ASSERT_TRUE(step("tap 技术流"));
    TempDir otherPhone;
    ASSERT_FALSE(signInDemo(server, otherPhone.path()).is_null());
    ASSERT_TRUE(step("tap 车外圆的进刀与退刀"));
    ASSERT_TRUE(step("expect 你的账号在别处登录,你已经被迫下线"));
    ASSERT_TRUE(server.waitForLog("Video.php type 12: 501")) << server.log();
    const std::string log = server.log();
    size_t refused = 0;
    for (size_t at = log.find(": 501"); at != std::string::npos; at = log.find(": 501", at + 1)) {
        ++refused;
    }
    EXPECT_GE(refused, 2u) << log;
    ASSERT_TRUE(step("tap 确定"));
    const auto shown = app->run("screen").output;
    EXPECT_THAT(shown, Not(HasSubstr("alert")));
    EXPECT_THAT(shown, HasSubstr("button \"登录\"\n"));
}

// Paused, its controls faded over the picture: back does what a person does, a tap on the picture
// brings the controls, then their back button: full screen turns upright, upright leaves.
TEST_F(VideosAgainstServerTest, BackBringsFadedControlsAndTakesTheirBackButton) {
    ASSERT_TRUE(step("tap 技术流"));
    ASSERT_TRUE(step("tap 车外圆的进刀与退刀"));
    ASSERT_TRUE(step("expect player #300 \"画面\" playing"));
    ASSERT_TRUE(step("tap fullscreen"));
    ASSERT_TRUE(step("tap pause"));
    for (const char* where : {"full screen", "upright"}) {
        SCOPED_TRACE(where);
        ASSERT_TRUE(step("wait 8"));
        EXPECT_THAT(app->run("screen").output, Not(HasSubstr("back_full")));
        ASSERT_TRUE(step("back"));
    }
    ASSERT_TRUE(step("expect tab \"技术流\" [selected]"));
}

// The brightness indicator's marks lit, as the screen shows them ("brightness "亮度" 9/16"); -1
// while it does not show.
int brightnessMarks(const std::string& screen) {
    const std::string shown = "brightness \"亮度\" ";
    const size_t at = screen.find(shown);
    return at == std::string::npos ? -1 : std::atoi(screen.c_str() + at + shown.size());
}

// The question before playing on mobile data takes every finger until it is answered: a swipe,
// the player's pan and back each say so, naming it, also once the controls under it have faded.
// Answered, the pans show what they change: the brightness as the app's indicator, for 3 seconds,
// and the volume as the phone prints it.
TEST_F(VideosAgainstServerTest, TheMobileDataQuestionTakesEveryFingerAndPansShowWhatTheyChange) {
    ASSERT_TRUE(step("tap 技术流"));
    ASSERT_TRUE(step("network wwan"));
    ASSERT_TRUE(step("tap 车外圆的进刀与退刀"));
    ASSERT_TRUE(step("expect alert \"使用运营商网络,确定观看?\""));
    for (const char* command : {"swipe up", "swipe up #300 left", "back", "wait 8", "back"}) {
        const auto done = app->run(command);
        if (std::string(command) == "wait 8") {
            ASSERT_TRUE(done.ok) << done.output;
            continue;
        }
        EXPECT_FALSE(done.ok) << command;
        EXPECT_THAT(done.output, HasSubstr(": covered by alert \"使用运营商网络,确定观看?\""))
            << command;
    }
    EXPECT_EQ(brightnessMarks(app->run("screen").output), -1);

    ASSERT_TRUE(step("tap 继续观看"));
    ASSERT_TRUE(step("expect player #300 \"画面\" playing"));
    ASSERT_TRUE(step("swipe up #300 left"));
    const int raised = brightnessMarks(app->run("screen").output);
    EXPECT_GT(raised, 0) << app->output();
    ASSERT_TRUE(step("swipe down #300 left"));
    EXPECT_LT(brightnessMarks(app->run("screen").output), raised) << app->output();
    const auto volume = app->run("swipe down #300 right");
    ASSERT_TRUE(volume.ok) << volume.output;
    EXPECT_THAT(volume.output, HasSubstr("volume "));
    ASSERT_TRUE(step("wait 4"));
    EXPECT_EQ(brightnessMarks(app->run("screen").output), -1) << "faded";
}

// In full screen the brightness indicator sits in the middle of the picture: a pan along either
// half passes beside it, so the volume changes while it shows; a pan through the middle meets it.
TEST_F(VideosAgainstServerTest, InFullScreenThePansAlongEitherHalfPassTheBrightnessIndicator) {
    ASSERT_TRUE(step("tap 技术流"));
    ASSERT_TRUE(step("tap 车外圆的进刀与退刀"));
    ASSERT_TRUE(step("expect player #300 \"画面\" playing"));
    ASSERT_TRUE(step("tap fullscreen"));
    ASSERT_TRUE(step("expect [full screen]"));
    ASSERT_TRUE(step("swipe up #300 left"));
    EXPECT_GT(brightnessMarks(app->run("screen").output), 0) << app->output();

    const auto volume = app->run("swipe up #300 right");
    ASSERT_TRUE(volume.ok) << volume.output;
    EXPECT_THAT(volume.output, HasSubstr("volume "));
    ASSERT_TRUE(step("swipe down #300 left"));
    const auto middle = app->run("swipe up #300");
    EXPECT_FALSE(middle.ok);
    EXPECT_THAT(middle.output, HasSubstr("cannot swipe #300: covered by brightness"));
}

// Full screen locked, the phone turned upright, then unlocked in each way the player offers:
// the player follows the phone at once, and back leaves.
TEST_F(VideosAgainstServerTest, FullScreenUnlockedAfterATurnFollowsThePhone) {
    ASSERT_TRUE(step("tap 技术流"));
    for (const char* unlock : {"tap lock-nor", "back", "tap back_full", "tap shrinkscreen"}) {
        SCOPED_TRACE(unlock);
        ASSERT_TRUE(step("tap 车外圆的进刀与退刀"));
        ASSERT_TRUE(step("tap fullscreen"));
        ASSERT_TRUE(step("tap unlock-nor"));
        ASSERT_TRUE(step("turn portrait"));
        ASSERT_TRUE(step("expect [full screen] [locked]"));
        ASSERT_TRUE(step(unlock));
        const auto shown = app->run("screen").output;
        EXPECT_THAT(shown, HasSubstr("player #300 \"画面\" playing"));
        EXPECT_THAT(shown, Not(HasSubstr("[full screen]")));
        ASSERT_TRUE(step("back"));
        ASSERT_TRUE(step("expect tab \"技术流\" [selected]"));
    }
}

TEST_F(VideosAgainstServerTest, WatchCommentReplyFavouriteSubscribeAndFindTheUploader) {
    ASSERT_TRUE(step("tap 技术流"));
    ASSERT_TRUE(step("expect item \"车外圆的进刀与退刀\" \"数控小李\""));
    ASSERT_TRUE(step("expect label \"宏程序\""));

    // The video plays with its real length to its end.
    ASSERT_TRUE(step("tap 车外圆的进刀与退刀"));
    ASSERT_TRUE(step("expect label \"数控小李\""));
    ASSERT_TRUE(step("expect player #300 \"画面\" playing"));
    ASSERT_TRUE(step("expect 00:04"));
    ASSERT_TRUE(step("wait 5"));
    ASSERT_TRUE(step("expect player #300 \"画面\" ended 00:04 / 00:04"));
    ASSERT_TRUE(step("expect repeat_video"));

    // A comment, then a reply to a reply line.
    ASSERT_TRUE(step("tap 评论(2)"));
    ASSERT_TRUE(step("fill #401 好视频,学到了"));
    ASSERT_TRUE(step("tap 发送"));
    ASSERT_TRUE(step("expect row \"老车工\" \"刚刚\" \"好视频,学到了\""));
    EXPECT_TRUE(server.waitForLog("Video.php type 10: 200")) << server.log();
    ASSERT_TRUE(step("swipe up #402"));
    ASSERT_TRUE(step("tap \"数控小李 回复 学徒小陈:45钢粗车取2毫米,精车留0.3\""));
    ASSERT_TRUE(step("expect field #401 placeholder \"回复:数控小李\" [focused]"));
    ASSERT_TRUE(step("type 谢谢师傅"));
    ASSERT_TRUE(step("tap 发送"));
    ASSERT_TRUE(step("expect \"老车工 回复 数控小李:谢谢师傅\""));
    EXPECT_TRUE(server.waitForLog("Video.php type 11: 200")) << server.log();
    ASSERT_TRUE(step("tap 关闭"));

    // Favourite and subscribe.
    ASSERT_TRUE(step("tap 收藏"));
    ASSERT_TRUE(step("expect button \"收藏\" <video_star_selected> [selected]"));
    EXPECT_TRUE(server.waitForLog("Video.php type 8: 200")) << server.log();
    ASSERT_TRUE(step("tap 订阅"));
    ASSERT_TRUE(step("expect 已添加订阅!"));
    ASSERT_TRUE(step("expect button \"已订阅\" [selected]"));
    ASSERT_TRUE(step("expect label \"2粉丝\""));
    EXPECT_TRUE(server.waitForLog("Video.php type 7: 200")) << server.log();

    // Back on the tab, the subscribed page lists the uploader.
    ASSERT_TRUE(step("tap 画面"));
    ASSERT_TRUE(step("tap back_full"));
    ASSERT_TRUE(step("expect tab \"技术流\" [selected]"));
    ASSERT_TRUE(step("tap 订阅"));
    ASSERT_TRUE(step("expect item \"数控小李\""));
    ASSERT_TRUE(step("expect \"螺纹王师傅\""));
    EXPECT_TRUE(server.waitForLog("User.php type 11: 200")) << server.log();
}

// A server that stalls as a network does: the connections waiting on it are not cut as idle or
// slow when it goes on, so it takes what was sent meanwhile. The app gives up settling a command
// soon, so that a tap sent into the stall returns as a person's does.
class VideosAgainstAStallingServerTest : public SignedInAppTest {
  protected:
    VideosAgainstAStallingServerTest()
        : SignedInAppTest({"--idle-time", "120", "--head-time", "120"}, true, 0.5) {}

    // What the server holds for the demo user about the video's uploader: the button the screen
    // should show and the subscriber count's label.
    std::pair<std::string, std::string> heldBy(const std::string& title) {
        const std::string uId = user["userId"].get<std::string>();
        const std::string code = user["accessCode"].get<std::string>();
        const auto found = server.post("Video.php", {{"type", "19"},
                                                     {"uId", uId},
                                                     {"access_code", code},
                                                     {"sechKeyword", title},
                                                     {"timeFlg", "2030-01-01 00:00:00:000"},
                                                     {"offset", "0"}});
        const auto vId = found["data"]["searchResult"][0]["vId"].get<std::string>();
        const auto detail = server.post(
            "Video.php", {{"type", "9"}, {"uId", uId}, {"access_code", code}, {"vId", vId}});
        const auto& video = detail["data"]["videoDetail"];
        return {
            video["alreadyFollow"].get<bool>() ? "button \"已订阅\" [selected]" : "button \"订阅\"",
            "label \"" + video["followCount"].get<std::string>() + "粉丝\""};
    }
};

// The server toggles a subscription on each request. 订阅 sent to a stalled server fails at the
// app's time-out; the server takes it once it goes on. The screen reads the state again and comes
// to show what the server holds, and after the next tap the two still agree.
TEST_F(VideosAgainstAStallingServerTest,
       ASubscriptionTheServerTookLateAgreesBeforeAndAfterTheNextTap) {
    const std::string title = "车外圆的进刀与退刀";
    ASSERT_TRUE(step("tap 技术流"));
    ASSERT_TRUE(step("expect item \"" + title + "\" \"数控小李\""));
    ASSERT_TRUE(step("tap " + title));
    ASSERT_TRUE(step("expect label \"1粉丝\""));
    ASSERT_TRUE(step("expect button \"订阅\""));
    server.freeze();
    ASSERT_TRUE(step("tap 订阅"));
    ASSERT_TRUE(step("wait 16"));
    server.thaw();
    // The server takes the toggle sent into the stall now, and the read sent after its time-out,
    // in either order.
    ASSERT_TRUE(server.waitForLog("Video.php type 7: 200")) << server.log();
    ASSERT_TRUE(server.waitForLog("Video.php type 9: 200", 10, 2)) << server.log();
    ASSERT_TRUE(step("expect alert \"网络连接错误!\""));
    ASSERT_TRUE(step("tap 确定"));

    // A moment later the screen has read the state twice.
    ASSERT_TRUE(step("wait 2"));
    const auto [button, fans] = heldBy(title);
    EXPECT_EQ(button + " " + fans, "button \"已订阅\" [selected] label \"2粉丝\"");
    ASSERT_TRUE(step("expect " + button));
    ASSERT_TRUE(step("expect " + fans));

    ASSERT_TRUE(step("tap 已订阅"));
    ASSERT_TRUE(step("expect button \"订阅\""));
    ASSERT_TRUE(step("expect label \"1粉丝\""));
    const auto [buttonAfter, fansAfter] = heldBy(title);
    EXPECT_EQ(buttonAfter + " " + fansAfter, "button \"订阅\" label \"1粉丝\"");
}

}  // namespace
}  // namespace testing_support
