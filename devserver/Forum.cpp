/*
 * Stores and reads the forum's posts, comments, stars, follows, reports and banner rows through
 * SQL on the Store's database. The body helpers read a body through protocol::post_body with the
 * pictures' names, so lengths, summaries and the searchable shown text all follow the same split
 * into text and pictures. createPost writes the article row first, then its pictures and tags with
 * their positions. Post lists and the detail share kPostColumns, and entryOf fetches each post's
 * pictures and tags with two further queries. The three toggles share one look-then-write helper
 * inside a transaction, and deletePost runs through Store::runDeletion.
 */
#include "devserver/Forum.h"

#include <algorithm>

#include "devserver/Centre.h"
#include "devserver/Checks.h"
#include "devserver/Files.h"
#include "devserver/Request.h"
#include "devserver/Store.h"
#include "devserver/Times.h"
#include "platform/core/Text.h"
#include "protocol/PostBody.h"

namespace devserver::forum {

std::vector<std::pair<std::size_t, std::size_t>> findNames(std::string_view body,
                                                           const std::vector<std::string>& names) {
    std::vector<std::pair<std::size_t, std::size_t>> found;
    // Each match becomes a pair of its byte offset and the index of the name in `names`.
    for (const auto& name : protocol::post_body::findNames(body, names)) {
        found.emplace_back(name.at, name.name);
    }
    return found;
}

std::optional<std::size_t> bodyUnits(std::string_view body, const std::vector<std::string>& names) {
    // When utf16Length gives nothing for the whole body, there is no count, and the body is never
    // read piece by piece.
    if (!utf16Length(body)) {
        return std::nullopt;
    }
    std::size_t units = 0;
    // Text pieces add their own UTF-16 unit counts and each picture adds one. For example, "ab",
    // then a picture, then "c" gives 2 + 1 + 1 = 4.
    protocol::post_body::read(
        body, names, [&](const std::string& text) { units += core::utf16Length(text); },
        [&](std::size_t) { ++units; });
    return units;
}

std::string summaryOf(std::string_view body, const std::vector<std::string>& names) {
    std::string plain;
    // The picture callback does nothing, so pictures leave no trace in the summary and adjacent
    // text pieces run together.
    protocol::post_body::read(
        body, names, [&](const std::string& text) { plain += text; }, [](std::size_t) {});

    std::string summary;
    std::size_t characters = 0;
    bool blank = true;  // drops blanks at the start and runs of them
    for (std::size_t i = 0; i < plain.size(); ++i) {
        const char c = plain[i];
        // Only these four ASCII bytes count as blanks, so other whitespace is copied like any
        // other character.
        const bool space = c == ' ' || c == '\n' || c == '\r' || c == '\t';
        if (space) {
            // Only the first blank of a run is written. Because `blank` starts true, a leading run
            // writes none.
            if (!blank) {
                summary += ' ';
                ++characters;
            }
            blank = true;
            continue;
        }
        // Only UTF-8 lead bytes are counted, never continuation bytes (10xxxxxx). Those are
        // appended to the character already counted, so a multi-byte character is never split at
        // the limit.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            if (characters == kSummaryLength) {
                break;
            }
            ++characters;
        }
        summary += c;
        blank = false;
    }
    // A run of blanks at the end of the text leaves one blank behind, and this loop removes it.
    while (!summary.empty() && summary.back() == ' ') {
        summary.pop_back();
    }
    return summary;
}

std::string shownText(std::string_view body, const std::vector<std::string>& names) {
    std::string shown;
    protocol::post_body::read(
        body, names, [&](const std::string& text) { shown += text; },
        [&](std::size_t) { shown += '\n'; });
    return shown;
}

std::optional<std::int64_t> createPost(Store& store, const NewPost& post) {
    auto& db = store.db();
    // The names keep the order of post.pictures, the same order the positions below are given, and
    // they are what shown_body is split by.
    std::vector<std::string> names;
    for (const auto& [name, file] : post.pictures) {
        names.push_back(name);
    }
    // shown_body is stored beside content so that the title and body LIKE searches in postList
    // match what a reader sees. A missing picOccupy is stored as NULL, which postDetail later
    // replaces with the list of names.
    const auto inserted = db.executeUpdate(
        "insert into articles(user_id, title, content, shown_body, pic_occupy, created_at) "
        "values(?, ?, ?, ?, ?, ?)",
        {post.userId, post.title, post.content, shownText(post.content, names),
         post.picOccupy ? sql::Param(*post.picOccupy) : sql::Param(nullptr), post.createdAt});
    if (!inserted) {
        return std::nullopt;
    }
    const std::int64_t id = inserted.lastInsertId;
    // Positions 0, 1, 2, … record the given order, which picturesOf and tagsOf read back with
    // "order by position".
    int position = 0;
    for (const auto& [name, file] : post.pictures) {
        if (!db.executeUpdate(
                "insert into article_pictures(article_id, name, file, position) values(?, ?, ?, ?)",
                {id, name, file, position++})) {
            // Returning here leaves the article row and any earlier rows written, so the caller's
            // transaction must undo them.
            return std::nullopt;
        }
    }
    position = 0;
    for (const auto tag : post.tags) {
        if (!db.executeUpdate(
                "insert into article_tags(article_id, tag_id, position) values(?, ?, ?)",
                {id, tag, position++})) {
            return std::nullopt;
        }
    }
    return id;
}

