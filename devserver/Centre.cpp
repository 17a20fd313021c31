/*
 * Runs the personal centre's reads and writes as SQL statements on the store's database and turns
 * the rows into the protocol's records. The paged lists share one scheme: kPageSize rows from
 * offset page * kPageSize, with a second sort key so that rows with equal times keep a fixed order
 * from page to page. Search keywords are checked once by keywordOf, which both the search history
 * and searchOf use. searchOf then turns a keyword into a LIKE pattern and, where the keyword is
 * long enough, an FTS5 phrase. The operation factories capture a Kind and act on the calling
 * user's own history. messages runs one query for the threads and then one more per thread for its
 * replies, plus one per post for its pictures.
 */
#include "devserver/Centre.h"

#include <cmath>

#include "devserver/Accounts.h"
#include "devserver/Checks.h"
#include "devserver/Forum.h"
#include "devserver/Ids.h"
#include "devserver/Request.h"
#include "devserver/Store.h"
#include "devserver/Times.h"
#include "devserver/Videos.h"
#include "protocol/Limits.h"

namespace devserver::centre {

// The insert reads its row from the item's table, so a missing item gives no row, zero changes and
// false. An existing entry goes through the upsert and counts as one change, so a repeat view also
// returns true.
std::optional<bool> recordView(Store& store, std::int64_t userId, Kind kind, std::int64_t itemId,
                               double now) {
    // The history names its items without a reference SQLite keeps, so the entry is made from the
    // item's own row: one write, after any deletion that committed before it.
    const auto recorded = store.db().executeUpdate(
        std::string("insert into recent_views(user_id, kind, item_id, viewed_at) "
                    "select ?1, ?2, id, ?4 from ") +
            (kind == Kind::Video ? "videos" : "articles") +
            " where id = ?3 "
            "on conflict(user_id, kind, item_id) do update set viewed_at = excluded.viewed_at",
        {userId, static_cast<int>(kind), itemId, now});
    // A failed statement is told apart from a missing item: the result is nothing here, while a
    // missing item gives false below.
    if (!recorded) {
        return std::nullopt;
    }
    return recorded.changes > 0;
}

// Removes the entries of every user for this kind and item. It is true whenever the statement
// runs, even if no entry matched.
bool forgetViews(Store& store, Kind kind, std::int64_t itemId) {
    return static_cast<bool>(
        store.db().executeUpdate("delete from recent_views where kind = ? and item_id = ?",
                                 {static_cast<int>(kind), itemId}));
}

// Each id is bound as ?1 and the user as ?2, so an id from another user's history matches no row
// and is left alone.
bool deleteViews(Store& store, std::int64_t userId, const std::vector<std::int64_t>& ids) {
    return runForEachId(store.db(), "delete from recent_views where id = ?1 and user_id = ?2", ids,
                        userId);
}

namespace {

// Reads the first column of the first row, and 0 when the query yields no row.
std::int64_t count(Store& store, const char* sql, std::int64_t userId) {
    auto rows = store.db().executeQuery(sql, {userId});
    return rows.next() ? rows.integer(0) : 0;
}

}  // namespace

// followers counts the rows whose user_id is this user, that is, the people who follow the user.
// Each of the three counts is its own query.
Counts countsOf(Store& store, std::int64_t userId) {
    return {
        .subscriptions =
            count(store, "select count(*) from video_subscriptions where user_id = ?", userId),
        .followedPosts =
            count(store, "select count(*) from article_follows where user_id = ?", userId),
        .followers = count(store, "select count(*) from user_follows where user_id = ?", userId),
    };
}

// True as soon as one matching row exists.
bool follows(Store& store, std::int64_t followerId, std::int64_t userId) {
    auto rows = store.db().executeQuery(
        "select 1 from user_follows where follower_id = ? and user_id = ?", {followerId, userId});
    return rows.next();
}

// "insert or ignore" makes a repeat follow succeed without a change, and the first follow's
// created_at stays.
bool follow(Store& store, std::int64_t followerId, std::int64_t userId, double now) {
    return static_cast<bool>(store.db().executeUpdate(
        "insert or ignore into user_follows(follower_id, user_id, created_at) values(?, ?, ?)",
        {followerId, userId, now}));
}

// The newest follow comes first, with the follower id breaking ties. Page 2, for example, skips 20
// rows and reads the next 10.
std::optional<std::vector<protocol::user::Follower>> followers(const Request& request,
                                                               std::int64_t userId,
                                                               std::int64_t page) {
    return rowList(
        request.store().db().executeQuery(
            "select u.id, u.name, u.icon from user_follows f join users u on u.id = f.follower_id "
            "where f.user_id = ? order by f.created_at desc, f.follower_id limit ? offset ?",
            {userId, kPageSize, page * kPageSize}),
        [&request](const sql::ResultSet& row) {
            // A stored icon name becomes an address through request.fileUrl, and a missing icon is
            // passed as "".
            return protocol::user::Follower{.folUId = std::to_string(row.integer("id")),
                                            .uIcon = request.fileUrl(row.text("icon").value_or("")),
                                            .uName = row.text("name").value_or("")};
        });
}

// Each entry left-joins both item tables, and only the one its kind names (1 or 2, the Kind
// values) can match. The where clause drops an entry whose item row is gone, so such an entry
// stays stored but is never listed.
std::optional<std::vector<protocol::user::RecentView>> recentViews(const Request& request,
                                                                   std::int64_t userId,
                                                                   std::int64_t page) {
    return rowList(
        request.store().db().executeQuery(
            "select r.id, r.kind, coalesce(v.title, a.title) as title, "
            "coalesce(vu.name, au.name) as author from recent_views r "
            "left join videos v on r.kind = 1 and v.id = r.item_id "
            "left join users vu on vu.id = v.user_id "
            "left join articles a on r.kind = 2 and a.id = r.item_id "
            "left join users au on au.id = a.user_id "
            "where r.user_id = ? and (v.id is not null or a.id is not null) "
            "order by r.viewed_at desc, r.id desc limit ? offset ?",
            {userId, kPageSize, page * kPageSize}),
        [](const sql::ResultSet& row) {
            // The kind picks the suffix appended to the author's name, so an entry whose author is
            // missing still reads as the suffix alone.
            const bool video = row.integer("kind") == static_cast<int>(Kind::Video);
            return protocol::user::RecentView{
                .recvId = std::to_string(row.integer("id")),
                .recvTitle = row.text("title").value_or(""),
                .recvDescribe = row.text("author").value_or("") + (video ? " 的视频" : " 的帖子"),
                .recvType = row.integer("kind")};
        });
}

// Only top-level comments are listed (group_id is null). Their replies are the comments filed
// under them by group_id, and both counts come from subqueries per row.
std::optional<std::vector<protocol::article::UserComment>> userComments(const Request& request,
                                                                        std::int64_t userId,
                                                                        std::int64_t page) {
    return rowList(
        request.store().db().executeQuery(
            "select c.id, c.user_id, u.name, u.icon, c.content, c.created_at, a.title, "
            "(select count(*) from comment_stars s where s.comment_id = c.id) as stars, "
            "(select count(*) from article_comments r where r.group_id = c.id) as replies "
            "from article_comments c join users u on u.id = c.user_id "
            "join articles a on a.id = c.article_id "
            "where c.user_id = ? and c.group_id is null "
            "order by c.created_at desc, c.id desc limit ? offset ?",
            {userId, kPageSize, page * kPageSize}),
        [&request](const sql::ResultSet& row) {
            // No picture address is given for these comments, so artAnsPicURL is always empty.
            return protocol::article::UserComment{
                .artTitle = row.text("title").value_or(""),
                .artAnsId = std::to_string(row.integer("id")),
                .uId = std::to_string(row.integer("user_id")),
                .uName = row.text("name").value_or(""),
                .uIcon = request.fileUrl(row.text("icon").value_or("")),
                .artAnsPicURL = "",
                .artAnsSummary = row.text("content").value_or(""),
                .artAnsStarCount = std::to_string(row.integer("stars")),
                .artAnsComCount = std::to_string(row.integer("replies")),
                .artAnsCreateTime = timeText(row.real("created_at"))};
        });
}

// Ordered by when the user collected each comment, not by when it was written.
std::optional<std::vector<protocol::article::CollectedComment>> favouriteComments(
    const Request& request, std::int64_t userId, std::int64_t page) {
    return rowList(
        request.store().db().executeQuery(
            "select c.id, c.article_id, a.title, c.content from comment_collects k "
            "join article_comments c on c.id = k.comment_id join articles a on a.id = c.article_id "
            "where k.user_id = ? order by k.created_at desc, k.comment_id desc limit ? offset ?",
            {userId, kPageSize, page * kPageSize}),
        [](const sql::ResultSet& row) {
            return protocol::article::CollectedComment{
                .artComId = std::to_string(row.integer("id")),
                .artId = std::to_string(row.integer("article_id")),
                .artTitle = row.text("title").value_or(""),
                .artComContent = row.text("content").value_or("")};
        });
}

std::optional<std::vector<protocol::video::FavouriteVideo>> favouriteVideos(const Request& request,
                                                                            std::int64_t userId,
                                                                            std::int64_t page) {
    // A binary megabyte, used below to turn the stored byte size into megabytes.
    constexpr double kBytesPerMegabyte = 1024.0 * 1024.0;
    return rowList(
        request.store().db().executeQuery(
            "select v.id, v.tag_id, v.cover, v.title, v.size, "
            "exists(select 1 from recent_views r where r.user_id = f.user_id and r.kind = 1 and "
            "r.item_id = v.id) as watched "
            "from video_favourites f join videos v on v.id = f.video_id "
            "where f.user_id = ? order by f.created_at desc, f.video_id desc limit ? offset ?",
            {userId, kPageSize, page * kPageSize}),
        [&request](const sql::ResultSet& row) {
            // Rounded to three decimals. For example, 5,000,000 bytes / 1,048,576 is 4.76837…,
            // times 1000 rounds to 4768, which gives 4.768.
            const double megabytes =
                std::round(static_cast<double>(row.integer("size")) / kBytesPerMegabyte * 1000) /
                1000;
            return protocol::video::FavouriteVideo{
                .vId = std::to_string(row.integer("id")),
                .vIsuId = row.integer("tag_id"),
                .vCover = request.fileUrl(row.text("cover").value_or("")),
                .vTitle = row.text("title").value_or(""),
                .colWatched = row.integer("watched") != 0,
                .vSize = megabytes};
        });
}

// A plain insert with no check on its fields. hideName is stored as given, with the sender kept
// either way.
bool keepFeedback(Store& store, std::int64_t userId, const std::string& title,
                  const std::string& content, bool hideName, double now) {
    return static_cast<bool>(store.db().executeUpdate(
        "insert into feedback(user_id, title, content, hide_name, created_at) "
        "values(?, ?, ?, ?, ?)",
        {userId, title, content, hideName, now}));
}

// Printability is checked before length, so a keyword that fails both is refused as not printable.
Checked<std::string> keywordOf(const std::string& keyword) {
    if (!printableLength(keyword)) {
        return Reply::fail("keyword not printable");
    }
    if (!protocol::fits(keyword, protocol::limits::kSearchKeyword)) {
        return Reply::fail("keyword " + overLimit(protocol::limits::kSearchKeyword));
    }
    return keyword;
}

bool saveKeyword(Store& store, std::int64_t userId, Kind kind, const std::string& keyword,
                 double now) {
    // A keyword of only spaces and tabs, or an empty one, returns true without a write, so the
    // caller still answers ok.
    if (keyword.find_first_not_of(" \t") == std::string::npos) {
        return true;  // nothing worth keeping
    }
    // The unique triple makes a repeated keyword only update its time, which moves it to the top
    // of keywords.
    return static_cast<bool>(store.db().executeUpdate(
        "insert into search_history(user_id, kind, keyword, searched_at) values(?, ?, ?, ?) "
        "on conflict(user_id, kind, keyword) do update set searched_at = excluded.searched_at",
        {userId, static_cast<int>(kind), keyword, now}));
}

// Ties in time fall back to the keyword's order. A failed query simply yields fewer rows, so the
// list carries no failure of its own.
std::vector<std::string> keywords(Store& store, std::int64_t userId, Kind kind, std::int64_t page) {
    std::vector<std::string> list;
    auto rows = store.db().executeQuery(
        "select keyword from search_history where user_id = ? and kind = ? "
        "order by searched_at desc, keyword limit ? offset ?",
        {userId, static_cast<int>(kind), kPageSize, page * kPageSize});
    while (rows.next()) {
        list.push_back(rows.text("keyword").value_or(""));
    }
    return list;
}

bool clearKeywords(Store& store, std::int64_t userId, Kind kind) {
    return static_cast<bool>(
        store.db().executeUpdate("delete from search_history where user_id = ? and kind = ?",
                                 {userId, static_cast<int>(kind)}));
}

// The blank test matches saveKeyword's. The pattern and phrase are built even for a blank keyword,
// and the caller uses blank to find nothing.
Checked<Search> searchOf(const protocol::SearchPage& form) {
    const auto keyword = keywordOf(form.sechKeyword);
    if (!keyword) {
        return keyword.refusal();
    }
    return Search{.blank = keyword->find_first_not_of(" \t") == std::string::npos,
                  .pattern = likePattern(*keyword),
                  .textQuery = trigramQuery(*keyword),
                  .page = form.page.offset};
}

std::string likePattern(std::string_view keyword) {
    std::string pattern = "%";
    for (const char c : keyword) {
        if (c == '%' || c == '_' || c == '\\') {
            pattern += '\\';
        }
        pattern += c;
    }
    return pattern + "%";
}

std::optional<std::string> trigramQuery(std::string_view keyword) {
    std::size_t characters = 0;
    for (const char c : keyword) {
        // Counts UTF-8 characters by counting the bytes that are not continuation bytes
        // (10xxxxxx). For example, two three-byte Chinese characters make 6 bytes but 2
        // characters, which gives nothing.
        characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    if (characters < 3) {
        return std::nullopt;
    }
    // FTS5 writes a quote inside a phrase as two quotes, so ab"c becomes "ab""c".
    std::string phrase = "\"";
    for (const char c : keyword) {
        phrase += c;
        if (c == '"') {
            phrase += '"';
        }
    }
    return phrase + "\"";
}

// The kind is captured by value, so one factory call serves every request of that kind. The
// keyword is checked by keywordOf before saveKeyword sees it.
std::function<Reply(Request&, const protocol::Keyword&)> saveKeywordOperation(Kind kind) {
    return [kind](Request& request, const protocol::Keyword& form) {
        const auto keyword = keywordOf(form.sechHKeyword);
        if (!keyword) {
            return keyword.refusal();
        }
        return saveKeyword(request.store(), request.callerId(), kind, *keyword, request.now())
                   ? Reply::ok()
                   : Reply::fail("the keyword not stored");
    };
}

// The page comes from the form's offset field. An unreadable history lists as empty rather than
// failing.
std::function<Reply(Request&, const protocol::Page&)> listKeywordsOperation(Kind kind) {
    return [kind](Request& request, const protocol::Page& form) {
        return Reply::ok(protocol::Keywords{
            .history = keywords(request.store(), request.callerId(), kind, form.offset)});
    };
}

// Clears only the caller's history of the captured kind.
std::function<Reply(Request&, const protocol::NoFields&)> clearKeywordsOperation(Kind kind) {
    return [kind](Request& request, const protocol::NoFields&) {
        return clearKeywords(request.store(), request.callerId(), kind)
                   ? Reply::ok()
                   : Reply::fail("the keywords not cleared");
    };
}

namespace {

// The fromId is the id passed in, not a column of the row, so each caller chooses what the
// person's "from" names.
protocol::Person person(const Request& request, const sql::ResultSet& row, const char* id,
                        const char* name, const char* icon, std::int64_t fromId) {
    return {.uId = std::to_string(row.integer(id)),
            .uName = row.text(name).value_or(""),
            .uIcon = request.fileUrl(row.text(icon).value_or("")),
            .fromId = std::to_string(fromId)};
}

// The replies of a thread, oldest first. Every one carries the thread's comment as its "id"
// (what a reply to it is filed under) and itself as its "from" -> "fromId".
protocol::Thread repliesOf(const Request& request, const char* table, const char* parent,
                           std::int64_t commentId) {
    // The table and parent column are joined into the SQL text as messages passes them. The
    // parent's value is bound as a parameter.
    protocol::Thread list;
    auto rows = request.store().db().executeQuery(
        std::string("select r.id, r.user_id, u.name, u.icon, r.to_user_id, "
                    "coalesce(t.name, '') as to_name, r.content, r.created_at from ") +
            table +
            " r join users u on u.id = r.user_id left join users t on t.id = r.to_user_id "
            "where r." +
            parent + " = ? order by r.created_at, r.id",
        {commentId});
    // The target user is left-joined and its name coalesced, so a reply whose target has no user
    // row still lists, with an empty name.
    while (rows.next()) {
        list.push_back(
            {.id = std::to_string(commentId),
             .time = timeText(rows.real("created_at")),
             .content = rows.text("content").value_or(""),
             .from = person(request, rows, "user_id", "name", "icon", rows.integer("id")),
             .to = {.uId = std::to_string(rows.integer("to_user_id")),
                    .uName = rows.text("to_name").value_or("")}});
    }
    return list;
}

// The article's picture names in their stored position order, which forum::summaryOf receives with
// the body.
std::vector<std::string> pictureNames(Store& store, std::int64_t articleId) {
    std::vector<std::string> names;
    auto rows = store.db().executeQuery(
        "select name from article_pictures where article_id = ? order by position", {articleId});
    while (rows.next()) {
        names.push_back(rows.text("name").value_or(""));
    }
    return names;
}

}  // namespace

std::vector<protocol::user::Message> messages(const Request& request, std::int64_t userId,
                                              Kind kind, std::int64_t page) {
    auto& store = request.store();
    // The kind selects both the thread query and, below, which item record and reply table each
    // thread uses.
    const bool videos = kind == Kind::Video;
    // The user's threads as the schema keeps them (video_messages, article_messages), the latest
    // activity first.
    const char* query =
        videos
            ? "select c.id, c.user_id, u.name, u.icon, c.content, c.created_at, "
              "v.id as item, v.title, v.cover, v.tag_id "
              "from video_messages m join video_comments c on c.id = m.comment_id "
              "join users u on u.id = c.user_id join videos v on v.id = c.video_id "
              "where m.user_id = ? order by m.active_at desc, m.comment_id desc limit ? offset ?"
            : "select c.id, c.user_id, u.name, u.icon, c.content, c.created_at, "
              "a.id as item, a.title, a.content as body "
              "from article_messages m join article_comments c on c.id = m.comment_id "
              "join users u on u.id = c.user_id join articles a on a.id = c.article_id "
              "where m.user_id = ? order by m.active_at desc, m.comment_id desc limit ? offset ?";
    std::vector<protocol::user::Message> list;
    auto rows = store.db().executeQuery(query, {userId, kPageSize, page * kPageSize});
    while (rows.next()) {
        // The comment's id names the thread, serves as its own fromId, and selects its replies.
        const std::int64_t id = rows.integer("id");
        const std::int64_t item = rows.integer("item");
        protocol::user::MessageComment comment{
            .id = std::to_string(id),
            .CreateTime = timeText(rows.real("created_at")),
            .Content = rows.text("content").value_or(""),
            .from = person(request, rows, "user_id", "name", "icon", id),
        };
        if (videos) {
            comment.video = protocol::user::MessageVideo{
                .vId = std::to_string(item),
                .vTitle = rows.text("title").value_or(""),
                .vCover = request.fileUrl(rows.text("cover").value_or("")),
                .vIsuId = rows.integer("tag_id")};
        } else {
            // Each post costs one more query for its picture names before its summary is built.
            comment.article = protocol::user::MessagePost{
                .artId = std::to_string(item),
                .artTitle = rows.text("title").value_or(""),
                .artSummary =
                    forum::summaryOf(rows.text("body").value_or(""), pictureNames(store, item))};
        }
        // Video replies point to their thread through parent_id, and post replies through
        // group_id. This costs one reply query per thread on the page.
        list.push_back(
            {.comInfo = std::move(comment),
             .comReplyList = videos ? repliesOf(request, "video_comments", "parent_id", id)
                                    : repliesOf(request, "article_comments", "group_id", id)});
    }
    return list;
}

}  // namespace devserver::centre
