// The user script of the personal centre: a user's centre record and counts, following a user, the
// followers, the browsing history and the messages addressed to the user.
#include "devserver/Accounts.h"
#include "devserver/Centre.h"
#include "devserver/Forum.h"
#include "devserver/Ids.h"
#include "devserver/Request.h"
#include "devserver/Router.h"
#include "devserver/Videos.h"

namespace devserver {
namespace {

// Type 9: the centre record of the caller, or of "otherUId": the profile, how many uploaders
// the user subscribes to, how many posts the user follows, how many users follow the user, and
// the user's skill tags.
Reply centreRecord(Request& request, const protocol::user::CentreOf& form) {
    auto& store = request.store();
    const auto user = accounts::find(store, subjectOf(request, form.otherUId));
    if (!user) {
        return Reply::fail("no such user");
    }
    const auto counts = centre::countsOf(store, user->id);
    protocol::user::Centre reply{
        .userCenterInfo = {.userId = std::to_string(user->id),
                           .uName = user->name,
                           .uIcon = request.fileUrl(user->icon),
                           .uSex = user->sex,
                           // The counts behind the header's buttons.
                           .videoFolCount = std::to_string(counts.subscriptions),
                           .artFolCount = std::to_string(counts.followedPosts),
                           .folCount = std::to_string(counts.followers)}};
    if (user->id != request.callerId()) {
        reply.userCenterInfo.alreadyFollow = centre::follows(store, request.callerId(), user->id);
    }
    const auto tags = accounts::tagsOf(store, user->id);
    if (!tags) {
        return Reply::fail("the tags not read");
    }
    for (const auto& tag : *tags) {
        reply.userIssues.push_back({.isuId = tag.id, .isuName = tag.name});
    }
    return Reply::ok(reply);
}

// Type 5: the caller follows "folUId" (again: nothing changes). Nobody follows themselves.
Reply followUser(Request& request, const protocol::user::FollowUser& form) {
    const auto id = idFromText(form.folUId);
    if (!id || !accounts::find(request.store(), *id)) {
        return Reply::fail("folUId names no user");
    }
    if (*id == request.callerId()) {
        return Reply::fail("oneself");
    }
    return centre::follow(request.store(), request.callerId(), *id, request.now())
               ? Reply::ok()
               : Reply::fail("the follow not stored");
}

// Type 6: one page of the users who follow the caller (or "otherUId"), the latest first.
Reply listFollowers(Request& request, const protocol::UserPage& form) {
    return Reply::list(
        &protocol::user::Followers::followList,
        centre::followers(request, subjectOf(request, form.otherUId), form.page.offset));
}

// Type 10: one page of what the caller viewed, the latest first. A video or post that is gone
// is left out.
Reply listRecentViews(Request& request, const protocol::Page& form) {
    return Reply::list(&protocol::user::RecentViews::recentViewList,
                       centre::recentViews(request, request.callerId(), form.offset));
}

// Type 15: the caller's history entries "recentIds" (a JSON list, empty allowed) deleted.
Reply deleteRecentViews(Request& request, const protocol::user::RecentIds& form) {
    const auto ids = readIdList(form.recentIds, "recentIds", EmptyList::Taken);
    if (!ids) {
        return ids.refusal();
    }
    return centre::deleteViews(request.store(), request.callerId(), *ids)
               ? Reply::ok()
               : Reply::fail("the entries not deleted");
}

// Types 12 and 13: one page of the messages about the caller's videos and posts.
Reply videoMessages(Request& request, const protocol::Page& form) {
    return Reply::ok(protocol::user::VideoMessages{
        .videoPushData =
            centre::messages(request, request.callerId(), centre::Kind::Video, form.offset)});
}

Reply postMessages(Request& request, const protocol::Page& form) {
    return Reply::ok(protocol::user::PostMessages{
        .articlePushData =
            centre::messages(request, request.callerId(), centre::Kind::Post, form.offset)});
}

const ScriptRegistration kUserCentreScript({
    on<protocol::user::kFollowUser>(followUser),
    on<protocol::user::kFollowers>(listFollowers),
    on<protocol::user::kCentreRecord>(centreRecord),
    on<protocol::user::kRecentViews>(listRecentViews),
    on<protocol::user::kVideoMessages>(videoMessages),
    on<protocol::user::kPostMessages>(postMessages),
    on<protocol::user::kDeleteRecentViews>(deleteRecentViews),
});

}  // namespace
}  // namespace devserver