std::optional<std::int64_t> addComment(Store& store, const Comment& comment) {
    // A NULL group_id marks a top-level comment. Those are the only rows counted in a post's
    // comments and listed as heads by commentGroups. A reply carries its head's id.
    const auto inserted = store.db().executeUpdate(
        "insert into article_comments(article_id, group_id, user_id, to_user_id, content, "
        "created_at) values(?, ?, ?, ?, ?, ?)",
        {comment.articleId, comment.groupId ? sql::Param(*comment.groupId) : sql::Param(nullptr),
         comment.userId, comment.toUserId ? sql::Param(*comment.toUserId) : sql::Param(nullptr),
         comment.content, comment.createdAt});
    if (!inserted) {
        return std::nullopt;
    }
    return inserted.lastInsertId;
}

namespace {

// ?1 must always be bound to the viewer, for the focused and starred flags. Queries that append to
// this text number their own parameters from ?2 on. The text ends in a blank so clauses can follow
// it directly. Only comments with a NULL group_id are counted, so replies do not raise the count.
constexpr const char* kPostColumns =
    "select a.id, a.user_id, u.name as user_name, u.icon, a.title, a.content, a.pic_occupy, "
    "a.view_count, a.created_at, "
    "exists(select 1 from article_follows f where f.article_id = a.id and f.user_id = ?1) "
    "as focused, "
    "exists(select 1 from article_stars s where s.article_id = a.id and s.user_id = ?1) "
    "as starred, "
    "(select count(*) from article_stars s where s.article_id = a.id) as stars, "
    "(select count(*) from article_comments c where c.article_id = a.id and c.group_id is null) "
    "as comments "
    "from articles a join users u on u.id = a.user_id ";

// The names of a post's pictures and the address map the app reads ("artPicURL").
struct Pictures {
    std::vector<std::string> names;
    // Maps each picture name to its file's URL. It is serialized as the entry's artPicURL.
    core::Json map = core::Json::object();
};

Pictures picturesOf(const Request& request, std::int64_t articleId) {
    Pictures pictures;
    // Missing name or file text becomes "". With two pictures of one name, the map keeps the later
    // URL while `names` lists both.
    auto rows = request.store().db().executeQuery(
        "select name, file from article_pictures where article_id = ? order by position",
        {articleId});
    while (rows.next()) {
        const std::string name = rows.text("name").value_or("");
        pictures.map[name] = request.fileUrl(rows.text("file").value_or(""));
        pictures.names.push_back(name);
    }
    return pictures;
}

std::vector<protocol::SkillTag> tagsOf(Store& store, std::int64_t articleId) {
    std::vector<protocol::SkillTag> tags;
    // The inner join drops any tag id that has no skill_tags row. The remaining tags keep the
    // order they were given in.
    auto rows = store.db().executeQuery(
        "select t.id, t.name from article_tags a join skill_tags t on t.id = a.tag_id "
        "where a.article_id = ? order by a.position",
        {articleId});
    while (rows.next()) {
        tags.push_back({.isuId = rows.integer("id"), .isuName = rows.text("name").value_or("")});
    }
    return tags;
}

// One row of kPostColumns as a list entry; the pictures' names go to `names`.
protocol::Post entryOf(const Request& request, sql::ResultSet& row,
                       std::vector<std::string>& names) {
    const std::int64_t id = row.integer("id");
    // Each entry costs two more queries, one for its pictures and one for its tags.
    Pictures pictures = picturesOf(request, id);
    const std::string content = row.text("content").value_or("");
    protocol::Post entry{
        .artId = std::to_string(id),
        .uId = std::to_string(row.integer("user_id")),
        .uName = row.text("user_name").value_or(""),
        .uIcon = request.fileUrl(row.text("icon").value_or("")),
        .artTitle = row.text("title").value_or(""),
        .artPicURL = core::toCompactJson(pictures.map),
        .artSummary = summaryOf(content, pictures.names),
        .artViewCount = std::to_string(row.integer("view_count")),
        .artIsFocused = row.integer("focused") != 0,
        .alreadyStarred = row.integer("starred") != 0,
        .artStarCount = std::to_string(row.integer("stars")),
        .artCommentCount = std::to_string(row.integer("comments")),
        .artCreateTime = timeText(row.real("created_at")),
        .artIsu = tagsOf(request.store(), id),
    };
    // The move must come after the initializer above, which has already read pictures.names for
    // the summary.
    names = std::move(pictures.names);
    return entry;
}

}  // namespace

