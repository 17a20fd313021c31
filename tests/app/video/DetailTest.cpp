// The video detail screen: its loads, header, related videos, subscribe, favourite, cache, the
// mobile-data question, full screen with the tab bar, and that it goes away when popped.
#include <filesystem>
#include <fstream>

#include "VideoScreens.h"
#include "net/RequestHelper.h"
#include "platform/core/Files.h"
#include "platform/core/NotificationCenter.h"
#include "platform/media/MediaTestSupport.h"
#include "platform/net/Reachability.h"
#include "platform/services/KeyboardManager.h"
#include "platform/ui/Keyboard.h"
#include "video/CTPPlayerView.h"
#include "video/MoreVideoViewController.h"
#include "video/PlayVideoBtn.h"
#include "video/PlayerVideoViewController.h"
#include "video/VideoSuitCollectionHeaderView.h"

namespace video_test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;
using testing_support::kHeld;

// The 20 seconds of this demo movie match the detail's vDuration "00:20", which the paused status
// line shows as "00:00 / 00:20".
const media::DemoMovieParameters kMovie{.width = 64, .height = 48, .seconds = 20, .frameRate = 5};

// Builds a category reply with `count` videos whose ids count up from 40. For example, related(2)
// gives ids 40 and 41, titled 相关0 and 相关1, so tapping 相关0 loads the detail of video 40.
protocol::video::Category related(int count) {
    protocol::video::Category list;
    for (int i = 0; i < count; ++i) {
        list.issuesVideo.push_back(
            {.vId = std::to_string(40 + i), .vTitle = "相关" + std::to_string(i), .uName = "甲"});
    }
    return list;
}

// Each test gets a fake server already answering the detail, related-videos, comments and movie
// requests. A test that calls answer or setReply before open() replaces one of these replies for
// the screen it opens.
class Detail : public VideoScreens {
  protected:
    Detail() {
        // The movie bytes are served under the path that detail("12").vURL points at, so the
        // player has something to load.
        server().serveBytes("/v/12.mp4", media_testing::demoMovieBytes(kMovie), "video/mp4");
        server().answer<protocol::video::kDetail>({.videoDetail = detail()});
        // Two related videos by default, fewer than the cap of four tested below.
        server().answer<protocol::video::kCategory>(related(2));
        server().answer<protocol::video::kComments>();
    }

    // The title is "车外圆" plus the id, so open() can wait for the label "车外圆12". commentCount 5
    // becomes the button "评论(5)", and followCount 12 becomes the label "12粉丝", which a subscribe
    // turns into 13. uId "2" differs from the uId 7 that every request carries, so subscribing to
    // this author is allowed.
    protocol::video::VideoDetail detail(const std::string& id = "12") const {
        return {.vId = id,
                .uId = "2",
                .uName = "数控小李",
                .vTitle = "车外圆" + id,
                .isuName = "数控车床",
                .vDescribe = "粗车精车",
                .vCover = "cover.png",
                .vURL = videoTabServer.url("/v/" + id + ".mp4"),
                .vSize = "1000",
                .vDuration = "00:20",
                .commentCount = "5",
                .followCount = "12",
                .vCreateTime = "2020-01-01 00:00:00"};
    }

    // The detail screen of video 12 of category "3", pushed on the video tab.
    std::shared_ptr<PlayerVideoViewController> open(core::Json category = "3") {
        // The video tab is shown once per test. Later calls push onto the same tab's stack, so a
        // test can pop the screen and open it again.
        if (!tabs) {
            tabs = showVideoTab();
        }
        // The id and category are set before the push, so the requests sent when the screen
        // appears carry them.
        auto screen = ui::make<PlayerVideoViewController>();
        screen->setVideoID("12");
        // The category is JSON, so open(5) passes a number. It then reaches
        // MoreVideoViewController as the integer isID 5.
        screen->setIsuId(std::move(category));
        BasisViewController::hideTabbar(screen);
        // The push is not animated, so the screen is on top as soon as this returns.
        stack(*tabs, BasisTabBarController::kSkillTab)->pushViewController(screen, false);
        // The title label appears only once the detail reply has been applied. This records a
        // failure but still returns the screen.
        EXPECT_TRUE(person.expect("label \"车外圆12\""));
        harness.runFor(1);  // the loading overlay fades and goes
        return screen;
    }
    std::shared_ptr<VideoSuitCollectionHeaderView> header(const PlayerVideoViewController& screen) {
        return screen.headerView();
    }

    // Null until the first open(), or until a test calls showVideoTab itself.
    std::shared_ptr<BasisTabBarController> tabs;
};

