#include "devserver/Videos.h"

#include <charconv>
#include <cstdio>

#include "devserver/Request.h"
#include "devserver/Store.h"

namespace devserver::videos {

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

std::optional<std::int64_t> create(Store& store, const NewVideo& video) {
    const auto result = store.db().executeUpdate(
        "insert into videos(user_id, tag_id, title, describe, file, cover, size, duration, "
        "created_at) values(?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {video.userId, video.tagId, video.title, video.describe, video.file, video.cover,
         video.size, video.duration, video.createdAt});
    if (!result) {
        return std::nullopt;
    }
    return result.lastInsertId;
}

std::optional<std::int64_t> idFromText(std::string_view text) {
    std::int64_t id = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, id);
    if (text.empty() || error != std::errc() || stop != end || id <= 0) {
        return std::nullopt;
    }
    return id;
}

std::optional<std::int64_t> idFromJson(const core::Json& value) {
    if (value.is_number_integer()) {
        const auto id = value.get<std::int64_t>();
        return id > 0 ? std::optional(id) : std::nullopt;
    }
    if (value.is_string()) {
        return idFromText(value.get_ref<const std::string&>());
    }
    return std::nullopt;
}

std::optional<std::int64_t> pageOf(const Request& request) {
    const auto page = request.integer("offset");
    if (!page || *page < 0 || *page > 1'000'000) {
        return std::nullopt;
    }
    return page;
}

core::Json listItem(const Request& request, const sql::ResultSet& row) {
    return {
        {"vId", std::to_string(row.integer("id"))},
        {"vCover", request.fileUrl(row.text("cover").value_or(""))},
        {"vTitle", row.text("title").value_or("")},
        {"uName", row.text("uploader").value_or("")},
    };
}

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

std::int64_t subscriberCount(Store& store, std::int64_t uploaderId) {
    auto rows = store.db().executeQuery(
        "select count(*) as n from video_subscriptions where uploader_id = ?", {uploaderId});
    return rows.next() ? rows.integer("n") : 0;
}

std::int64_t commentCount(Store& store, std::int64_t videoId) {
    auto rows = store.db().executeQuery(
        "select count(*) as n from video_comments where video_id = ? and parent_id is null",
        {videoId});
    return rows.next() ? rows.integer("n") : 0;
}

std::string durationText(double seconds) {
    const auto whole = static_cast<long>(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%02ld:%02ld", whole / 60, whole % 60);
    return text;
}

}  // namespace devserver::videos
