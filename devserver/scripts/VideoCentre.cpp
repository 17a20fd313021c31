// The video script of the personal centre and the search: the favourite videos, and the search over
// videos with its history.
#include "devserver/Centre.h"
#include "devserver/Request.h"
#include "devserver/Router.h"
#include "devserver/Videos.h"

namespace devserver {
namespace {

// Type 13: one page of the caller's favourite videos, the latest first: whether the caller has
// watched each, and its size in megabytes.
Reply listFavouriteVideos(Request& request) {
    const auto page = centre::pageOf(request);
    if (!page) {
        return page.refusal();
    }
    auto list = centre::favouriteVideos(request, request.callerId(), *page);
    if (!list) {
        return Reply::fail("the list not read");
    }
    return Reply::ok({{"collectVideoList", std::move(*list)}});
}

// Type 19: one page of the videos whose title or description holds "sechKeyword", newest
// first; a blank keyword finds nothing.
Reply searchVideos(Request& request) {
    const auto keyword = centre::keywordOf(request, "sechKeyword");
    const auto page = centre::pageOf(request);
    if (!keyword) {
        return keyword.refusal();
    }
    if (!page) {
        return page.refusal();
    }
    if (keyword->find_first_not_of(" \t") == std::string::npos) {
        return Reply::ok({{"searchResult", core::Json::array()}});
    }
    auto list = videos::matching(request, centre::likePattern(*keyword),
                                 centre::trigramQuery(*keyword), *page);
    if (!list) {
        return Reply::fail("the list not read");
    }
    return Reply::ok({{"searchResult", std::move(*list)}});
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
