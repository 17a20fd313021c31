// "Article.php" and "Manage.php": the forum's posts, comments and replies as the app reads them.
#include <set>

#include "LocalServer.h"
#include "devserver/Files.h"
#include "devserver/Forum.h"
#include "devserver/Times.h"
#include "devserver/seed/DemoAccount.h"

namespace devserver_test {
namespace {

// The exact key set of a post in the recommended list; keysOf is compared against it whole, so an
// added key fails the test as much as a missing one.
const std::set<std::string> kPostKeys = {"artId",          "uId",          "uName",
                                         "uIcon",          "artTitle",     "artPicURL",
                                         "artSummary",     "artViewCount", "artIsFocused",
                                         "alreadyStarred", "artStarCount", "artCommentCount",
                                         "artCreateTime",  "artIsu"};

// A width by height image where every byte of every three-byte pixel is 90. The size is cast to
// size_t before multiplying, so the product is never an int. The picture test compares served
// bytes with a fresh call of the same size, so it relies on equal sizes giving equal bytes.
std::string png(int width, int height) {
    return devserver::encodePng(
        width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3, 90));
}

// Each test signs the demo account in once, and every helper below posts as that account.
class Forum : public LocalServer {
  protected:
    Forum() {
        const auto demo = signIn(devserver::demo::kPhone, devserver::demo::kPassword);
        // The id and access code from the sign-in reply, reused by every call that goes through as
        // or publish.
        demoId_ = demo["userId"].get<std::string>();
        demoCode_ = demo["accessCode"];
    }

    // A form post as the demo account.
    core::Json as(const std::string& script, Fields fields) {
        // These two are written after the caller's fields, so any uId or access_code a test passes
        // is replaced. Tests that need another caller's fields call post directly.
        fields["uId"] = demoId_;
        fields["access_code"] = demoCode_;
        return post(script, fields);
    }
    // Every forum operation here goes to "Article.php" and is told apart only by "type".
    core::Json article(int type, Fields fields = {}) {
        fields["type"] = std::to_string(type);
        return as("Article.php", std::move(fields));
    }
    // "timeFlg" as the app writes it, for a moment on the server's clock.
    std::string flag(double seconds) const { return devserver::timeText(seconds) + ":000"; }
    // Type 10 with a page number and a clock moment. The tests pass the server's wall time, or
    // hours around it.
    core::Json recommended(int page, double at) {
        return article(10, {{"offset", std::to_string(page)}, {"timeFlg", flag(at)}});
    }
    // Type 7, a post with a page of its comments. It always sends the current wall time as
    // "timeFlg".
    core::Json detail(const std::string& artId, int page = 0) {
        return article(7, {{"artId", artId},
                           {"offset", std::to_string(page)},
                           {"timeFlg", flag(clock_->wallTime())}});
    }
    // A new post from the demo account with `pictures` (PNGs) under "artPics[]".
    core::Json publish(Fields fields, const std::vector<std::string>& pictures = {}) {
        // A multipart body instead of a plain form, because pictures travel as file parts. Each
        // plain field becomes a part with empty filename and content type.
        httplib::MultipartFormDataItems items;
        fields["type"] = "1";
        fields["uId"] = demoId_;
        fields["access_code"] = demoCode_;
        for (const auto& [name, value] : fields) {
            items.push_back({name, value, "", ""});
        }
        for (const auto& picture : pictures) {
            // Every picture shares the part name "artPics[]". The picture test expects the first
            // part under "图片0" and the second under "图片1", so part order must follow the order of
            // names in "artPicOccupy".
            items.push_back({"artPics[]", picture, "png", "image/png"});
        }
        // This posts to the full path through client_ rather than the post helper. A transport
        // failure, a status other than 200, or an unparsable body all give a null Json, so a later
        // check of "code" fails instead of throwing.
        const auto result = client_->Post("/tornivoApp/api/Article.php", items);
        return result && result->status == 200 ? core::parseJson(result->body).value_or(nullptr)
                                               : core::Json(nullptr);
    }
    // A group is one comment followed by its replies, and this reads the first group of the first
    // page.
    core::Json firstGroup(const std::string& artId) {
        return detail(artId)["data"]["artComReply"]["commentReply"][0];
    }

