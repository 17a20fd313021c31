// The video script: the skill videos as the video tab, the detail screen and its comments read
// them; subscriptions to uploaders and favourites.
#include "devserver/Accounts.h"
#include "devserver/Centre.h"
#include "devserver/Checks.h"
#include "devserver/Ids.h"
#include "devserver/Request.h"
#include "devserver/Router.h"
#include "devserver/Times.h"
#include "devserver/Videos.h"
#include "protocol/Limits.h"

namespace devserver {
namespace {

using videos::kPageSize;

// Type 5: the recommended videos, a few of each skill category that has any, newest first, the
// categories in the tag list's order.
Reply listRecommendedVideos(Request& request, const protocol::NoFields&) {
    return Reply::list(&protocol::video::Recommended::videoList, videos::recommended(request));
}

// Type 6: one page of a category's videos, newest first.
Reply listCategory(Request& request, const protocol::video::CategoryPage& form) {
    const auto tag = idFromText(form.vIsuId);
    if (!tag) {
        return Reply::fail("vIsuId not an id");
    }
    return Reply::list(&protocol::video::Category::issuesVideo,
                       videos::ofCategory(request, *tag, form.page.offset));
}

// Type 7: subscribes the caller to the uploader "vUId", or ends the subscription. Nobody
// subscribes to themselves.
Reply toggleSubscription(Request& request, const protocol::video::Uploader& form) {
    const auto uploader = idFromText(form.vUId);
    if (!uploader || !accounts::find(request.store(), *uploader)) {
        return Reply::fail("vUId names no user");
    }
    if (*uploader == request.callerId()) {
        return Reply::fail("oneself");
    }
    const auto now =
        videos::toggleSubscription(request.store(), request.callerId(), *uploader, request.now());
    if (!now) {
        return Reply::fail("the subscription not stored");
    }
    return Reply::ok(protocol::video::Subscription{.alreadyFollow = *now});
}

// Type 8: "vId" among the caller's favourites (again: nothing changes).
Reply addFavourite(Request& request, const protocol::VideoRef& form) {
    const auto id = idFromText(form.vId);
    if (!id || !videos::find(request.store(), *id)) {
        return Reply::fail("no such video");
    }
    return videos::addFavourite(request.store(), request.callerId(), *id, request.now())
               ? Reply::ok()
               : Reply::fail("the favourite not stored");
}

// Type 15: the videos of "vIds" (a JSON list of ids) out of the caller's favourites.
Reply removeFavourites(Request& request, const protocol::VideoIds& form) {
    const auto ids = readIdList(form.vIds, "vIds");
    if (!ids) {
        return ids.refusal();
    }
    return videos::removeFavourites(request.store(), request.callerId(), *ids)
               ? Reply::ok()
               : Reply::fail("the favourites not removed");
}

// Type 9: one video's detail, with what the caller has to do with it.
Reply videoDetail(Request& request, const protocol::VideoRef& form) {
    auto& store = request.store();
    const auto id = idFromText(form.vId);
    const auto video = id ? videos::find(store, *id) : std::nullopt;
    const auto uploader = video ? accounts::find(store, video->userId) : std::nullopt;
    if (!video || !uploader) {
        return Reply::fail("no such video");
    }
    const std::string category = accounts::tagName(store, video->tagId);
    const bool collected = videos::isFavourite(store, request.callerId(), video->id);
    const auto following = videos::subscription(store, request.callerId(), uploader->id);
    // The caller's browsing history (`user::kRecentViews`) keeps the video, unless its deletion
    // committed since it was read. Every read above is closed first: a write from inside an older
    // read could not wait for another connection's.
    const auto recorded = centre::recordView(store, request.callerId(), centre::Kind::Video,
                                             video->id, request.now());
    if (!recorded) {
        return Reply::fail("the view not recorded");
    }
    if (!*recorded) {
        return Reply::fail("no such video");
    }
    return Reply::ok(protocol::video::Detail{
        .videoDetail = {
            .vId = std::to_string(video->id),
            .uId = std::to_string(uploader->id),
            .uName = uploader->name,
            .uIcon = request.fileUrl(uploader->icon),
            .vTitle = video->title,
            .isuId = std::to_string(video->tagId),
            .isuName = category,
            .vDescribe = video->describe,
            .vCover = request.fileUrl(video->cover),
            .vURL = request.fileUrl(video->file),
            .vSize = std::to_string(video->size),
            .vDuration = videos::durationText(video->duration),
            .alreadyCollect = collected,
            .alreadyFollow = following.subscribed,
            .commentCount = std::to_string(videos::commentCount(store, video->id)),
            .followCount = std::to_string(following.subscribers),
            .vCreateTime = timeText(video->createdAt),
        }});
}

// Type 10: a new comment "vComContent" on "vId".
Reply addComment(Request& request, const protocol::video::Comment& form) {
    const auto id = idFromText(form.vId);
    const std::string& content = form.vComContent;
    if (!id || !videos::find(request.store(), *id)) {
        return Reply::fail("no such video");
    }
    if (const auto why =
            typedTextRefusal("comment", content, protocol::limits::kVideoComment, true)) {
        return Reply::fail(*why);
    }
    return videos::addComment(request.store(), *id, request.callerId(), content, request.now())
               ? Reply::ok()
               : Reply::fail("the comment not stored");
}

// Type 11: a reply under the comment "vComId" to its entry "vComRId" (the comment itself or one
// of its replies), whose author "vComRUId" must be that entry's.
Reply addReply(Request& request, const protocol::video::CommentReply& form) {
    const auto comment = idFromText(form.vComId);
    const auto entry = idFromText(form.vComRId);
    const auto author = idFromText(form.vComRUId);
    const std::string& content = form.vComRContent;
    if (!comment || !entry || !author) {
        return Reply::fail("vComId, vComRId or vComRUId not an id");
    }
    if (const auto why =
            typedTextRefusal("reply", content, protocol::limits::kVideoComment, true)) {
        return Reply::fail(*why);
    }
    const auto video = videos::replyTarget(request.store(), *comment, *entry, *author);
    if (!video) {
        return Reply::fail("no such comment with that entry by vComRUId");
    }
    return videos::addReply(request.store(), *video, *comment, request.callerId(), *author, content,
                            request.now())
               ? Reply::ok()
               : Reply::fail("the reply not stored");
}

// Type 12: one page of a video's comments, newest first, each followed by its replies.
Reply listComments(Request& request, const protocol::video::CommentsPage& form) {
    auto& store = request.store();
    const auto id = idFromText(form.vId);
    if (!id || !videos::find(store, *id)) {
        return Reply::fail("no such video");
    }
    return Reply::list(&protocol::video::Comments::commentAndReply,
                       videos::commentGroups(request, *id, form.page.offset));
}

const ScriptRegistration kVideoScript({
    on<protocol::video::kRecommended>(listRecommendedVideos),
    on<protocol::video::kCategory>(listCategory),
    on<protocol::video::kToggleSubscription>(toggleSubscription),
    on<protocol::video::kAddFavourite>(addFavourite),
    on<protocol::video::kDetail>(videoDetail),
    on<protocol::video::kComment>(addComment, {.writesText = true}),
    on<protocol::video::kReply>(addReply, {.writesText = true}),
    on<protocol::video::kComments>(listComments),
    on<protocol::video::kRemoveFavourites>(removeFavourites),
});

}  // namespace
}  // namespace devserver
