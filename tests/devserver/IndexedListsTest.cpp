// Lists read through indexes: the query plans of every list, feed, detail, search and message
// operation, the messages kept per thread against their definition over the comments, and the
// searches through the trigram indexes against a plain LIKE over every row.
#include <gmock/gmock.h>
#include <sqlite3.h>

#include <mutex>
#include <regex>
#include <set>

#include "LocalServer.h"
#include "devserver/Centre.h"
#include "devserver/Request.h"
#include "devserver/seed/DemoAccount.h"

namespace devserver_test {
namespace {

// Records the text of every statement that connections opened while it lives run during
// capture(): the server's connections included, which its workers open at their first request.
class StatementTrace {
  public:
    // Points the single static slot at this trace, then registers install for every SQLite
    // connection opened from now on, in any thread. Connections opened before this are never
    // traced, and only one trace can be alive at a time.
    StatementTrace() {
        current() = this;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&install));
    }
    // Unregisters first, then clears the slot. Connections that are still open keep calling
    // traced, which from then on finds no trace and records nothing.
    ~StatementTrace() {
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&install));
        current() = nullptr;
    }
    StatementTrace(const StatementTrace&) = delete;
    StatementTrace& operator=(const StatementTrace&) = delete;

    // The distinct statements run while `work` ran.
    std::set<std::string> capture(const std::function<void()>& work) {
        {
            // The server's worker threads call traced at the same time, so the flag and set change
            // only under the lock.
            std::lock_guard lock(mutex_);
            capturing_ = true;
            statements_.clear();
        }
        work();
        std::lock_guard lock(mutex_);
        capturing_ = false;
        // Moving the set out leaves it empty-or-unspecified. The next capture clears it before
        // use.
        return std::move(statements_);
    }

  private:
    // A function-local static, so the callbacks can find the live trace without any instance
    // pointer passed to SQLite.
    static StatementTrace*& current() {
        static StatementTrace* trace = nullptr;
        return trace;
    }
    // Runs as each new connection opens and hooks statement tracing onto it. Returning SQLITE_OK
    // lets the connection open normally.
    static int install(sqlite3* db, const char**, const sqlite3_api_routines*) {
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &traced, nullptr);
        return SQLITE_OK;
    }
    static int traced(unsigned, void*, void*, void* text) {
        // The text is the statement as prepared, with its parameters unbound. Repeated runs with
        // different values therefore make one entry, and queryPlan can prepare the same text
        // again.
        const std::string sql = static_cast<const char*>(text);
        StatementTrace* trace = current();
        // A statement a trigger runs comes as a comment naming the trigger.
        if (trace && !sql.starts_with("--")) {
            std::lock_guard lock(trace->mutex_);
            if (trace->capturing_) {
                trace->statements_.insert(sql);
            }
        }
        return 0;
    }

    std::mutex mutex_;
    bool capturing_ = false;
    std::set<std::string> statements_;
};

// The lines of a statement's query plan.
std::vector<std::string> queryPlan(sqlite3* db, const std::string& statement) {
    // Prepares "explain query plan" ahead of the statement and collects column 3, the detail text
    // of each plan line. A statement that fails to prepare is recorded as a test failure and
    // yields no lines, so the caller goes on to the next.
    std::vector<std::string> lines;
    sqlite3_stmt* plan = nullptr;
    if (sqlite3_prepare_v2(db, ("explain query plan " + statement).c_str(), -1, &plan, nullptr) !=
        SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(db) << ": " << statement;
        return lines;
    }
    while (sqlite3_step(plan) == SQLITE_ROW) {
        lines.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(plan, 3)));
    }
    sqlite3_finalize(plan);
    return lines;
}

// What an operation may do besides finding its rows through indexes in their order.
enum class Allowed {
    // Every table growing with the users must be reached through an index search, with no sort in
    // a temporary tree.
    Nothing,
    // Walk an index from its newest end: a list of every row, whose walk stops at the page's end.
    WalkingInOrder,
    // Sort what the trigram index found (no index holds the matches in time order).
    SortingMatches,
    // Read every row: a keyword shorter than the trigram index can find.
    Scanning,
};

