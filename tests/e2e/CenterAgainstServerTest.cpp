// The personal centre end to end: the real tornivo against the real tornivo-devserver and its
// seeded people, posts, videos, follows and comments.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "devserver/seed/DemoAccount.h"
#include "devserver/seed/Members.h"
#include "platform/ui/Image.h"
#include "support/AppProcess.h"
#include "support/DevServerProcess.h"
#include "support/TempHome.h"

namespace testing_support {
namespace {

// A seeded machinist besides the demo account (devserver/seed/Accounts.cpp), whose post the
// demo account has commented on.
constexpr const char* kZhangPhone = "13912345603";  // 车间张工
constexpr const char* kChenPhone = "13912345604";   // 学徒小陈

// A signed-in person as the server knows them.
struct Person {
    std::string id;
    std::string code;
};

class CenterAgainstServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.started()) << server.output();
        const auto reply = server.post("Login.php", {{"type", "2"},
                                                     {"uMark", devserver::demo::kPhone},
                                                     {"uPsd", devserver::demo::kPassword}});
        ASSERT_EQ(reply["code"], 200) << reply;
        demo = {reply["data"]["userId"].get<std::string>(), reply["data"]["accessCode"]};
        AppProcess::storeSignedInUser(home.path(), reply["data"], demo.code);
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

    // Another seeded machinist on another phone: nobody knows their seeded password, so they
    // set a new one with an SMS code, as a person who forgot it would, and sign in.
    Person signInAs(const std::string& phone) {
        const std::string password = "e2e-pass-2024";
        EXPECT_EQ(server.post("MessageCode.php", {{"type", "1"}, {"pNum", phone}})["code"], 200);
        const std::string code = server.waitForSmsCode(phone);
        EXPECT_EQ(server.post("MessageCode.php",
                              {{"type", "2"}, {"pNum", phone}, {"msgCode", code}})["code"],
                  200);
        EXPECT_EQ(
            server.post("User.php", {{"type", "7"}, {"uMark", phone}, {"uPsd", password}})["code"],
            200);
        const auto reply =
            server.post("Login.php", {{"type", "2"}, {"uMark", phone}, {"uPsd", password}});
        EXPECT_EQ(reply["code"], 200) << reply;
        return {reply["data"]["userId"].get<std::string>(), reply["data"]["accessCode"]};
    }

    // An operation as `who`, from the test; the reply's "data", which must come with 200.
    nlohmann::json as(const Person& who, const std::string& script, int type,
                      std::map<std::string, std::string> fields = {}) {
        fields["type"] = std::to_string(type);
        fields.emplace("uId", who.id);
        fields["access_code"] = who.code;
        const auto reply = server.post(script, fields);
        EXPECT_EQ(reply["code"], 200) << script << " type " << type << ": " << reply;
        return reply["data"];
    }
    // The first page of a list as `who` sees it.
    nlohmann::json page(const Person& who, const std::string& script, int type, const char* key,
                        std::map<std::string, std::string> fields = {}) {
        fields.emplace("offset", "0");
        fields.emplace("timeFlg", "2030-01-01 00:00:00:000");
        return as(who, script, type, std::move(fields))[key];
    }

    // A step a person takes; the test stops at the first that fails.
    ::testing::AssertionResult step(const std::string& command) {
        const auto done = app->run(command);
        if (done.ok) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << command << "\n" << done.output;
    }
    ::testing::AssertionResult steps(std::initializer_list<std::string> commands) {
        for (const auto& command : commands) {
            if (auto done = step(command); !done) {
                return done;
            }
        }
        return ::testing::AssertionSuccess();
    }
    // The screen as it stands now.
    std::string screen() { return app->run("screen").output; }

    DevServerProcess server;
    TempDir home;
    Person demo;
    std::unique_ptr<AppProcess> app;
};

bool shows(const std::string& screen, const std::string& text) {
    return screen.find(text) != std::string::npos;
}

