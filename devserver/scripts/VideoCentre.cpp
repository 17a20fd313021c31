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
Reply listFavouriteVideos(Request& request, const protocol::Page& form) {
    return Reply::list(&protocol::video::Favourites::collectVideoList,
                       centre::favouriteVideos(request, request.callerId(), form.offset));
}

// Type 19: one page of the videos whose title or description holds "sechKeyword", newest
// first; a blank keyword finds nothing.
Reply searchVideos(Request& request, const protocol::SearchPage& form) {
    const auto search = centre::searchOf(form);
    if (!search) {
        return search.refusal();
    }
    if (search->blank) {
        return Reply::ok(protocol::video::Found{});
    }
    return Reply::list(&protocol::video::Found::searchResult,
                       videos::matching(request, search->pattern, search->textQuery, search->page));
}

const ScriptRegistration kVideoCentreScript({
    on<protocol::video::kFavourites>(listFavouriteVideos),
    on<protocol::video::kSaveKeyword>(centre::saveKeywordOperation(centre::Kind::Video)),
    on<protocol::video::kKeywords>(centre::listKeywordsOperation(centre::Kind::Video)),
    on<protocol::video::kClearKeywords>(centre::clearKeywordsOperation(centre::Kind::Video)),
    on<protocol::video::kSearch>(searchVideos),
});

}  // namespace
}  // namespace devserver