// Opening the screen sends three Video.php requests, and the header shows the detail and the
// related videos.
TEST_F(Detail, LoadsTheVideoItsRelatedVideosAndCommentsAndFillsTheHeader) {
    auto screen = open();
    // The three requests go out together and may arrive in any order.
    for (const int type : {9, 6, 12}) {
        ASSERT_TRUE(waitForSent("Video.php", type)) << type;
    }
    // UnorderedElementsAre checks the exact set of fields, so an extra or missing field fails the
    // test as much as a wrong value.
    EXPECT_THAT(fieldsOf(sent("Video.php", 9)[0]),
                UnorderedElementsAre(Pair("type", "9"), Pair("uId", "7"), Pair("vId", "12")));
    EXPECT_THAT(fieldsOf(sent("Video.php", 6)[0]),
                UnorderedElementsAre(Pair("type", "6"), Pair("uId", "7"), Pair("vIsuId", "3"),
                                     Pair("timeFlg", "TIME"), Pair("offset", "0")));
    EXPECT_THAT(fieldsOf(sent("Video.php", 12)[0]),
                UnorderedElementsAre(Pair("type", "12"), Pair("uId", "7"), Pair("vId", "12"),
                                     Pair("timeFlg", "TIME"), Pair("offset", "0")));
    // The header lines must appear in this order. The fan count "12粉丝" comes straight from
    // followCount, and the two items come from related(2).
    EXPECT_TRUE(
        person.expect("label \"车外圆12\"\nbutton \"分享\" <video_share>\n"
                      "button \"缓存\" <video_download>\nbutton \"收藏\" <video_star>\n"
                      "button \"评论(5)\" <video_comment>\nlabel \"数控小李\"\n"
                      "label \"12粉丝\"\nbutton \"订阅\"\nlabel \"数控车床\"\n"
                      "button \"更多视频\"\nitem \"相关0\" \"甲\"\nitem \"相关1\" \"甲\""));
    EXPECT_THAT(person.screen(), Not(HasSubstr("nav"))) << "the player's back button leaves";
    // The video plays at once, from the address the detail gives.
    EXPECT_EQ(screen->playerView()->videoURL(), videoTabServer.url("/v/12.mp4"));
    EXPECT_TRUE(person.expect("player #300 \"画面\" playing"));
    // On Wi-Fi no question is asked, so the player is not marked as paused by the user.
    EXPECT_FALSE(screen->playerView()->isPauseByUser());
}

TEST_F(Detail, AtMostFourRelatedVideosAndAHeaderFilledWhicheverReplyComesFirst) {
    // Pairs of (videos in the reply, items shown): 6 shows 4 because of the cap; 4, 1 and 0 are
    // shown as given.
    const std::pair<int, int> cases[] = {{6, 4}, {4, 4}, {1, 1}, {0, 0}};
    for (const auto& [given, shown] : cases) {
        // Registered before open(), so this round's screen gets this reply instead of the
        // fixture's default.
        server().answer<protocol::video::kCategory>(related(given));
        // The detail comes after the related videos: the header is filled all the same.
        server().answer<protocol::video::kDetail>({.videoDetail = detail()}, {.delaySeconds = 0.2});
        auto screen = open();
        // Every round's screen sends its own category request, so the count to wait for grows by
        // one each round.
        ASSERT_TRUE(waitForSent("Video.php", 6, sent("Video.php", 6).size()));
        settle();
        EXPECT_EQ(screen->suitCollectionView()->numberOfItemsInSection(0), shown) << given;
        EXPECT_EQ(screen->headerView()->DOCNameLabel()->text(), "数控小李");
        // The pop and the half second after it leave the tab's stack as it was before the next
        // round pushes again.
        stack(*tabs, BasisTabBarController::kSkillTab)->popViewController(false);
        harness.runFor(0.5);
    }
}

// The network status of the shared Reachability decides whether the screen asks before playing,
// and every change of it is watched while the screen is shown.
TEST_F(Detail, OnMobileDataItAsksBeforePlayingAndAgainWhenTheNetworkChanges) {
    // Set before open(), so the screen already sees mobile data when it would start playing.
    net::Reachability::shared().setStatus(net::NetworkStatus::ReachableViaWWAN);
    auto screen = open();
    EXPECT_TRUE(
        person.expect("alert \"使用运营商网络,确定观看?\"\n  action \"继续观看\"\n"
                      "  action \"取消\""));
    // While the question stands the player counts as paused by the user. 继续观看 clears that.
    EXPECT_TRUE(screen->playerView()->isPauseByUser());
    ASSERT_TRUE(person.tap("继续观看"));
    EXPECT_FALSE(screen->playerView()->isPauseByUser());

    // A change to Wi-Fi raises no alert. Going back to mobile data asks again.
    net::Reachability::shared().setStatus(net::NetworkStatus::ReachableViaWiFi);
    harness.runFor(0.5);
    EXPECT_THAT(person.screen(), Not(HasSubstr("alert")));
    net::Reachability::shared().setStatus(net::NetworkStatus::ReachableViaWWAN);
    EXPECT_TRUE(person.expect("alert \"使用运营商网络,确定观看?\""));
    ASSERT_TRUE(person.tap("取消"));
    EXPECT_TRUE(screen->playerView()->isPauseByUser());
    // Losing the network raises a different alert from the mobile-data question.
    net::Reachability::shared().setStatus(net::NetworkStatus::NotReachable);
    EXPECT_TRUE(person.expect("alert \"没有网络!\""));
}

