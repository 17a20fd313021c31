// The personal centre's operations on the seeded data: the centre record and follows, the
// relation and content lists, the history, the favourites, the search with its history and the
// messages, as the app reads them.
#include <set>

#include "LocalServer.h"
#include "devserver/Centre.h"
#include "devserver/Forum.h"
#include "devserver/Videos.h"
#include "devserver/seed/DemoAccount.h"

namespace devserver_test {
namespace {

// Reads a JSON value as a string, for ids that the replies hold as strings.
std::string text(const core::Json& value) {
    return value.get<std::string>();
}

// Collects the string under key from every entry of a JSON list, in list order. at() requires each
// entry to have that key.
std::vector<std::string> column(const core::Json& list, const char* key) {
    std::vector<std::string> values;
    for (const auto& entry : list) {
        values.push_back(entry.at(key).get<std::string>());
    }
    return values;
}

// A signed-in person: their id and access code.
struct Person {
    std::string id;
    std::string code;
};

// Signs in the seeded demo account when the fixture is built. Tests act as demo_ or as newcomers
// registered on the spot.
class Centre : public LocalServer {
  protected:
    Centre() {
        const auto demo = signIn(devserver::demo::kPhone, devserver::demo::kPassword);
        demo_ = {demo["userId"].get<std::string>(), demo["accessCode"]};
    }

    // Posts fields plus type, uId and access_code. type and access_code always overwrite, while
    // emplace keeps a uId the test gave itself.
    core::Json as(const Person& who, const std::string& script, int type, Fields fields = {}) {
        fields["type"] = std::to_string(type);
        fields.emplace("uId", who.id);
        fields["access_code"] = who.code;
        return post(script, fields);
    }
    // The "data" of a reply that must succeed.
    core::Json data(const Person& who, const std::string& script, int type, Fields fields = {}) {
        // EXPECT rather than ASSERT, so a failed call still returns its "data" for the next
        // checks.
        const auto reply = as(who, script, type, std::move(fields));
        EXPECT_EQ(reply["code"], 200) << script << " " << type << " " << reply;
        return reply["data"];
    }
    // One page of a list, with its PageCursor.
    core::Json page(const Person& who, const std::string& script, int type, const char* key,
                    Fields fields = {}) {
        // emplace adds timeFlg and offset only when the test gave none, so a caller can still send
        // its own offset.
        fields.emplace("timeFlg", kTimeFlag);
        fields.emplace("offset", "0");
        return data(who, script, type, std::move(fields))[key];
    }
    Person newcomer(const std::string& phone, const std::string& name) {
        // Registers a user with the phone and name given and returns that user's id and access
        // code.
        const auto record = registerUser(phone, name);
        return {record["userId"].get<std::string>(), record["accessCode"]};
    }
    std::string idOfUser(const std::string& phone) {
        // Looks the user's id up by phone directly in the data, and gives an empty string when no
        // row matches.
        auto db = openData();
        auto rows = db.executeQuery("select id from users where phone = ?", {phone});
        return rows.next() ? std::to_string(rows.integer("id")) : "";
    }
    std::string idOf(const char* table, const std::string& title) {
        auto db = openData();
        // The table name goes into the SQL text while the title is bound. Callers pass only
        // "videos" and "articles".
        auto rows =
            db.executeQuery(std::string("select id from ") + table + " where title = ?", {title});
        return rows.next() ? std::to_string(rows.integer("id")) : "";
    }