// A line of a plan that reads a table growing with the users, or sorts what an index could have
// given in order. The skill tags and the banner are the server's own, fixed lists.
bool isFault(const std::string& line, Allowed allowed) {
    // Lines that are never faults: scans of the two fixed lists, in any form, and the trigram
    // index's configuration read.
    static const std::regex fixed(
        R"(^SCAN (skill_tags|banners)( USING (COVERING )?INDEX \w+)?$|)"
        R"(^SCAN \w+ USING (COVERING )?INDEX (skill_tags_in_order|banners_in_order)$|)"
        // A trigram index's settings, which it reads as it opens.
        R"(^SCAN main\.\w+_text_config$)");
    // The plan line of a match through a trigram virtual table. It is an index lookup, not a walk
    // over rows.
    static const std::regex matching(R"(^SCAN \w+ VIRTUAL TABLE INDEX \d+:M)");
    static const std::regex walking(R"(^SCAN \w+ USING (COVERING )?INDEX \w+$)");
    // A SCAN line is a fault unless Scanning is allowed, or it reads a fixed list, or it is a
    // trigram match, or it is an index walk under WalkingInOrder. For example, "SCAN articles
    // USING INDEX x" is a fault under Nothing but passes under WalkingInOrder.
    if (line.starts_with("SCAN ")) {
        return allowed != Allowed::Scanning && !std::regex_search(line, fixed) &&
               !std::regex_search(line, matching) &&
               !(allowed == Allowed::WalkingInOrder && std::regex_search(line, walking));
    }
    // A sort in a temporary tree passes under every setting except Nothing.
    if (line.starts_with("USE TEMP B-TREE")) {
        return allowed == Allowed::Nothing;
    }
    // An index SQLite would build for the query alone is a fault under every setting, Scanning
    // included. Lines starting with SEARCH pass.
    return line.find("AUTOMATIC") != std::string::npos;
}

class IndexedLists : public LocalServer {
  protected:
    // Each test starts signed in as the demo account; its id and code are kept for asDemo.
    IndexedLists() {
        const auto demo = signIn(devserver::demo::kPhone, devserver::demo::kPassword);
        demoId = demo["userId"].get<std::string>();
        demoCode = demo["accessCode"];
    }

    // The first value of a query on the data.
    std::string first(const std::string& sql) {
        auto db = openData();
        auto rows = db.executeQuery(sql);
        return rows.next() ? rows.text(0).value_or("") : "";
    }

    // Adds the demo account's code and id to the fields, so each operation runs as that signed-in
    // user.
    core::Json asDemo(const std::string& script, Fields fields) {
        fields.emplace("access_code", demoCode);
        fields.emplace("uId", demoId);
        return post(script, fields);
    }

    std::string demoId;
    std::string demoCode;
};

// The trace goes first, so that it sees every connection of the server.
struct Traced {
    StatementTrace trace_;
};
// Traced is listed first, so it is built before the server opens any connection and destroyed only
// after the rest of the fixture.
class QueryPlans : protected Traced, public IndexedLists {};

