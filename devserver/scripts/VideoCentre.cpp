// The video script of the personal centre and the search: the favourite videos, and the search over
// videos with its history.
#include <cmath>

#include "devserver/Centre.h"
#include "devserver/Checks.h"
#include "devserver/Request.h"
#include "devserver/Router.h"
#include "devserver/Store.h"
#include "devserver/Videos.h"

namespace devserver {
namespace {

constexpr double kBytesPerMegabyte = 1024.0 * 1024.0;

// Type 13: one page of the caller's favourite videos, the latest first: whether the caller has
// watched each, and its size in megabytes.
Reply listFavouriteVideos(Request& request) {
    const auto page = centre::pageOf(request);
    if (!page) {
        return Reply::fail();
    }
    core::Json list = core::Json::array();
    auto rows = request.store().db().executeQuery(
        "select v.id, v.tag_id, v.cover, v.title, v.size, "
        "exists(select 1 from recent_views r where r.user_id = f.user_id and r.kind = 1 and "
        "r.item_id = v.id) as watched "
        "from video_favourites f join videos v on v.id = f.video_id "
        "where f.user_id = ? order by f.created_at desc, f.video_id desc limit ? offset ?",
        {request.callerId(), centre::kPageSize, *page * centre::kPageSize});
    while (rows.next()) {
        const double megabytes =
            std::round(static_cast<double>(rows.integer("size")) / kBytesPerMegabyte * 1000) / 1000;
        list.push_back({{"vId", std::to_string(rows.integer("id"))},
                        {"vIsuId", rows.integer("tag_id")},
                        {"vCover", request.fileUrl(rows.text("cover").value_or(""))},
                        {"vTitle", rows.text("title").value_or("")},
                        {"colWatched", rows.integer("watched") != 0},
                        {"vSize", megabytes}});
    }
    if (rows.failed()) {
        return Reply::fail();
    }
    return Reply::ok({{"collectVideoList", std::move(list)}});
}

// Type 19: one page of the videos whose title or description holds "sechKeyword", newest
// first; a blank keyword finds nothing.
Reply searchVideos(Request& request) {
    const auto keyword = centre::keywordOf(request, "sechKeyword");
    const auto page = centre::pageOf(request);
    if (!keyword || !page) {
        return Reply::fail();
    }
    core::Json list = core::Json::array();
    if (keyword->find_first_not_of(" \t") == std::string::npos) {
        return Reply::ok({{"searchResult", std::move(list)}});
    }
    const std::string pattern = centre::likePattern(*keyword);
    const auto textQuery = centre::trigramQuery(*keyword);
    constexpr const char* kMatching =
        "select v.id, v.tag_id, v.title, v.cover, u.name from videos v "
        "join users u on u.id = v.user_id "
        "where (v.title like ?1 escape '\\' or v.describe like ?1 escape '\\') ";
    auto rows =
        textQuery
            ? request.store().db().executeQuery(
                  std::string(kMatching) +
                      "and v.id in (select rowid from videos_text where videos_text match ?4) "
                      "order by v.created_at desc, v.id desc limit ?2 offset ?3",
                  {pattern, centre::kPageSize, *page * centre::kPageSize, *textQuery})
            : request.store().db().executeQuery(
                  std::string(kMatching) +
                      "order by v.created_at desc, v.id desc limit ?2 offset ?3",
                  {pattern, centre::kPageSize, *page * centre::kPageSize});
    while (rows.next()) {
        list.push_back({{"vId", std::to_string(rows.integer("id"))},
                        {"vIsuId", rows.integer("tag_id")},
                        {"vTitle", rows.text("title").value_or("")},
                        {"vCover", request.fileUrl(rows.text("cover").value_or(""))},
                        {"uName", rows.text("name").value_or("")}});
    }
    if (rows.failed()) {
        return Reply::fail();
    }
    return Reply::ok({{"searchResult", std::move(list)}});
}

const ScriptRegistration kVideoCentreScript({
    {&protocol::video::kFavourites, listFavouriteVideos},
    {&protocol::video::kSaveKeyword, centre::saveKeywordOperation(centre::Kind::Video)},
    {&protocol::video::kKeywords, centre::listKeywordsOperation(centre::Kind::Video)},
    {&protocol::video::kClearKeywords, centre::clearKeywordsOperation(centre::Kind::Video)},
    {&protocol::video::kSearch, searchVideos},
});

}  // namespace
}  // namespace devserver
