// The forum end to end: the real tornivo against the real tornivo-devserver.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "devserver/seed/DemoAccount.h"
#include "platform/core/Files.h"
#include "platform/ui/Image.h"
#include "support/AppProcess.h"
#include "support/DevServerProcess.h"
#include "support/SignedInApp.h"
#include "support/TempHome.h"

namespace testing_support {
namespace {

constexpr const char* kFirstPost = "车M24×2外螺纹，进刀方法对比";

class ForumAgainstServerTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(server.started()) << server.output(); }
    void TearDown() override { EXPECT_EQ(server.stop(), 0) << server.output(); }

    // Signs the demo account in; the app is started with its record and access code.
    void signIn() {
        user = signInDemo(server, home.path());
        ASSERT_FALSE(user.is_null()) << server.output();
    }
    // An "Article.php" operation as the app's user, from the test.
    nlohmann::json article(int type, std::map<std::string, std::string> fields = {}) {
        fields["type"] = std::to_string(type);
        fields["uId"] = user["userId"].get<std::string>();
        fields["access_code"] = user["accessCode"];
        return server.post("Article.php", fields);
    }
    nlohmann::json recommended(int page = 0) {
        return article(10, {{"offset", std::to_string(page)},
                            {"timeFlg", "2100-01-01 00:00:00:000"}})["data"]["articles"];
    }
    nlohmann::json detail(const std::string& id) {
        return article(7, {{"artId", id},
                           {"offset", "0"},
                           {"timeFlg", "2100-01-01 00:00:00:000"}})["data"]["artComReply"];
    }
    // A picture for the photo picker.
    std::string pictureFile(const std::string& name, double width, double height) {
        const auto bytes = ui::Image::filled({width, height}, ui::Color::gray())->pngData();
        const auto path = home.path() / name;
        EXPECT_TRUE(core::writeFileAtomically(path, std::string(bytes.begin(), bytes.end())));
        return path.string();
    }
    void scrollTo(AppProcess& app, const std::string& text) {
        const auto step = app.scrollTo(text);
        ASSERT_TRUE(step.ok) << "scroll to " << text << "\n" << step.output;
    }
    void run(AppProcess& app, const std::string& command) {
        const auto step = app.run(command);
        ASSERT_TRUE(step.ok) << command << "\n" << step.output;
    }

    DevServerProcess server;
    TempDir home;
    nlohmann::json user;
};

