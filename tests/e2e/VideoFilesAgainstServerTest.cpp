// The offline cache and the upload of a user's own video: the real app against the real local
// server. The server sends its files slowly, so that a download's progress shows. Both screens
// open by class name until the personal centre's menus open them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/media/DemoMovie.h"
#include "support/SignedInApp.h"

namespace testing_support {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class VideoFilesAgainstServerTest : public SignedInAppTest {
  protected:
    // 40 KB a second: a seeded movie of about 80 KB takes two seconds, of real time: the app
    // runs on the real clock.
    VideoFilesAgainstServerTest() : SignedInAppTest({"--file-rate", "40"}, false) {}
};

TEST_F(VideoFilesAgainstServerTest, CacheAVideoWatchItsProgressAndPlayItWithoutTheNetwork) {
    ASSERT_TRUE(step("tap 技术流"));
    ASSERT_TRUE(step("tap 车外圆的进刀与退刀"));
    ASSERT_TRUE(step("expect label \"数控小李\""));
    ASSERT_TRUE(step("tap 缓存"));
    ASSERT_TRUE(step("expect 已添加至缓存!"));

    // The offline cache follows the download in its row until it is finished.
    ASSERT_TRUE(step("open UserCacheViewController"));
    ASSERT_TRUE(step("expect 我的缓存"));
    ASSERT_TRUE(step("expect 车外圆的进刀与退刀"));
    ASSERT_TRUE(step("expect progress"));
    ASSERT_TRUE(step("expect KB/79.63 KB\""));
    ASSERT_TRUE(step("expect row \"车外圆的进刀与退刀\" \"未观看\" \"79.63 KB\""));

    // Opened again, the video plays from the cache: with the network off and the server gone (a
    // stream at 40 KB a second would not have half of it yet) it still plays to its end.
    ASSERT_TRUE(step("back"));
    ASSERT_TRUE(step("tap back_full"));
    ASSERT_TRUE(step("tap 车外圆的进刀与退刀"));
    ASSERT_TRUE(step("expect player #300 \"画面\" playing"));
    ASSERT_TRUE(step("network none"));
    ASSERT_TRUE(step("expect alert \"没有网络!\""));
    ASSERT_TRUE(step("tap 确定"));
    EXPECT_EQ(server.stop(), 0) << server.output();
    ASSERT_TRUE(step("expect player #300 \"画面\" ended 00:04 / 00:04"));

    // Opened from 我的缓存 with neither: the screen says "没有网络!" once, plays the cached file
    // under the record's title, and what needs the server (the favourite, the comments) says so
    // and stays empty; every panel and the screen can be left.
    ASSERT_TRUE(step("back"));
    ASSERT_TRUE(step("tap 我"));
    ASSERT_TRUE(step("tap 确定"));  // the centre's counts cannot come either
    ASSERT_TRUE(step("tap 我的缓存"));
    ASSERT_TRUE(step("tap 车外圆的进刀与退刀"));
    ASSERT_TRUE(step("expect alert \"没有网络!\""));
    ASSERT_TRUE(step("tap 确定"));
    EXPECT_THAT(app->run("screen").output, Not(HasSubstr("alert"))) << "said once";
    ASSERT_TRUE(step("expect player #300 \"画面\" playing"));
    ASSERT_TRUE(step("expect label \"车外圆的进刀与退刀\""));
    ASSERT_TRUE(step("expect button \"缓存\" <video_downloaded> [selected] [disabled]"));

    ASSERT_TRUE(step("tap 收藏"));
    ASSERT_TRUE(step("expect alert \"没有网络!\""));
    ASSERT_TRUE(step("tap 确定"));
    ASSERT_TRUE(step("expect button \"收藏\" <video_star>"));
    ASSERT_TRUE(step("tap 评论(0)"));
    ASSERT_TRUE(step("expect popup"));
    EXPECT_THAT(app->run("screen").output, Not(HasSubstr("row"))) << "no comments";
    ASSERT_TRUE(step("back"));  // the panel's 关闭
    EXPECT_THAT(app->run("screen").output, Not(HasSubstr("popup")));

    ASSERT_TRUE(step("expect player #300 \"画面\" ended 00:04 / 00:04"));
    ASSERT_TRUE(step("back"));
    ASSERT_TRUE(step("expect nav \"我的缓存\""));
}

TEST_F(VideoFilesAgainstServerTest, UploadAMovieFindItInTheOwnVideosAndTheGridAndPlayIt) {
    TempDir elsewhere;
    const auto movie = elsewhere.path() / "turning.mp4";
    std::string error;
    ASSERT_TRUE(media::writeDemoMovie(movie, {.width = 160, .height = 120, .seconds = 3.0}, &error))
        << error;

    ASSERT_TRUE(step("open UserUploadVideoViewController"));
    ASSERT_TRUE(step("expect 上传视频"));
    ASSERT_TRUE(step("tap uploadVideoIcon"));
    ASSERT_TRUE(step("tap 本地视频"));
    ASSERT_TRUE(step("pick " + movie.string()));
    ASSERT_TRUE(step("expect 完善视频信息"));
    ASSERT_TRUE(step("fill #601 梯形螺纹的分层车削"));
    ASSERT_TRUE(step("fill #602 先粗后精,每层留余量"));
    ASSERT_TRUE(step("expect label \"30\""));
    // Text pasted past the description's 40 is cut to 40.
    ASSERT_TRUE(step(
        "pasteboard ，再用牙型样板对一下刀尖，最后光一刀去毛刺，量一量中径，合格了再卸下工件"));
    ASSERT_TRUE(step("hold #602"));
    ASSERT_TRUE(step("tap 粘贴"));
    ASSERT_TRUE(step(
        "expect \"| "
        "先粗后精,每层留余量，再用牙型样板对一下刀尖，最后光一刀去毛刺，量一量中径，合格\\n\""));
    ASSERT_TRUE(step("expect label \"0\""));
    ASSERT_TRUE(step("tap 视频分类"));
    ASSERT_TRUE(step("expect 数控车床"));
    ASSERT_TRUE(step("tap 数控车床"));
    ASSERT_TRUE(step("tap 完成"));
    ASSERT_TRUE(step("expect field \"数控车床\""));
    ASSERT_TRUE(step("tap 上传"));
    ASSERT_TRUE(step("expect alert \"上传完成\""));
    EXPECT_TRUE(server.waitForLog("Video.php type 1: 200")) << server.log();
    ASSERT_TRUE(step("tap 确定"));
    ASSERT_TRUE(step("expect 梯形螺纹的分层车削"));
    ASSERT_TRUE(step("expect 上传"));

    // In the video tab's grid, the newest of its category; it plays.
    ASSERT_TRUE(step("back"));
    ASSERT_TRUE(step("tap 技术流"));
    ASSERT_TRUE(step("expect item \"梯形螺纹的分层车削\" \"老车工\""));
    ASSERT_TRUE(step("tap 梯形螺纹的分层车削"));
    ASSERT_TRUE(step("expect player #300 \"画面\" playing"));
    ASSERT_TRUE(step("expect 00:03"));
}

}  // namespace
}  // namespace testing_support
