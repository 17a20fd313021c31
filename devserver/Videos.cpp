/*
 * Reads and writes the video tables through the store's database. It handles single videos,
 * subscriptions, favourites, comments and replies, and the paged lists the app shows, each built
 * into protocol records whose file names become URLs through the request. The list readers hand
 * their query to rowList, and several of them share kListSelect and listItem. Repeat uploads are
 * found by size first and then by a digest that is made lazily and saved back onto older rows.
 * deleteOwn removes the rows inside one deletion run, then the files that no remaining video
 * names.
 */
#include "devserver/Videos.h"

#include <cstdio>

#include "devserver/Centre.h"
#include "devserver/Files.h"
#include "devserver/Request.h"
#include "devserver/Secrets.h"
#include "devserver/Store.h"
#include "devserver/Times.h"

namespace devserver::videos {

// Returns nothing when no row is read for the id. Text columns that are null become empty strings.
std::optional<Video> find(Store& store, std::int64_t id) {
    auto rows = store.db().executeQuery(
        "select id, user_id, tag_id, title, describe, file, cover, size, duration, created_at "
        "from videos where id = ?",
        {id});
    if (!rows.next()) {
        return std::nullopt;
    }
    Video video;
    video.id = rows.integer("id");
    video.userId = rows.integer("user_id");
    video.tagId = rows.integer("tag_id");
    video.title = rows.text("title").value_or("");
    video.describe = rows.text("describe").value_or("");
    video.file = rows.text("file").value_or("");
    video.cover = rows.text("cover").value_or("");
    video.size = rows.integer("size");
    video.duration = rows.real("duration");
    video.createdAt = rows.real("created_at");
    return video;
}

// An absent digest is stored as SQL null, which findRepeat later fills from the stored file. The
// result is the new row's id, or nothing if the insert fails.
std::optional<std::int64_t> create(Store& store, const NewVideo& video) {
    const auto result = store.db().executeUpdate(
        "insert into videos(user_id, tag_id, title, describe, file, cover, size, duration, "
        "created_at, digest) values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {video.userId, video.tagId, video.title, video.describe, video.file, video.cover,
         video.size, video.duration, video.createdAt,
         video.digest ? sql::Param(*video.digest) : sql::Param(nullptr)});
    if (!result) {
        return std::nullopt;
    }
    return result.lastInsertId;
}

// The delete decides the direction. If it removed a row, the subscription has ended (false); only
// when it removed nothing is a row inserted (true). For example, the first call inserts and
// returns true, and the second removes that row and returns false.
std::optional<bool> toggleSubscription(Store& store, std::int64_t userId, std::int64_t uploaderId,
                                       double now) {
    auto& db = store.db();
    const auto removed =
        db.executeUpdate("delete from video_subscriptions where user_id = ? and uploader_id = ?",
                         {userId, uploaderId});
    if (!removed) {
        return std::nullopt;
    }
    if (removed.changes > 0) {
        return false;
    }
    const auto added = db.executeUpdate(
        "insert into video_subscriptions(user_id, uploader_id, created_at) values(?, ?, ?)",
        {userId, uploaderId, now});
    return added ? std::optional(true) : std::nullopt;
}

// max(user_id = ?1) is 1 when any of the uploader's rows belongs to the user. coalesce turns the
// null that max gives over no rows into 0, so an uploader with no subscribers reads as (false, 0).
Subscription subscription(Store& store, std::int64_t userId, std::int64_t uploaderId) {
    // One statement reads one snapshot of the data.
    auto rows = store.db().executeQuery(
        "select count(*) as n, coalesce(max(user_id = ?1), 0) as subscribed "
        "from video_subscriptions where uploader_id = ?2",
        {userId, uploaderId});
    // If the statement yields no row, the result is the default: not subscribed, zero subscribers.
    if (!rows.next()) {
        return {};
    }
    return {.subscribed = rows.integer("subscribed") != 0, .subscribers = rows.integer("n")};
}