std::vector<protocol::Post> postList(const Request& request, std::int64_t viewer,
                                     const PostQuery& query) {
    std::vector<protocol::Post> list;
    // A negative page is treated as page 0. The multiplication is done in 64 bits so a large page
    // cannot overflow int. For example, page 3 with pageSize 10 gives offset 30.
    const std::int64_t offset = static_cast<std::int64_t>(std::max(query.page, 0)) * query.pageSize;
    sql::ResultSet rows;
    // Parameters are ?1 viewer, ?2 limit, ?3 offset, ?4 the kind's own value and ?5 the text
    // query. Ties on created_at are broken by id, so pages neither repeat nor skip rows.
    if (query.kind == PostQuery::Kind::Recommended) {
        rows = request.store().db().executeQuery(
            std::string(kPostColumns) + "order by a.created_at desc, a.id desc limit ?2 offset ?3",
            {viewer, query.pageSize, offset});
    } else if (query.kind == PostQuery::Kind::ByAuthor) {
        rows = request.store().db().executeQuery(
            std::string(kPostColumns) +
                "where a.user_id = ?4 order by a.created_at desc, a.id desc limit ?2 offset ?3",
            {viewer, query.pageSize, offset, query.authorId});
    } else if (query.kind == PostQuery::Kind::Matching && query.textQuery) {
        // The trigram MATCH narrows the candidate rowids, then LIKE on the title or shown_body
        // keeps only real matches.
        rows = request.store().db().executeQuery(
            std::string(kPostColumns) +
                "where a.id in (select rowid from articles_text where articles_text match ?5) "
                "and (a.title like ?4 escape '\\' or a.shown_body like ?4 escape '\\') "
                "order by a.created_at desc, a.id desc limit ?2 offset ?3",
            {viewer, query.pageSize, offset, query.pattern, *query.textQuery});
    } else if (query.kind == PostQuery::Kind::Matching) {
        // Without a text query, every post is tested with LIKE.
        rows = request.store().db().executeQuery(
            std::string(kPostColumns) +
                "where a.title like ?4 escape '\\' or a.shown_body like ?4 escape '\\' "
                "order by a.created_at desc, a.id desc limit ?2 offset ?3",
            {viewer, query.pageSize, offset, query.pattern});
    } else {
        // Only FollowedBy reaches this branch. Posts are ordered by when the follower followed
        // them, most recent follow first.
        rows = request.store().db().executeQuery(
            std::string(kPostColumns) +
                "join article_follows w on w.article_id = a.id and w.user_id = ?4 "
                "order by w.created_at desc, w.article_id desc limit ?2 offset ?3",
            {viewer, query.pageSize, offset, query.followerId});
    }
    // List entries discard their picture names. The vector is simply overwritten for each row.
    std::vector<std::string> names;
    while (rows.next()) {
        list.push_back(entryOf(request, rows, names));
    }
    return list;
}

std::optional<protocol::PostDetail> postDetail(const Request& request, std::int64_t viewer,
                                               std::int64_t articleId) {
    // Here ?2 is the article id, and ?1 is still the viewer.
    auto rows = request.store().db().executeQuery(std::string(kPostColumns) + "where a.id = ?2",
                                                  {viewer, articleId});
    if (!rows.next()) {
        return std::nullopt;
    }
    std::vector<std::string> names;
    protocol::PostDetail entry{entryOf(request, rows, names)};
    // The detail also carries the body exactly as stored, picture names included.
    entry.artOriginText = rows.text("content").value_or("");
    // A NULL pic_occupy falls back to a compact JSON array of the picture names in position order.
    entry.artPicOccupy = rows.text("pic_occupy").value_or(core::toCompactJson(names));
    return entry;
}