TEST_F(CenterAgainstServerTest, TheDemoUsersCentreListsFavouritesAndAnotherUsersCentre) {
    // The header: the user's name, sex and tags, and the counts the server keeps.
    const auto record = as(demo, "User.php", 9);
    const auto& info = record["userCenterInfo"];
    ASSERT_TRUE(step("tap 我"));
    ASSERT_TRUE(steps({std::string("expect label \"") + devserver::demo::kName + "\"",
                       "expect image <sex_man>"}));
    for (const auto& tag : record["userIssues"]) {
        ASSERT_TRUE(step("expect \"" + tag["isuName"].get<std::string>() + "\" [disabled]"));
    }
    ASSERT_TRUE(steps({"expect label #101 \"" + info["videoFolCount"].get<std::string>() + "\"",
                       "expect label #102 \"" + info["artFolCount"].get<std::string>() + "\"",
                       "expect label #103 \"" + info["folCount"].get<std::string>() + "\""}));
    EXPECT_EQ(info["videoFolCount"], "1");
    EXPECT_EQ(info["artFolCount"], "2");
    EXPECT_EQ(info["folCount"], "3");

    // The three relation lists behind the counts. A subscription ended in its list ends on the
    // server, and the header's count follows.
    ASSERT_TRUE(steps({"tap 订阅", "expect nav \"我的订阅\"",
                       "expect row \"螺纹王师傅\" \"更新了\" \"公制螺纹分刀车削\"", "tap 编辑",
                       "tap table-delete-control", "tap 取消订阅"}));
    EXPECT_FALSE(shows(screen(), "螺纹王师傅"));
    EXPECT_TRUE(page(demo, "User.php", 11, "videoUserFollowList").empty());
    ASSERT_TRUE(steps({"back", "expect label #101 \"0\""}));
    ASSERT_TRUE(steps({"tap 关注", "expect nav \"我的关注\"", "expect G71粗车阶梯轴的几个要点",
                       "expect 模数3蜗杆，法向齿厚怎么量", "back"}));
    ASSERT_TRUE(steps({"tap 追随", "expect nav \"我的追随\"", "expect row \"螺纹王师傅\"",
                       "expect row \"学徒小陈\"", "expect row \"数控小李\""}));

    // A follower's own centre, opened from the name: that user's header, menu and posts; the
    // follow reaches the server.
    ASSERT_TRUE(steps({"tap 数控小李", "expect label \"数控小李\"", "expect \"G代码编程\"",
                       "expect row <item1_2IMG> \"他的帖子\"", "expect row <me_video> \"他的视频\"",
                       "tap 他的帖子", "expect nav \"他的帖子\"", "expect G71粗车阶梯轴的几个要点",
                       "back"}));
    ASSERT_TRUE(steps({"tap + 追随", "expect alert \"追随成功!\"", "tap 确定"}));
    std::string li;
    for (const auto& follower : page(demo, "User.php", 6, "followList")) {
        li = follower["uName"] == "数控小李" ? follower["folUId"].get<std::string>() : li;
    }
    bool following = false;
    for (const auto& follower : page(demo, "User.php", 6, "followList", {{"otherUId", li}})) {
        following = following || follower["folUId"] == demo.id;
    }
    EXPECT_TRUE(following);
    ASSERT_TRUE(steps({"tap back_full", "back"}));

    // The user's posts and comments, the browsing history, the drafts.
    ASSERT_TRUE(
        steps({"tap 我的帖子", "expect nav \"我的帖子\"", "expect 用宏程序车椭圆的思路", "back"}));
    ASSERT_TRUE(steps({"tap 我的评论", "expect nav \"我的评论\"",
                       "expect 评论了：细长阶梯轴的装夹：一夹一顶", "back"}));
    ASSERT_TRUE(
        steps({"tap 最近记录", "expect nav \"最近浏览\"",
               "expect row <item1_2IMG> \"G71粗车阶梯轴的几个要点\" \"数控小李 的帖子\"",
               "expect row <me_video> \"公制螺纹分刀车削\" \"螺纹王师傅 的视频\"", "back"}));
    ASSERT_TRUE(steps({"tap 我的缓存", "expect nav \"我的缓存\"", "back"}));
    ASSERT_TRUE(steps({"open UserDraftsViewController", "expect nav \"草稿箱\"", "back"}));
    // The centre's record went into the stored user without its account: the settings still
    // show the phone number.
    ASSERT_TRUE(
        steps({"tap 设置", std::string("expect row \"手机号\" \"") + devserver::demo::kPhone + "\"",
               "back"}));

    // Favourites: a video removed is gone from the server, and so from the reopened list,
    // while the other video and the favourite comment stay.
    const auto found = page(demo, "Video.php", 19, "searchResult", {{"sechKeyword", "车外圆"}});
    ASSERT_EQ(found.size(), 1u) << found;
    as(demo, "Video.php", 8, {{"vId", found[0]["vId"]}});
    ASSERT_TRUE(steps({"tap 我的收藏", "expect row \"车外圆的进刀与退刀\" \"未观看\"",
                       "expect row \"公制螺纹分刀车削\" \"已观看\"", "tap 评论",
                       "expect 第一次自己磨车刀，切屑成这样正常吗", "tap 视频", "tap 编辑",
                       "tap table-delete-control#2", "tap 删除"}));
    EXPECT_FALSE(shows(screen(), "公制螺纹分刀车削"));
    const auto favourites = page(demo, "Video.php", 13, "collectVideoList");
    ASSERT_EQ(favourites.size(), 1u) << favourites;
    EXPECT_EQ(favourites[0]["vTitle"], "车外圆的进刀与退刀");
    ASSERT_TRUE(steps({"back", "tap 我的收藏", "expect row \"车外圆的进刀与退刀\"", "tap 评论",
                       "expect 第一次自己磨车刀，切屑成这样正常吗", "tap 视频"}));
    EXPECT_FALSE(shows(screen(), "公制螺纹分刀车削"));
}