TEST_F(ForumAgainstServerTest, ReadCommentReplyStarCollectFollowAndPublishWithPictures) {
    signIn();
    const std::string postId = recommended()[0]["artId"];
    AppProcess app({.serverUrl = server.baseUrl(), .home = home.path()});
    ASSERT_TRUE(app.started()) << app.output();

    // The forum's posts, and the first one with its pictures in place of their names.
    run(app, "tap 机械圈");
    run(app, std::string("expect ") + kFirstPost);
    run(app, "expect banner");
    run(app, std::string("tap ") + kFirstPost);
    run(app, "expect 不少新手车螺纹直接径向进刀");
    run(app, "expect <图片0>");
    // A picture of the body opens the pager by its name.
    run(app, "tap 图片0");
    run(app, "expect label \"1/1\"");
    run(app, "tap whiterCancel");
    run(app, "expect 不少新手车螺纹直接径向进刀");

    // Star and follow the post (its buttons are under its body).
    scrollTo(app, "<bbsStar>");
    run(app, "tap 点赞");
    run(app, "tap 关注帖子");
    auto post = detail(postId)["article"];
    EXPECT_TRUE(post["alreadyStarred"]) << post;
    EXPECT_TRUE(post["artIsFocused"]) << post;

    // A comment, then a reply to another user's comment, which is also collected.
    run(app, "fill #900 斜进法讲得清楚，学到了");
    run(app, "tap 发送");
    auto groups = detail(postId)["commentReply"];
    ASSERT_FALSE(groups.empty());
    EXPECT_EQ(groups[0][0]["content"], "斜进法讲得清楚，学到了");

    scrollTo(app, "斜进法确实好用");
    run(app, "tap 斜进法确实好用，车不锈钢时尤其明显，振纹少多了。");
    run(app, "expect 回复:数控小李");
    run(app, "type 不锈钢我也试试斜进");
    run(app, "tap 发送");
    groups = detail(postId)["commentReply"];
    bool replied = false;
    for (const auto& group : groups) {
        for (const auto& item : group) {
            replied = replied || (item.value("content", "") == "不锈钢我也试试斜进" &&
                                  item["to"]["uName"] == "数控小李");
        }
    }
    EXPECT_TRUE(replied) << groups;

    scrollTo(app, "<commentCollect>");
    run(app, "tap 收藏评论");
    bool collected = false;
    groups = detail(postId)["commentReply"];
    for (const auto& group : groups) {
        collected = collected || group[0].value("artComIsCollected", false);
    }
    EXPECT_TRUE(collected);

    // A new post with two pictures and two tags comes to the top of the list.
    run(app, "back");
    run(app, "tap 发帖");
    run(app, "expect 发表话题");
    // Thirty characters pasted into the empty title are refused whole, as typing them would be;
    // the body takes its text pasted.
    run(app, "pasteboard 一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十");
    run(app, "hold #1");
    run(app, "tap 粘贴");
    // Still its hint, and no line of text under it.
    run(app, "expect \"textview #1 [focused] [editable]\\nlabel \\\"请输入标题\"");
    run(app, "fill #1 两张图的新帖");
    run(app, "pasteboard 先看整体再看细节，两张图说明问题");
    run(app, "hold #2");
    run(app, "tap 粘贴");
    run(app, "expect | 先看整体再看细节，两张图说明问题");
    run(app, "tap 插入图片");
    run(app, "tap 从相册中选择");
    run(app, "pick " + pictureFile("overall.png", 64, 48));
    run(app, "tap #2");
    run(app, "tap 插入图片");
    run(app, "tap 从相册中选择");
    run(app, "pick " + pictureFile("detail.png", 30, 60));
    run(app, "tap #2");
    // Confirming no tag leaves the button to choose again.
    run(app, "tap #选择分类#");
    run(app, "expect 数控车床");
    run(app, "tap 确定");
    run(app, "expect 发表话题");
    run(app, "tap #选择分类#");
    run(app, "expect 数控车床");
    run(app, "tap 数控车床");
    run(app, "tap 宏程序");
    run(app, "tap 确定");
    run(app, "tap 发布");
    run(app, "expect 两张图的新帖");

    const auto top = recommended()[0];
    EXPECT_EQ(top["artTitle"], "两张图的新帖");
    EXPECT_EQ(top["uName"], devserver::demo::kName);
    const auto pictures = nlohmann::json::parse(top["artPicURL"].get<std::string>());
    EXPECT_EQ(pictures.size(), 2u) << pictures;
    EXPECT_EQ(top["artIsu"].size(), 2u);
    // Both pictures stand in the body by their names, wherever the caret put them.
    const std::string body = detail(top["artId"])["article"]["artOriginText"];
    EXPECT_NE(body.find("图片0"), std::string::npos) << body;
    EXPECT_NE(body.find("图片1"), std::string::npos) << body;
    EXPECT_NE(body.find("两张图说明问题"), std::string::npos) << body;
    EXPECT_EQ(app.quit(), 0) << app.output();
}

// A body whose text holds its picture's name as typed: the post shows the one picture where it
// was put and the typed name as text, and its summary keeps the typed name.
TEST_F(ForumAgainstServerTest, ANameTypedInTheBodyStaysTextAndThePictureShowsOnce) {
    signIn();
    AppProcess app({.serverUrl = server.baseUrl(), .home = home.path()});
    ASSERT_TRUE(app.started()) << app.output();
    run(app, "tap 机械圈");
    run(app, "tap 发帖");
    run(app, "fill #1 打了名字的帖");
    run(app, "fill #2 我打的字图片0不是图");
    run(app, "tap 插入图片");
    run(app, "tap 从相册中选择");
    run(app, "pick " + pictureFile("only.png", 64, 48));
    run(app, "tap #2");
    run(app, "type 结尾文字");
    run(app, "tap #选择分类#");
    run(app, "tap 数控车床");
    run(app, "tap 确定");
    run(app, "tap 发布");
    run(app, "expect 打了名字的帖");

    const auto top = recommended()[0];
    ASSERT_EQ(top["artTitle"], "打了名字的帖");
    EXPECT_EQ(top["artSummary"], "我打的字图片0不是图结尾文字");
    run(app, "tap 打了名字的帖");
    run(app, "expect <图片0>");
    const auto shown = app.run("screen").output;
    EXPECT_NE(shown.find("    | 我打的字图片0不是图\n    | <图片0>结尾文字\n"), std::string::npos)
        << shown;
    EXPECT_EQ(app.quit(), 0) << app.output();
}