// The player's status line: paused at 00:00 of 00:20 after a refusal, then playing, then paused
// again after a trip to the comments.
TEST_F(Detail, TheStatusLineSaysWhatThePlayerDoes) {
    // Mobile data, and the question answered 取消: the movie waits at its start.
    net::Reachability::shared().setStatus(net::NetworkStatus::ReachableViaWWAN);
    auto screen = open();
    ASSERT_TRUE(person.expect("alert \"使用运营商网络,确定观看?\""));
    ASSERT_TRUE(person.tap("取消"));
    // Answering 取消 leaves the movie unstarted, at 00:00 of the 20-second demo.
    EXPECT_TRUE(person.expect("player #300 \"画面\" paused 00:00 / 00:20"));
    net::Reachability::shared().setStatus(net::NetworkStatus::ReachableViaWiFi);
    // play() is called on the player directly rather than through a control on the screen.
    screen->playerView()->play();
    EXPECT_TRUE(person.expect("player #300 \"画面\" playing"));

    // All comments pause the movie; back on the detail it is still paused.
    ASSERT_TRUE(person.tap("评论(5)"));
    // 全部评论 is inside the comments panel opened by the tap before it.
    ASSERT_TRUE(person.tap("全部评论"));
    harness.runFor(1);
    // person.back() returns from the comments screen to the detail screen.
    ASSERT_TRUE(person.back());
    EXPECT_TRUE(person.expect("player #300 \"画面\" paused"));
}

// The detail's uId is set to 7, the same uId every request carries. The tap must be refused on the
// device, and no type-7 request may go out.
TEST_F(Detail, NobodySubscribesToThemselves) {
    auto own = detail();
    own.uId = "7";
    server().answer<protocol::video::kDetail>({.videoDetail = own});
    open();
    const auto tapped = person.tap("订阅");
    // On failure this prints the tap's message and a dump of the screen.
    ASSERT_TRUE(tapped) << tapped.message << "\n" << person.screen();
    EXPECT_TRUE(person.expect("alert \"自己不能订阅自己\""));
    settle();
    // settle() first lets any stray request go out, so an empty list means none was sent.
    EXPECT_TRUE(sent("Video.php", 7).empty());
}

// Subscribing shows a popup and raises the fan count. Unsubscribing lowers it without a popup.
// Each successful toggle posts kRequestUserCenterData once.
TEST_F(Detail, SubscribingCountsUpWithAConfirmationAndUnsubscribingDownWithout) {
    auto screen = open();
    int told = 0;
    // The token keeps the observer registered for the rest of the test. `told` counts the posts.
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        PlayerVideoViewController::kRequestUserCenterData,
        [&](const core::Notification&) { ++told; });
    // The reply's alreadyFollow decides the button's new state: true gives "已订阅", selected.
    server().answer<protocol::video::kToggleSubscription>({.alreadyFollow = true});
    ASSERT_TRUE(person.tap("订阅"));
    EXPECT_TRUE(person.expect("popup\n  label \"已添加订阅!\""));
    // Worked numbers: followCount 12 plus one gives "13粉丝".
    EXPECT_TRUE(person.expect("label \"13粉丝\"\nbutton \"已订阅\" [selected]"));
    EXPECT_THAT(fieldsOf(sent("Video.php", 7)[0]),
                UnorderedElementsAre(Pair("type", "7"), Pair("uId", "7"), Pair("vUId", "2")));
    EXPECT_TRUE(screen->model()->alreadyFollow);
    harness.runFor(2);  // the confirmation goes by itself
    EXPECT_THAT(person.screen(), Not(HasSubstr("已添加订阅!")));

    // Unsubscribing takes the count back from 13 to 12 and shows no popup.
    server().answer<protocol::video::kToggleSubscription>({.alreadyFollow = false});
    ASSERT_TRUE(person.tap("已订阅"));
    EXPECT_TRUE(person.expect("label \"12粉丝\"\nbutton \"订阅\""));
    EXPECT_THAT(person.screen(), Not(HasSubstr("已添加订阅!")));
    // One post for the subscribe and one for the unsubscribe.
    EXPECT_EQ(told, 2);
    EXPECT_EQ(screen->model()->followCount, "12");

    // A refused toggle leaves the button.
    server().setReply<protocol::video::kToggleSubscription>(
        testing_support::FakeReply::json({{"code", 500}, {"msg", "FAIL"}}));
    ASSERT_TRUE(person.tap("订阅"));
    EXPECT_TRUE(person.expect("alert \"请求参数不正确\""));
    EXPECT_FALSE(screen->headerView()->addConcernBtn()->isSelected());
    EXPECT_EQ(told, 2);
}