    Person demo_;
};

TEST_F(Centre, TheCentreRecordCountsAndTagsOfOneselfAndOfAnother) {
    // The own centre record has exactly these seven keys, with its counts given as strings, and
    // the user's tags come back in their stored order.
    const auto own = data(demo_, "User.php", 9);
    const auto& info = own["userCenterInfo"];
    EXPECT_EQ(keysOf(info), (std::set<std::string>{"userId", "uName", "uIcon", "uSex",
                                                   "videoFolCount", "artFolCount", "folCount"}));
    EXPECT_EQ(info["userId"], demo_.id);
    EXPECT_EQ(info["uName"], devserver::demo::kName);
    EXPECT_EQ(info["videoFolCount"], "1");
    EXPECT_EQ(info["artFolCount"], "2");
    EXPECT_EQ(info["folCount"], "3");
    EXPECT_EQ(column(own["userIssues"], "isuName"),
              (std::vector<std::string>{"数控车床", "宏程序", "螺纹车削"}));

    const std::string zhang = idOfUser("13912345603");
    // With otherUId the record is the other user's and carries alreadyFollow. An id that matches
    // no user gets 500.
    const auto other = data(demo_, "User.php", 9, {{"otherUId", zhang}});
    EXPECT_EQ(other["userCenterInfo"]["uName"], "车间张工");
    EXPECT_EQ(other["userCenterInfo"]["folCount"], "1");
    EXPECT_EQ(other["userCenterInfo"]["alreadyFollow"], true);
    EXPECT_EQ(as(demo_, "User.php", 9, {{"otherUId", "9999"}})["code"], 500);

    // Following: once is enough, oneself never.
    const std::string chen = idOfUser("13912345604");
    EXPECT_EQ(as(demo_, "User.php", 5, {{"folUId", chen}})["code"], 200);
    EXPECT_EQ(as(demo_, "User.php", 5, {{"folUId", chen}})["code"], 200);
    EXPECT_EQ(data(demo_, "User.php", 9, {{"otherUId", chen}})["userCenterInfo"]["folCount"], "1");
    EXPECT_EQ(as(demo_, "User.php", 5, {{"folUId", demo_.id}})["code"], 500);
    EXPECT_EQ(as(demo_, "User.php", 5, {{"folUId", "9999"}})["code"], 500);
}

TEST_F(Centre, RelationListsOfOneselfAndOfAnother) {
    // Type 6 lists followers with exactly three keys each. With otherUId it lists the followers of
    // that user instead.
    const auto followers = page(demo_, "User.php", 6, "followList");
    EXPECT_EQ(column(followers, "uName"),
              (std::vector<std::string>{"螺纹王师傅", "学徒小陈", "数控小李"}));
    EXPECT_EQ(keysOf(followers[0]), (std::set<std::string>{"folUId", "uIcon", "uName"}));

    const std::string wang = idOfUser("13912345602");
    EXPECT_EQ(column(page(demo_, "User.php", 6, "followList", {{"otherUId", wang}}), "uName"),
              (std::vector<std::string>{"学徒小陈"}));
    const std::string chen = idOfUser("13912345604");
    // Type 11 is a second relation list with the same otherUId rule, here three entries for that
    // user and one for the demo account.
    EXPECT_EQ(
        column(page(demo_, "User.php", 11, "videoUserFollowList", {{"otherUId", chen}}), "uName")
            .size(),
        3u);
    EXPECT_EQ(column(page(demo_, "User.php", 11, "videoUserFollowList"), "uName"),
              (std::vector<std::string>{"螺纹王师傅"}));
    // A negative offset is refused with 500.
    EXPECT_EQ(as(demo_, "User.php", 6, {{"timeFlg", kTimeFlag}, {"offset", "-1"}})["code"], 500);
}

TEST_F(Centre, PostsAndCommentsOfAUserAndDeletingOnesOwn) {
    // Type 22 lists posts and type 23 comments, each for the caller or for the user named by
    // otherUId.
    const auto posts = page(demo_, "Article.php", 22, "userArticleList");
    EXPECT_EQ(column(posts, "artTitle"), (std::vector<std::string>{"用宏程序车椭圆的思路"}));
    const std::string wang = idOfUser("13912345602");
    const auto others = page(demo_, "Article.php", 22, "userArticleList", {{"otherUId", wang}});
    EXPECT_GE(others.size(), 2u);
    for (const auto& post : others) {
        EXPECT_EQ(post["uName"], "螺纹王师傅");
    }

    const auto comments = page(demo_, "Article.php", 23, "userArtAnswerList");
    ASSERT_EQ(comments.size(), 1u);
    EXPECT_EQ(keysOf(comments[0]),
              (std::set<std::string>{"artTitle", "artAnsId", "uId", "uName", "uIcon",
                                     "artAnsPicURL", "artAnsSummary", "artAnsStarCount",
                                     "artAnsComCount", "artAnsCreateTime"}));
    EXPECT_EQ(comments[0]["artTitle"], "细长阶梯轴的装夹：一夹一顶");
    EXPECT_EQ(comments[0]["artAnsStarCount"], "2");

    // Another user's post is not the caller's to delete; the own one goes with its comments,
    // and its views leave the history.
    EXPECT_EQ(as(demo_, "Article.php", 3, {{"artId", text(others[0]["artId"])}})["code"], 500);
    const std::string own = text(posts[0]["artId"]);
    // Reading the own post with type 7 records a view, which then tops the history. Deleting the
    // post takes that entry and the post's list row with it, and a second delete gets 500.
    data(demo_, "Article.php", 7, {{"artId", own}, {"offset", "0"}, {"timeFlg", kTimeFlag}});
    EXPECT_EQ(page(demo_, "User.php", 10, "recentViewList")[0]["recvTitle"],
              "用宏程序车椭圆的思路");
    EXPECT_EQ(as(demo_, "Article.php", 3, {{"artId", own}})["code"], 200);
    EXPECT_TRUE(page(demo_, "Article.php", 22, "userArticleList").empty());
    EXPECT_NE(page(demo_, "User.php", 10, "recentViewList")[0]["recvTitle"],
              "用宏程序车椭圆的思路");
    EXPECT_EQ(as(demo_, "Article.php", 3, {{"artId", own}})["code"], 500);

    // An own comment goes by "artAnsId".
    EXPECT_EQ(as(demo_, "Article.php", 9, {{"artAnsId", text(comments[0]["artAnsId"])}})["code"],
              200);
    EXPECT_TRUE(page(demo_, "Article.php", 23, "userArtAnswerList").empty());
}

TEST_F(Centre, ViewsMakeTheHistoryWhichDeletesOnlyTheCallersEntries) {
    // The seeded history holds three entries with four keys each. The third is a video entry,
    // recvType 1, whose description names its owner.
    const auto seeded = page(demo_, "User.php", 10, "recentViewList");
    ASSERT_EQ(seeded.size(), 3u);
    EXPECT_EQ(keysOf(seeded[0]),
              (std::set<std::string>{"recvId", "recvTitle", "recvDescribe", "recvType"}));
    EXPECT_EQ(seeded[2]["recvType"], 1);
    EXPECT_EQ(seeded[2]["recvDescribe"], "螺纹王师傅 的视频");

    // Watching a video again brings it to the top.
    clock_->advance(60);
    // Watching with Video.php type 9 moves the existing entry to the top, and the count stays 3.
    data(demo_, "Video.php", 9, {{"vId", idOf("videos", "公制螺纹分刀车削")}});
    const auto after = page(demo_, "User.php", 10, "recentViewList");
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0]["recvTitle"], "公制螺纹分刀车削");