    std::string demoId_;
    std::string demoCode_;
};

TEST_F(Forum, TheRecommendedPostsComeNewestFirstTenAPageAsOfTheirFirstPage) {
    // One moment serves every page request below, so each page is read against the same flag.
    const double now = clock_->wallTime();
    const auto first = recommended(0, now);
    ASSERT_EQ(first["code"], 200) << first;
    const auto& posts = first["data"]["articles"];
    // The seed holds 16 posts as seen here: 10 on page 0, 6 on page 1, none on page 2.
    ASSERT_EQ(posts.size(), 10u);
    EXPECT_EQ(keysOf(posts[0]), kPostKeys);
    EXPECT_EQ(posts[0]["artTitle"], "车M24×2外螺纹，进刀方法对比");
    // The newest seeded post is dated 600 seconds before the test's clock.
    EXPECT_EQ(posts[0]["artCreateTime"], devserver::timeText(now - 600));
    // Adjacent creation times must never rise, which is newest first.
    for (size_t i = 1; i < posts.size(); ++i) {
        EXPECT_GE(posts[i - 1]["artCreateTime"], posts[i]["artCreateTime"]);
    }
    // Its pictures are keyed by their names in the body, and served.
    const auto pictures = core::parseJson(posts[0]["artPicURL"].get<std::string>()).value();
    ASSERT_EQ(keysOf(pictures), (std::set<std::string>{"图片0", "图片1"}));
    const auto served = get(pictures["图片1"].get<std::string>());
    ASSERT_TRUE(served);
    EXPECT_EQ(served->status, 200);
    EXPECT_EQ(served->get_header_value("Content-Type"), "image/png");
    // Picture names such as "图片0" appear in the body but never in the summary.
    EXPECT_EQ(posts[0]["artSummary"].get<std::string>().find("图片"), std::string::npos);

    EXPECT_EQ(recommended(1, now)["data"]["articles"].size(), 6u);
    EXPECT_TRUE(recommended(2, now)["data"]["articles"].empty());

    // A negative page is refused with code 500, not answered with an empty list.
    EXPECT_EQ(article(10, {{"offset", "-1"}, {"timeFlg", flag(now)}})["code"], 500);
}

TEST_F(Forum, APublishedPostWithPicturesComesBackWithItsBodyAndItsPictures) {
    // "artPicOccupy" and "isuIds" are sent as pretty-printed JSON with newlines and indents, the
    // form the app writes.
    const auto reply = publish({{"artTitle", "两张图的帖子"},
                                {"artContent", "先看整体图片0再看细节图片1，完毕"},
                                {"artPicOccupy", "[\n  \"图片0\",\n  \"图片1\"\n]"},
                                {"isuIds", "[\n  2,\n  7\n]"}},
                               {png(4, 3), png(2, 5)});
    ASSERT_EQ(reply["code"], 200) << reply;
    const std::string id = reply["data"]["artId"];

    const auto top = recommended(0, clock_->wallTime())["data"]["articles"][0];
    EXPECT_EQ(top["artId"], id);
    EXPECT_EQ(top["uId"], demoId_);
    EXPECT_EQ(top["uName"], devserver::demo::kName);
    // The summary is the body with both picture names cut out and nothing put in their place.
    EXPECT_EQ(top["artSummary"], "先看整体再看细节，完毕");
    // Tag ids 2 and 7 come back as objects with the names of the seeded skill tags, in the order
    // sent.
    EXPECT_EQ(top["artIsu"],
              core::Json::parse(
                  R"([{"isuId":2,"isuName":"数控车床"},{"isuId":7,"isuName":"螺纹车削"}])"));

    const auto post = detail(id)["data"]["artComReply"]["article"];
    // The detail keeps the body as sent, names included, and "artPicOccupy" as the exact text
    // sent.
    EXPECT_EQ(post["artOriginText"], "先看整体图片0再看细节图片1，完毕");
    EXPECT_EQ(post["artPicOccupy"], "[\n  \"图片0\",\n  \"图片1\"\n]");
    const auto pictures = core::parseJson(post["artPicURL"].get<std::string>()).value();
    // The second member, though named size, holds the expected bytes of the picture.
    for (const auto& [name, size] : std::vector<std::pair<std::string, std::string>>{
             {"图片0", png(4, 3)}, {"图片1", png(2, 5)}}) {
        const auto served = get(pictures[name].get<std::string>());
        ASSERT_TRUE(served) << name;
        EXPECT_EQ(served->body, size) << name;
    }
}

// Deleting a post removed its pictures before its rows went: a kill (or a failed commit) between
// the two left the post shown with broken pictures. Whenever the deletion stops now, the post is
// whole or gone.
TEST_F(Forum, ADeletionCutAtAnyStepLeavesTheWholePostOrNone) {
    // The same post shape as above, with the JSON fields in compact form.
    const auto reply = publish({{"artTitle", "两张图的帖子"},
                                {"artContent", "先看整体图片0再看细节图片1，完毕"},
                                {"artPicOccupy", R"(["图片0","图片1"])"},
                                {"isuIds", "[2]"}},
                               {png(4, 3), png(2, 5)});
    ASSERT_EQ(reply["code"], 200) << reply;
    const std::string id = reply["data"]["artId"];
    const auto addresses =
        core::parseJson(
            detail(id)["data"]["artComReply"]["article"]["artPicURL"].get<std::string>())
            .value_or(nullptr);
    std::vector<std::string> pictures;
    for (const auto& [name, address] : addresses.items()) {
        // As paths: a server started again listens on another port.
        const std::string text = address.get<std::string>();
        // Only the path from "/files/" on is kept. A text without it would make substr throw,
        // since find would return npos.
        pictures.push_back(text.substr(text.find("/files/")));
    }
    ASSERT_EQ(pictures.size(), 2u);
    // Both pictures must answer the same status. The get results are used without a null check.
    const auto served = [&](int status) {
        return get(pictures[0])->status == status && get(pictures[1])->status == status;
    };

    // A commit that fails (a reference checked only then) keeps the post with its pictures.
    {
        // A deferred foreign key lets the delete run but fails the commit, because the pins row
        // still points at the post.
        auto db = openData();
        ASSERT_TRUE(db.executeScript(
            "create table pins(post integer references articles(id) deferrable initially "
            "deferred);"
            "insert into pins values(" +
            id + ");"));
        // The failed commit must leave the post readable and both pictures served.
        EXPECT_EQ(article(3, {{"artId", id}})["code"], 500);
        EXPECT_EQ(detail(id)["code"], 200);
        EXPECT_TRUE(served(200));
        // The table goes so that the deletion below can commit.
        ASSERT_TRUE(db.executeScript("drop table pins;"));
    }

    std::vector<std::filesystem::path> killed;
    // killed collects paths of data copies. By the message on the size check below, one copy is
    // taken before each picture file is removed, two for this post.
    copyDataBeforeFileRemovals(killed);
    // This deletion runs to the end on the live data. The copies are what a kill at each step
    // would have left.
    ASSERT_EQ(article(3, {{"artId", id}})["code"], 200);
    ASSERT_EQ(killed.size(), 2u) << "before each picture";
    for (const auto& data : killed) {
        SCOPED_TRACE(data.filename().string());
        // Starting the server on a copy plays out a restart after a kill at that step.
        restart(data);
        ASSERT_TRUE(server_);
        // At either step the post must already be gone and both pictures must answer 404, never a
        // post with broken pictures.
        EXPECT_EQ(detail(id)["code"], 500);
        EXPECT_TRUE(served(404));
        EXPECT_EQ(filesUnder(data / "files" / "posts"), filesUnder(dataDir() / "files" / "posts"))
            << "what the kill left of its pictures went at the start";
    }
}

TEST_F(Forum, PublishingRefusesWhatTheComposerWouldNotSend) {
    // A baseline that publishes: every case below changes one thing of it and must be refused.
    const Fields good = {{"artTitle", "标题"},
                         {"artContent", "九个字的正文内容啊图片0"},
                         {"artPicOccupy", R"(["图片0"])"},
                         {"isuIds", "[3]"}};
    // Nine characters and one picture make the ten the composer asks for.
    ASSERT_EQ(publish(good, {png(2, 2)})["code"], 200);

    // changes overlays the baseline, pictures is how many parts to send, and picture is their
    // body, where empty means a valid 2 by 2 PNG.
    struct Case {
        const char* what;
        Fields changes;
        size_t pictures;
        std::string picture;
    };
    // One character over the title limit that the emoji check below pins at 25 UTF-16 units.
    const std::string longTitle(26, 'T');
    const Case cases[] = {
        {"no picture for the name", {}, 0, {}},
        {"a picture for no name", {{"artPicOccupy", "[]"}}, 1, {}},
        {"a part that is no picture", {}, 1, "not a picture"},
        {"a title of 26", {{"artTitle", longTitle}}, 1, {}},
        {"a blank title", {{"artTitle", "   "}}, 1, {}},
        {"a body of 9", {{"artContent", "九个字的正文内容啊"}, {"artPicOccupy", "[]"}}, 0, {}},
        {"a body of 401", {{"artContent", std::string(401, 'x')}, {"artPicOccupy", "[]"}}, 0, {}},
        {"no tag", {{"isuIds", "[]"}}, 1, {}},
        {"three tags", {{"isuIds", "[1,2,3]"}}, 1, {}},
        {"a name twice", {{"artPicOccupy", R"(["图片0","图片0"])"}}, 2, {}},
        {"names that are no list", {{"artPicOccupy", "图片0"}}, 1, {}},
    };
    // Each case starts from the baseline, so no case's failure can come from another case's
    // change.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fields fields = good;
        for (const auto& [key, value] : c.changes) {
            fields[key] = value;
        }
        // The case's picture body is repeated as many times as the case has parts.
        const std::vector<std::string> parts(c.pictures, c.picture.empty() ? png(2, 2) : c.picture);
        EXPECT_EQ(publish(fields, parts)["code"], 500);
    }
    // Four UTF-8 bytes for one character outside the BMP.
    const std::string emoji = "\xF0\x9F\x94\xA7";  // two UTF-16 units
    Fields tight = good;
    // 23 plus 2 units is 25 and passes, while 24 plus 2 is 26 and fails. Counting bytes would give
    // 27, and counting code points would give 24 and 25, both passing, so only UTF-16 units split
    // these two.
    tight["artTitle"] = std::string(23, 'T') + emoji;  // 25 units
    EXPECT_EQ(publish(tight, {png(2, 2)})["code"], 200);
    tight["artTitle"] = std::string(24, 'T') + emoji;  // 26 units
    EXPECT_EQ(publish(tight, {png(2, 2)})["code"], 500);
}