// The server toggles the subscription on each request. One whose reply never came (the server
// stalled past the time-out) may have been taken, even after a read: the screen reads the detail
// again, and once more a moment later, and shows what the server holds; while that is in doubt a
// tap reads first and toggles only when the server does not already hold what the tap asks for.
TEST_F(Detail, ASubscriptionWhoseReplyNeverCameAgreesWithTheServerBeforeAndAfterTheNextTap) {
    auto screen = open();
    screen->playerView()->pause();  // the time-outs pass with no movie to draw
    // The detail as the server holds it once it has taken the subscribe: alreadyFollow set and 13
    // fans.
    auto subscribed = detail();
    subscribed.alreadyFollow = true;
    subscribed.followCount = "13";
    // The server holds `held` requests by now; the app's clock passes the last one's time-out.
    const auto stallPastTheTimeOut = [&](size_t held) {
        ASSERT_TRUE(server().waitForHeld(held));
        harness.runFor(RequestHelper::kPostTimeoutSeconds + 1);
    };

    // The toggle stalls; the server takes it just after the first read, which the second shows.
    server().answer<protocol::video::kToggleSubscription>({.alreadyFollow = true}, kHeld);
    server().answer<protocol::video::kDetail>({.videoDetail = detail()}, kHeld);
    ASSERT_TRUE(person.tap("订阅"));
    stallPastTheTimeOut(1);
    EXPECT_TRUE(person.expect("alert \"网络连接错误!\""));
    // The second held request is the detail read the screen sends after the failed toggle.
    ASSERT_TRUE(server().waitForHeld(2));
    // Replaces the detail reply before the release, so the read that follows the held one sees the
    // subscription.
    server().answer<protocol::video::kDetail>({.videoDetail = subscribed});
    // The held read is answered with the old, unsubscribed detail. The later read then shows what
    // the server holds.
    server().releaseHeld();
    EXPECT_TRUE(person.expect("label \"13粉丝\"\nbutton \"已订阅\" [selected]"));
    // Three reads so far: the one at open() and the two after the failed toggle.
    EXPECT_EQ(sent("Video.php", 9).size(), 3u);
    ASSERT_TRUE(person.tap("确定"));

    // Still in doubt: the tap reads first; the server holds the subscription, so it toggles.
    server().answer<protocol::video::kToggleSubscription>({.alreadyFollow = false});
    // In doubt, the tap first reads (the fourth type-9 request). The server holds the
    // subscription, so this tap toggles it off (the second type-7 request).
    ASSERT_TRUE(person.tap("已订阅"));
    EXPECT_TRUE(person.expect("label \"12粉丝\"\nbutton \"订阅\""));
    EXPECT_EQ(sent("Video.php", 9).size(), 4u);
    EXPECT_EQ(sent("Video.php", 7).size(), 2u);

    // Known again: a tap toggles at once. It stalls, and so does the read after it.
    server().answer<protocol::video::kToggleSubscription>({.alreadyFollow = true}, kHeld);
    server().answer<protocol::video::kDetail>({.videoDetail = subscribed}, kHeld);
    ASSERT_TRUE(person.tap("订阅"));
    ASSERT_TRUE(server().waitForHeld(1));
    EXPECT_EQ(sent("Video.php", 9).size(), 4u) << "no read before a toggle in no doubt";
    // The toggle times out first, raising an alert. The read after it is the second held request
    // and times out in turn.
    stallPastTheTimeOut(1);
    ASSERT_TRUE(person.tap("确定"));
    stallPastTheTimeOut(2);
    server().releaseHeld();  // to requests the app gave up: nobody hears them
    settle();
    EXPECT_THAT(person.screen(), Not(HasSubstr("alert"))) << "the read's failure is not told";
    // Worked count: 4 earlier reads plus the one after this failed toggle make 5.
    EXPECT_EQ(sent("Video.php", 9).size(), 5u) << "no second read after a failed one";
    // Nothing confirmed the last toggle, so the screen keeps showing what it showed before it.
    EXPECT_TRUE(person.expect("label \"12粉丝\"\nbutton \"订阅\""));

    // The next tap reads first: the server holds what it asks for, so nothing is toggled.
    server().answer<protocol::video::kDetail>({.videoDetail = subscribed});
    ASSERT_TRUE(person.tap("订阅"));
    EXPECT_TRUE(person.expect("popup\n  label \"已添加订阅!\""));
    EXPECT_TRUE(person.expect("label \"13粉丝\"\nbutton \"已订阅\" [selected]"));
    // Three toggles in all, sent by the taps on 订阅, 已订阅 and 订阅 earlier; this tap sent none.
    EXPECT_EQ(sent("Video.php", 7).size(), 3u);
    // 5 earlier reads plus this tap's read make 6.
    EXPECT_EQ(sent("Video.php", 9).size(), 6u);
}

// The star flips on the tap, before any reply. A failed add puts it back and leaves the model
// unchanged.
TEST_F(Detail, AFavouriteTogglesAtOnceAndARefusedToggleIsUndone) {
    auto screen = open();
    server().answer<protocol::video::kAddFavourite>();
    server().answer<protocol::video::kRemoveFavourites>();
    ASSERT_TRUE(person.tap("收藏"));
    // Checked before waiting for the request, so the selection does not depend on the reply.
    EXPECT_TRUE(screen->headerView()->starBtn()->isSelected());
    ASSERT_TRUE(waitForSent("Video.php", 8));
    EXPECT_THAT(fieldsOf(sent("Video.php", 8)[0]),
                UnorderedElementsAre(Pair("type", "8"), Pair("uId", "7"), Pair("vId", "12")));
    ASSERT_TRUE(person.tap("收藏"));
    EXPECT_FALSE(screen->headerView()->starBtn()->isSelected());
    // Removing uses type 15 with a list of ids, not the type 8 that adds.
    ASSERT_TRUE(waitForSent("Video.php", 15));
    EXPECT_THAT(
        fieldsOf(sent("Video.php", 15)[0]),
        UnorderedElementsAre(Pair("type", "15"), Pair("uId", "7"), Pair("vIds", "[\n  \"12\"\n]")));
    settle();
    EXPECT_FALSE(screen->headerView()->starBtn()->isSelected());

    // From here every add is refused with code 500.
    server().setReply<protocol::video::kAddFavourite>(
        testing_support::FakeReply::json({{"code", 500}, {"msg", "FAIL"}}));
    ASSERT_TRUE(person.tap("收藏"));
    EXPECT_TRUE(person.expect("alert \"请求参数不正确\""));
    EXPECT_FALSE(screen->headerView()->starBtn()->isSelected()) << "put back";
    EXPECT_FALSE(screen->model()->alreadyCollect);
    ASSERT_TRUE(person.tap("确定"));
    // Losing the network raises its own alert first, which the next tap dismisses.
    net::Reachability::shared().setStatus(net::NetworkStatus::NotReachable);
    ASSERT_TRUE(person.tap("确定"));  // the screen tells of the lost network first
    // With no network the tap shows "没有网络!" and the star stays off.
    ASSERT_TRUE(person.tap("收藏"));
    EXPECT_TRUE(person.expect("alert \"没有网络!\""));
    EXPECT_FALSE(screen->headerView()->starBtn()->isSelected());
}

