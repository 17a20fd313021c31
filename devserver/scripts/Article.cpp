// The article script: the forum's posts, their comments and replies, stars, follows, favourites of
// comments and reports.
#include <set>

#include "devserver/Accounts.h"
#include "devserver/Centre.h"
#include "devserver/Checks.h"
#include "devserver/Files.h"
#include "devserver/Forum.h"
#include "devserver/Ids.h"
#include "devserver/Log.h"
#include "devserver/Request.h"
#include "devserver/Router.h"
#include "devserver/Store.h"
#include "devserver/Times.h"
#include "protocol/Limits.h"

namespace devserver {
namespace {

// Type 10: the recommended posts, newest first, a page at a time.
Reply listRecommendedPosts(Request& request, const protocol::Page& form) {
    // The form's offset, narrowed to int, is the page number.
    return Reply::ok(protocol::article::Posts{
        .articles =
            forum::postList(request, request.callerId(), {.page = static_cast<int>(form.offset)})});
}

// Type 12: the posts the caller follows ("otherUId": the posts another user follows).
Reply listFollowed(Request& request, const protocol::UserPage& form) {
    // The user whose follows are listed comes from subjectOf, which is given "otherUId"; the
    // caller's id is passed separately.
    return Reply::ok(protocol::article::Posts{
        .articles = forum::postList(request, request.callerId(),
                                    {.kind = forum::PostQuery::Kind::FollowedBy,
                                     .followerId = subjectOf(request, form.otherUId),
                                     .page = static_cast<int>(form.page.offset)})});
}

// Type 1: a new post (multipart): "artTitle", "artContent", "isuIds", and with pictures
// "artPicOccupy" (their names in body order) and one "artPics[]" part per name, the pictures
// within the caller's storage quota.
Reply publish(Request& request, const protocol::article::Publish& form) {
    // Checks run from the cheapest to the dearest: title, picture names, part count, body, tags,
    // picture contents and quota; files are stored only after all of them pass.
    auto& store = request.store();
    const std::string& title = form.artTitle;
    const std::string& content = form.artContent;
    // The title is checked first, before any JSON is parsed.
    if (const auto why = typedTextRefusal("title", title, protocol::limits::kPostTitle)) {
        return Reply::fail(*why);
    }

    std::vector<std::string> names;
    const std::optional<std::string>& occupy = form.artPicOccupy;
    if (occupy) {
        // The raw text is bounded before parsing, so an oversized list is refused without being
        // parsed.
        if (!protocol::fits(*occupy, protocol::limits::kPictureNames)) {
            return Reply::fail("artPicOccupy " + overLimit(protocol::limits::kPictureNames));
        }
        const auto list = core::parseJson(*occupy);
        if (!list || !list->is_array()) {
            return Reply::fail("artPicOccupy not a JSON list");
        }
        // The count is capped before any name is examined.
        if (list->size() > protocol::limits::kPostPictures) {
            return Reply::fail("over " + std::to_string(protocol::limits::kPostPictures) +
                               " pictures");
        }
        // Catches repeats: ["a","b","a"] is refused at the third name.
        std::set<std::string> distinct;
        for (const auto& name : *list) {
            // is_string is tested first, so the later get calls only ever see a string; a name
            // must be printable, non-empty and unseen.
            if (!name.is_string() || !printableLength(name.get<std::string>()) ||
                name.get_ref<const std::string&>().empty() ||
                !distinct.insert(name.get<std::string>()).second) {
                return Reply::fail("a picture's name empty, not printable or repeated");
            }
            if (!protocol::fits(name.get_ref<const std::string&>(),
                                protocol::limits::kPictureName)) {
                return Reply::fail("a picture's name " + overLimit(protocol::limits::kPictureName));
            }
            names.push_back(name.get<std::string>());
        }
    }
    // One part per name, in order; without "artPicOccupy" the list of names is empty, so sending
    // even one picture is refused (1 != 0).
    const auto parts = request.files("artPics[]");
    if (parts.size() != names.size()) {
        return Reply::fail("not one picture sent for each name in artPicOccupy");
    }
    // The names of the pictures are longer than the one unit each counts for.
    constexpr protocol::TextLimit kBodyAsSent{protocol::limits::kPostBody.most * 2,
                                              protocol::Counting::Characters};
    // This bounds the raw text before bodyUnits walks it; the exact bounds, counted in units, come
    // next.
    if (const auto why = typedTextRefusal("body", content, kBodyAsSent, true)) {
        return Reply::fail(*why);
    }
    // A body that bodyUnits yields no count for is taken as 0 units and is measured against the
    // lower bound like a short body.
    const auto units = forum::bodyUnits(content, names).value_or(0);
    if (units < protocol::limits::kPostBodyLeast) {
        return Reply::fail("body under " + std::to_string(protocol::limits::kPostBodyLeast) +
                           " UTF-16 units, a picture counting one");
    }
    if (units > protocol::limits::kPostBody.most) {
        return Reply::fail("body " + overLimit(protocol::limits::kPostBody) +
                           ", a picture counting one");
    }
    // An unknown or malformed tag list returns the parser's own refusal unchanged.
    const auto tags = accounts::parseTagIds(store, form.isuIds);
    if (!tags) {
        return tags.refusal();
    }
    if (tags->size() > forum::kMaxTags) {
        return Reply::fail("over " + std::to_string(forum::kMaxTags) + " skill tags");
    }
    // Every picture is checked before any is stored, so a bad picture leaves nothing behind; the
    // sizes are summed for the quota check.
    std::vector<ImageInfo> infos;
    std::int64_t size = 0;
    for (const auto* part : parts) {
        const auto info = checkPicture(part->bytes());
        if (!info) {
            return Reply::fail("a picture not a PNG or JPEG within the bounds");
        }
        infos.push_back(*info);
        size += static_cast<std::int64_t>(part->size);
    }
    // A first quota check against the summed part sizes, made before anything is written.
    if (!fitsQuota(request.services(), request.callerId(), size)) {
        return Reply::quotaExceeded(request.services().bounds.storageQuota);
    }

    // `picOccupy` keeps the names' JSON text as sent, and the body keeps its raw text.
    forum::NewPost post{.userId = request.callerId(),
                        .title = title,
                        .content = content,
                        .picOccupy = occupy,
                        .tags = *tags,
                        .createdAt = request.now()};
    // `post.pictures` holds only the files stored so far, so a failure part-way removes exactly
    // those files.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // Files go under "posts" in a folder named after the caller: caller 42 gives "u42".
        const auto stored = storeMovedFile(store, "posts", "u" + std::to_string(request.callerId()),
                                           infos[i].extension, parts[i]->path, request.callerId());
        if (!stored) {
            for (const auto& [name, file] : post.pictures) {
                removeStoredFile(store, file);
            }
            return Reply::fail("a picture not stored");
        }
        post.pictures.emplace_back(names[i], *stored);
    }
    // The pictures are recorded as the caller's already: the quota is asked again where the post
    // is kept, since other uploads of the caller may have been stored meanwhile.
    sql::Transaction tx(store.db());
    // If no transaction began, `fits` is false and `id` stays empty, so the post is refused as not
    // stored.
    const bool began = tx.active();
    // The quota is checked again inside the transaction, with the new files already counted as the
    // caller's.
    const bool fits = began && withinQuota(request.services(), request.callerId());
    const auto id = fits ? forum::createPost(store, post) : std::nullopt;
    // A failed commit is handled like a failed insert: rollback, then removal of the stored files.
    if (!id || !tx.commit()) {
        // The rollback's result is ignored; the refusal follows either way.
        static_cast<void>(tx.rollback());
        for (const auto& [name, file] : post.pictures) {
            removeStoredFile(store, file);
        }
        // Only a transaction that began and failed the quota check yields the quota reply; every
        // other failure is the generic refusal.
        return began && !fits ? Reply::quotaExceeded(request.services().bounds.storageQuota)
                              : Reply::fail("the post not stored");
    }
    // The new id is returned as text.
    return Reply::ok(protocol::article::Published{.artId = std::to_string(*id)});
}

// Type 7: the post (with its body) and one page of its comments; the first page counts a view.
Reply detail(Request& request, const protocol::article::DetailPage& form) {
    // The id is parsed before the post is looked up; a non-numeric id and a missing post give
    // different refusals.
    const auto articleId = idFromText(form.artId);
    const auto page = form.page.offset;
    if (!articleId) {
        return Reply::fail("artId not a number");
    }
    if (!forum::postExists(request.store(), *articleId)) {
        return Reply::fail("no such post");
    }
    // Only page 0 counts a view and records it, so paging through comments adds no views.
    if (page == 0) {
        // The caller's browsing history (`user::kRecentViews`) keeps the post, unless its deletion
        // committed since it was found.
        if (!forum::countView(request.store(), *articleId)) {
            return Reply::fail("the view not counted");
        }
        // Returns an empty optional on a store failure and false when the post is gone, as the two
        // checks below tell apart.
        const auto recorded = centre::recordView(request.store(), request.callerId(),
                                                 centre::Kind::Post, *articleId, request.now());
        if (!recorded) {
            return Reply::fail("the view not counted");
        }
        if (!*recorded) {
            return Reply::fail("no such post");
        }
    }
    // The post and the comment page are both read for the caller, so they are seen from the
    // caller's side.
    return Reply::ok(protocol::article::Detail{
        .artComReply = {.article = forum::postDetail(request, request.callerId(), *articleId),
                        .commentReply = forum::commentGroups(request, request.callerId(),
                                                             *articleId, static_cast<int>(page))}});
}

// Type 5: a comment on a post.
Reply comment(Request& request, const protocol::article::Comment& form) {
    // The id and the text are checked before the store is asked whether the post exists.
    const auto articleId = idFromText(form.artId);
    const std::string& content = form.artComContent;
    if (!articleId) {
        return Reply::fail("artId not a number");
    }
    if (const auto why =
            typedTextRefusal("comment", content, protocol::limits::kPostComment, true)) {
        return Reply::fail(*why);
    }
    if (!forum::postExists(request.store(), *articleId)) {
        return Reply::fail("no such post");
    }
    // No group or addressee is given, unlike in reply, where both come from the answered entry.
    const auto id = forum::addComment(request.store(), {.articleId = *articleId,
                                                        .userId = request.callerId(),
                                                        .content = content,
                                                        .createdAt = request.now()});
    // The new comment's id is returned as text.
    return id ? Reply::ok(protocol::article::Commented{.artComId = std::to_string(*id)})
              : Reply::fail("the comment not stored");
}

// Type 6: a reply to a comment or to a reply: "artComId" names the tapped entry,
// "artComRId" the entry answered (its "fromId") and "artComRUId" that entry's author.
Reply reply(Request& request, const protocol::article::CommentReply& form) {
    auto& store = request.store();
    // All three ids must be numbers before either comment is looked up.
    const auto tapped = idFromText(form.artComId);
    const auto answered = idFromText(form.artComRId);
    const auto toUser = idFromText(form.artComRUId);
    const std::string& content = form.artComRContent;
    if (!tapped || !answered || !toUser) {
        return Reply::fail("artComId, artComRId or artComRUId not a number");
    }
    if (const auto why = typedTextRefusal("reply", content, protocol::limits::kPostComment, true)) {
        return Reply::fail(*why);
    }
    const auto entry = forum::findComment(store, *tapped);
    const auto target = forum::findComment(store, *answered);
    if (!entry || !target) {
        return Reply::fail("no such comment");
    }
    // Both entries must share a thread and the answered entry must be by artComRUId: a target
    // written by user 7 with artComRUId 8 is refused.
    if (entry->groupId != target->groupId || target->userId != *toUser) {
        return Reply::fail("the answered entry not in the comment's thread or not by artComRUId");
    }
    // The post and the thread are taken from the stored entry, not from the client.
    const auto id = forum::addComment(store, {.articleId = target->articleId,
                                              .userId = request.callerId(),
                                              .content = content,
                                              .createdAt = request.now(),
                                              .groupId = target->groupId,
                                              .toUserId = *toUser});
    return id ? Reply::ok(protocol::article::Replied{.artComRId = std::to_string(*id)})
              : Reply::fail("the reply not stored");
}

// Type 8: star or un-star a post.
Reply starPost(Request& request, const protocol::PostRef& form) {
    const auto articleId = idFromText(form.artId);
    // A non-numeric id and a missing post give the same refusal.
    if (!articleId || !forum::postExists(request.store(), *articleId)) {
        return Reply::fail("no such post");
    }
    // Returns an empty optional on failure; otherwise the flag is sent back as "alreadyStarred".
    const auto starred = forum::toggleStar(request.store(), *articleId, request.callerId());
    return starred ? Reply::ok(protocol::article::Starred{.alreadyStarred = *starred})
                   : Reply::fail("the star not stored");
}

// Type 11: follow or un-follow a post; one's own post is not followed.
Reply followPost(Request& request, const protocol::PostRef& form) {
    const auto articleId = idFromText(form.artId);
    // The author lookup doubles as the existence check, so a missing post and a non-numeric id
    // both give "no such post".
    const auto author = articleId ? forum::postAuthor(request.store(), *articleId) : std::nullopt;
    if (!author) {
        return Reply::fail("no such post");
    }
    if (*author == request.callerId()) {
        return Reply::fail("one's own post");
    }
    // Returns an empty optional on failure; otherwise the flag is sent back as "artIsFocused".
    const auto focused =
        forum::toggleFollow(request.store(), *articleId, request.callerId(), request.now());
    return focused ? Reply::ok(protocol::article::Followed{.artIsFocused = *focused})
                   : Reply::fail("the follow not stored");
}

// Type 9 with "artComId": star or un-star a comment. With "artAnsId": delete one's own comment
// (the personal centre's comment list), its replies with it.
Reply starOrDeleteComment(Request& request, const protocol::article::CommentRef& form) {
    auto& store = request.store();
    // "artComId" is handled first; when both fields are sent, only the star is done.
    if (form.artComId) {
        const auto id = idFromText(*form.artComId);
        const auto item = id ? forum::findComment(store, *id) : std::nullopt;
        // An entry whose group id is its own id heads its thread; any other entry is a reply and
        // is refused.
        if (!item || item->groupId != item->id) {
            return Reply::fail("no such comment (a reply is not starred)");
        }
        const auto starred = forum::toggleCommentStar(store, item->id, request.callerId());
        return starred ? Reply::ok(protocol::article::StarredOrDeleted{.alreadyStarred = *starred})
                       : Reply::fail("the star not stored");
    }
    if (form.artAnsId) {
        const auto id = idFromText(*form.artAnsId);
        const auto item = id ? forum::findComment(store, *id) : std::nullopt;
        if (!item) {
            return Reply::fail("no such comment");
        }
        // Only the comment's own author may delete it.
        if (item->userId != request.callerId()) {
            return Reply::fail("another user's comment");
        }
        if (!forum::deleteComment(store, item->id)) {
            return Reply::fail("the comment not deleted");
        }
        return Reply::ok();
    }
    // A request with neither field is refused.
    return Reply::fail("neither artComId nor artAnsId");
}

// Type 20: add a comment to the caller's favourites (again: no change).
Reply collect(Request& request, const protocol::article::Collect& form) {
    const auto id = idFromText(form.artComId);
    const auto item = id ? forum::findComment(request.store(), *id) : std::nullopt;
    // The same rule as for stars: only an entry that heads its thread can be added.
    if (!item || item->groupId != item->id) {
        return Reply::fail("no such comment (a reply is not collected)");
    }
    if (!forum::collectComment(request.store(), item->id, request.callerId(), request.now())) {
        return Reply::fail("the favourite not stored");
    }
    return Reply::ok();
}

// Type 21: remove comments from the caller's favourites: "artComIds", a JSON list of ids.
Reply uncollect(Request& request, const protocol::article::Uncollect& form) {
    // A malformed or missing list returns readIdList's refusal as it stands.
    const auto ids = readIdList(form.artComIds, "artComIds");
    if (!ids) {
        return ids.refusal();
    }
    return forum::uncollectComments(request.store(), request.callerId(), *ids)
               ? Reply::ok()
               : Reply::fail("the favourites not removed");
}

// Type 30: a report of a post, kept for the people who look after the forum (one per user and
// post; a repeat changes nothing).
Reply report(Request& request, const protocol::PostRef& form) {
    const auto articleId = idFromText(form.artId);
    if (!articleId || !forum::postExists(request.store(), *articleId)) {
        return Reply::fail("no such post");
    }
    // The report is stored first; the log line is written only when storing succeeded.
    if (!forum::report(request.store(), *articleId, request.callerId(), request.now())) {
        return Reply::fail("the report not stored");
    }
    // Written as, for example, "report: post 5 by user 9".
    request.services().log.line("report: post " + std::to_string(*articleId) + " by user " +
                                std::to_string(request.callerId()));
    return Reply::ok();
}

// Ties each handler to its protocol operation; only publish, comment and reply carry writesText.
const ScriptRegistration kArticleScript({
    on<protocol::article::kPublish>(publish, {.writesText = true}),
    on<protocol::article::kComment>(comment, {.writesText = true}),
    on<protocol::article::kReply>(reply, {.writesText = true}),
    on<protocol::article::kDetail>(detail),
    on<protocol::article::kStarPost>(starPost),
    on<protocol::article::kStarOrDeleteComment>(starOrDeleteComment),
    on<protocol::article::kRecommended>(listRecommendedPosts),
    on<protocol::article::kFollowPost>(followPost),
    on<protocol::article::kFollowed>(listFollowed),
    on<protocol::article::kCollect>(collect),
    on<protocol::article::kUncollect>(uncollect),
    on<protocol::article::kReport>(report),
});

}  // namespace
}  // namespace devserver
