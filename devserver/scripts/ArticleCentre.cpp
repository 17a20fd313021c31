// The article script of the personal centre and the search: a user's posts and comments, deleting
// an own post, the favourite comments, and the search over posts with its history.
#include "devserver/Centre.h"
#include "devserver/Checks.h"
#include "devserver/Files.h"
#include "devserver/Forum.h"
#include "devserver/Request.h"
#include "devserver/Router.h"
#include "devserver/Store.h"
#include "devserver/Times.h"

namespace devserver {
namespace {

// Type 22: one page of the posts of the caller (or "otherUId"), newest first.
Reply listUserPosts(Request& request) {
    const auto subject = centre::subjectOf(request);
    const auto page = centre::pageOf(request);
    if (!subject || !page) {
        return Reply::fail();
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
    if (!subject || !page) {
        return Reply::fail();
    }
    core::Json list = core::Json::array();
    auto rows = request.store().db().executeQuery(
        "select c.id, c.user_id, u.name, u.icon, c.content, c.created_at, a.title, "
        "(select count(*) from comment_stars s where s.comment_id = c.id) as stars, "
        "(select count(*) from article_comments r where r.group_id = c.id) as replies "
        "from article_comments c join users u on u.id = c.user_id "
        "join articles a on a.id = c.article_id "
        "where c.user_id = ? and c.group_id is null and c.created_at <= ? "
        "order by c.created_at desc, c.id desc limit ? offset ?",
        {*subject, cutOf(request), centre::kPageSize, *page * centre::kPageSize});
    while (rows.next()) {
        list.push_back({{"artTitle", rows.text("title").value_or("")},
                        {"artAnsId", std::to_string(rows.integer("id"))},
                        {"uId", std::to_string(rows.integer("user_id"))},
                        {"uName", rows.text("name").value_or("")},
                        {"uIcon", request.fileUrl(rows.text("icon").value_or(""))},
                        {"artAnsPicURL", ""},
                        {"artAnsSummary", rows.text("content").value_or("")},
                        {"artAnsStarCount", std::to_string(rows.integer("stars"))},
                        {"artAnsComCount", std::to_string(rows.integer("replies"))},
                        {"artAnsCreateTime", timeText(rows.real("created_at"))}});
    }
    if (rows.failed()) {
        return Reply::fail();
    }
    return Reply::ok({{"userArtAnswerList", std::move(list)}});
}

// Type 3: the caller deletes an own post, with its comments, pictures and everything else
// that hangs on it.
Reply deletePost(Request& request) {
    auto& store = request.store();
    const auto id = request.integer("artId");
    const auto author = id ? forum::postAuthor(store, *id) : std::nullopt;
    if (!author || *author != request.callerId()) {
        return Reply::fail();
    }
    std::vector<std::string> files;
    auto pictures =
        store.db().executeQuery("select file from article_pictures where article_id = ?", {*id});
    while (pictures.next()) {
        files.push_back(pictures.text("file").value_or(""));
    }
    pictures.close();
    sql::Transaction tx(store.db());
    if (!tx) {
        return Reply::fail();
    }
    // The pictures go first: on a full disk their room is what the rows' deletion needs.
    for (const auto& file : files) {
        removeStoredFile(store, file);
    }
    if (!store.db().executeUpdate("delete from articles where id = ?", {*id}) ||
        !centre::forgetViews(store, centre::Kind::Post, *id) || !tx.commit()) {
        return Reply::fail();
    }
    return Reply::ok();
}

// Type 19: one page of the caller's favourite comments, the latest first.
Reply listFavouriteComments(Request& request) {
    const auto page = centre::pageOf(request);
    if (!page) {
        return Reply::fail();
    }
    core::Json list = core::Json::array();
    auto rows = request.store().db().executeQuery(
        "select c.id, c.article_id, a.title, c.content from comment_collects k "
        "join article_comments c on c.id = k.comment_id join articles a on a.id = c.article_id "
        "where k.user_id = ? order by k.created_at desc, k.comment_id desc limit ? offset ?",
        {request.callerId(), centre::kPageSize, *page * centre::kPageSize});
    while (rows.next()) {
        list.push_back({{"artComId", std::to_string(rows.integer("id"))},
                        {"artId", std::to_string(rows.integer("article_id"))},
                        {"artTitle", rows.text("title").value_or("")},
                        {"artComContent", rows.text("content").value_or("")}});
    }
    if (rows.failed()) {
        return Reply::fail();
    }
    return Reply::ok({{"collectArtComList", std::move(list)}});
}

// Type 18: one page of the posts whose title or body holds "sechKeyword", newest first; a blank
// keyword finds nothing.
Reply searchPosts(Request& request) {
    const auto keyword = centre::keywordOf(request, "sechKeyword");
    const auto page = centre::pageOf(request);
    if (!keyword || !page) {
        return Reply::fail();
    }
    if (keyword->find_first_not_of(" \t") == std::string::npos) {
        return Reply::ok({{"searchResult", core::Json::array()}});
    }
    return Reply::ok({{"searchResult", forum::postList(request, request.callerId(),
                                                       {.kind = forum::PostQuery::Kind::Matching,
                                                        .pattern = centre::likePattern(*keyword),
                                                        .textQuery = centre::trigramQuery(*keyword),
                                                        .cut = cutOf(request),
                                                        .page = static_cast<int>(*page)})}});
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