TEST_F(CenterAgainstServerTest, SearchesFindPostsAndVideosAndTheServerKeepsTheirHistory) {
    // The forum's search: the server's history, a search that goes into it, a result opened.
    ASSERT_TRUE(
        steps({"tap 机械圈", "tap searchIcon", "expect row \"G71\"", "expect row \"梯形螺纹\"",
               "fill #700 螺纹", "type \\n", "expect row \"车M24×2外螺纹，进刀方法对比\"",
               "expect row \"Tr40×6梯形螺纹，十二刀车成\""}));
    // The search key ends the typing: the results stand without the keyboard.
    EXPECT_FALSE(shows(screen(), "keyboard"));
    ASSERT_TRUE(steps({"tap 车M24×2外螺纹，进刀方法对比", "expect 不少新手车螺纹直接径向进刀",
                       "back", "tap 取消", "tap searchIcon", "expect row \"螺纹\""}));
    const auto forumHistory = screen();
    EXPECT_LT(forumHistory.find("row \"螺纹\""), forumHistory.find("row \"G71\"")) << forumHistory;
    EXPECT_EQ(page(demo, "Article.php", 16, "history"),
              nlohmann::json({"螺纹", "G71", "梯形螺纹"}));

    // The videos' search keeps its own history; a result plays.
    ASSERT_TRUE(
        steps({"tap 取消", "tap 技术流", "tap searchIcon", "expect row \"对刀\"", "fill #700 螺纹",
               "type \\n", "expect row \"公制螺纹分刀车削\"", "tap 公制螺纹分刀车削",
               "expect label \"螺纹王师傅\"", "expect player #300 \"画面\"", "tap back_full",
               "tap 取消", "tap searchIcon", "expect row \"螺纹\"", "expect row \"对刀\""}));
    EXPECT_FALSE(shows(screen(), "G71"));
    EXPECT_EQ(page(demo, "Video.php", 17, "history"), nlohmann::json({"螺纹", "对刀"}));

    // Cleared, the history is gone from the server too: reopened after one more search, the
    // search shows that one alone.
    ASSERT_TRUE(steps({"tap 清空"}));
    EXPECT_FALSE(shows(screen(), "row"));
    EXPECT_TRUE(page(demo, "Video.php", 17, "history").empty());
    EXPECT_EQ(page(demo, "Article.php", 16, "history").size(), 3u);
    ASSERT_TRUE(
        steps({"fill #700 对刀", "type \\n", "tap 取消", "tap searchIcon", "expect row \"对刀\""}));
    EXPECT_FALSE(shows(screen(), "螺纹"));
}