TEST_F(Forum, StarsAndFollowsToggleAndShowInTheLists) {
    // The newest recommended post starts neither starred nor followed by the demo account, with
    // three stars.
    const auto before = recommended(0, clock_->wallTime())["data"]["articles"][0];
    const std::string id = before["artId"];
    EXPECT_FALSE(before["alreadyStarred"]);
    EXPECT_FALSE(before["artIsFocused"]);
    EXPECT_EQ(before["artStarCount"], "3");

    // Type 12 lists the caller's followed posts, and every entry in it must carry "artIsFocused"
    // true.
    const auto followed = [&] {
        std::vector<std::string> titles;
        const auto reply = article(12, {{"offset", "0"}, {"timeFlg", flag(clock_->wallTime())}});
        for (const auto& post : reply["data"]["articles"]) {
            titles.push_back(post["artTitle"]);
            EXPECT_TRUE(post["artIsFocused"]);
        }
        return titles;
    };
    // The demo account follows two seeded posts, the latest follow first.
    const std::vector<std::string> seeded = {"G71粗车阶梯轴的几个要点",
                                             "模数3蜗杆，法向齿厚怎么量"};
    EXPECT_EQ(followed(), seeded);

    // Five seconds on, the new follow is later than both seeded ones, so it must head the followed
    // list.
    clock_->advance(5);
    // Types 8 and 11 toggle the star and the follow, and each reply reports the state after the
    // toggle.
    EXPECT_EQ(article(8, {{"artId", id}})["data"]["alreadyStarred"], true);
    EXPECT_EQ(article(11, {{"artId", id}})["data"]["artIsFocused"], true);
    auto after = recommended(0, clock_->wallTime())["data"]["articles"][0];
    EXPECT_TRUE(after["alreadyStarred"]);
    EXPECT_TRUE(after["artIsFocused"]);
    // Counts come back as strings: one star moves "3" to "4", and un-starring at the second check
    // returns it to "3".
    EXPECT_EQ(after["artStarCount"], "4");
    EXPECT_EQ(followed().front(), before["artTitle"]);

    EXPECT_EQ(article(8, {{"artId", id}})["data"]["alreadyStarred"], false);
    EXPECT_EQ(article(11, {{"artId", id}})["data"]["artIsFocused"], false);
    EXPECT_EQ(recommended(0, clock_->wallTime())["data"]["articles"][0]["artStarCount"], "3");
    EXPECT_EQ(followed(), seeded);

    // Another user's followed posts; one's own post is not followed.
    const auto other =
        article(12, {{"offset", "0"}, {"otherUId", "2"}, {"timeFlg", flag(clock_->wallTime())}});
    EXPECT_EQ(other["code"], 200);
    EXPECT_EQ(article(12, {{"offset", "0"},
                           {"otherUId", "999"},
                           {"timeFlg", flag(clock_->wallTime())}})["code"],
              500);
    const auto own = publish(
        {{"artTitle", "我的帖"}, {"artContent", "自己的帖子不用自己关注"}, {"isuIds", "[1]"}});
    // Following one's own post is refused, and starring a post that does not exist is too.
    EXPECT_EQ(article(11, {{"artId", own["data"]["artId"]}})["code"], 500);
    EXPECT_EQ(article(8, {{"artId", "99999"}})["code"], 500);
}