// The cache button adds one record to the download engine. Once the file is complete, a new screen
// shows the button done and plays the local file.
TEST_F(Detail, TheCacheButtonHandsTheVideoToTheEngineAndShowsACachedOneDone) {
    auto screen = open();
    ASSERT_TRUE(person.tap("缓存"));
    EXPECT_TRUE(person.expect("popup\n  label \"已添加至缓存!\""));
    // The engine is a shared instance; the test expects exactly one record in it.
    auto& engine = DownloadManager::sharedInstance();
    const auto records = engine.sessionModelsArray();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].url, videoTabServer.url("/v/12.mp4"));
    EXPECT_EQ(records[0].vID, "12");
    // isid is the category passed to open(), "3", and videoAvatarURL is the detail's vCover.
    EXPECT_EQ(records[0].isid, "3");
    EXPECT_EQ(records[0].fileTitle, "车外圆12");
    EXPECT_EQ(records[0].videoAvatarURL, "cover.png");

    // Complete in the cache: the next screen shows the button done, and plays the file.
    const std::string url = videoTabServer.url("/v/12.mp4");
    // Runs virtual time until the engine marks the address complete, then compares the cached file
    // with the served bytes.
    ASSERT_TRUE(harness.runUntil([&] { return engine.isCompletion(url); }));
    EXPECT_TRUE(core::readFile(*DownloadManager::cacheFilePath(url)) ==
                media_testing::demoMovieBytes(kMovie));
    stack(*tabs, BasisTabBarController::kSkillTab)->popViewController(false);
    harness.runFor(2);
    // Reopening pushes a new screen onto the same tab, since `tabs` is kept.
    auto again = open();
    // A complete cache shows the downloaded picture, selected and disabled.
    EXPECT_TRUE(person.expect("button \"缓存\" <video_downloaded> [selected] [disabled]"));
    EXPECT_TRUE(again->playerView()->isLocalVideo());
}

// Tapping a related video loads its detail into the same screen and clears what the previous video
// set on the header.
TEST_F(Detail, ARelatedVideoReplacesTheVideoAndClearsWhatTheLastOneLeft) {
    auto screen = open();
    ASSERT_TRUE(person.expect("item \"相关0\" \"甲\""));
    // The last video left its cache mark and its comment count on the header.
    screen->headerView()->downLoadVideoBtn()->setSelected(true);
    screen->headerView()->downLoadVideoBtn()->setEnabled(false);
    auto next = detail("40");
    // A comment count of 0 checks that the button is rewritten as "评论(0)", not left at "评论(5)".
    next.commentCount = "0";
    server().answer<protocol::video::kDetail>({.videoDetail = next});
    server().serveBytes("/v/40.mp4", media_testing::demoMovieBytes(kMovie), "video/mp4");
    ASSERT_TRUE(person.tap("相关0"));
    EXPECT_TRUE(person.expect("label \"车外圆40\""));
    EXPECT_EQ(screen->videoID(), "40");
    EXPECT_TRUE(person.expect("button \"缓存\" <video_download>\n"));
    EXPECT_TRUE(person.expect("button \"评论(0)\""));
    // The second type-12 request is video 40's comments, after video 12's.
    ASSERT_TRUE(waitForSent("Video.php", 12, 2));
    EXPECT_THAT(fieldsOf(sent("Video.php", 9).back()), Contains(Pair("vId", "40")));
    EXPECT_THAT(fieldsOf(sent("Video.php", 12).back()), Contains(Pair("vId", "40")));
    EXPECT_EQ(screen->playerView()->videoURL(), videoTabServer.url("/v/40.mp4"));
    // The player stays in the screen's own view after the switch.
    EXPECT_EQ(screen->playerView()->superview(), screen->view());
    // Only one category request in total: switching videos keeps the related list's category.
    EXPECT_EQ(sent("Video.php", 6).size(), 1u) << "the category stays";
}

