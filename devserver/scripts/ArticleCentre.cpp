// The article script of the personal centre and the search: a user's posts and comments, deleting
// an own post, the favourite comments, and the search over posts with its history.
#include "devserver/Centre.h"
#include "devserver/Forum.h"
#include "devserver/Ids.h"
#include "devserver/Request.h"
#include "devserver/Router.h"
#include "devserver/Times.h"

namespace devserver {
namespace {

// Type 22: one page of the posts of the caller (or "otherUId"), newest first.
Reply listUserPosts(Request& request, const protocol::UserPage& form) {
    return Reply::ok(protocol::article::UserPosts{
        .userArticleList = forum::postList(request, request.callerId(),
                                           {.kind = forum::PostQuery::Kind::ByAuthor,
                                            .authorId = subjectOf(request, form.otherUId),
                                            .page = static_cast<int>(form.page.offset)})});
}

// Type 23: one page of the comments the caller (or "otherUId") wrote on posts, newest first.
Reply listUserComments(Request& request, const protocol::UserPage& form) {
    return Reply::list(
        &protocol::article::UserComments::userArtAnswerList,
        centre::userComments(request, subjectOf(request, form.otherUId), form.page.offset));
}

// Type 3: the caller deletes an own post, with its comments, pictures and everything else
// that hangs on it.
Reply deletePost(Request& request, const protocol::PostRef& form) {
    auto& store = request.store();
    const auto id = idFromText(form.artId);
    const auto author = id ? forum::postAuthor(store, *id) : std::nullopt;
    if (!author) {
        return Reply::fail("no such post");
    }
    if (*author != request.callerId()) {
        return Reply::fail("another user's post");
    }
    return forum::deletePost(store, *id) ? Reply::ok() : Reply::fail("the post not deleted");
}

// Type 19: one page of the caller's favourite comments, the latest first.
Reply listFavouriteComments(Request& request, const protocol::Page& form) {
    return Reply::list(&protocol::article::Favourites::collectArtComList,
                       centre::favouriteComments(request, request.callerId(), form.offset));
}

// Type 18: one page of the posts whose title or body holds "sechKeyword", newest first; a blank
// keyword finds nothing.
Reply searchPosts(Request& request, const protocol::SearchPage& form) {
    const auto search = centre::searchOf(form);
    if (!search) {
        return search.refusal();
    }
    if (search->blank) {
        return Reply::ok(protocol::article::Found{});
    }
    return Reply::ok(protocol::article::Found{
        .searchResult = forum::postList(request, request.callerId(),
                                        {.kind = forum::PostQuery::Kind::Matching,
                                         .pattern = search->pattern,
                                         .textQuery = search->textQuery,
                                         .page = static_cast<int>(search->page)})});
}

const ScriptRegistration kArticleCentreScript({
    on<protocol::article::kDelete>(deletePost),
    on<protocol::article::kSaveKeyword>(centre::saveKeywordOperation(centre::Kind::Post)),
    on<protocol::article::kKeywords>(centre::listKeywordsOperation(centre::Kind::Post)),
    on<protocol::article::kClearKeywords>(centre::clearKeywordsOperation(centre::Kind::Post)),
    on<protocol::article::kSearch>(searchPosts),
    on<protocol::article::kFavourites>(listFavouriteComments),
    on<protocol::article::kUserPosts>(listUserPosts),
    on<protocol::article::kUserComments>(listUserComments),
});

}  // namespace
}  // namespace devserver