// A post's menu, its share panel and a post's pictures, page turned: back closes each (the menu
// and the panel by their 取消, the menu reporting and sharing nothing), and the screen under them
// stays.
TEST_F(ForumAgainstServerTest, BackClosesAPostsMenuSharePanelAndPictures) {
    signIn();
    AppProcess app({.serverUrl = server.baseUrl(), .home = home.path()});
    ASSERT_TRUE(app.started()) << app.output();
    run(app, "tap 机械圈");
    run(app, std::string("tap ") + kFirstPost);
    run(app, "tap shareiMG");
    const auto menu = app.run("screen").output;
    EXPECT_NE(menu.find("sheet\n  action \"举报\"\n  action \"分享\"\n  action \"取消\"\n"),
              std::string::npos)
        << menu;
    run(app, "back");
    const auto left = app.run("screen").output;
    for (const char* gone : {"sheet", "alert", "popup"}) {
        EXPECT_EQ(left.find(gone), std::string::npos) << gone << "\n" << left;
    }
    run(app, std::string("expect nav \"") + kFirstPost + "\"");
    run(app, "tap shareiMG");
    run(app, "tap 分享");
    run(app, "expect popup");
    run(app, "back");
    const auto shown = app.run("screen");
    EXPECT_EQ(shown.output.find("popup"), std::string::npos) << shown.output;
    run(app, std::string("expect nav \"") + kFirstPost + "\"");
    run(app, "back");

    scrollTo(app, "<图片3>");  // the twelve-picture post's thumbnails
    run(app, "tap 图片1");
    run(app, "expect label \"2/12\"");
    run(app, "turn landscape-left");
    run(app, "swipe left");
    run(app, "expect label \"3/12\"");
    run(app, "turn portrait");
    run(app, "swipe right");
    run(app, "expect label \"2/12\"");
    run(app, "back");
    run(app, "expect <newBBS>");
    EXPECT_EQ(app.quit(), 0) << app.output();
}

// A post published after the list's first page moves every later page back by one: the pull-up
// brings the post that ended the first page again, and the list shows it once.
TEST_F(ForumAgainstServerTest, APostPublishedBetweenTwoPagesLeavesThePageEndOnce) {
    signIn();
    const auto firstPage = recommended();
    const auto secondPage = recommended(1);
    ASSERT_EQ(firstPage.size(), 10u);
    ASSERT_FALSE(secondPage.empty());
    const std::string pageEnd = firstPage.back()["artTitle"];
    const std::string oldest = secondPage.back()["artTitle"];
    // The app runs on its manual clock, which stands behind the server's: no page hides the post
    // written after the app's time.
    AppProcess app({.serverUrl = server.baseUrl(), .home = home.path()});
    ASSERT_TRUE(app.started()) << app.output();
    run(app, "tap 机械圈");
    run(app, std::string("expect ") + kFirstPost);
    ASSERT_EQ(article(1, {{"artTitle", "两页之间的新帖"},
                          {"artContent", "第一页之后才发的帖子"},
                          {"isuIds", "[1]"}})["code"],
              200);

    // Down to the oldest post, noting the rows (by their star button's tag) that show the post
    // that ended the first page.
    std::set<std::string> pageEndRows;
    bool end = false;
    for (int i = 0; i < 15 && !end; ++i) {
        const auto step = app.run("swipe up");
        ASSERT_TRUE(step.ok) << step.output;
        std::istringstream lines(step.output);
        bool inPageEnd = false;
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("row ")) {
                inPageEnd = line.find('"' + pageEnd + '"') != std::string::npos;
                end = end || line.find('"' + oldest + '"') != std::string::npos;
            } else if (inPageEnd && line.ends_with("<bbsStar>")) {
                pageEndRows.insert(line.substr(0, line.find(' ', line.find('#'))));
            }
        }
    }
    ASSERT_TRUE(end) << app.output();
    EXPECT_EQ(pageEndRows.size(), 1u) << testing::PrintToString(pageEndRows);
    EXPECT_EQ(app.quit(), 0) << app.output();
}

TEST_F(ForumAgainstServerTest, ACommentSentRightAfterAReplyShowsAtOnce) {
    signIn();
    // The app runs on its manual clock, which stands behind the server's: the reload after a
    // comment shows it all the same.
    AppProcess app({.serverUrl = server.baseUrl(), .home = home.path()});
    ASSERT_TRUE(app.started()) << app.output();
    run(app, "tap 机械圈");
    run(app, std::string("tap ") + kFirstPost);
    scrollTo(app, "请问G92和G76哪个更适合这种螺距？");
    run(app, "tap 请问G92和G76哪个更适合这种螺距？");
    run(app, "type G76更省事");
    run(app, "tap 发送");
    run(app, "fill #900 斜进法试过了，好用");
    run(app, "tap 发送");
    const auto shown = app.run("screen");
    EXPECT_NE(shown.output.find("| 斜进法试过了，好用"), std::string::npos) << shown.output;
    EXPECT_NE(shown.output.find("button \" 评论 3\" <titleView>"), std::string::npos)
        << shown.output;
    EXPECT_EQ(app.quit(), 0) << app.output();
}

}  // namespace
}  // namespace testing_support