// A related video whose detail never comes (the server stalled past the time-out): the screen
// stays on the video it shows, its player with it, and every action is that video's.
TEST_F(Detail, ARelatedVideoThatCannotLoadLeavesTheScreenAndItsActionsOnTheVideoShown) {
    auto screen = open();
    ASSERT_TRUE(person.expect("item \"相关0\" \"甲\""));
    auto other = detail("40");
    // uId 3 would show up as vUId 3 in a subscribe request if the screen took this unloaded
    // detail.
    other.uId = "3";
    server().answer<protocol::video::kDetail>({.videoDetail = other}, kHeld);
    ASSERT_TRUE(person.tap("相关0"));
    ASSERT_TRUE(server().waitForHeld(1));
    // The held detail times out one second past the POST time-out and raises "网络连接错误!".
    harness.runFor(RequestHelper::kPostTimeoutSeconds + 1);
    ASSERT_TRUE(person.tap("确定"));  // "网络连接错误!"

    EXPECT_EQ(screen->videoID(), "12");
    EXPECT_TRUE(person.expect("label \"车外圆12\"\nbutton \"分享\""));
    EXPECT_TRUE(person.expect("item \"相关0\" \"甲\"\n"));  // not marked
    EXPECT_TRUE(person.expect("player #300 \"画面\" paused"));
    EXPECT_EQ(screen->playerView()->videoURL(), videoTabServer.url("/v/12.mp4"));
    // Video 40's comments were never requested.
    EXPECT_EQ(sent("Video.php", 12).size(), 1u) << "no comments of the video not shown";

    // Each action that follows must carry video 12, or its author 2, as sent in the requests and
    // the cache record.
    ASSERT_TRUE(person.tap("收藏"));
    ASSERT_TRUE(waitForSent("Video.php", 8));
    EXPECT_EQ(sent("Video.php", 8)[0].field("vId"), "12");
    ASSERT_TRUE(person.tap("订阅"));
    ASSERT_TRUE(waitForSent("Video.php", 7));
    EXPECT_EQ(sent("Video.php", 7)[0].field("vUId"), "2");
    ASSERT_TRUE(person.tap("评论(5)"));
    // The comment field is found by its tag and filled.
    ASSERT_TRUE(person.fill(PlayerVideoViewController::kCommentFieldTag, "好视频"));
    ASSERT_TRUE(person.tap("发送"));
    ASSERT_TRUE(waitForSent("Video.php", 10));
    EXPECT_EQ(sent("Video.php", 10)[0].field("vId"), "12");
    ASSERT_TRUE(person.tap("关闭"));
    harness.runFor(0.5);
    ASSERT_TRUE(person.tap("缓存"));
    const auto records = DownloadManager::sharedInstance().sessionModelsArray();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].vID, "12");
    EXPECT_EQ(records[0].url, videoTabServer.url("/v/12.mp4"));
}

// The share popup opens and closes from the header. 更多视频 pushes the category's list with the
// category id and name.
TEST_F(Detail, TheCategorysOtherVideosAndTheSharePanelOpenFromTheHeader) {
    open(5);
    ASSERT_TRUE(person.tap("分享"));
    EXPECT_TRUE(person.expect("popup\n  label \"分享到\"\n  button \"QQ\" <share_qq>"));
    ASSERT_TRUE(person.tap("关闭"));
    harness.runFor(0.5);
    EXPECT_THAT(person.screen(), Not(HasSubstr("分享到")));

    ASSERT_TRUE(person.tap("更多视频"));
    auto more = std::dynamic_pointer_cast<MoreVideoViewController>(
        stack(*tabs, BasisTabBarController::kSkillTab)->topViewController());
    ASSERT_TRUE(more);
    // The number passed to open(5) arrives as the integer 5, and the name comes from the detail's
    // isuName.
    EXPECT_EQ(more->isID(), 5);
    EXPECT_EQ(more->isName(), "数控车床");
}

// Full screen turns to landscape, hides the related list and fills the view. Locking stops
// rotation until the back button.
TEST_F(Detail, FullScreenTurnsTheInterfaceAndTheLockHoldsIt) {
    auto screen = open();
    ASSERT_TRUE(person.expect("player #300 \"画面\" playing"));
    auto& application = ui::Application::shared();
    ASSERT_TRUE(person.tap("fullscreen"));
    EXPECT_TRUE(ui::isLandscape(application.interfaceOrientation()));
    // In full screen the player's frame equals the screen's bounds.
    EXPECT_EQ(screen->playerView()->frame(), screen->view()->bounds()) << "the player fills it";
    EXPECT_TRUE(screen->suitCollectionView()->isHidden());
    EXPECT_FALSE(screen->isDirectionofScreen());

    ASSERT_TRUE(person.tap("unlock-nor"));
    EXPECT_TRUE(screen->playerView()->isLocked());
    // While the player is locked, the tab controller refuses to autorotate, so "turn portrait"
    // leaves the interface landscape.
    EXPECT_FALSE(tabs->shouldAutorotate());
    ASSERT_TRUE(person.execute("turn portrait"));
    EXPECT_TRUE(ui::isLandscape(application.interfaceOrientation())) << "locked";
    EXPECT_TRUE(screen->playerView()->isFullScreen());

    // The back button unlocks and asks for portrait; the screen stays.
    ASSERT_TRUE(person.tap("back_full"));
    EXPECT_FALSE(screen->playerView()->isLocked());
    EXPECT_EQ(application.interfaceOrientation(), ui::InterfaceOrientation::Portrait);
    EXPECT_FALSE(screen->suitCollectionView()->isHidden());
    EXPECT_EQ(stack(*tabs, BasisTabBarController::kSkillTab)->topViewController(), screen);
    // A face-up turn is neither portrait nor landscape; the flag stays false.
    ASSERT_TRUE(person.execute("turn face-up"));
    EXPECT_FALSE(screen->isDirectionofScreen());
}