TEST_F(Forum, CommentsAndRepliesGoIntoTheirGroups) {
    const std::string id = publish({{"artTitle", "求助"},
                                    {"artContent", "主轴异响是什么原因呢"},
                                    {"isuIds", "[30]"}})["data"]["artId"];
    // Type 5 adds a top-level comment, which opens a new group.
    ASSERT_EQ(article(5, {{"artId", id}, {"artComContent", "先查轴承"}})["code"], 200);
    auto group = firstGroup(id);
    ASSERT_EQ(group.size(), 1u);
    const auto comment = group[0];
    EXPECT_EQ(comment["content"], "先查轴承");
    EXPECT_EQ(comment["from"]["uId"], demoId_);
    EXPECT_EQ(comment["artComStarCount"], "0");
    EXPECT_EQ(comment["alreadyStarred"], false);
    EXPECT_EQ(comment["artComIsCollected"], false);

    // A reply to the comment, then a reply to that reply.
    const auto replyTo = [&](const core::Json& item, const std::string& text) {
        return as("Article.php", {{"type", "6"},
                                  {"artComId", item["id"]},
                                  {"artComRRUId", demoId_},
                                  {"artComRId", item["from"]["fromId"]},
                                  {"artComRUId", item["from"]["uId"]},
                                  {"artComRContent", text}});
    };
    EXPECT_EQ(replyTo(comment, "轴承换过了")["code"], 200);
    group = firstGroup(id);
    // group[1] is the first reply, so this answers a reply. It lands in the same group as a third
    // entry.
    EXPECT_EQ(replyTo(group[1], "那查齿轮")["code"], 200);
    group = firstGroup(id);
    ASSERT_EQ(group.size(), 3u);
    EXPECT_EQ(group[1]["content"], "轴承换过了");
    EXPECT_EQ(group[2]["content"], "那查齿轮");
    EXPECT_EQ(group[2]["to"]["uName"], devserver::demo::kName);
    // In a reply the "from" fromId is the entry's own id, which is what the next reply's artComRId
    // carries.
    EXPECT_EQ(group[2]["from"]["fromId"], group[2]["id"]);

    // A reply whose addressee is not the entry's author, or to nothing, is refused; so is
    // another caller's name in "artComRRUId" and a blank text.
    auto wrong = comment;
    // "2" is not the comment's author, so the addressee check refuses it.
    wrong["from"]["uId"] = "2";
    EXPECT_EQ(replyTo(wrong, "x")["code"], 500);
    wrong = comment;
    wrong["id"] = "99999";
    EXPECT_EQ(replyTo(wrong, "x")["code"], 500);
    EXPECT_EQ(replyTo(comment, "  ")["code"], 500);
    // The demo account's code sent with another user's id in "artComRRUId" must be refused. This
    // call has no uId, since as would add one.
    EXPECT_EQ(post("Article.php", {{"type", "6"},
                                   {"access_code", demoCode_},
                                   {"artComRRUId", "2"},
                                   {"artComId", comment["id"]},
                                   {"artComRId", comment["id"]},
                                   {"artComRUId", demoId_},
                                   {"artComRContent", "冒名"}})["code"],
              500);
    // An empty comment, or a comment on a post that does not exist, is refused.
    EXPECT_EQ(article(5, {{"artId", id}, {"artComContent", ""}})["code"], 500);
    EXPECT_EQ(article(5, {{"artId", "99999"}, {"artComContent", "有人吗"}})["code"], 500);
}

