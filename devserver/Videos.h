#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Json.h"
#include "platform/sql/Database.h"

namespace devserver {

class Request;
class Store;

// The skill videos, their comments, favourites and subscriptions.
namespace videos {

// Items of one page of a paged list ("offset" is the page number).
constexpr int kPageSize = 10;
// Videos of each category on the recommended list.
constexpr int kRecommendedPerCategory = 4;

struct Video {
    std::int64_t id = 0;
    std::int64_t userId = 0;
    std::int64_t tagId = 0;
    std::string title;
    std::string describe;
    std::string file;
    std::string cover;
    std::int64_t size = 0;
    double duration = 0;
    double createdAt = 0;
};

std::optional<Video> find(Store& store, std::int64_t id);

struct NewVideo {
    std::int64_t userId = 0;
    std::int64_t tagId = 0;
    std::string title{};
    std::string describe{};
    std::string file{};   // a stored file
    std::string cover{};  // a stored picture
    std::int64_t size = 0;
    double duration = 0;
    double createdAt = 0;
};
std::optional<std::int64_t> create(Store& store, const NewVideo& video);

// A whole number from a form field's text ("12"), or from a JSON list element (12 or "12").
std::optional<std::int64_t> idFromText(std::string_view text);
std::optional<std::int64_t> idFromJson(const core::Json& value);

// A movie's length as the lists show it, "mm:ss".
std::string durationText(double seconds);

// "offset" as a page number from 0; nothing for anything else.
std::optional<std::int64_t> pageOf(const Request& request);

// The start of a query that lists videos as listItem reads them: "v" the videos, "u" their
// uploaders; a where clause and an order follow.
inline constexpr const char* kListSelect =
    "select v.id, v.cover, v.title, u.name as uploader from videos v "
    "join users u on u.id = v.user_id ";
// The row of such a query as the lists show a video: "vId", "vCover", "vTitle", "uName".
core::Json listItem(const Request& request, const sql::ResultSet& row);

// Subscribes the user to the uploader or ends the subscription; whether it now holds. Nothing
// when it cannot be stored.
std::optional<bool> toggleSubscription(Store& store, std::int64_t userId, std::int64_t uploaderId,
                                       double now);
std::int64_t subscriberCount(Store& store, std::int64_t uploaderId);
std::int64_t commentCount(Store& store, std::int64_t videoId);

}  // namespace videos
}  // namespace devserver
