// The video tab, the detail screen with its player and the subscribed list: the real app against
// the real local server and its seeded videos.
#include <gtest/gtest.h>

#include "devserver/seed/DemoAccount.h"
#include "support/AppProcess.h"
#include "support/DevServerProcess.h"
#include "support/TempHome.h"

namespace testing_support {
namespace {

class VideosAgainstServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.started()) << server.output();
        const auto reply = server.post("Login.php", {{"type", "2"},
                                                     {"uMark", devserver::demo::kPhone},
                                                     {"uPsd", devserver::demo::kPassword}});
        ASSERT_EQ(reply["code"], 200) << reply;
        AppProcess::storeSignedInUser(home.path(), reply["data"], reply["data"]["accessCode"]);
        app = std::make_unique<AppProcess>(
            AppProcess::Options{.serverUrl = server.baseUrl(), .home = home.path()});
        ASSERT_TRUE(app->started()) << app->output();
    }
    void TearDown() override {
        if (app) {
            EXPECT_EQ(app->quit(), 0) << app->output();
        }
        EXPECT_EQ(server.stop(), 0) << server.output();
    }

    // A step a person takes; the test stops at the first that fails.
    ::testing::AssertionResult step(const std::string& command) {
        const auto done = app->run(command);
        if (done.ok) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << command << "\n" << done.output;
    }

    DevServerProcess server;
    TempDir home;
    std::unique_ptr<AppProcess> app;
};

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
    ASSERT_TRUE(step("wait 3"));  // the confirmation goes by itself
    ASSERT_TRUE(step("tap 画面"));
    ASSERT_TRUE(step("tap back_full"));
    ASSERT_TRUE(step("expect tab \"技术流\" [selected]"));
    ASSERT_TRUE(step("tap 订阅"));
    ASSERT_TRUE(step("expect item \"数控小李\""));
    ASSERT_TRUE(step("expect \"螺纹王师傅\""));
    EXPECT_TRUE(server.waitForLog("User.php type 11: 200")) << server.log();
}

}  // namespace
}  // namespace testing_support