    const auto someone = newcomer("13700000001", "新来的");
    // Type 15 deletes history entries by id. A newcomer naming the demo account's entry gets 200,
    // but nothing is removed, since only the caller's own entries go.
    EXPECT_EQ(as(someone, "User.php", 15,
                 {{"recentIds", "[\"" + after[0]["recvId"].get<std::string>() + "\"]"}})["code"],
              200);
    EXPECT_EQ(page(demo_, "User.php", 10, "recentViewList").size(), 3u) << "not theirs";
    // An empty array is accepted.
    EXPECT_EQ(as(demo_, "User.php", 15, {{"recentIds", "[]"}})["code"], 200);
    // The second id is written as a bare number rather than a quoted string, and both entries
    // still go, leaving only the third.
    EXPECT_EQ(as(demo_, "User.php", 15,
                 {{"recentIds", "[\n  \"" + after[0]["recvId"].get<std::string>() + "\",\n  " +
                                    after[1]["recvId"].get<std::string>() + "\n]"}})["code"],
              200);
    EXPECT_EQ(column(page(demo_, "User.php", 10, "recentViewList"), "recvTitle"),
              (std::vector<std::string>{text(after[2]["recvTitle"])}));
    // A value that is no JSON array gets 500.
    EXPECT_EQ(as(demo_, "User.php", 15, {{"recentIds", "three"}})["code"], 500);
}