TEST_F(CenterAgainstServerTest, RepliesFromOthersAreAnsweredFromTheMessageCentre) {
    // 车间张工 answers the demo user's comment under his post, from his own phone.
    const Person zhang = signInAs(kZhangPhone);
    std::string post;
    for (const auto& entry :
         page(zhang, "Article.php", 22, "userArticleList", {{"otherUId", zhang.id}})) {
        post = entry["artTitle"] == "细长阶梯轴的装夹：一夹一顶" ? entry["artId"].get<std::string>()
                                                                 : post;
    }
    std::string comment;
    for (const auto& entry : page(demo, "Article.php", 23, "userArtAnswerList")) {
        comment = entry["artTitle"] == "细长阶梯轴的装夹：一夹一顶"
                      ? entry["artAnsId"].get<std::string>()
                      : comment;
    }
    ASSERT_FALSE(post.empty());
    ASSERT_FALSE(comment.empty());
    as(zhang, "Article.php", 6,
       {{"artComId", comment},
        {"artComRId", comment},
        {"artComRUId", demo.id},
        {"artComRRUId", zhang.id},
        {"artComRContent", "跟刀架的支承爪要先对好"}});

    // The demo user finds it in the forum's messages; the names in it open their centres.
    ASSERT_TRUE(steps({"tap 机械圈", "tap messageIcon", "tap 机械圈",
                       "expect label \"车间张工 回复 老车工:跟刀架的支承爪要先对好\""}));
    ASSERT_TRUE(steps({"tap 老车工", "expect alert \"请到个人中心查看\"", "tap 确定"}));
    ASSERT_TRUE(steps({"tap 车间张工#2", "expect label \"车间张工\"", "expect \"夹具设计\"",
                       "tap back_full", "expect segments"}));

    // A reply past the 500 characters a post's comment has is told so before it is sent, and
    // stays in the field.
    const auto times = [](const std::string& text, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) {
            out += text;
        }
        return out;
    };
    ASSERT_TRUE(
        steps({"tap 回复", "fill #800 " + times("车", 501), "tap 评论",
               "expect alert \"评论500字以内!\"", "tap 确定",
               "expect field #800 \"" + times("车", 501) + "\" [focused]", "fill #800 \"\""}));

    // The answer goes to the one who wrote the reply, and the thread shows it.
    ASSERT_TRUE(steps({"tap 回复", "expect field #800 placeholder \"回复:车间张工\" [focused]",
                       "type 好的,我先对一下", "tap 评论",
                       "expect label \"老车工 回复 车间张工:好的,我先对一下\""}));
    bool answered = false;
    const auto detail =
        as(zhang, "Article.php", 7,
           {{"artId", post}, {"offset", "0"}, {"timeFlg", "2100-01-01 00:00:00:000"}});
    for (const auto& group : detail["artComReply"]["commentReply"]) {
        for (const auto& item : group) {
            answered =
                answered || (item["content"] == "好的,我先对一下" &&
                             item["from"]["uId"] == demo.id && item["to"]["uName"] == "车间张工");
        }
    }
    EXPECT_TRUE(answered) << detail;

    // On the videos' tab the answer goes to the video's thread, to the author of the reply it
    // shows.
    std::string video;
    for (const auto& thread : page(demo, "User.php", 12, "videoPushData")) {
        const auto& about = thread["comInfo"]["video"];
        video = about["vTitle"] == "数控车床开机回零" ? about["vId"].get<std::string>() : video;
    }
    ASSERT_FALSE(video.empty());
    ASSERT_TRUE(steps(
        {"tap 技术流", "expect label \"数控小李 回复 学徒小陈:要,先手动把刀架摇开\"", "tap 回复",
         "fill #800 " + times("车", 51), "tap 评论", "expect alert \"评论50字以内!\"", "tap 确定",
         "expect field #800 \"" + times("车", 51) + "\" [focused]", "fill #800 \"\"", "tap 回复",
         "expect field #800 placeholder \"回复:数控小李\" [focused]", "type 谢谢,记住了",
         "tap 评论", "expect label \"老车工 回复 数控小李:谢谢,记住了\""}));
    answered = false;
    const auto comments = page(demo, "Video.php", 12, "commentAndReply", {{"vId", video}});
    for (const auto& group : comments) {
        for (const auto& item : group) {
            answered =
                answered || (item["content"] == "谢谢,记住了" && item["from"]["uId"] == demo.id &&
                             item["to"]["uName"] == "数控小李");
        }
    }
    EXPECT_TRUE(answered) << comments;
    // Neither reply past its bound reached the server.
    const std::string log = server.log();
    EXPECT_EQ(log.find("Article.php type 6: 500"), std::string::npos) << log;
    EXPECT_EQ(log.find("Video.php type 11: 500"), std::string::npos) << log;
}

