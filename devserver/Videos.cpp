#include "devserver/Videos.h"

#include <charconv>
#include <cmath>
#include <ctime>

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
    if (!result || result.changes != 1) {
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

std::string timeText(double seconds) {
    const auto moment = static_cast<std::time_t>(std::floor(seconds));
    std::tm local{};
    localtime_r(&moment, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::optional<double> parseTimeFlag(std::string_view text) {
    // yyyy-MM-dd HH:mm:ss:SSS
    if (text.size() != 23) {
        return std::nullopt;
    }
    const auto number = [&](size_t at, size_t length) -> std::optional<int> {
        int value = 0;
        const char* begin = text.data() + at;
        const auto [stop, error] = std::from_chars(begin, begin + length, value);
        return error == std::errc() && stop == begin + length ? std::optional(value) : std::nullopt;
    };
    for (const auto& [at, c] :
         {std::pair<size_t, char>{4, '-'}, {7, '-'}, {10, ' '}, {13, ':'}, {16, ':'}, {19, ':'}}) {
        if (text[at] != c) {
            return std::nullopt;
        }
    }
    const auto year = number(0, 4), month = number(5, 2), day = number(8, 2);
    const auto hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    const auto millis = number(20, 3);
    if (!year || !month || !day || !hour || !minute || !second || !millis || *month < 1 ||
        *month > 12 || *day < 1 || *day > 31 || *hour > 23 || *minute > 59 || *second > 60) {
        return std::nullopt;
    }
    std::tm local{};
    local.tm_year = *year - 1900;
    local.tm_mon = *month - 1;
    local.tm_mday = *day;
    local.tm_hour = *hour;
    local.tm_min = *minute;
    local.tm_sec = *second;
    local.tm_isdst = -1;
    const std::time_t moment = std::mktime(&local);
    if (moment == static_cast<std::time_t>(-1)) {
        return std::nullopt;
    }
    return static_cast<double>(moment) + *millis / 1000.0;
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

}  // namespace devserver::videos