// Opening a video or a post reads it and then records the view: an owner's deletion that
// commits in between left a history entry of an item that was gone. The view is recorded only
// while its item is there.
TEST_F(Centre, AViewMeetingADeletionThatCommittedMeanwhileIsNotKept) {
    using devserver::centre::Kind;
    // The store is used directly so the deletions can fall between a detail's read and its
    // recordView.
    auto& store = server_->services().store;
    const std::int64_t reader = std::stoll(demo_.id);
    const std::int64_t video = std::stoll(idOf("videos", "公制螺纹分刀车削"));
    const std::int64_t post = std::stoll(idOf("articles", "细长阶梯轴的装夹：一夹一顶"));
    // The details' reads find both; then their owners' deletions commit.
    const auto found = devserver::videos::find(store, video);
    ASSERT_TRUE(found);
    ASSERT_TRUE(devserver::forum::postExists(store, post));
    ASSERT_TRUE(devserver::videos::deleteOwn(store, found->userId, {*found}));
    ASSERT_TRUE(devserver::forum::deletePost(store, post));

    for (const auto& [kind, item] : {std::pair(Kind::Video, video), std::pair(Kind::Post, post)}) {
        SCOPED_TRACE(static_cast<int>(kind));
        // recordView gives false when the item no longer exists and adds no row.
        EXPECT_EQ(devserver::centre::recordView(store, reader, kind, item, clock_->wallTime()),
                  std::optional(false));
        auto db = openData();
        auto rows = db.executeQuery("select 1 from recent_views where kind = ? and item_id = ?",
                                    {static_cast<int>(kind), item});
        EXPECT_FALSE(rows.next()) << "no entry names the item that is gone";
    }
    // An item that is there is recorded, and a view again moves its entry.
    const std::int64_t other = std::stoll(idOf("videos", "端面车削的对刀要领"));
    // Two views a second apart are both recorded, and the second moves the entry so this video
    // tops the history.
    for (int view = 0; view < 2; ++view) {
        EXPECT_EQ(devserver::centre::recordView(store, reader, Kind::Video, other,
                                                clock_->wallTime() + view),
                  std::optional(true));
    }
    EXPECT_EQ(page(demo_, "User.php", 10, "recentViewList")[0]["recvTitle"], "端面车削的对刀要领");
}

