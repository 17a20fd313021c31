// Ids: lists of them as the app sends them (one rule for every list, and a list with one bad id
// does nothing of what it asks), and the ids the server gives, never given twice.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "LocalServer.h"
#include "devserver/Ids.h"
#include "devserver/Store.h"
#include "devserver/seed/DemoAccount.h"
#include "platform/media/MediaTestSupport.h"

namespace devserver_test {
namespace {

using Ids = std::vector<std::int64_t>;

std::string listOf(std::size_t count) {
    std::string json = "[";
    for (std::size_t i = 1; i <= count; ++i) {
        json += (i > 1 ? ", " : "") + std::to_string(i);
    }
    return json + "]";
}

TEST(IdLists, PositiveWholeIdsOnlyAtMostABoundRefusedWhole) {
    struct Case {
        std::string json;
        std::optional<Ids> ids;
    };
    const Case cases[] = {
        // What the app sends: the ids it was given, as numbers or their texts, pretty-printed.
        {"[\n  \"22\"\n]", Ids{22}},
        {"[\n  14,\n  11\n]", Ids{14, 11}},
        {"[7, \"7\"]", Ids{7, 7}},
        {"[9223372036854775807]", Ids{INT64_MAX}},
        // Never a row's id.
        {"[0]", std::nullopt},
        {"[-1]", std::nullopt},
        {"[\"0\"]", std::nullopt},
        {"[\"-3\"]", std::nullopt},
        {"[9223372036854775808]", std::nullopt},
        {"[\"9223372036854775808\"]", std::nullopt},
        {"[1.5]", std::nullopt},
        {"[\"1e3\"]", std::nullopt},
        {"[\" 12\"]", std::nullopt},
        {"[\"12a\"]", std::nullopt},
        {"[\"\"]", std::nullopt},
        {"[true]", std::nullopt},
        {"[null]", std::nullopt},
        {"[[1]]", std::nullopt},
        // One bad id refuses the list.
        {"[1, 0, 2]", std::nullopt},
        {"[3, \"x\"]", std::nullopt},
        // No ids, or not a list.
        {"[]", std::nullopt},
        {"{\"vId\": 1}", std::nullopt},
        {"12", std::nullopt},
        {"not json", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto read = devserver::readIdList(c.json, "ids");
        SCOPED_TRACE(c.json);
        if (c.ids) {
            ASSERT_TRUE(read) << read.refusal().reason;
            EXPECT_EQ(*read, *c.ids);
        } else {
            ASSERT_FALSE(read);
            EXPECT_EQ(read.refusal().code, 500);
            EXPECT_TRUE(read.refusal().reason.starts_with("ids ")) << read.refusal().reason;
        }
    }
    const auto none = devserver::readIdList("[]", "ids", devserver::EmptyList::Taken);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    const auto most = devserver::readIdList(listOf(devserver::kMaxListedIds), "ids");
    ASSERT_TRUE(most);
    EXPECT_EQ(most->size(), devserver::kMaxListedIds);
    EXPECT_FALSE(devserver::readIdList(listOf(devserver::kMaxListedIds + 1), "ids"));
}

using IdListsSent = LocalServer;

// Un-collecting comments took 0 and negative ids, and did the rest of a list with a bad one.
TEST_F(IdListsSent, AListWithABadIdRemovesNoFavourite) {
    const auto demo = signIn(devserver::demo::kPhone, devserver::demo::kPassword);
    const Fields caller = {{"uId", demo["userId"].get<std::string>()},
                           {"access_code", demo["accessCode"]}};
    const auto as = [&](Fields fields) {
        fields.insert(caller.begin(), caller.end());
        return post("Article.php", fields);
    };
    const auto favourites = [&] {
        return as(
            {{"type", "19"}, {"timeFlg", kTimeFlag}, {"offset", "0"}})["data"]["collectArtComList"];
    };
    ASSERT_EQ(favourites().size(), 1u);
    const std::string id = favourites()[0]["artComId"];
    for (const char* bad : {"0", "-1", "\"0\"", "\"x\""}) {
        EXPECT_EQ(as({{"type", "21"},
                      {"artComIds", "[\"" + id + "\", " + std::string(bad) + "]"}})["code"],
                  500)
            << bad;
    }
    EXPECT_EQ(favourites().size(), 1u);
    EXPECT_EQ(as({{"type", "21"}, {"artComIds", "[\n  \"" + id + "\"\n]"}})["code"], 200);
    EXPECT_TRUE(favourites().empty());
}

using NewIds = LocalServer;

// Deleting the newest post or video handed its id to the next one, so whatever a phone kept by id
// (an offline download, a shared link, a cached detail) named someone else's item: an id once
// given is never given again, also after a restart.
TEST_F(NewIds, ADeletedItemsIdGoesToNoOtherItemEvenAfterARestart) {
    const auto demo = signIn(devserver::demo::kPhone, devserver::demo::kPassword);
    const Fields caller = {{"uId", demo["userId"].get<std::string>()},
                           {"access_code", demo["accessCode"]}};
    const auto as = [&](const std::string& script, Fields fields) {
        fields.insert(caller.begin(), caller.end());
        return post(script, fields);
    };
    int made = 0;
    const auto newPost = [&] {
        const auto reply = as("Article.php", {{"type", "1"},
                                              {"artTitle", "帖子" + std::to_string(++made)},
                                              {"artContent", "十个字的帖子正文内容"},
                                              {"isuIds", "[3]"}});
        EXPECT_EQ(reply["code"], 200) << reply;
        return std::stoll(reply["data"].value("artId", "0"));
    };
    const auto newVideo = [&] {
        Fields fields = {{"type", "1"},
                         {"vTitle", "视频" + std::to_string(++made)},
                         {"vDescribe", "车削"},
                         {"vIsuId", "1"}};
        fields.insert(caller.begin(), caller.end());
        const auto reply =
            upload("Video.php", fields, "video",
                   media_testing::demoMovieBytes({.width = 32, .height = 32, .seconds = 0.2}));
        EXPECT_EQ(reply["code"], 200) << reply;
        return std::stoll(reply["data"].value("vId", "0"));
    };
    const auto deletePost = [&](long long id) {
        EXPECT_EQ(as("Article.php", {{"type", "3"}, {"artId", std::to_string(id)}})["code"], 200);
    };
    const auto deleteVideo = [&](long long id) {
        EXPECT_EQ(
            as("Video.php", {{"type", "2"}, {"vIds", "[" + std::to_string(id) + "]"}})["code"],
            200);
    };
    const long long firstPost = newPost();
    deletePost(firstPost);
    const long long secondPost = newPost();
    EXPECT_GT(secondPost, firstPost);
    const long long firstVideo = newVideo();
    deleteVideo(firstVideo);
    const long long secondVideo = newVideo();
    EXPECT_GT(secondVideo, firstVideo);

    // A deleted video, like a post, leaves nothing in the history of those who watched it.
    ASSERT_EQ(as("Video.php", {{"type", "9"}, {"vId", std::to_string(secondVideo)}})["code"], 200);
    const auto viewsOf = [&](long long video) {
        auto data = openData();
        auto rows = data.executeQuery(
            "select count(*) from recent_views where kind = 1 and item_id = ?", {video});
        return rows.next() ? rows.integer(0) : -1;
    };
    EXPECT_EQ(viewsOf(secondVideo), 1);
    deletePost(secondPost);
    deleteVideo(secondVideo);
    EXPECT_EQ(viewsOf(secondVideo), 0);
    restart(dataDir());
    ASSERT_TRUE(server_);
    EXPECT_GT(newPost(), secondPost);
    EXPECT_GT(newVideo(), secondVideo);
}

// Data kept by a server before ids were kept for good: the schema's earlier steps, with a row in
// every table whose rows have ids.
class OldData : public testing::Test {
  protected:
    void SetUp() override {
        db_ = olderData(data_, "ids-never-reused");
        ASSERT_FALSE(HasFailure());
        ASSERT_TRUE(db_.executeScript("pragma foreign_keys = on"));
        ASSERT_TRUE(db_.executeScript(R"sql(
insert into users(id, phone, name, created_at) values(1, '13800000001', '老王', 1), (2, null, '小李', 2);
insert into skill_tags(id, name, position) values(1, '车削', 0), (2, '铣削', 1);
insert into user_tags(user_id, tag_id, position) values(1, 2, 0);
insert into feedback(id, user_id, title, content, hide_name, created_at) values(1, 2, '', '好用', 0, 3);
insert into shared_programs(id, user_id, token, title, created_at, size) values(1, 1, 'abc', 'G代码', 4, 5);
insert into shared_program_parts(program_id, position, bytes) values(1, 0, x'4730');
insert into videos(id, user_id, tag_id, title, file, cover, size, duration, created_at)
    values(1, 1, 1, '车外圆', 'videos/u-1.mp4', 'covers/c-1.png', 10, 2, 5),
          (2, 2, 2, '铣平面', 'videos/u-2.mp4', 'covers/c-2.png', 20, 3, 6);
insert into video_comments(id, video_id, parent_id, user_id, to_user_id, content, created_at)
    values(1, 1, null, 2, null, '好', 7), (2, 1, 1, 1, 2, '谢谢', 8);
insert into video_favourites(user_id, video_id, created_at) values(2, 1, 9);
insert into articles(id, user_id, title, content, created_at)
    values(1, 1, '台阶轴', '先粗车再精车的台阶轴', 10), (2, 1, '删掉的', '最新的一篇帖子', 11);
insert into article_pictures(article_id, name, file, position) values(1, '图片0', 'posts/u1-1.png', 0);
insert into article_tags(article_id, tag_id, position) values(1, 1, 0);
insert into article_comments(id, article_id, group_id, user_id, to_user_id, content, created_at)
    values(1, 1, null, 2, null, '学习了', 12), (2, 1, 1, 1, 2, '客气', 13);
insert into banners(id, picture, url, title, position) values(1, 'banners/1.png', 'pages/1.html', '首页', 0);
insert into recent_views(id, user_id, kind, item_id, viewed_at) values(1, 2, 2, 1, 14);
delete from articles where id = 2;
)sql")) << db_.lastErrorMessage();
    }

    // Every row of every table, as text: what a migration must keep.
    std::map<std::string, std::vector<std::string>> everyRow() {
        std::map<std::string, std::vector<std::string>> rows;
        std::vector<std::string> tables;
        auto names = db_.executeQuery(
            "select name from sqlite_master where type = 'table' and name not like 'sqlite_%' "
            "and name not like '%text%' and name != 'schema_migrations'");
        while (names.next()) {
            tables.push_back(names.text("name").value_or(""));
        }
        for (const auto& table : tables) {
            // The columns the old table has, so that a column added later is left out.
            std::string columns;
            auto info = db_.executeQuery("select name from pragma_table_info(?)", {table});
            while (info.next()) {
                const std::string column = info.text("name").value_or("");
                if (column != "digest" && column != "shown_body") {
                    columns += (columns.empty() ? "quote(" : " || ',' || quote(") + column + ")";
                }
            }
            auto all =
                db_.executeQuery("select " + columns + " as line from " + table + " order by 1");
            while (all.next()) {
                rows[table].push_back(all.text("line").value_or(""));
            }
        }
        return rows;
    }

    testing_support::TempDir temp_;
    std::filesystem::path data_ = temp_.path() / "data";
    sql::Database db_;
};

// The data folder of a server from before is taken over with every row and every id, in one
// step that is done whole or not at all, and once.
TEST_F(OldData, KeepsEveryRowAndIdAndGivesNoIdTwiceAfterwards) {
    const auto before = everyRow();
    ASSERT_EQ(before.at("articles").size(), 1u);

    // A step cut short (here by a name it needs, taken) changes nothing.
    ASSERT_TRUE(db_.executeScript("create table recent_views_reused_ids(x)"));
    std::string error;
    EXPECT_FALSE(devserver::Store::open(data_, error));
    EXPECT_NE(error.find("ids-never-reused"), std::string::npos) << error;
    ASSERT_TRUE(db_.executeScript("drop table recent_views_reused_ids"));
    EXPECT_EQ(everyRow(), before);
    auto plain = db_.executeQuery("select 1 from sqlite_master where sql like '%autoincrement%'");
    EXPECT_FALSE(plain.next());
    plain.close();

    for (int start = 0; start < 2; ++start) {
        auto store = devserver::Store::open(data_, error);
        ASSERT_TRUE(store) << error;
        EXPECT_EQ(everyRow(), before) << "start " << start;
    }
    auto store = devserver::Store::open(data_, error);
    ASSERT_TRUE(store) << error;
    auto& db = store->db();
    auto check = db.executeQuery("pragma integrity_check");
    ASSERT_TRUE(check.next());
    EXPECT_EQ(check.text(0), "ok");
    check.close();

    // The tables' triggers and the text index work on the tables made anew.
    const auto comment = db.executeUpdate(
        "insert into article_comments(article_id, user_id, content, created_at) "
        "values(1, 2, '再问一句', 15)");
    ASSERT_TRUE(comment);
    auto messages = db.executeQuery("select user_id from article_messages where comment_id = ?",
                                    {comment.lastInsertId});
    ASSERT_TRUE(messages.next()) << "the post's author is told";
    EXPECT_EQ(messages.integer("user_id"), 1);
    messages.close();
    auto found =
        db.executeQuery("select rowid from articles_text where articles_text match '精车的'");
    ASSERT_TRUE(found.next());
    EXPECT_EQ(found.integer("rowid"), 1);
    found.close();

    // The newest row's id, once deleted, goes to nobody.
    const struct {
        std::int64_t newest;
        const char* deletion;
        const char* insertion;
    } newest[] = {
        {1, "delete from articles where id = 1",
         "insert into articles(user_id, title, content, created_at) values(1, '新帖', '新的', 20)"},
        {2, "delete from videos where id = 2",
         "insert into videos(user_id, tag_id, title, file, cover, size, duration, created_at) "
         "values(1, 1, '新视频', 'videos/u-3.mp4', 'covers/c-3.png', 1, 1, 21)"},
    };
    for (const auto& row : newest) {
        SCOPED_TRACE(row.deletion);
        ASSERT_TRUE(db.executeUpdate(row.deletion));
        const auto made = db.executeUpdate(row.insertion);
        ASSERT_TRUE(made);
        EXPECT_GT(made.lastInsertId, row.newest);
    }
}

// A video's deletion kept its views, and the step that gave ids AUTOINCREMENT counted on from the
// largest id left in each table: on data from before it, the newest deleted video's id went to
// the next video, which then stood in the history of someone who never opened it. Whether the data
// is taken over now or was taken over by the server before this one, no id a row names is given
// again and no history row names a video that is gone.
TEST_F(OldData, AnIdTheHistoryStillNamesGoesToNoNewVideo) {
    ASSERT_TRUE(db_.executeScript(R"sql(
insert into videos(id, user_id, tag_id, title, file, cover, size, duration, created_at)
    values(3, 1, 1, '删掉的视频', 'videos/u-3.mp4', 'covers/c-3.png', 30, 4, 15);
insert into recent_views(id, user_id, kind, item_id, viewed_at) values(2, 2, 1, 3, 16);
delete from videos where id = 3;
)sql")) << db_.lastErrorMessage();
    db_.close();
    const auto takenOverBefore = temp_.path() / "taken-over-before";
    std::filesystem::copy(data_, takenOverBefore, std::filesystem::copy_options::recursive);
    {
        // What the server before this one did to the data: every step up to this one's.
        sql::Database db(takenOverBefore / "devserver.db");
        ASSERT_TRUE(db.open());
        ASSERT_TRUE(db.executeScript("pragma foreign_keys = off"));
        for (const auto& step : devserver::schemaMigrations()) {
            const std::string_view name = step.name;
            if (name == "gone-items-forgotten") {
                break;
            }
            auto applied =
                db.executeQuery("select 1 from schema_migrations where name = ?", {name});
            const bool done = applied.next();
            applied.close();
            std::string error;
            if (!done) {
                ASSERT_TRUE(step.apply ? step.apply(db, error) : db.executeScript(step.sql))
                    << step.name << ": " << error << db.lastErrorMessage();
                ASSERT_TRUE(
                    db.executeUpdate("insert into schema_migrations(name) values(?)", {name}));
            }
        }
        auto next = db.executeQuery("select seq from sqlite_sequence where name = 'videos'");
        ASSERT_TRUE(next.next());
        ASSERT_EQ(next.integer("seq"), 2) << "counted on from the largest id left";
    }
    for (const auto& folder : {data_, takenOverBefore}) {
        SCOPED_TRACE(folder.filename().string());
        std::string error;
        auto store = devserver::Store::open(folder, error);
        ASSERT_TRUE(store) << error;
        auto& db = store->db();
        auto gone = db.executeQuery("select 1 from recent_views where kind = 1 and item_id = 3");
        EXPECT_FALSE(gone.next()) << "the history forgets the video that is gone";
        gone.close();
        auto kept = db.executeQuery("select 1 from recent_views where kind = 2 and item_id = 1");
        EXPECT_TRUE(kept.next()) << "and keeps the post that is there";
        kept.close();
        const auto made = db.executeUpdate(
            "insert into videos(user_id, tag_id, title, file, cover, size, duration, created_at) "
            "values(1, 1, '新视频', 'videos/u-4.mp4', 'covers/c-4.png', 1, 1, 21)");
        ASSERT_TRUE(made);
        EXPECT_GT(made.lastInsertId, 3);
    }
}

}  // namespace
}  // namespace devserver_test