TEST_F(Forum, TypeNineStarsACommentOrDeletesOnesOwn) {
    const std::string id = publish({{"artTitle", "讨论"},
                                    {"artContent", "大家怎么看这个问题呢"},
                                    {"isuIds", "[1]"}})["data"]["artId"];
    ASSERT_EQ(article(5, {{"artId", id}, {"artComContent", "我的评论"}})["code"], 200);
    const std::string commentId = firstGroup(id)[0]["id"];

    // With "artComId", type 9 toggles the comment's star, and the count follows from "0" to "1"
    // and back.
    EXPECT_EQ(article(9, {{"artComId", commentId}})["data"]["alreadyStarred"], true);
    EXPECT_EQ(firstGroup(id)[0]["artComStarCount"], "1");
    EXPECT_EQ(article(9, {{"artComId", commentId}})["data"]["alreadyStarred"], false);
    EXPECT_EQ(firstGroup(id)[0]["artComStarCount"], "0");

    // Collect, collect again (no change), un-collect as a JSON list of one.
    EXPECT_EQ(article(20, {{"artComId", commentId}})["code"], 200);
    EXPECT_EQ(article(20, {{"artComId", commentId}})["code"], 200);
    EXPECT_EQ(firstGroup(id)[0]["artComIsCollected"], true);
    // Type 21 takes its ids as a JSON list, and a bare id is refused.
    EXPECT_EQ(article(21, {{"artComIds", "[\n  \"" + commentId + "\"\n]"}})["code"], 200);
    EXPECT_EQ(firstGroup(id)[0]["artComIsCollected"], false);
    EXPECT_EQ(article(21, {{"artComIds", commentId}})["code"], 500);

    // Someone else's comment cannot be deleted; one's own goes with its replies.
    const auto seeded = recommended(0, clock_->wallTime())["data"]["articles"][1]["artId"];
    const std::string othersComment = firstGroup(seeded)[0]["id"];
    // With "artAnsId", type 9 deletes a comment, but only the caller's own.
    EXPECT_EQ(article(9, {{"artAnsId", othersComment}})["code"], 500);
    EXPECT_EQ(article(9, {{"artAnsId", commentId}})["code"], 200);
    EXPECT_TRUE(detail(id)["data"]["artComReply"]["commentReply"].empty());
    // With neither id, type 9 is refused.
    EXPECT_EQ(article(9, {})["code"], 500);
}