// A system back from the player always acts through its own back button. The first back only
// brings full screen back upright; a back while upright leaves the screen.
TEST_F(Detail, BackOnThePlayerIsItsBackButtonBroughtBackWhereItFaded) {
    auto screen = open();
    ASSERT_TRUE(person.expect("player #300 \"画面\" playing"));
    auto& application = ui::Application::shared();
    ASSERT_TRUE(person.tap("fullscreen"));
    ASSERT_TRUE(person.tap("unlock-nor"));

    // Locked full screen: back unlocks and returns to portrait; the screen stays.
    ASSERT_TRUE(person.execute("back"));
    EXPECT_FALSE(screen->playerView()->isLocked());
    EXPECT_EQ(application.interfaceOrientation(), ui::InterfaceOrientation::Portrait);
    EXPECT_EQ(stack(*tabs, BasisTabBarController::kSkillTab)->topViewController(), screen);

    // Full screen, paused, with the bars faded out: back does as a person does, a tap on the
    // picture to bring the bars, then their back button, which returns to portrait; no movie
    // starts and the screen stays.
    ASSERT_TRUE(person.tap("fullscreen"));
    harness.runFor(1);
    ASSERT_TRUE(person.tap("pause"));
    // Hides the controls directly, so the back button's alpha is 0 when back is sent.
    screen->playerView()->hidecontrollerView();
    harness.runFor(1);
    ASSERT_EQ(screen->playerView()->controllerView()->backBtn()->alpha(), 0);
    ASSERT_TRUE(person.execute("back"));
    EXPECT_EQ(application.interfaceOrientation(), ui::InterfaceOrientation::Portrait);
    // Returning upright does not start the paused movie.
    EXPECT_EQ(screen->playerView()->state(), CTPPlayerState::Paused);
    EXPECT_EQ(stack(*tabs, BasisTabBarController::kSkillTab)->topViewController(), screen);

    // Upright and playing, the bars faded again: back leaves the screen the same way.
    ASSERT_TRUE(person.tap("play"));
    // Waiting one second past the fade delay makes the controls fade by themselves this time.
    harness.runFor(CTPPlayerView::kFadeOutDelay + 1);
    ASSERT_EQ(screen->playerView()->controllerView()->backBtn()->alpha(), 0);
    ASSERT_TRUE(person.execute("back"));
    harness.runFor(1);
    // Upright, back pops the screen, so another controller is on top.
    EXPECT_NE(stack(*tabs, BasisTabBarController::kSkillTab)->topViewController(), screen);
}

// When the detail never comes (no network, a video deleted meanwhile) the player gets no
// address, and a movie that cannot load fails: long after the controls would have faded, the
// back button still leaves the screen, and held sideways it first turns upright.
TEST_F(Detail, AnEmptyPlayerStillLeavesByItsBackButton) {
    // Offline turns the network off, Refused answers the detail with code 500 and empty data, and
    // UnloadableMovie points vURL at a path the server does not serve.
    enum class Reply { Offline, Refused, UnloadableMovie };
    struct Case {
        const char* why;
        Reply detail;
        const char* leave;
        bool sideways;
    };
    // Each case names its reason, its reply, how it leaves (a system back or a tap on back_full)
    // and whether it is first turned sideways.
    const Case cases[] = {
        {"offline", Reply::Offline, "back", false},
        {"offline", Reply::Offline, "tap back_full", false},
        {"deleted", Reply::Refused, "back", false},
        {"deleted, held sideways", Reply::Refused, "back", true},
        {"a movie that cannot load", Reply::UnloadableMovie, "back", false},
    };
    // The tab is shown once, outside the loop, since the screens here are pushed by hand rather
    // than by open().
    tabs = showVideoTab();
    const auto& videos = stack(*tabs, BasisTabBarController::kSkillTab);
    auto& application = ui::Application::shared();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // The shared status persists between rounds, so each round sets it again.
        net::Reachability::shared().setStatus(c.detail == Reply::Offline
                                                  ? net::NetworkStatus::NotReachable
                                                  : net::NetworkStatus::ReachableViaWiFi);
        if (c.detail == Reply::Refused) {
            server().setReply<protocol::video::kDetail>(
                testing_support::FakeReply::json({{"code", 500}, {"data", core::Json::object()}}));
        } else if (c.detail == Reply::UnloadableMovie) {
            auto broken = detail();
            broken.vURL = videoTabServer.url("/v/missing.mp4");
            server().answer<protocol::video::kDetail>({.videoDetail = broken});
        }
        auto screen = ui::make<PlayerVideoViewController>();
        screen->setVideoID("12");
        screen->setIsuId("3");
        BasisViewController::hideTabbar(screen);
        videos->pushViewController(screen, false);
        settle();
        // Dismisses every alert the round raised. The loop ends when a tap on 确定 fails.
        while (person.tap("确定")) {
        }
        if (c.detail == Reply::UnloadableMovie) {
            ASSERT_TRUE(person.expect("player #300 \"画面\" failed"));
        } else {
            ASSERT_TRUE(person.expect("player #300 \"画面\" empty"));
            // Without a detail the screen has no model.
            ASSERT_FALSE(screen->model());
        }
        // One second past the fade delay, so the controls would have faded if they fade at all.
        harness.runFor(CTPPlayerView::kFadeOutDelay + 1);

        if (c.sideways) {
            ASSERT_TRUE(person.execute("turn landscape-left"));
            EXPECT_TRUE(ui::isLandscape(application.interfaceOrientation()));
            EXPECT_TRUE(screen->playerView()->isFullScreen());
            // Held sideways, the first leave only turns upright and the screen stays on top.
            ASSERT_TRUE(person.execute(c.leave));
            EXPECT_EQ(application.interfaceOrientation(), ui::InterfaceOrientation::Portrait);
            EXPECT_EQ(videos->topViewController().get(), screen.get()) << "upright first";
        }
        ASSERT_TRUE(person.execute(c.leave));
        harness.runFor(1);
        EXPECT_NE(videos->topViewController().get(), screen.get());
        // After the pop the video tab is selected again.
        EXPECT_TRUE(person.expect("tab \"技术流\" [selected]"));
    }
    // The shared status is put back to Wi-Fi after the last round.
    net::Reachability::shared().setStatus(net::NetworkStatus::ReachableViaWiFi);
}