// What such races left in the history goes as the data is taken over.
TEST(CentreData, HistoryEntriesOfItemsGoneAreDroppedAsTheDataIsTakenOver) {
    // The data is written through olderData and closed when its block ends, before Store::open
    // takes it over.
    testing_support::TempDir temp;
    const auto data = temp.path() / "data";
    {
        auto db = olderData(data, "views-of-gone-items-dropped");
        // Video 2 and post 2 have no rows, so Store::open must drop the entries naming them and
        // keep "1 1" and "2 1", each written as kind then item.
        ASSERT_TRUE(db.executeScript(R"sql(
insert into users(id, phone, name, created_at) values(1, '13800000001', '老王', 1);
insert into skill_tags(id, name, position) values(1, '车削', 0);
insert into videos(id, user_id, tag_id, title, file, cover, size, duration, created_at)
    values(1, 1, 1, '车外圆', 'videos/u-1.mp4', 'covers/c-1.png', 10, 2, 3);
insert into articles(id, user_id, title, content, created_at)
    values(1, 1, '台阶轴', '先粗车再精车的台阶轴', 4);
-- Video 2 and post 2 were deleted while someone opened them.
insert into recent_views(user_id, kind, item_id, viewed_at)
    values(1, 1, 1, 5), (1, 1, 2, 6), (1, 2, 1, 7), (1, 2, 2, 8);
)sql")) << db.lastErrorMessage();
    }
    std::string error;
    auto store = devserver::Store::open(data, error);
    ASSERT_TRUE(store) << error;
    auto rows = store->db().executeQuery(
        "select kind || ' ' || item_id as entry from recent_views order by kind, item_id");
    std::vector<std::string> entries;
    while (rows.next()) {
        // A null entry would read as an empty string.
        entries.push_back(rows.text("entry").value_or(""));
    }
    EXPECT_EQ(entries, (std::vector<std::string>{"1 1", "2 1"}));
}

TEST_F(Centre, FavouritesAsTheListsReadThem) {
    // Type 13 lists video favourites with exactly six keys, and vSize comes as a number here.
    const auto videos = page(demo_, "Video.php", 13, "collectVideoList");
    ASSERT_EQ(videos.size(), 1u);
    EXPECT_EQ(keysOf(videos[0]),
              (std::set<std::string>{"vId", "vIsuId", "vCover", "vTitle", "colWatched", "vSize"}));
    EXPECT_EQ(videos[0]["colWatched"], true) << "the demo account watched it";
    EXPECT_TRUE(videos[0]["vSize"].is_number());
    EXPECT_GT(videos[0]["vSize"].get<double>(), 0);
    // Type 15 removes favourites named in the vIds JSON array, which empties the list.
    EXPECT_EQ(as(demo_, "Video.php", 15,
                 {{"vIds", "[\n  \"" + videos[0]["vId"].get<std::string>() + "\"\n]"}})["code"],
              200);
    EXPECT_TRUE(page(demo_, "Video.php", 13, "collectVideoList").empty());

    // Type 19 lists favourite post comments, and type 21 removes them by artComIds.
    const auto comments = page(demo_, "Article.php", 19, "collectArtComList");
    ASSERT_EQ(comments.size(), 1u);
    EXPECT_EQ(keysOf(comments[0]),
              (std::set<std::string>{"artComId", "artId", "artTitle", "artComContent"}));
    EXPECT_EQ(as(demo_, "Article.php", 21,
                 {{"artComIds",
                   "[\n  \"" + comments[0]["artComId"].get<std::string>() + "\"\n]"}})["code"],
              200);
    EXPECT_TRUE(page(demo_, "Article.php", 19, "collectArtComList").empty());
}

TEST_F(Centre, TheSearchAndItsHistoryForEachKind) {
    // The type numbers of save, history, clear and search differ between the two scripts, so each
    // case names its own.
    struct Kind {
        const char* script;
        int save, history, clear, search;
        const char* keyword;
        const char* titleKey;
        const char* found;
    };
    for (const Kind kind :
         {Kind{"Article.php", 15, 16, 17, 18, "一夹一顶", "artTitle", "细长阶梯轴的装夹：一夹一顶"},
          Kind{"Video.php", 16, 17, 18, 19, "对刀", "vTitle", "端面车削的对刀要领"}}) {
        SCOPED_TRACE(kind.script);
        const auto results =
            page(demo_, kind.script, kind.search, "searchResult", {{"sechKeyword", kind.keyword}});
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0][kind.titleKey], kind.found);
        // A "%" or "_" is looked for as itself, a quote too.
        for (const char* literal : {"%", "_", "'"}) {
            EXPECT_TRUE(
                page(demo_, kind.script, kind.search, "searchResult", {{"sechKeyword", literal}})
                    .empty())
                << literal;
        }
        EXPECT_TRUE(
            page(demo_, kind.script, kind.search, "searchResult", {{"sechKeyword", " "}}).empty());

        const auto before = page(demo_, kind.script, kind.history, "history");
        clock_->advance(1);
        // A keyword with a quote is saved and tops the history. An empty keyword gets 200 yet the
        // history grows by one only, and 51 characters get 500.
        EXPECT_EQ(as(demo_, kind.script, kind.save, {{"sechHKeyword", "车'刀"}})["code"], 200);
        EXPECT_EQ(as(demo_, kind.script, kind.save, {{"sechHKeyword", ""}})["code"], 200);
        EXPECT_EQ(
            as(demo_, kind.script, kind.save, {{"sechHKeyword", std::string(51, 'x')}})["code"],
            500);
        const auto history = page(demo_, kind.script, kind.history, "history");
        ASSERT_EQ(history.size(), before.size() + 1);
        EXPECT_EQ(history[0], "车'刀");
        // The clear type removes the whole history of that kind.
        EXPECT_EQ(as(demo_, kind.script, kind.clear)["code"], 200);
        EXPECT_TRUE(page(demo_, kind.script, kind.history, "history").empty());
    }
}