TEST_F(Forum, AReportIsKeptOncePerUserAndPost) {
    const std::string id = recommended(0, clock_->wallTime())["data"]["articles"][0]["artId"];
    // Both reports answer 200, yet the table holds one row for this user and post.
    EXPECT_EQ(article(30, {{"artId", id}})["code"], 200);
    EXPECT_EQ(article(30, {{"artId", id}})["code"], 200);
    EXPECT_EQ(article(30, {{"artId", "99999"}})["code"], 500);
    auto db = openData();
    auto rows = db.executeQuery("select count(*) as n from article_reports where article_id = ?",
                                {std::stoll(id)});
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.integer("n"), 1);
}

TEST_F(Forum, TheDetailCountsAViewAndPagesItsComments) {
    const std::string id = publish({{"artTitle", "热帖"},
                                    {"artContent", "评论很多的一个帖子啊"},
                                    {"isuIds", "[1]"}})["data"]["artId"];
    // Each comment is a second later than the one before, so page 0 starts with the last, "第11条".
    for (int i = 0; i < 12; ++i) {
        clock_->advance(1);
        ASSERT_EQ(
            article(5, {{"artId", id}, {"artComContent", "第" + std::to_string(i) + "条"}})["code"],
            200);
    }
    const auto first = detail(id);
    // The first read shows the view it counts. A second read, of page 1, still shows "1".
    EXPECT_EQ(first["data"]["artComReply"]["article"]["artViewCount"], "1");
    EXPECT_EQ(first["data"]["artComReply"]["article"]["artCommentCount"], "12");
    const auto& groups = first["data"]["artComReply"]["commentReply"];
    // Ten groups a page, so twelve comments leave two for page 1.
    ASSERT_EQ(groups.size(), 10u);
    EXPECT_EQ(groups[0][0]["content"], "第11条");
    const auto second = detail(id, 1);
    EXPECT_EQ(second["data"]["artComReply"]["commentReply"].size(), 2u);
    EXPECT_EQ(second["data"]["artComReply"]["article"]["artViewCount"], "1");
    EXPECT_EQ(detail("99999")["code"], 500);
}

// "timeFlg" is the phone's clock in the phone's zone, hours from the server's: every list of the
// forum shows its newest entries whatever the flag says, a comment written this millisecond
// included.
TEST_F(Forum, NoListHidesWhatIsNewerThanTheClientsClock) {
    const std::string id = publish({{"artTitle", "刚发的帖子"},
                                    {"artContent", "刚发的帖子里说的是螺纹"},
                                    {"isuIds", "[1]"}})["data"]["artId"];
    ASSERT_EQ(article(5, {{"artId", id}, {"artComContent", "刚写的评论"}})["code"], 200);
    const double now = clock_->wallTime();
    // Another user's post, followed last.
    std::string followed;
    const auto posts = recommended(0, now);
    for (const auto& post : posts["data"]["articles"]) {
        if (post["uId"] != demoId_) {
            ASSERT_EQ(article(11, {{"artId", post["artId"]}})["code"], 200);
            followed = post["artTitle"];
            break;
        }
    }
    // Each row has an operation, its extra fields, a JSON pointer to the list's first item, the
    // key to read there, and the newest value expected.
    const struct {
        int type;
        Fields fields;
        const char* list;
        const char* key;
        std::string newest;
    } lists[] = {
        {7, {{"artId", id}}, "/data/artComReply/commentReply/0/0", "content", "刚写的评论"},
        {10, {}, "/data/articles/0", "artTitle", "刚发的帖子"},
        {12, {}, "/data/articles/0", "artTitle", followed},
        {18, {{"sechKeyword", "刚发的"}}, "/data/searchResult/0", "artTitle", "刚发的帖子"},
        {22, {}, "/data/userArticleList/0", "artTitle", "刚发的帖子"},
        {23, {}, "/data/userArtAnswerList/0", "artAnsSummary", "刚写的评论"},
    };
    // Flags eight hours behind, equal to, and ahead of the server's clock must all show the same
    // newest entry.
    for (const double hours : {-8.0, 0.0, 8.0}) {
        for (const auto& list : lists) {
            Fields fields = list.fields;
            fields["offset"] = "0";
            fields["timeFlg"] = flag(now + hours * 3600);
            const auto reply = article(list.type, fields);
            // contains is checked first, because indexing a missing pointer on a const Json would
            // fail.
            const auto pointer = core::Json::json_pointer(list.list);
            ASSERT_TRUE(reply.contains(pointer)) << "type " << list.type << ", " << hours << " h";
            EXPECT_EQ(reply[pointer][list.key], list.newest)
                << "type " << list.type << ", " << hours << " h";
        }
    }
}