// Someone comments on the demo user's video (or post), the demo user answers from the message
// centre, and that person answers back: the next answer goes to that person, whose reply the
// row shows, and not to the demo user's own reply before it.
TEST_F(CenterAgainstServerTest, AnAnswerToMyReplyIsAnsweredToItsAuthor) {
    struct Kind {
        const char* tab;
        const char* phone;
        const char* name;
        const char* script;
        int commentType;
        const char* itemField;
        const char* prefix;  // of the reply's fields: "v" or "art"
        int replyType;
        int messagesType;
        const char* messagesKey;
    };
    const Kind kinds[] = {
        {"技术流", kChenPhone, "学徒小陈", "Video.php", 10, "vId", "v", 11, 12, "videoPushData"},
        {"机械圈", kZhangPhone, "车间张工", "Article.php", 5, "artId", "art", 6, 13,
         "articlePushData"},
    };
    std::string video;
    for (const auto& thread : page(demo, "User.php", 12, "videoPushData")) {
        const auto& about = thread["comInfo"]["video"];
        video = about["vTitle"] == "数控车床开机回零" ? about["vId"].get<std::string>() : video;
    }
    const auto posts = page(demo, "Article.php", 22, "userArticleList", {{"otherUId", demo.id}});
    ASSERT_FALSE(video.empty());
    ASSERT_FALSE(posts.empty());
    const std::string item[] = {video, posts[0]["artId"].get<std::string>()};

    ASSERT_TRUE(steps({"tap 机械圈"}));
    for (size_t k = 0; k < 2; ++k) {
        const Kind& kind = kinds[k];
        SCOPED_TRACE(kind.tab);
        const std::string p = kind.prefix;
        const Person other = signInAs(kind.phone);
        const std::string comment = std::string(kind.name) + "问:这一刀吃多深?";
        as(other, kind.script, kind.commentType,
           {{kind.itemField, item[k]}, {p + "ComContent", comment}});

        ASSERT_TRUE(steps(
            {"tap messageIcon", std::string("tap ") + kind.tab, "tap 回复",
             std::string("expect field #800 placeholder \"回复:") + kind.name + "\" [focused]",
             "type 一毫米", "tap 评论",
             std::string("expect label \"老车工 回复 ") + kind.name + ":一毫米\""}));

        // The other answers the demo user's reply, on the thread the messages show.
        std::string commentId;
        std::string myReply;
        for (const auto& thread : page(demo, "User.php", kind.messagesType, kind.messagesKey)) {
            if (thread["comInfo"]["Content"] != comment) {
                continue;
            }
            commentId = thread["comInfo"]["id"];
            for (const auto& reply : thread["comReplyList"]) {
                myReply = reply["from"]["uId"] == demo.id
                              ? reply["from"]["fromId"].get<std::string>()
                              : myReply;
            }
        }
        ASSERT_FALSE(myReply.empty());
        as(other, kind.script, kind.replyType,
           {{p + "ComId", commentId},
            {p + "ComRId", myReply},
            {p + "ComRUId", demo.id},
            {p + "ComRRUId", other.id},
            {p + "ComRContent", "那精车呢?"}});

        ASSERT_TRUE(steps(
            {"back", "tap messageIcon", std::string("tap ") + kind.tab,
             std::string("expect label \"") + kind.name + " 回复 老车工:那精车呢?\"", "tap 回复",
             std::string("expect field #800 placeholder \"回复:") + kind.name + "\" [focused]",
             "type 留0.3", "tap 评论",
             std::string("expect label \"老车工 回复 ") + kind.name + ":留0.3\""}));
        ASSERT_TRUE(step("back"));
    }
}

TEST_F(CenterAgainstServerTest, AHugeAvatarAndEveryTagLeaveAnotherUsersCentreAsUsable) {
    // 数控小李, who follows the demo account, sets a 4096 x 4096 avatar from another client and
    // picks every skill tag; a list of tens of thousands of tags is refused.
    const Person li = signInAs(devserver::seeded::kLi);
    const auto png = ui::Image::filled({4096, 4096}, ui::Color::rgb(14, 186, 244))->pngData();
    const auto uploaded =
        server.upload("User.php", {{"type", "1"}, {"uId", li.id}, {"access_code", li.code}},
                      "uIcon", std::string(png.begin(), png.end()));
    ASSERT_EQ(uploaded["code"], 200) << uploaded;
    nlohmann::json every = nlohmann::json::array();
    const auto listed = server.post("Issue.php", {{"type", "1"}});
    for (const auto& issue : listed["data"]["issues"]) {
        every.push_back(issue["isuId"]);
    }
    ASSERT_EQ(every.size(), 34u);
    as(li, "Issue.php", 3, {{"isuIds", every.dump()}});
    std::string flood = "[1";
    for (int i = 1; i < 68'627; ++i) {
        flood += ",1";
    }
    EXPECT_EQ(server.post("Issue.php", {{"type", "3"},
                                        {"uId", li.id},
                                        {"access_code", li.code},
                                        {"isuIds", flood + "]"}})["code"],
              500);

    // Their centre opens as any other: ten chips fill the tag area's four rows and the last
    // counts the other 24; the screen can be used and left.
    ASSERT_TRUE(steps({"tap 我", "tap 追随", "expect row \"数控小李\"", "tap 数控小李",
                       "expect label \"数控小李\"", "expect \"普通车床\" [disabled]",
                       "expect \"圆弧螺纹\" [disabled]", "expect \"+24\" [disabled]"}));
    EXPECT_FALSE(shows(screen(), "变螺距螺纹"));
    ASSERT_TRUE(steps({"tap 他的帖子", "expect nav \"他的帖子\"", "back", "tap back_full",
                       "expect nav \"我的追随\""}));
}

}  // namespace
}  // namespace testing_support