TEST_F(Centre, MessagesAreTheThreadsOnOnesVideosAndPostsAndTheRepliesToOneself) {
    // Type 12 gives the threads on the caller's videos. Each has its comment and reply list,
    // including a reply addressed to the caller.
    const auto videoThreads = page(demo_, "User.php", 12, "videoPushData");
    ASSERT_EQ(videoThreads.size(), 2u);
    const auto& onOwnVideo = videoThreads[0];
    EXPECT_EQ(onOwnVideo["comInfo"]["video"]["vTitle"], "数控车床开机回零");
    EXPECT_EQ(onOwnVideo["comInfo"]["from"]["uName"], "学徒小陈");
    EXPECT_EQ(onOwnVideo["comReplyList"][0]["to"]["uName"], "学徒小陈");
    EXPECT_EQ(videoThreads[1]["comReplyList"][0]["to"]["uId"], demo_.id) << "a reply to oneself";

    // Answering a thread's first reply as the message centre does it.
    const auto& first = onOwnVideo["comReplyList"][0];
    // A reply is sent with Video.php type 11, taking the thread id, the replied-to fromId and user
    // from the first reply, and the caller as vComRRUId. The first thread then has two replies.
    EXPECT_EQ(as(demo_, "Video.php", 11,
                 {{"vComId", text(first["id"])},
                  {"vComRId", text(first["from"]["fromId"])},
                  {"vComRUId", text(first["from"]["uId"])},
                  {"vComRRUId", demo_.id},
                  {"vComRContent", "谢谢两位"}})["code"],
              200);
    EXPECT_EQ(page(demo_, "User.php", 12, "videoPushData")[0]["comReplyList"].size(), 2u);

    // Type 13 gives the post threads, and every one carries its post's artSummary.
    const auto postThreads = page(demo_, "User.php", 13, "articlePushData");
    ASSERT_FALSE(postThreads.empty());
    for (const auto& thread : postThreads) {
        EXPECT_TRUE(thread["comInfo"]["article"].contains("artSummary"));
    }

    // A newcomer comments on the demo account's post: the thread comes on top. The demo
    // account's own comment on its own post is no message.
    const auto someone = newcomer("13700000002", "路过的");
    // Advancing the clock makes the newcomer's comment the newest, so its thread tops the list.
    clock_->advance(60);
    const std::string post = idOf("articles", "用宏程序车椭圆的思路");
    EXPECT_EQ(as(someone, "Article.php", 5, {{"artId", post}, {"artComContent", "学到了"}})["code"],
              200);
    const auto now = page(demo_, "User.php", 13, "articlePushData");
    ASSERT_EQ(now.size(), postThreads.size() + 1);
    EXPECT_EQ(now[0]["comInfo"]["Content"], "学到了");
    EXPECT_EQ(now[0]["comInfo"]["from"]["uName"], "路过的");
    EXPECT_TRUE(now[0]["comReplyList"].empty());
    // The demo account commenting on its own post adds no thread to its messages.
    EXPECT_EQ(
        as(demo_, "Article.php", 5, {{"artId", post}, {"artComContent", "自己说一句"}})["code"],
        200);
    EXPECT_EQ(page(demo_, "User.php", 13, "articlePushData").size(), now.size());

    // The demo account answers the newcomer from its message centre; the newcomer sees it.
    const auto& comment = now[0]["comInfo"];
    // Article.php type 6 answers a post comment with the same four ids as a video reply. The
    // newcomer's own message list then holds exactly that thread, with the demo account's reply.
    EXPECT_EQ(as(demo_, "Article.php", 6,
                 {{"artComId", text(comment["id"])},
                  {"artComRId", text(comment["from"]["fromId"])},
                  {"artComRUId", text(comment["from"]["uId"])},
                  {"artComRRUId", demo_.id},
                  {"artComRContent", "欢迎"}})["code"],
              200);
    const auto theirs = page(someone, "User.php", 13, "articlePushData");
    ASSERT_EQ(theirs.size(), 1u);
    EXPECT_EQ(theirs[0]["comReplyList"][0]["content"], "欢迎");
    EXPECT_EQ(theirs[0]["comReplyList"][0]["from"]["uName"], devserver::demo::kName);
}

}  // namespace
}  // namespace devserver_test