// The titles a search as the reader finds on its first page.
std::vector<std::string> foundTitles(LocalServer& server, const core::Json& reader,
                                     const std::string& keyword) {
    // Type 18 searches "sechKeyword" as the given reader, always page 0 with kTimeFlag.
    const auto reply = server.post("Article.php", {{"type", "18"},
                                                   {"uId", reader["userId"].get<std::string>()},
                                                   {"access_code", reader["accessCode"]},
                                                   {"sechKeyword", keyword},
                                                   {"timeFlg", kTimeFlag},
                                                   {"offset", "0"}});
    // EXPECT, not ASSERT, because this function returns a value. The titles are still collected on
    // failure.
    EXPECT_EQ(reply["code"], 200) << reply;
    std::vector<std::string> titles;
    for (const auto& post : reply["data"]["searchResult"]) {
        titles.push_back(post["artTitle"]);
    }
    return titles;
}

using Titles = std::vector<std::string>;

// The search reads a post as a person reads it: its title, and its body without the pictures'
// names and without the composer's marks. A picture's name finds nothing, the same characters
// typed are found, and a keyword of three characters or more (through the trigram index) reads the
// same text as a shorter one (looked for in every post).
TEST_F(Forum, TheSearchReadsTheBodyAsShownNotItsPicturesNames) {
    // Here "图片0" and "图片1" are picture names, removed from the text that is searched.
    ASSERT_EQ(publish({{"artTitle", "两张图的帖子"},
                       {"artContent", "先看整体图片0再看细节图片1，完毕"},
                       {"artPicOccupy", R"(["图片0","图片1"])"},
                       {"isuIds", "[2]"}},
                      {png(4, 3), png(2, 5)})["code"],
              200);
    // One second apart, so the two posts never share a creation time.
    clock_->advance(1);
    // "车刀角度见图片1所示" typed, as the composer sends it: its mark before the digit.
    ASSERT_EQ(publish({{"artTitle", "车刀的角度"},
                       {"artContent",
                        "车刀角度见图片\u2060"
                        "1所示，后角磨小一点"},
                       {"isuIds", "[2]"}})["code"],
              200);
    // The same two keys that a sign-in reply carries, which foundTitles reads.
    const core::Json reader = {{"userId", demoId_}, {"accessCode", demoCode_}};
    const struct {
        const char* keyword;
        Titles found;
    } cases[] = {
        {"图片1", {"车刀的角度"}},
        {"见图片1", {"车刀的角度"}},
        {"片1所", {"车刀的角度"}},
        {"图片", {"车刀的角度"}},
        {"片1", {"车刀的角度"}},
        {"图片0", {}},
        {"再看细节", {"两张图的帖子"}},
        {"整体", {"两张图的帖子"}},
        // A picture stands between the two.
        {"整体再看", {}},
        {"体再", {}},
    };
    // Each keyword must find exactly its titles, in order, and nothing more.
    for (const auto& c : cases) {
        EXPECT_EQ(foundTitles(*this, reader, c.keyword), c.found) << c.keyword;
    }
}

// Posts that the server before this one kept (on data it made or took over) are found by their
// text as shown too.
TEST_F(Forum, PostsKeptBeforeAreFoundByTheirTextAsShown) {
    // A data directory under the test's temporary path that the running server never used.
    const auto data = temp_.path() / "kept-before";
    {
        // The data is built in the earlier server's form, named by the tag passed.
        auto db = olderData(data, "post-text-as-shown");
        // What the server seeds, so that it seeds nothing more: the seeds' names and skill tags.
        auto seededData = openData();
        // The live data is turned into insert lines for seeds_applied and skill_tags, joined by
        // ';'. %Q quotes the text values, and empty tables give null, read as an empty script.
        auto seeded = seededData.executeQuery(
            "select group_concat(line, ';') from ("
            "select format('insert into seeds_applied(name) values(%Q)', name) as line "
            "from seeds_applied union all "
            "select format('insert into skill_tags(id, name, position) values(%d, %Q, %d)', id, "
            "name, position) from skill_tags)");
        ASSERT_TRUE(seeded.next());
        ASSERT_TRUE(db.executeScript(seeded.text(0).value_or(""))) << db.lastErrorMessage();
        // char(8288) is the same mark the composer puts after "图片" in typed text.
        ASSERT_TRUE(db.executeScript(R"sql(
insert into users(id, phone, name, created_at) values(1, '13800000001', '老王', 1);
insert into articles(id, user_id, title, content, pic_occupy, created_at)
    values(1, 1, '两张图的帖子', '先看整体图片0再看细节图片1，完毕', '["图片0","图片1"]', 2),
          (2, 1, '车刀的角度', '车刀角度见图片' || char(8288) || '1所示，后角磨小一点', null, 3);
insert into article_pictures(article_id, name, file, position)
    values(1, '图片0', 'posts/u1-a.png', 0), (1, '图片1', 'posts/u1-b.png', 1);
)sql")) << db.lastErrorMessage();
    }
    // The server restarts on the older data, so these posts are read as it took them over.
    restart(data);
    ASSERT_TRUE(server_);
    // A reader is registered instead of signing in the demo account, because the copied seed
    // records stop seeding and only user 1 is inserted.
    const auto reader = registerUser("13700000001", "读帖的人");
    EXPECT_EQ(foundTitles(*this, reader, "图片1"), Titles{"车刀的角度"});
    EXPECT_EQ(foundTitles(*this, reader, "图片"), Titles{"车刀的角度"});
    EXPECT_EQ(foundTitles(*this, reader, "再看细节"), Titles{"两张图的帖子"});
}

TEST_F(Forum, TheBannerListsItsPicturesAndPages) {
    // Manage.php type 3 gives the banner with three entries. Each has a PNG picture and an HTML
    // page titled like the entry.
    const auto reply = as("Manage.php", {{"type", "3"}});
    ASSERT_EQ(reply["code"], 200) << reply;
    const auto& entries = reply["data"]["scrollImg"];
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0]["siTitle"], "车工安全操作规程");
    const auto picture = get(entries[0]["siUrl"].get<std::string>());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->get_header_value("Content-Type"), "image/png");
    const auto page = get(entries[0]["siWWWUrl"].get<std::string>());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(page->body.find("<title>车工安全操作规程</title>"), std::string::npos);
    // Without an access code the banner is refused with 501.
    EXPECT_EQ(post("Manage.php", {{"type", "3"}})["code"], 501);
}