TEST_F(QueryPlans, EveryListFindsItsRowsThroughAnIndexInItsOrder) {
    // The post and the video with the most comments. Their details and comment lists then read
    // real rows.
    const std::string post =
        first("select article_id from article_comments group by article_id order by count(*) desc");
    const std::string video =
        first("select video_id from video_comments group by video_id order by count(*) desc");
    // A seeded user other than the demo account, for the operations that show another user's
    // lists.
    const std::string other =
        first("select id from users where phone = '13912345602'");  // 螺纹王师傅
    // A time flag far in the future, so each first page reads from the newest row.
    const Fields page = {{"timeFlg", "2099-12-31 23:59:59:000"}, {"offset", "0"}};
    const auto with = [&page](Fields more) {
        more.insert(page.begin(), page.end());
        return more;
    };
    struct Operation {
        const char* name;
        const char* script;
        Fields fields;
        Allowed allowed = Allowed::Nothing;
    };
    const Operation operations[] = {
        {"followers", "User.php", with({{"type", "6"}})},
        {"another user's followers", "User.php", with({{"type", "6"}, {"otherUId", other}})},
        {"centre record", "User.php", {{"type", "9"}}},
        {"another user's centre record", "User.php", {{"type", "9"}, {"otherUId", other}}},
        {"browsing history", "User.php", with({{"type", "10"}})},
        {"subscribed uploaders", "User.php", with({{"type", "11"}})},
        {"video messages", "User.php", with({{"type", "12"}})},
        {"post messages", "User.php", with({{"type", "13"}})},
        {"a user's videos", "Video.php", with({{"type", "3"}, {"otherUId", other}})},
        {"recommended videos", "Video.php", {{"type", "5"}}},
        {"a category's videos", "Video.php", with({{"type", "6"}, {"vIsuId", "1"}})},
        {"video detail", "Video.php", {{"type", "9"}, {"vId", video}}},
        {"video comments", "Video.php", with({{"type", "12"}, {"vId", video}})},
        {"favourite videos", "Video.php", with({{"type", "13"}})},
        {"video search history", "Video.php", with({{"type", "17"}})},
        {"video search", "Video.php", with({{"type", "19"}, {"sechKeyword", "车外圆"}}),
         Allowed::SortingMatches},
        {"video search for a short keyword", "Video.php",
         with({{"type", "19"}, {"sechKeyword", "车"}}), Allowed::Scanning},
        {"post detail", "Article.php", with({{"type", "7"}, {"artId", post}})},
        {"a post's further comments",
         "Article.php",
         {{"type", "7"}, {"artId", post}, {"timeFlg", "2099-12-31 23:59:59:000"}, {"offset", "1"}}},
        {"recommended posts", "Article.php", with({{"type", "10"}}), Allowed::WalkingInOrder},
        {"followed posts", "Article.php", with({{"type", "12"}})},
        {"another user's followed posts", "Article.php",
         with({{"type", "12"}, {"otherUId", other}})},
        {"post search history", "Article.php", with({{"type", "16"}})},
        {"post search", "Article.php", with({{"type", "18"}, {"sechKeyword", "外螺纹"}}),
         Allowed::SortingMatches},
        {"post search for a short keyword", "Article.php",
         with({{"type", "18"}, {"sechKeyword", "螺纹"}}), Allowed::Scanning},
        {"favourite comments", "Article.php", with({{"type", "19"}})},
        {"a user's posts", "Article.php", with({{"type", "22"}, {"otherUId", other}})},
        {"a user's comments", "Article.php", with({{"type", "23"}})},
        {"skill tags", "Issue.php", {{"type", "1"}}},
        {"banner", "Manage.php", {{"type", "3"}}},
    };
    // A separate read-only connection prepares each captured statement for its plan. It opens
    // after the trace is installed, but its explains run outside capture and are not recorded.
    sqlite3* db = nullptr;
    ASSERT_EQ(
        sqlite3_open_v2((dataDir() / "devserver.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
        SQLITE_OK);
    for (const auto& operation : operations) {
        SCOPED_TRACE(operation.name);
        core::Json reply;
        const auto statements =
            trace_.capture([&] { reply = asDemo(operation.script, operation.fields); });
        ASSERT_EQ(reply["code"], 200) << reply;
        // An empty set would mean the operation ran on a connection the trace never saw, and
        // nothing would be checked.
        EXPECT_FALSE(statements.empty());
        for (const auto& statement : statements) {
            for (const auto& line : queryPlan(db, statement)) {
                EXPECT_FALSE(isFault(line, operation.allowed)) << line << "\n  in: " << statement;
            }
        }
    }
    sqlite3_close(db);
}

// The messages of a user as the comments define them: the threads on the user's posts (or
// videos) that someone else began, and those where someone else answered the user, the latest
// activity first. Each list's comment ids, every page.
std::vector<std::int64_t> definedMessages(sql::Database& db, std::int64_t user, bool videos) {
    // For each thread head, "active" is the latest created_at of the head and its replies. A
    // thread is included when it sits on the user's own item and someone else began it, or when
    // someone else replied to the user inside it. The same ?1 is bound at every use.
    auto rows = db.executeQuery(
        videos ? "select c.id, (select max(x.created_at) from video_comments x where x.id = c.id "
                 "or x.parent_id = c.id) as active from video_comments c "
                 "join videos v on v.id = c.video_id where c.parent_id is null and "
                 "((v.user_id = ?1 and c.user_id <> ?1) or exists(select 1 from video_comments r "
                 "where r.parent_id = c.id and r.to_user_id = ?1 and r.user_id <> ?1)) "
                 "order by active desc, c.id desc"
               : "select c.id, (select max(x.created_at) from article_comments x where x.id = c.id "
                 "or x.group_id = c.id) as active from article_comments c "
                 "join articles a on a.id = c.article_id where c.group_id is null and "
                 "((a.user_id = ?1 and c.user_id <> ?1) or exists(select 1 from article_comments "
                 "r where r.group_id = c.id and r.to_user_id = ?1 and r.user_id <> ?1)) "
                 "order by active desc, c.id desc",
        {user});
    std::vector<std::int64_t> ids;
    while (rows.next()) {
        ids.push_back(rows.integer("id"));
    }
    return ids;
}

class Messages : public IndexedLists {
  protected:
    // Two freshly registered users join the demo account. They have no posts or videos, so every
    // item they comment on belongs to someone else.
    Messages() {
        for (const char* phone : {"13800003001", "13800003002"}) {
            const auto user = registerUser(phone);
            others.push_back(
                {user["userId"].get<std::string>(), user["accessCode"].get<std::string>()});
        }
    }
    struct User {
        std::string id;
        std::string code;
    };
    User demo() const { return {demoId, demoCode}; }

    core::Json as(const User& user, const std::string& script, Fields fields) {
        // A minute per call gives each comment its own created_at, so ordering threads by latest
        // activity never rests on ties alone.
        clock_->advance(60);  // every comment a moment of its own
        fields.emplace("access_code", user.code);
        const auto reply = post(script, fields);
        EXPECT_EQ(reply["code"], 200) << reply;
        return reply["data"];
    }
    std::string comment(const User& by, const std::string& post) {
        return as(by, "Article.php",
                  {{"type", "5"},
                   {"uId", by.id},
                   {"artId", post},
                   {"artComContent", "说得好"}})["artComId"];
    }
    // Replies inside thread "tapped" to comment "answered", addressing user "to".
    std::string reply(const User& by, const std::string& tapped, const std::string& answered,
                      const User& to) {
        return as(by, "Article.php",
                  {{"type", "6"},
                   {"artComId", tapped},
                   {"artComRId", answered},
                   {"artComRUId", to.id},
                   {"artComRRUId", by.id},
                   {"artComRContent", "再请教"}})["artComRId"];
    }
    std::string videoComment(const User& by, const std::string& video) {
        as(by, "Video.php",
           {{"type", "10"}, {"uId", by.id}, {"vId", video}, {"vComContent", "学到了"}});
        // Video type 10 returns no id, so the newest video comment's id is read back. This holds
        // only while nothing else comments at the same moment.
        return first("select max(id) from video_comments");
    }
    void videoReply(const User& by, const std::string& comment, const std::string& answered,
                    const User& to) {
        as(by, "Video.php",
           {{"type", "11"},
            {"vComId", comment},
            {"vComRId", answered},
            {"vComRUId", to.id},
            {"vComRRUId", by.id},
            {"vComRContent", "对"}});
    }

    // Every user's messages, both kinds, as the operations answer them, against their definition;
    // how many there are.
    std::size_t expectMessagesAsDefined(const char* step) {
        // Calls the messages function directly for every user, with a Request built on the running
        // server's services, so both kinds are checked for everyone and not just the demo account.
        std::size_t total = 0;
        SCOPED_TRACE(step);
        auto db = openData();
        auto users = db.executeQuery("select id from users");
        while (users.next()) {
            const std::int64_t user = users.integer("id");
            for (const bool videos : {false, true}) {
                std::vector<std::int64_t> answered;
                devserver::Request request("User.php", {}, {}, server_->services(),
                                           server_->baseUrl());
                // Pages run until one comes back shorter than kPageSize. A last page that is
                // exactly full costs one more, empty page.
                for (std::int64_t page = 0;; ++page) {
                    const auto list = devserver::centre::messages(
                        request, user,
                        videos ? devserver::centre::Kind::Video : devserver::centre::Kind::Post,
                        page);
                    for (const auto& entry : list) {
                        answered.push_back(std::stoll(entry.comInfo.id));
                    }
                    if (list.size() < static_cast<std::size_t>(devserver::centre::kPageSize)) {
                        break;
                    }
                }
                // The pages put together must equal the definition over all comments: same ids,
                // same order, none repeated or skipped.
                EXPECT_EQ(answered, definedMessages(db, user, videos))
                    << "user " << user << (videos ? " videos" : " posts");
                total += answered.size();
            }
        }
        return total;
    }

    std::vector<User> others;
};

TEST_F(Messages, AreTheCommentThreadsAddressedToEachUserAsCommentsComeAndGo) {
    const User b = others[0];
    const User c = others[1];
    const std::string demoPost =
        first("select id from articles where user_id = " + demoId + " order by id");
    const std::string otherPost =
        first("select id from articles where user_id <> " + demoId + " order by id");
    const std::string demoVideo =
        first("select id from videos where user_id = " + demoId + " order by id");
    const std::string otherVideo =
        first("select id from videos where user_id <> " + demoId + " order by id");
    const std::size_t seeded = expectMessagesAsDefined("seeded");
    EXPECT_GT(seeded, 0u);

    // Five new messages result. The demo account gets b's and c's threads on its post, and b's
    // reply in the demo's thread on the other post. b gets the demo's answer in c1. The other
    // post's author gets the demo's comment c3. The replies r2 and r3 add nothing, since their
    // threads already count for demo and b.
    const std::string c1 = comment(b, demoPost);
    comment(c, demoPost);
    const std::string r1 = reply(demo(), c1, c1, b);
    const std::string r2 = reply(b, c1, r1, demo());
    const std::string r3 = reply(c, c1, c1, b);
    const std::string c3 = comment(demo(), otherPost);
    reply(b, c3, c3, demo());
    reply(demo(), c1, r1, demo());  // answering oneself addresses nobody
    EXPECT_EQ(expectMessagesAsDefined("comments and replies"), seeded + 5);

    // Each user deletes their own reply through Article.php type 9.
    for (const auto& [who, doomed] : {std::pair(b, r2), std::pair(c, r3), std::pair(demo(), r1)}) {
        as(who, "Article.php", {{"type", "9"}, {"uId", who.id}, {"artAnsId", doomed}});
    }
    expectMessagesAsDefined("replies deleted");
    // Deleting the demo's comment c3 removes its thread along with b's reply in it.
    as(demo(), "Article.php", {{"type", "9"}, {"uId", demoId}, {"artAnsId", c3}});
    expectMessagesAsDefined("a comment deleted with its replies");

    const std::string v1 = videoComment(b, demoVideo);
    videoReply(demo(), v1, v1, b);
    const std::string v2 = videoComment(c, otherVideo);
    videoReply(b, v2, v2, c);
    expectMessagesAsDefined("video comments and replies");

    // Deleting the items themselves must also drop every thread on them from the lists.
    as(demo(), "Video.php", {{"type", "2"}, {"uId", demoId}, {"vIds", "[" + demoVideo + "]"}});
    as(demo(), "Article.php", {{"type", "3"}, {"uId", demoId}, {"artId", demoPost}});
    expectMessagesAsDefined("a video and a post deleted");
}

// The searches find through the trigram indexes what a LIKE over every row finds: ASCII letters
// in any case, other letters as typed, the LIKE pattern's own characters as they are.
TEST_F(IndexedLists, SearchesFindWhatALikeOverEveryRowFinds) {
    // Two posts with accented capitals and the LIKE characters %, _ and backslash. They are
    // uploaded with no file part.
    for (const auto& [title, body] :
         {std::pair("École de tournage", "Tournage: 100%_done, path C:\\lathe\\G71 cycle."),
          std::pair("ÉCOLE du filetage", "Le filetage à l'outil, pas à pas, sans reprise.")}) {
        ASSERT_EQ(upload("Article.php",
                         {{"type", "1"},
                          {"uId", demoId},
                          {"access_code", demoCode},
                          {"artTitle", title},
                          {"artContent", body},
                          {"isuIds", "[1]"}},
                         "", "")["code"],
                  200);
    }
    // Escapes %, _ and backslash and wraps the keyword for a substring match. For example, "100%"
    // becomes "%100\%%".
    const auto escaped = [](const std::string& keyword) {
        std::string pattern = "%";
        for (const char ch : keyword) {
            pattern += (ch == '%' || ch == '_' || ch == '\\') ? std::string("\\") + ch
                                                              : std::string(1, ch);
        }
        return pattern + "%";
    };
    auto db = openData();
    // The expected answer: the same newest-first order and 10-row limit as the search, but
    // filtering every row with LIKE. SQLite's LIKE folds case only for ASCII letters.
    const auto liked = [&](bool videos, const std::string& keyword) {
        auto rows = db.executeQuery(
            videos
                ? "select id from videos where title like ?1 escape '\\' or describe like ?1 "
                  "escape '\\' order by created_at desc, id desc limit 10"
                : "select id from articles where title like ?1 escape '\\' or shown_body like ?1 "
                  "escape '\\' order by created_at desc, id desc limit 10",
            {escaped(keyword)});
        std::vector<std::string> ids;
        while (rows.next()) {
            ids.push_back(std::to_string(rows.integer("id")));
        }
        return ids;
    };
    const auto found = [&](bool videos, const std::string& keyword) {
        const auto reply =
            asDemo(videos ? "Video.php" : "Article.php", {{"type", videos ? "19" : "18"},
                                                          {"sechKeyword", keyword},
                                                          {"timeFlg", "2099-12-31 23:59:59:000"},
                                                          {"offset", "0"}});
        EXPECT_EQ(reply["code"], 200) << reply;
        std::vector<std::string> ids;
        for (const auto& entry : reply["data"]["searchResult"]) {
            ids.push_back(entry[videos ? "vId" : "artId"]);
        }
        return ids;
    };
    const struct {
        bool videos;
        const char* keyword;
        std::size_t atLeast;
    } cases[] = {
        {false, "外螺纹", 1}, {false, "螺纹", 2},  {false, "tournage", 1}, {false, "g71", 1},
        {false, "école", 0},  {false, "École", 1}, {false, "cole", 2},     {false, "ÉCOLE", 1},
        {false, "100%", 1},   {false, "%_d", 1},   {false, "0%d", 0},      {false, "\\la", 1},
        {false, "__", 0},     {false, "\"q\"", 0}, {false, "e d", 1},      {true, "车外圆", 1},
        {true, "tr36", 1},    {true, "刀补", 1},   {true, "螺纹车刀", 1},  {true, "xyz", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyword);
        const auto expected = liked(c.videos, c.keyword);
        EXPECT_GE(expected.size(), c.atLeast);
        // The search must return the same ids as LIKE, in the same order.
        EXPECT_EQ(found(c.videos, c.keyword), expected);
    }
}

}  // namespace
}  // namespace devserver_test