namespace {

// Column names are passed in so that the same code reads both head rows and reply rows. When
// `icon` is null, uIcon keeps its default. fromId is the id of the comment this person wrote.
protocol::Person personOf(const Request& request, sql::ResultSet& row, const char* id,
                          const char* name, const char* icon, std::int64_t fromId) {
    protocol::Person person{.uId = std::to_string(row.integer(id)),
                            .uName = row.text(name).value_or(""),
                            .fromId = std::to_string(fromId)};
    if (icon) {
        person.uIcon = request.fileUrl(row.text(icon).value_or(""));
    }
    return person;
}

}  // namespace

std::vector<protocol::Thread> commentGroups(const Request& request, std::int64_t viewer,
                                            std::int64_t articleId, int page) {
    auto& db = request.store().db();
    std::vector<protocol::Thread> groups;
    // Only heads are paged here, kPageSize at a time and newest first. As in kPostColumns, ?1 is
    // the viewer.
    auto comments = db.executeQuery(
        "select c.id, c.user_id, u.name, u.icon, c.content, c.created_at, "
        "(select count(*) from comment_stars s where s.comment_id = c.id) as stars, "
        "exists(select 1 from comment_stars s where s.comment_id = c.id and s.user_id = ?1) "
        "as starred, "
        "exists(select 1 from comment_collects k where k.comment_id = c.id and k.user_id = ?1) "
        "as collected "
        "from article_comments c join users u on u.id = c.user_id "
        "where c.article_id = ?2 and c.group_id is null "
        "order by c.created_at desc, c.id desc limit ?3 offset ?4",
        {viewer, articleId, kPageSize, static_cast<std::int64_t>(std::max(page, 0)) * kPageSize});
    while (comments.next()) {
        const std::int64_t id = comments.integer("id");
        protocol::Thread group;
        group.push_back({
            .id = std::to_string(id),
            .time = timeText(comments.real("created_at")),
            .content = comments.text("content").value_or(""),
            .from = personOf(request, comments, "user_id", "name", "icon", id),
            .artComStarCount = std::to_string(comments.integer("stars")),
            .alreadyStarred = comments.integer("starred") != 0,
            .artComIsCollected = comments.integer("collected") != 0,
        });
        // There is one query per head, and it returns every reply of the group oldest first,
        // without paging. The left join with coalesce gives an empty to_name when no users row
        // matches.
        auto replies = db.executeQuery(
            "select r.id, r.user_id, u.name, u.icon, r.to_user_id, "
            "coalesce(t.name, '') as to_name, r.content, r.created_at "
            "from article_comments r join users u on u.id = r.user_id "
            "left join users t on t.id = r.to_user_id "
            "where r.group_id = ? order by r.created_at, r.id",
            {id});
        while (replies.next()) {
            const std::int64_t replyId = replies.integer("id");
            // Replies carry no star or collect state, so those fields keep their defaults.
            group.push_back({
                .id = std::to_string(replyId),
                .time = timeText(replies.real("created_at")),
                .content = replies.text("content").value_or(""),
                .from = personOf(request, replies, "user_id", "name", "icon", replyId),
                .to = {.uId = std::to_string(replies.integer("to_user_id")),
                       .uName = replies.text("to_name").value_or("")},
            });
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

bool postExists(Store& store, std::int64_t articleId) {
    return postAuthor(store, articleId).has_value();
}

std::optional<std::int64_t> postAuthor(Store& store, std::int64_t articleId) {
    auto rows = store.db().executeQuery("select user_id from articles where id = ?", {articleId});
    if (!rows.next()) {
        return std::nullopt;
    }
    return rows.integer("user_id");
}

std::optional<CommentItem> findComment(Store& store, std::int64_t id) {
    // coalesce gives a head its own id as its group. For example, head 7 is in group 7, and reply
    // 9 under it is also in group 7, so callers can treat both the same way.
    auto rows = store.db().executeQuery(
        "select id, article_id, coalesce(group_id, id) as group_id, user_id "
        "from article_comments where id = ?",
        {id});
    if (!rows.next()) {
        return std::nullopt;
    }
    return CommentItem{rows.integer("id"), rows.integer("article_id"), rows.integer("group_id"),
                       rows.integer("user_id")};
}

bool countView(Store& store, std::int64_t articleId) {
    return static_cast<bool>(store.db().executeUpdate(
        "update articles set view_count = view_count + 1 where id = ?", {articleId}));
}

bool deletePost(Store& store, std::int64_t articleId) {
    return store.runDeletion([&](sql::Database& db) {
        // The file names are collected first, while the picture rows can still be read before the
        // article's delete.
        std::vector<std::string> files;
        auto pictures =
            db.executeQuery("select file from article_pictures where article_id = ?", {articleId});
        while (pictures.next()) {
            files.push_back(pictures.text("file").value_or(""));
        }
        // A failed read of the picture rows stops the deletion before anything is deleted, so no
        // file name goes unrecorded.
        if (pictures.failed() ||
            !db.executeUpdate("delete from articles where id = ?", {articleId}) ||
            !centre::forgetViews(store, centre::Kind::Post, articleId)) {
            return false;
        }
        // Any file that removeStoredFile does not accept makes the whole deletion return false.
        for (const auto& file : files) {
            if (!removeStoredFile(store, file)) {
                return false;
            }
        }
        return true;
    });
}

bool report(Store& store, std::int64_t articleId, std::int64_t userId, double now) {
    return static_cast<bool>(store.db().executeUpdate(
        "insert or ignore into article_reports(article_id, user_id, created_at) "
        "values(?, ?, ?)",
        {articleId, userId, now}));
}

namespace {

// Adds the (row, user) pair to `table` when it is missing and removes it when present, in one
// transaction; the new state. A table that keeps when the pair was added is given `now`.
std::optional<bool> toggle(Store& store, const char* table, const char* column, std::int64_t row,
                           std::int64_t user, std::optional<double> now) {
    auto& db = store.db();
    sql::Transaction tx(db);
    if (!tx) {
        return std::nullopt;
    }
    // The table and column are spliced into the SQL text, so only the fixed names passed by the
    // three wrappers below may reach it. The ids are bound as parameters.
    const std::string where = std::string(" where ") + column + " = ? and user_id = ?";
    auto present = db.executeQuery(std::string("select 1 from ") + table + where, {row, user});
    const bool was = present.next();
    // The read is closed before the delete or insert runs on the same connection.
    present.close();
    if (was) {
        // On failure, nothing is committed and there is no state to report.
        if (!db.executeUpdate(std::string("delete from ") + table + where, {row, user}) ||
            !tx.commit()) {
            return std::nullopt;
        }
        return false;
    }
    // With `now`, the row also records created_at, which follows need for ordering the FollowedBy
    // list. Without it, only the id and user_id columns are written.
    const auto added = now ? db.executeUpdate(std::string("insert into ") + table + "(" + column +
                                                  ", user_id, created_at) values(?, ?, ?)",
                                              {row, user, *now})
                           : db.executeUpdate(std::string("insert into ") + table + "(" + column +
                                                  ", user_id) values(?, ?)",
                                              {row, user});
    if (!added || !tx.commit()) {
        return std::nullopt;
    }
    return true;
}

}  // namespace

std::optional<bool> toggleStar(Store& store, std::int64_t articleId, std::int64_t userId) {
    // Stars keep no time, so nothing is passed for created_at.
    return toggle(store, "article_stars", "article_id", articleId, userId, std::nullopt);
}

std::optional<bool> toggleFollow(Store& store, std::int64_t articleId, std::int64_t userId,
                                 double now) {
    // The follow time is stored so that postList can order followed posts by it.
    return toggle(store, "article_follows", "article_id", articleId, userId, now);
}

std::optional<bool> toggleCommentStar(Store& store, std::int64_t commentId, std::int64_t userId) {
    return toggle(store, "comment_stars", "comment_id", commentId, userId, std::nullopt);
}

bool deleteComment(Store& store, std::int64_t id) {
    return static_cast<bool>(
        store.db().executeUpdate("delete from article_comments where id = ?", {id}));
}

bool collectComment(Store& store, std::int64_t commentId, std::int64_t userId, double now) {
    // A repeated collect inserts no second row and is not treated as an error.
    return static_cast<bool>(store.db().executeUpdate(
        "insert or ignore into comment_collects(comment_id, user_id, created_at) "
        "values(?, ?, ?)",
        {commentId, userId, now}));
}

bool uncollectComments(Store& store, std::int64_t userId, const std::vector<std::int64_t>& ids) {
    // Each id is bound as ?1 and the user as ?2.
    return runForEachId(store.db(),
                        "delete from comment_collects where comment_id = ?1 and user_id = ?2", ids,
                        userId);
}

std::optional<std::vector<protocol::manage::BannerImage>> banner(const Request& request) {
    // Entries come in position order, with ties broken by id. Both the picture and the link go
    // through fileUrl.
    return rowList(request.store().db().executeQuery(
                       "select picture, url, title from banners order by position, id"),
                   [&request](const sql::ResultSet& row) {
                       return protocol::manage::BannerImage{
                           .siUrl = request.fileUrl(row.text("picture").value_or("")),
                           .siWWWUrl = request.fileUrl(row.text("url").value_or("")),
                           .siTitle = row.text("title").value_or("")};
                   });
}

}  // namespace devserver::forum
