// The article script: the forum's posts, their comments and replies, stars, follows, favourites of
// comments and reports.
#include <set>

#include "devserver/Accounts.h"
#include "devserver/Centre.h"
#include "devserver/Checks.h"
#include "devserver/Files.h"
#include "devserver/Forum.h"
#include "devserver/Log.h"
#include "devserver/Request.h"
#include "devserver/Router.h"
#include "devserver/Store.h"
#include "devserver/Times.h"
#include "protocol/Limits.h"

namespace devserver {
namespace {

int pageOf(const Request& request) {
    const auto offset = request.integer("offset").value_or(0);
    return offset < 0 || offset > 100000 ? -1 : static_cast<int>(offset);
}

// A text the client typed for others to read: printable (line breaks allowed), not blank, within
// its limit.
bool isReadable(std::string_view text, const protocol::TextLimit& limit) {
    const auto length = printableLength(text, true);
    return length && *length > 0 && protocol::fits(text, limit) &&
           text.find_first_not_of(" \n\r\t") != std::string_view::npos;
}

// Type 10: the recommended posts, newest first, a page at a time.
Reply listRecommendedPosts(Request& request) {
    const int page = pageOf(request);
    if (page < 0) {
        return Reply::fail();
    }
    return Reply::ok({{"articles", forum::postList(request, request.callerId(),
                                                   {.cut = cutOf(request), .page = page})}});
}

// Type 12: the posts the caller follows ("otherUId": the posts another user follows).
Reply listFollowed(Request& request) {
    const int page = pageOf(request);
    std::int64_t follower = request.callerId();
    if (const std::string other = request.text("otherUId"); !other.empty()) {
        const auto id = request.integer("otherUId");
        if (!id || !accounts::find(request.store(), *id)) {
            return Reply::fail();
        }
        follower = *id;
    }
    if (page < 0) {
        return Reply::fail();
    }
    return Reply::ok({{"articles", forum::postList(request, request.callerId(),
                                                   {.kind = forum::PostQuery::Kind::FollowedBy,
                                                    .followerId = follower,
                                                    .cut = cutOf(request),
                                                    .page = page})}});
}

// Type 1: a new post (multipart): "artTitle", "artContent", "isuIds", and with pictures
// "artPicOccupy" (their names in body order) and one "artPics[]" part per name, the pictures
// within the caller's storage quota.
Reply publish(Request& request) {
    auto& store = request.store();
    const std::string title = request.text("artTitle");
    const std::string content = request.text("artContent");
    const auto titleLength = printableLength(title);
    if (!titleLength || *titleLength == 0 || !protocol::fits(title, protocol::limits::kPostTitle) ||
        title.find_first_not_of(' ') == std::string::npos) {
        return Reply::fail();
    }

    std::vector<std::string> names;
    std::optional<std::string> occupy;
    if (request.has("artPicOccupy")) {
        occupy = request.text("artPicOccupy");
        const auto list = core::parseJson(*occupy);
        if (!list || !list->is_array() || list->size() > forum::kMaxPictures) {
            return Reply::fail();
        }
        std::set<std::string> distinct;
        for (const auto& name : *list) {
            if (!name.is_string() || !printableLength(name.get<std::string>()) ||
                name.get_ref<const std::string&>().empty() ||
                !distinct.insert(name.get<std::string>()).second) {
                return Reply::fail();
            }
            names.push_back(name.get<std::string>());
        }
    }
    const auto parts = request.files("artPics[]");
    if (parts.size() != names.size()) {
        return Reply::fail();
    }
    const auto units = forum::bodyUnits(content, names);
    // The names of the pictures are longer than the one unit each counts for.
    constexpr protocol::TextLimit kBodyAsSent{protocol::limits::kPostBody.most * 2,
                                              protocol::Counting::Characters};
    if (!units || *units < protocol::limits::kPostBodyLeast ||
        *units > protocol::limits::kPostBody.most || !isReadable(content, kBodyAsSent)) {
        return Reply::fail();
    }
    const auto tags = accounts::parseTagIds(store, request.text("isuIds"));
    if (!tags || tags->size() > forum::kMaxTags) {
        return Reply::fail();
    }
    std::vector<ImageInfo> infos;
    std::int64_t size = 0;
    for (const auto* part : parts) {
        const auto info = checkPicture(part->bytes());
        if (!info) {
            return Reply::fail();
        }
        infos.push_back(*info);
        size += static_cast<std::int64_t>(part->size);
    }
    if (!fitsQuota(request.services(), request.callerId(), size)) {
        return Reply::quotaExceeded(request.services().bounds.storageQuota);
    }

    forum::NewPost post{.userId = request.callerId(),
                        .title = title,
                        .content = content,
                        .picOccupy = occupy,
                        .tags = *tags,
                        .createdAt = request.now()};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto stored = storeMovedFile(store, "posts", "u" + std::to_string(request.callerId()),
                                           infos[i].extension, parts[i]->path, request.callerId());
        if (!stored) {
            for (const auto& [name, file] : post.pictures) {
                removeStoredFile(store, file);
            }
            return Reply::fail();
        }
        post.pictures.emplace_back(names[i], *stored);
    }
    // The pictures are recorded as the caller's already: the quota is asked again where the post
    // is kept, since other uploads of the caller may have been stored meanwhile.
    sql::Transaction tx(store.db());
    const bool began = tx.active();
    const bool fits = began && withinQuota(request.services(), request.callerId());
    const auto id = fits ? forum::createPost(store, post) : std::nullopt;
    if (!id || !tx.commit()) {
        static_cast<void>(tx.rollback());
        for (const auto& [name, file] : post.pictures) {
            removeStoredFile(store, file);
        }
        return began && !fits ? Reply::quotaExceeded(request.services().bounds.storageQuota)
                              : Reply::fail();
    }
    return Reply::ok({{"artId", std::to_string(*id)}});
}

// Type 7: the post (with its body) and one page of its comments; the first page counts a view.
Reply detail(Request& request) {
    const auto articleId = request.integer("artId");
    const int page = pageOf(request);
    if (!articleId || page < 0 || !forum::postExists(request.store(), *articleId)) {
        return Reply::fail();
    }
    if (page == 0 && (!forum::countView(request.store(), *articleId) ||
                      // The caller's browsing history (`user::kRecentViews`) keeps the post.
                      !centre::recordView(request.store(), request.callerId(), centre::Kind::Post,
                                          *articleId, request.now()))) {
        return Reply::fail();
    }
    core::Json article = forum::postDetail(request, request.callerId(), *articleId);
    return Reply::ok(
        {{"artComReply",
          {{"article", std::move(article)},
           {"commentReply", forum::commentGroups(request, request.callerId(), *articleId,
                                                 cutOf(request), page)}}}});
}

// Type 5: a comment on a post.
Reply comment(Request& request) {
    const auto articleId = request.integer("artId");
    const std::string content = request.text("artComContent");
    if (!articleId || !isReadable(content, protocol::limits::kPostComment) ||
        !forum::postExists(request.store(), *articleId)) {
        return Reply::fail();
    }
    const auto id = forum::addComment(request.store(), {.articleId = *articleId,
                                                        .userId = request.callerId(),
                                                        .content = content,
                                                        .createdAt = request.now()});
    return id ? Reply::ok({{"artComId", std::to_string(*id)}}) : Reply::fail();
}

// Type 6: a reply to a comment or to a reply: "artComId" names the tapped entry,
// "artComRId" the entry answered (its "fromId") and "artComRUId" that entry's author.
Reply reply(Request& request) {
    auto& store = request.store();
    const auto tapped = request.integer("artComId");
    const auto answered = request.integer("artComRId");
    const auto toUser = request.integer("artComRUId");
    const std::string content = request.text("artComRContent");
    if (!tapped || !answered || !toUser || !isReadable(content, protocol::limits::kPostComment)) {
        return Reply::fail();
    }
    const auto entry = forum::findComment(store, *tapped);
    const auto target = forum::findComment(store, *answered);
    if (!entry || !target || entry->groupId != target->groupId || target->userId != *toUser) {
        return Reply::fail();
    }
    const auto id = forum::addComment(store, {.articleId = target->articleId,
                                              .userId = request.callerId(),
                                              .content = content,
                                              .createdAt = request.now(),
                                              .groupId = target->groupId,
                                              .toUserId = *toUser});
    return id ? Reply::ok({{"artComRId", std::to_string(*id)}}) : Reply::fail();
}

// Type 8: star or un-star a post.
Reply starPost(Request& request) {
    const auto articleId = request.integer("artId");
    if (!articleId || !forum::postExists(request.store(), *articleId)) {
        return Reply::fail();
    }
    const auto starred = forum::toggleStar(request.store(), *articleId, request.callerId());
    return starred ? Reply::ok({{"alreadyStarred", *starred}}) : Reply::fail();
}

// Type 11: follow or un-follow a post; one's own post is not followed.
Reply followPost(Request& request) {
    const auto articleId = request.integer("artId");
    const auto author = articleId ? forum::postAuthor(request.store(), *articleId) : std::nullopt;
    if (!author || *author == request.callerId()) {
        return Reply::fail();
    }
    const auto focused =
        forum::toggleFollow(request.store(), *articleId, request.callerId(), request.now());
    return focused ? Reply::ok({{"artIsFocused", *focused}}) : Reply::fail();
}

// Type 9 with "artComId": star or un-star a comment. With "artAnsId": delete one's own comment
// (the personal centre's comment list), its replies with it.
Reply starOrDeleteComment(Request& request) {
    auto& store = request.store();
    if (request.has("artComId")) {
        const auto id = request.integer("artComId");
        const auto item = id ? forum::findComment(store, *id) : std::nullopt;
        if (!item || item->groupId != item->id) {
            return Reply::fail();
        }
        const auto starred = forum::toggleCommentStar(store, item->id, request.callerId());
        return starred ? Reply::ok({{"alreadyStarred", *starred}}) : Reply::fail();
    }
    if (request.has("artAnsId")) {
        const auto id = request.integer("artAnsId");
        const auto item = id ? forum::findComment(store, *id) : std::nullopt;
        if (!item || item->userId != request.callerId() || !forum::deleteComment(store, item->id)) {
            return Reply::fail();
        }
        return Reply::ok();
    }
    return Reply::fail();
}

// Type 20: add a comment to the caller's favourites (again: no change).
Reply collect(Request& request) {
    const auto id = request.integer("artComId");
    const auto item = id ? forum::findComment(request.store(), *id) : std::nullopt;
    if (!item || item->groupId != item->id ||
        !forum::collectComment(request.store(), item->id, request.callerId(), request.now())) {
        return Reply::fail();
    }
    return Reply::ok();
}

// Type 21: remove comments from the caller's favourites: "artComIds", a JSON list of ids.
Reply uncollect(Request& request) {
    const auto list = core::parseJson(request.text("artComIds"));
    if (!list || !list->is_array() || list->empty()) {
        return Reply::fail();
    }
    std::vector<std::int64_t> ids;
    for (const auto& id : *list) {
        if (id.is_number_integer()) {
            ids.push_back(id.get<std::int64_t>());
        } else if (id.is_string() && !id.get_ref<const std::string&>().empty() &&
                   id.get_ref<const std::string&>().find_first_not_of("0123456789") ==
                       std::string::npos &&
                   id.get_ref<const std::string&>().size() < 18) {
            ids.push_back(std::stoll(id.get<std::string>()));
        } else {
            return Reply::fail();
        }
    }
    return forum::uncollectComments(request.store(), request.callerId(), ids) ? Reply::ok()
                                                                              : Reply::fail();
}

// Type 30: a report of a post, kept for the people who look after the forum (one per user and
// post; a repeat changes nothing).
Reply report(Request& request) {
    const auto articleId = request.integer("artId");
    if (!articleId || !forum::postExists(request.store(), *articleId) ||
        !forum::report(request.store(), *articleId, request.callerId(), request.now())) {
        return Reply::fail();
    }
    request.services().log.line("report: post " + std::to_string(*articleId) + " by user " +
                                std::to_string(request.callerId()));
    return Reply::ok();
}

const ScriptRegistration kArticleScript({
    {.entry = &protocol::article::kPublish, .handler = publish, .writesText = true},
    {.entry = &protocol::article::kComment, .handler = comment, .writesText = true},
    {.entry = &protocol::article::kReply, .handler = reply, .writesText = true},
    {&protocol::article::kDetail, detail},
    {&protocol::article::kStarPost, starPost},
    {&protocol::article::kStarOrDeleteComment, starOrDeleteComment},
    {&protocol::article::kRecommended, listRecommendedPosts},
    {&protocol::article::kFollowPost, followPost},
    {&protocol::article::kFollowed, listFollowed},
    {&protocol::article::kCollect, collect},
    {&protocol::article::kUncollect, uncollect},
    {&protocol::article::kReport, report},
});

}  // namespace
}  // namespace devserver