TEST_F(Forum, EveryOperationTakesTheCallerFromItsAccessCode) {
    // No access code gives 501, while a code with another user's uId gives 500.
    EXPECT_EQ(post("Article.php", {{"type", "10"}, {"offset", "0"}})["code"], 501);
    EXPECT_EQ(
        post("Article.php", {{"type", "10"}, {"uId", "2"}, {"access_code", demoCode_}})["code"],
        500);
}

TEST(ForumText, ABodyIsCountedAndSummedUpByItsPicturesAloneAsTheAppReadsIt) {
    using devserver::forum::bodyUnits;
    using devserver::forum::summaryOf;
    const std::vector<std::string> names = {"图片1", "图片10"};
    // Each found name is a byte offset and an index into names. "图片10" matches whole at byte 7,
    // the size of "图片1", and "图片12" matches no name at all.
    const auto found = devserver::forum::findNames("图片1图片10图片12", names);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], (std::pair<std::size_t, std::size_t>{0, 0}));
    EXPECT_EQ(found[1], (std::pair<std::size_t, std::size_t>{std::string("图片1").size(), 1}));
    // Each of the two pictures counts as one unit, and the unmatched "图片12" counts as its four
    // characters.
    EXPECT_EQ(bodyUnits("图片1图片10图片12", names), 2u + 4u);
    // Ends are trimmed, and whitespace runs including newlines become one space, once the name is
    // gone.
    EXPECT_EQ(summaryOf("  第一行图片1\n\n第二行  ", names), "第一行 第二行");
    // 我打的字图片0不是图, the picture 图片0, 结尾文字, as the app sends it: only the picture's
    // name leaves the summary, and only it counts as one.
    const std::string typedName =
        "我打的字图片\u2060"
        "0不是图图片0结尾文字";
    EXPECT_EQ(summaryOf(typedName, {"图片0"}), "我打的字图片0不是图结尾文字");
    // "我打的字图片0不是图" is 10 units with the mark not counted, the picture is 1, and "结尾文字" is 4.
    EXPECT_EQ(bodyUnits(typedName, {"图片0"}), 10u + 1u + 4u);
}

// A "timeFlg" names a moment of the calendar, or it is refused.
TEST(ForumText, ATimeFlagNamesAMoment) {
    // 2028 and 2000 are leap years, the second by the rule for years divisible by 400.
    for (const char* good : {"2026-01-02 03:04:05:678", "2028-02-29 23:59:59:999",
                             "2000-02-29 00:00:00:000", "2026-12-31 12:00:00:000"}) {
        EXPECT_TRUE(devserver::isTimeFlag(good)) << good;
    }
    // 2029 and 1900 have no 29 February. Hour 24, minute 60, second 60, day 00, 31 April and any
    // sign are refused.
    for (const char* bad :
         {"", "2026-01-02 03:04:05", "2026-13-02 03:04:05:678", "x026-01-02 03:04:05:678",
          "2026-02-31 03:04:05:678", "2029-02-29 03:04:05:678", "1900-02-29 03:04:05:678",
          "2026-04-31 03:04:05:678", "2026-01-00 03:04:05:678", "2026-01-02 -1:04:05:678",
          "2026-01-02 03:-4:05:678", "2026-01-02 03:04:-5:678", "2026-01-02 03:04:05:-78",
          "2026-01-02 +3:04:05:678", "2026-01-02 24:00:00:000", "2026-01-02 03:60:05:678",
          "2026-01-02 03:04:60:678"}) {
        EXPECT_FALSE(devserver::isTimeFlag(bad)) << bad;
    }
}

}  // namespace
}  // namespace devserver_test