// Only top-level comments count (parent_id is null), so replies are left out. The result is 0 when
// no row is read.
std::int64_t commentCount(Store& store, std::int64_t videoId) {
    auto rows = store.db().executeQuery(
        "select count(*) as n from video_comments where video_id = ? and parent_id is null",
        {videoId});
    return rows.next() ? rows.integer("n") : 0;
}

// The fraction is dropped and minutes do not wrap at an hour: 125.9 gives "02:05", and 3725 gives
// "62:05".
std::string durationText(double seconds) {
    const auto whole = static_cast<long>(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%02ld:%02ld", whole / 60, whole % 60);
    return text;
}

// "insert or ignore" turns a row rejected by a constraint conflict into no change. So the result
// tells only whether the statement ran, not whether a row was added.
bool addFavourite(Store& store, std::int64_t userId, std::int64_t videoId, double now) {
    return static_cast<bool>(store.db().executeUpdate(
        "insert or ignore into video_favourites(user_id, video_id, created_at) values(?, ?, ?)",
        {userId, videoId, now}));
}

// The user id is part of the condition, so only the user's own favourite rows can be removed.
bool removeFavourites(Store& store, std::int64_t userId, const std::vector<std::int64_t>& ids) {
    return runForEachId(store.db(),
                        "delete from video_favourites where user_id = ?2 and video_id = ?1", ids,
                        userId);
}

// Any matching row answers yes; no columns are read.
bool isFavourite(Store& store, std::int64_t userId, std::int64_t videoId) {
    auto rows = store.db().executeQuery(
        "select 1 from video_favourites where user_id = ? and video_id = ?", {userId, videoId});
    return rows.next();
}

// A comment is stored without parent_id. That is what makes commentCount and commentGroups treat
// it as top-level.
bool addComment(Store& store, std::int64_t videoId, std::int64_t userId, const std::string& content,
                double now) {
    return static_cast<bool>(store.db().executeUpdate(
        "insert into video_comments(video_id, user_id, content, created_at) values(?, ?, ?, ?)",
        {videoId, userId, content, now}));
}

// The reply's parent_id is the comment it is filed under, which keeps it out of the top-level list
// and the comment count.
bool addReply(Store& store, std::int64_t videoId, std::int64_t commentId, std::int64_t userId,
              std::int64_t toUserId, const std::string& content, double now) {
    return static_cast<bool>(store.db().executeUpdate(
        "insert into video_comments(video_id, parent_id, user_id, to_user_id, content, "
        "created_at) values(?, ?, ?, ?, ?, ?)",
        {videoId, commentId, userId, toUserId, content, now}));
}

// The join only succeeds when commentId is a top-level comment. The where clause then needs the
// entry to be written by authorId and to be either that comment or a direct reply to it. For
// example, with comment 5 on video 9 and reply 8 by user 3: (5, 8, 3) gives 9, and (8, 8, 3) gives
// nothing because 8 has a parent.
std::optional<std::int64_t> replyTarget(Store& store, std::int64_t commentId, std::int64_t entryId,
                                        std::int64_t authorId) {
    auto named = store.db().executeQuery(
        "select c.video_id from video_comments e join video_comments c on c.id = ? "
        "and c.parent_id is null where e.id = ? and e.user_id = ? and "
        "(e.id = c.id or e.parent_id = c.id)",
        {commentId, entryId, authorId});
    if (!named.next()) {
        return std::nullopt;
    }
    return named.integer("video_id");
}

namespace {

// Videos to be listed as listItem reads them: "v" the videos, "u" their uploaders; a where clause
// and an order follow.
constexpr const char* kListSelect =
    "select v.id, v.cover, v.title, u.name as uploader from videos v "
    "join users u on u.id = v.user_id ";

// The row of such a query as the lists show a video.
protocol::VideoItem listItem(const Request& request, const sql::ResultSet& row) {
    // Ids go out as text. A null cover becomes fileUrl of an empty name.
    return {.vId = std::to_string(row.integer("id")),
            .vCover = request.fileUrl(row.text("cover").value_or("")),
            .vTitle = row.text("title").value_or(""),
            .uName = row.text("uploader").value_or("")};
}

// Megabytes with two decimals: the unit of "vSize" in a user's list.
std::string megabytes(std::int64_t bytes) {
    char text[32];
    // Uses 1024-based megabytes: 1572864 bytes gives "1.50".
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return text;
}

// Whether a video names the stored file (copies of a seeded row may share one).
bool namedByAVideo(Store& store, const std::string& name) {
    // ?1 is bound once but tested against both columns.
    auto rows = store.db().executeQuery(
        "select 1 from videos where file = ?1 or cover = ?1 limit 1", {name});
    // A failed query also counts as "named". That way a file is kept, not removed, when it cannot
    // be checked.
    return rows.next() || rows.failed();
}

}  // namespace

// Only tags that have at least one video are listed. One query for that tag's videos runs per tag
// row.
std::optional<std::vector<protocol::video::CategoryGroup>> recommended(const Request& request) {
    auto& db = request.store().db();
    return rowList(
        db.executeQuery("select t.id, t.name from skill_tags t where exists "
                        "(select 1 from videos v where v.tag_id = t.id) order by t.position, t.id"),
        [&](const sql::ResultSet& tags) {
            // Each tag gets its newest kRecommendedPerCategory videos (4), with the higher id
            // first when times are equal.
            const std::int64_t tag = tags.integer("id");
            // A category whose videos cannot be read shows none.
            auto items =
                rowList(db.executeQuery(std::string(kListSelect) +
                                            "where v.tag_id = ? order by v.created_at "
                                            "desc, v.id desc limit ?",
                                        {tag, kRecommendedPerCategory}),
                        [&request](const sql::ResultSet& row) { return listItem(request, row); });
            return protocol::video::CategoryGroup{
                .issue = {.isuId = tag, .isuName = tags.text("name").value_or("")},
                .video = std::move(items).value_or(std::vector<protocol::VideoItem>{})};
        });
}

// Pages count from 0. With kPageSize 10, page 2 skips 20 rows.
std::optional<std::vector<protocol::VideoItem>> ofCategory(const Request& request,
                                                           std::int64_t tagId, std::int64_t page) {
    return rowList(request.store().db().executeQuery(
                       std::string(kListSelect) + "where v.tag_id = ? order by v.created_at desc, "
                                                  "v.id desc limit ? offset ?",
                       {tagId, kPageSize, page * kPageSize}),
                   [&request](const sql::ResultSet& row) { return listItem(request, row); });
}

// A Thread's first entry is the comment and the rest are its replies. Every entry's id is the
// comment's id, while fromId carries the entry's own id. A failure reading any comment's replies
// discards the whole page.
std::optional<std::vector<protocol::Thread>> commentGroups(const Request& request,
                                                           std::int64_t videoId,
                                                           std::int64_t page) {
    auto& db = request.store().db();
    // Both queries alias their columns as id, uid, name and icon, so this one reader serves
    // comments and replies alike.
    const auto from = [&request](const sql::ResultSet& rows) {
        return protocol::Person{.uId = std::to_string(rows.integer("uid")),
                                .uName = rows.text("name").value_or(""),
                                .uIcon = request.fileUrl(rows.text("icon").value_or("")),
                                .fromId = std::to_string(rows.integer("id"))};
    };
    auto comments = db.executeQuery(
        "select c.id, c.content, c.created_at, u.id as uid, u.name, u.icon "
        "from video_comments c join users u on u.id = c.user_id "
        "where c.video_id = ? and c.parent_id is null "
        "order by c.created_at desc, c.id desc limit ? offset ?",
        {videoId, kPageSize, page * kPageSize});
    std::vector<protocol::Thread> groups;
    while (comments.next()) {
        const std::string comment = std::to_string(comments.integer("id"));
        protocol::Thread group;
        group.push_back({.id = comment,
                         .time = timeText(comments.real("created_at")),
                         .content = comments.text("content").value_or(""),
                         .from = from(comments)});
        // One replies query runs per comment on the page, so a full page makes up to kPageSize + 1
        // queries.
        auto replies = db.executeQuery(
            "select r.id, r.content, r.created_at, u.id as uid, u.name, u.icon, "
            "t.id as tid, t.name as tname from video_comments r "
            "join users u on u.id = r.user_id join users t on t.id = r.to_user_id "
            "where r.parent_id = ? order by r.created_at, r.id",
            {comments.integer("id")});
        while (replies.next()) {
            // id stays the parent comment's id, not the reply's own.
            group.push_back({.id = comment,
                             .time = timeText(replies.real("created_at")),
                             .content = replies.text("content").value_or(""),
                             .from = from(replies),
                             .to = {.uId = std::to_string(replies.integer("tid")),
                                    .uName = replies.text("tname").value_or("")}});
        }
        // Checking failed() after the loop separates the normal end of the rows from an error
        // partway through.
        if (replies.failed()) {
            return std::nullopt;
        }
        groups.push_back(std::move(group));
    }
    // Same check for the comments themselves: a read error yields nothing instead of a partial
    // page.
    if (comments.failed()) {
        return std::nullopt;
    }
    return groups;
}

// ?1 appears twice in the text but is bound once. In SQL, escape '\\' is a single backslash, so
// the caller's pattern marks a literal % or _ with a backslash.
std::optional<std::vector<protocol::video::FoundVideo>> matching(
    const Request& request, const std::string& pattern, const std::optional<std::string>& textQuery,
    std::int64_t page) {
    constexpr const char* kMatching =
        "select v.id, v.tag_id, v.title, v.cover, u.name from videos v "
        "join users u on u.id = v.user_id "
        "where (v.title like ?1 escape '\\' or v.describe like ?1 escape '\\') ";
    auto& db = request.store().db();
    // ?4 exists only in the textQuery branch, so that branch binds four values and the other binds
    // three.
    auto rows =
        textQuery
            ? db.executeQuery(
                  std::string(kMatching) +
                      "and v.id in (select rowid from videos_text where videos_text match ?4) "
                      "order by v.created_at desc, v.id desc limit ?2 offset ?3",
                  {pattern, kPageSize, page * kPageSize, *textQuery})
            : db.executeQuery(std::string(kMatching) +
                                  "order by v.created_at desc, v.id desc limit ?2 offset ?3",
                              {pattern, kPageSize, page * kPageSize});
    // vIsuId stays an integer here, unlike UserVideo, where it is text.
    return rowList(std::move(rows), [&request](const sql::ResultSet& row) {
        return protocol::video::FoundVideo{
            .vId = std::to_string(row.integer("id")),
            .vIsuId = row.integer("tag_id"),
            .vTitle = row.text("title").value_or(""),
            .vCover = request.fileUrl(row.text("cover").value_or("")),
            .uName = row.text("name").value_or("")};
    });
}

// Subscriptions are ordered newest first, with the uploader id breaking ties. Each uploader costs
// one more query for the latest video and, when there is one, a commentCount query.
std::optional<std::vector<protocol::user::Uploader>> subscribedUploaders(const Request& request,
                                                                         std::int64_t userId,
                                                                         std::int64_t page) {
    auto& db = request.store().db();
    auto rows = db.executeQuery(
        "select u.id, u.name, u.icon from video_subscriptions s join users u "
        "on u.id = s.uploader_id where s.user_id = ? order by s.created_at desc, s.uploader_id "
        "limit ? offset ?",
        {userId, kPageSize, page * kPageSize});
    return rowList(std::move(rows), [&](const sql::ResultSet& uploaders) {
        const std::int64_t uploader = uploaders.integer("id");
        protocol::user::Uploader entry{
            .uId = std::to_string(uploader),
            .uIcon = request.fileUrl(uploaders.text("icon").value_or("")),
            .uName = uploaders.text("name").value_or(""),
        };
        auto latest = db.executeQuery(
            "select id, tag_id, title, cover, created_at from videos where user_id = ? "
            "order by created_at desc, id desc limit 1",
            {uploader});
        // An uploader with no video read keeps latest unset.
        if (latest.next()) {
            const std::int64_t video = latest.integer("id");
            entry.latest = protocol::user::LatestVideo{
                .vId = std::to_string(video),
                .vIsuId = latest.integer("tag_id"),
                .vTitle = latest.text("title").value_or(""),
                .vCover = request.fileUrl(latest.text("cover").value_or("")),
                .vCreateTime = timeText(latest.real("created_at")),
                .vComCount = std::to_string(commentCount(request.store(), video)),
            };
        }
        return entry;
    });
}

// vSize is in megabytes, through megabytes(), and vDuration is "mm:ss", through durationText.
std::optional<std::vector<protocol::video::UserVideo>> ofUser(const Request& request,
                                                              std::int64_t userId,
                                                              std::int64_t page) {
    return rowList(
        request.store().db().executeQuery(
            "select id, tag_id, title, cover, file, size, duration, created_at from "
            "videos where user_id = ? order by created_at desc, id desc limit ? offset ?",
            {userId, kPageSize, page * kPageSize}),
        [&request](const sql::ResultSet& row) {
            return protocol::video::UserVideo{
                .vId = std::to_string(row.integer("id")),
                .vTitle = row.text("title").value_or(""),
                .vCover = request.fileUrl(row.text("cover").value_or("")),
                .vIsuId = std::to_string(row.integer("tag_id")),
                .vURL = request.fileUrl(row.text("file").value_or("")),
                .vSize = megabytes(row.integer("size")),
                .vDuration = durationText(row.real("duration")),
                .vCreateTime = timeText(row.real("created_at")),
            };
        });
}

// The digest is made at most once. digested_ is set even when fileDigest returns nothing, so an
// unreadable movie is not read again on a later call.
const std::optional<std::string>& UploadedMovie::digest() {
    if (!digested_) {
        digest_ = secrets::fileDigest(path_);
        digested_ = true;
    }
    return digest_;
}

// Candidates are the user's rows with the same title and byte size since `since`. All rows are
// read before any update runs, so the digest updates never run while the select is still stepping.
std::optional<std::int64_t> findRepeat(Store& store, std::int64_t userId, const std::string& title,
                                       UploadedMovie& movie, double since) {
    struct Candidate {
        std::int64_t id;
        std::string file;
        std::optional<std::string> digest;
    };
    std::vector<Candidate> candidates;
    auto rows = store.db().executeQuery(
        "select id, file, digest from videos where user_id = ? and created_at >= ? and "
        "title = ? and size = ? order by id",
        {userId, since, title, static_cast<std::int64_t>(movie.size())});
    while (rows.next()) {
        candidates.push_back(
            {rows.integer("id"), rows.text("file").value_or(""), rows.text("digest")});
    }
    // A row without a digest gets one from its stored file. The update's result is ignored,
    // because the comparison uses the digest already in hand.
    for (auto& candidate : candidates) {
        if (!candidate.digest) {
            const auto path = storedPath(store, candidate.file);
            candidate.digest = path ? secrets::fileDigest(*path) : std::nullopt;
            if (candidate.digest) {
                static_cast<void>(
                    store.db().executeUpdate("update videos set digest = ? where id = ?",
                                             {*candidate.digest, candidate.id}));
            }
        }
        // The && short-circuit means movie.digest() runs only when a candidate has a digest. So
        // when there is no same-size candidate, the uploaded movie is never read. A movie whose
        // digest is absent matches nothing.
        if (candidate.digest && candidate.digest == movie.digest()) {
            return candidate.id;
        }
    }
    return std::nullopt;
}

// Rows and views go first for every video, and files only in a second pass. That way two doomed
// videos sharing a file do not keep it for each other, since namedByAVideo runs after all their
// rows are gone.
bool deleteOwn(Store& store, std::int64_t userId, const std::vector<Video>& doomed) {
    return store.runDeletion([&](sql::Database& db) {
        for (const auto& video : doomed) {
            // user_id in the condition keeps the delete to the user's own rows.
            if (!db.executeUpdate("delete from videos where id = ? and user_id = ?",
                                  {video.id, userId}) ||
                !centre::forgetViews(store, centre::Kind::Video, video.id)) {
                // Any failing step returns false and stops the run.
                return false;
            }
        }
        for (const auto& video : doomed) {
            for (const std::string& name : {video.file, video.cover}) {
                if (!namedByAVideo(store, name) && !removeStoredFile(store, name)) {
                    return false;
                }
            }
        }
        return true;
    });
}

}  // namespace devserver::videos
