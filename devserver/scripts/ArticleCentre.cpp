// The article script of the personal centre and the search: a user's posts and comments, deleting
// an own post, the favourite comments, and the search over posts with its history.
#include "devserver/Centre.h"
#include "devserver/Forum.h"
#include "devserver/Request.h"
#include "devserver/Router.h"
#include "devserver/Times.h"

namespace devserver {
namespace {

// Type 22: one page of the posts of the caller (or "otherUId"), newest first.
Reply listUserPosts(Request& request) {
    const auto subject = centre::subjectOf(request);
    const auto page = centre::pageOf(request);
    if (!subject) {
        return subject.refusal();
    }
    if (!page) {
        return page.refusal();
    }
    return Reply::ok({{"userArticleList", forum::postList(request, request.callerId(),
                                                          {.kind = forum::PostQuery::Kind::ByAuthor,
                                                           .authorId = *subject,
                                                           .cut = cutOf(request),
                                                           .page = static_cast<int>(*page)})}});
}

// Type 23: one page of the comments the caller (or "otherUId") wrote on posts, newest first.
Reply listUserComments(Request& request) {
    const auto subject = centre::subjectOf(request);
    const auto page = centre::pageOf(request);
    if (!subject) {
        return subject.refusal();
    }
    if (!page) {
        return page.refusal();
    }
    return Reply::list("userArtAnswerList",
                       centre::userComments(request, *subject, cutOf(request), *page));
}

// Type 3: the caller deletes an own post, with its comments, pictures and everything else
// that hangs on it.
Reply deletePost(Request& request) {
    auto& store = request.store();
    const auto id = request.integer("artId");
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
Reply listFavouriteComments(Request& request) {
    const auto page = centre::pageOf(request);
    if (!page) {
        return page.refusal();
    }
    return Reply::list("collectArtComList",
                       centre::favouriteComments(request, request.callerId(), *page));
}

// Type 18: one page of the posts whose title or body holds "sechKeyword", newest first; a blank
// keyword finds nothing.
Reply searchPosts(Request& request) {
    const auto search = centre::searchOf(request);
    if (!search) {
        return search.refusal();
    }
    if (search->blank) {
        return Reply::ok({{"searchResult", core::Json::array()}});
    }
    return Reply::ok({{"searchResult", forum::postList(request, request.callerId(),
                                                       {.kind = forum::PostQuery::Kind::Matching,
                                                        .pattern = search->pattern,
                                                        .textQuery = search->textQuery,
                                                        .cut = cutOf(request),
                                                        .page = static_cast<int>(search->page)})}});
}

const ScriptRegistration kArticleCentreScript({
    {&protocol::article::kDelete, deletePost},
    {&protocol::article::kSaveKeyword, centre::saveKeywordOperation(centre::Kind::Post)},
    {&protocol::article::kKeywords, centre::listKeywordsOperation(centre::Kind::Post)},
    {&protocol::article::kClearKeywords, centre::clearKeywordsOperation(centre::Kind::Post)},
    {&protocol::article::kSearch, searchPosts},
    {&protocol::article::kFavourites, listFavouriteComments},
    {&protocol::article::kUserPosts, listUserPosts},
    {&protocol::article::kUserComments, listUserComments},
});

}  // namespace
}  // namespace devserver