// A popped detail screen is freed together with its player item, and removes the observers it
// added.
TEST_F(Detail, APoppedDetailScreenGoesAwayWithItsPlayerAndEndsItsReads) {
    const std::string& bytes = media_testing::demoMovieBytes(kMovie);
    // Serves half the movie and then stalls, so the player item still has a read open when the
    // screen is popped.
    server().serveStalling("/v/12.mp4", bytes, bytes.size() / 2);
    auto& center = core::NotificationCenter::defaultCenter();
    // Counts taken before opening, so the screen's own observers can be told apart from others.
    const size_t networkObservers = center.observerCount(net::Reachability::kChangedNotification);
    // The keyboard manager observes for the whole context; the screen's observers are counted.
    svc::KeyboardManager::shared();
    const size_t keyboardObservers = center.observerCount(ui::kKeyboardWillShowNotification);
    // Weak pointers watch the screen and the player item without keeping them alive.
    std::weak_ptr<PlayerVideoViewController> gone;
    std::weak_ptr<media::PlayerItem> item;
    {
        auto screen = open();
        ASSERT_TRUE(server().waitForHeld(1));
        ASSERT_TRUE(person.tap("评论(5)"));
        ASSERT_TRUE(person.tap("关闭"));
        gone = screen;
        item = screen->playerView()->playerItem();
        ASSERT_FALSE(item.expired());
        // The open screen adds exactly one reachability observer.
        EXPECT_EQ(center.observerCount(net::Reachability::kChangedNotification),
                  networkObservers + 1);
    }
    harness.runFor(0.6);
    // back_full pops the screen while it is upright.
    ASSERT_TRUE(person.tap("back_full"));
    harness.runFor(1);
    EXPECT_TRUE(gone.expired()) << "nothing holds a popped detail screen";
    EXPECT_TRUE(item.expired()) << "and its movie's reads end";
    // After the pop, the reachability and keyboard observer counts are back to their counts before
    // opening, and the device no longer generates orientation notifications.
    EXPECT_EQ(center.observerCount(net::Reachability::kChangedNotification), networkObservers);
    EXPECT_EQ(center.observerCount(ui::kKeyboardWillShowNotification), keyboardObservers);
    EXPECT_FALSE(ui::Device::current().isGeneratingDeviceOrientationNotifications());
    EXPECT_TRUE(person.expect("tab \"技术流\" [selected]"));
    EXPECT_TRUE(person.expect("nav")) << "the bar is back";
    harness.runFor(10);
}

// The header buttons lay out their title and picture from the content rectangle.
TEST(HeaderButtons, DrawTheirPictureAboveTheirTitle) {
    struct Case {
        ui::Rect content;
        ui::Rect title;
        ui::Rect action;  // PlayVideoBtn's picture
        ui::Rect share;   // ShareBtn's picture
    };
    // Worked numbers for the first case, content 93.75 by 66: the title is the bottom third, y 44
    // and height 22. PlayVideoBtn's 46-point picture sits at x (93.75 − 46) / 2 = 23.875.
    // ShareBtn's 60-point picture sits at x (93.75 − 60) / 2 − 2.5 = 14.375.
    const Case cases[] = {
        {{0, 0, 93.75, 66}, {0, 44, 93.75, 22}, {23.875, 0, 46, 46}, {14.375, 0, 60, 60}},
        {{5, 3, 100, 90}, {5, 60, 100, 30}, {27, 3, 46, 46}, {17.5, 3, 60, 60}},
    };
    // In the second case the picture's x comes from the width alone, (100 − 46) / 2 = 27, while
    // its y takes the origin 3. The title's y is 90 × 2 / 3 = 60, while its x takes the origin 5.
    for (const auto& c : cases) {
        EXPECT_EQ(PlayVideoBtn::titleRectForContentRect(c.content), c.title);
        EXPECT_EQ(ShareBtn::titleRectForContentRect(c.content), c.title);
        EXPECT_EQ(PlayVideoBtn::imageRectForContentRect(c.content), c.action);
        EXPECT_EQ(ShareBtn::imageRectForContentRect(c.content), c.share);
    }
}

}  // namespace
}  // namespace video_test
