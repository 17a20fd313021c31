// A send whose reply is lost, end to end: the server stalls past the app's time-out while it
// holds the send, stores it once it goes on, and the person's retry stores nothing again.
#include <gtest/gtest.h>

#include "support/AppProcess.h"
#include "support/DevServerProcess.h"
#include "support/SignedInApp.h"
#include "support/TempHome.h"

namespace testing_support {
namespace {

constexpr const char* kPostCommentedOn = "车M24×2外螺纹，进刀方法对比";
constexpr const char* kLostReplyComment = "丢了回复的评论";

// The demo account signed in on the app and the local server, which the test stops in its
// tracks. Its connections outlast the stop (their idle and head times are the stop's margin), and
// a command waits for the app only briefly, so that a request the stopped server holds does not
// keep it stopped through a whole settle.
class LostRepliesAgainstServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.started()) << server.output();
        user = signInDemo(server, home.path());
        ASSERT_FALSE(user.is_null()) << server.output();
        app = std::make_unique<AppProcess>(AppProcess::Options{
            .serverUrl = server.baseUrl(), .home = home.path(), .settleLimit = 2});
        ASSERT_TRUE(app->started()) << app->output();
    }
    void TearDown() override {
        if (app) {
            EXPECT_EQ(app->quit(), 0) << app->output();
        }
        EXPECT_EQ(server.stop(), 0) << server.output();
    }
    ::testing::AssertionResult step(const std::string& command) {
        const auto done = app->run(command);
        if (done.ok) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << command << "\n" << done.output;
    }

    // An "Article.php" operation as the app's user, from the test.
    nlohmann::json article(std::map<std::string, std::string> fields) {
        fields["uId"] = user["userId"].get<std::string>();
        fields["access_code"] = user["accessCode"].get<std::string>();
        fields["offset"] = "0";
        fields["timeFlg"] = "2100-01-01 00:00:00:000";
        return server.post("Article.php", fields);
    }
    // The comments on the post that say `text`.
    int commentsSaying(const std::string& text) {
        std::string postId;
        const auto posts = article({{"type", "10"}});
        for (const auto& post : posts["data"]["articles"]) {
            if (post["artTitle"] == kPostCommentedOn) {
                postId = post["artId"].get<std::string>();
            }
        }
        int count = 0;
        const auto detail = article({{"type", "7"}, {"artId", postId}});
        for (const auto& group : detail["data"]["artComReply"]["commentReply"]) {
            for (const auto& item : group) {
                count += item.value("content", "") == text ? 1 : 0;
            }
        }
        return count;
    }

    DevServerProcess server{{"--idle-time", "60", "--head-time", "60"}};
    TempDir home;
    nlohmann::json user;
    std::unique_ptr<AppProcess> app;
};

// The comment is sent while the server is stopped; past the 15-second time-out the app says so
// and keeps the text. The server, let go, stores the comment; sent again, it is answered as the
// first was and the post has the comment once.
TEST_F(LostRepliesAgainstServerTest, ACommentSentAgainAfterALostReplyIsStoredOnce) {
    ASSERT_TRUE(step("tap 机械圈"));
    ASSERT_TRUE(step(std::string("expect ") + kPostCommentedOn));
    ASSERT_TRUE(step(std::string("tap ") + kPostCommentedOn));
    ASSERT_TRUE(step("expect field #900"));
    ASSERT_TRUE(step(std::string("fill #900 ") + kLostReplyComment));
    server.freeze();
    ASSERT_TRUE(step("tap 发送"));
    ASSERT_TRUE(step("wait 16"));
    ASSERT_TRUE(step("expect 网络连接错误!"));
    ASSERT_TRUE(step("tap 确定"));
    ASSERT_TRUE(step(std::string("expect ") + kLostReplyComment));
    server.thaw();
    ASSERT_TRUE(server.waitForLog("Article.php type 5: 200")) << server.log();

    ASSERT_TRUE(step("tap 发送"));
    EXPECT_TRUE(server.waitForLog("Article.php type 5: 200 (a repeat of a send answered before)"))
        << server.log();
    EXPECT_EQ(commentsSaying(kLostReplyComment), 1);
}

}  // namespace
}  // namespace testing_support
