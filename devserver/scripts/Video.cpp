// The video script: the skill videos as the video tab, the detail screen and its comments read
// them; subscriptions to uploaders and favourites.
#include <cstdio>

#include "devserver/Accounts.h"
#include "devserver/Centre.h"
#include "devserver/Checks.h"
#include "devserver/Request.h"
#include "devserver/Router.h"
#include "devserver/Store.h"
#include "devserver/Times.h"
#include "devserver/Videos.h"
#include "protocol/Limits.h"

namespace devserver {
namespace {

using videos::kPageSize;

// A paged request's page, after checking its "timeFlg".
std::optional<std::int64_t> requestedPage(const Request& request) {
    if (!parseTimeFlag(request.text("timeFlg"))) {
        return std::nullopt;
    }
    return videos::pageOf(request);
}

// A comment or reply text: printable, not blank, within its limit.
bool isCommentText(std::string_view text) {
    const auto printable = printableLength(text, true);
    return printable && *printable > 0 && protocol::fits(text, protocol::limits::kVideoComment) &&
           text.find_first_not_of(" \t\r\n") != std::string_view::npos;
}

// Type 5: the recommended videos, a few of each skill category that has any, newest first, the
// categories in the tag list's order.
Reply listRecommendedVideos(Request& request) {
    auto& db = request.store().db();
    core::Json groups = core::Json::array();
    auto tags = db.executeQuery(
        "select t.id, t.name from skill_tags t where exists "
        "(select 1 from videos v where v.tag_id = t.id) order by t.position, t.id");
    while (tags.next()) {
        const std::int64_t tag = tags.integer("id");
        core::Json items = core::Json::array();
        auto rows = db.executeQuery(std::string(videos::kListSelect) +
                                        "where v.tag_id = ? order by v.created_at desc, v.id desc "
                                        "limit ?",
                                    {tag, videos::kRecommendedPerCategory});
        while (rows.next()) {
            items.push_back(videos::listItem(request, rows));
        }
        groups.push_back({{"issue", {{"isuId", tag}, {"isuName", tags.text("name").value_or("")}}},
                          {"video", std::move(items)}});
    }
    if (tags.failed()) {
        return Reply::fail();
    }
    return Reply::ok({{"videoList", std::move(groups)}});
}

// Type 6: one page of a category's videos, newest first.
Reply listCategory(Request& request) {
    const auto tag = videos::idFromText(request.text("vIsuId"));
    const auto page = requestedPage(request);
    if (!tag || !page) {
        return Reply::fail();
    }
    core::Json items = core::Json::array();
    auto rows = request.store().db().executeQuery(
        std::string(videos::kListSelect) +
            "where v.tag_id = ? order by v.created_at desc, v.id desc limit ? offset ?",
        {*tag, kPageSize, *page * kPageSize});
    while (rows.next()) {
        items.push_back(videos::listItem(request, rows));
    }
    if (rows.failed()) {
        return Reply::fail();
    }
    return Reply::ok({{"issuesVideo", std::move(items)}});
}

// Type 7: subscribes the caller to the uploader "vUId", or ends the subscription. Nobody
// subscribes to themselves.
Reply toggleSubscription(Request& request) {
    const auto uploader = videos::idFromText(request.text("vUId"));
    if (!uploader || *uploader == request.callerId() ||
        !accounts::find(request.store(), *uploader)) {
        return Reply::fail();
    }
    const auto now =
        videos::toggleSubscription(request.store(), request.callerId(), *uploader, request.now());
    if (!now) {
        return Reply::fail();
    }
    return Reply::ok({{"alreadyFollow", *now}});
}

// Type 8: "vId" among the caller's favourites (again: nothing changes).
Reply addFavourite(Request& request) {
    const auto id = videos::idFromText(request.text("vId"));
    if (!id || !videos::find(request.store(), *id)) {
        return Reply::fail();
    }
    const auto added = request.store().db().executeUpdate(
        "insert or ignore into video_favourites(user_id, video_id, created_at) values(?, ?, ?)",
        {request.callerId(), *id, request.now()});
    return added ? Reply::ok() : Reply::fail();
}

// Type 15: the videos of "vIds" (a JSON list of ids) out of the caller's favourites.
Reply removeFavourites(Request& request) {
    const auto list = core::parseJson(request.text("vIds"));
    if (!list || !list->is_array() || list->empty()) {
        return Reply::fail();
    }
    std::vector<std::int64_t> ids;
    for (const auto& element : *list) {
        const auto id = videos::idFromJson(element);
        if (!id) {
            return Reply::fail();
        }
        ids.push_back(*id);
    }
    auto& db = request.store().db();
    sql::Transaction tx(db);
    if (!tx) {
        return Reply::fail();
    }
    for (const auto id : ids) {
        if (!db.executeUpdate("delete from video_favourites where user_id = ? and video_id = ?",
                              {request.callerId(), id})) {
            return Reply::fail();
        }
    }
    return tx.commit() ? Reply::ok() : Reply::fail();
}

// Type 9: one video's detail, with what the caller has to do with it.
Reply videoDetail(Request& request) {
    auto& store = request.store();
    const auto id = videos::idFromText(request.text("vId"));
    const auto video = id ? videos::find(store, *id) : std::nullopt;
    const auto uploader = video ? accounts::find(store, video->userId) : std::nullopt;
    if (!video || !uploader) {
        return Reply::fail();
    }
    auto& db = store.db();
    auto tag = db.executeQuery("select name from skill_tags where id = ?", {video->tagId});
    const std::string category = tag.next() ? tag.text("name").value_or("") : "";
    tag.close();
    auto favourite =
        db.executeQuery("select 1 from video_favourites where user_id = ? and video_id = ?",
                        {request.callerId(), video->id});
    const bool collected = favourite.next();
    favourite.close();
    auto subscription =
        db.executeQuery("select 1 from video_subscriptions where user_id = ? and uploader_id = ?",
                        {request.callerId(), uploader->id});
    const bool following = subscription.next();
    subscription.close();
    // The caller's browsing history (`user::kRecentViews`) keeps the video. Every read above is
    // closed first: a write from inside an older read could not wait for another connection's.
    if (!centre::recordView(store, request.callerId(), centre::Kind::Video, video->id,
                            request.now())) {
        return Reply::fail();
    }
    return Reply::ok(
        {{"videoDetail",
          {
              {"vId", std::to_string(video->id)},
              {"uId", std::to_string(uploader->id)},
              {"uName", uploader->name},
              {"uIcon", request.fileUrl(uploader->icon)},
              {"vTitle", video->title},
              {"isuId", video->tagId},
              {"isuName", category},
              {"vDescribe", video->describe},
              {"vCover", request.fileUrl(video->cover)},
              {"vURL", request.fileUrl(video->file)},
              {"vSize", std::to_string(video->size)},
              {"vDuration", videos::durationText(video->duration)},
              {"alreadyCollect", collected},
              {"alreadyFollow", following},
              {"commentCount", std::to_string(videos::commentCount(store, video->id))},
              {"followCount", std::to_string(videos::subscriberCount(store, uploader->id))},
              {"vCreateTime", timeText(video->createdAt)},
          }}});
}

// Type 10: a new comment "vComContent" on "vId".
Reply addComment(Request& request) {
    const auto id = videos::idFromText(request.text("vId"));
    const std::string content = request.text("vComContent");
    if (!id || !videos::find(request.store(), *id) || !isCommentText(content)) {
        return Reply::fail();
    }
    const auto added = request.store().db().executeUpdate(
        "insert into video_comments(video_id, user_id, content, created_at) values(?, ?, ?, ?)",
        {*id, request.callerId(), content, request.now()});
    return added ? Reply::ok() : Reply::fail();
}

// Type 11: a reply under the comment "vComId" to its entry "vComRId" (the comment itself or one
// of its replies), whose author "vComRUId" must be that entry's.
Reply addReply(Request& request) {
    auto& db = request.store().db();
    const auto comment = videos::idFromText(request.text("vComId"));
    const auto entry = videos::idFromText(request.text("vComRId"));
    const auto author = videos::idFromText(request.text("vComRUId"));
    const std::string content = request.text("vComRContent");
    if (!comment || !entry || !author || !isCommentText(content)) {
        return Reply::fail();
    }
    auto named = db.executeQuery(
        "select c.video_id from video_comments e join video_comments c on c.id = ? "
        "and c.parent_id is null where e.id = ? and e.user_id = ? and "
        "(e.id = c.id or e.parent_id = c.id)",
        {*comment, *entry, *author});
    if (!named.next()) {
        return Reply::fail();
    }
    const std::int64_t video = named.integer("video_id");
    named.close();
    const auto added = db.executeUpdate(
        "insert into video_comments(video_id, parent_id, user_id, to_user_id, content, "
        "created_at) values(?, ?, ?, ?, ?, ?)",
        {video, *comment, request.callerId(), *author, content, request.now()});
    return added ? Reply::ok() : Reply::fail();
}

// Type 12: one page of a video's comments, newest first, each followed by its replies, oldest
// first. Every entry of a group carries the comment's "id" (what a reply is filed under) and
// its own "fromId" (the entry a reply answers).
Reply listComments(Request& request) {
    auto& store = request.store();
    const auto id = videos::idFromText(request.text("vId"));
    const auto page = requestedPage(request);
    if (!id || !page || !videos::find(store, *id)) {
        return Reply::fail();
    }
    auto& db = store.db();
    const auto from = [&request](const sql::ResultSet& rows) {
        return core::Json{{"uId", std::to_string(rows.integer("uid"))},
                          {"uName", rows.text("name").value_or("")},
                          {"uIcon", request.fileUrl(rows.text("icon").value_or(""))},
                          {"fromId", std::to_string(rows.integer("id"))}};
    };
    auto comments = db.executeQuery(
        "select c.id, c.content, c.created_at, u.id as uid, u.name, u.icon "
        "from video_comments c join users u on u.id = c.user_id "
        "where c.video_id = ? and c.parent_id is null "
        "order by c.created_at desc, c.id desc limit ? offset ?",
        {*id, kPageSize, *page * kPageSize});
    core::Json groups = core::Json::array();
    while (comments.next()) {
        const std::string comment = std::to_string(comments.integer("id"));
        core::Json group = core::Json::array();
        group.push_back({{"id", comment},
                         {"time", timeText(comments.real("created_at"))},
                         {"content", comments.text("content").value_or("")},
                         {"from", from(comments)}});
        auto replies = db.executeQuery(
            "select r.id, r.content, r.created_at, u.id as uid, u.name, u.icon, "
            "t.id as tid, t.name as tname from video_comments r "
            "join users u on u.id = r.user_id join users t on t.id = r.to_user_id "
            "where r.parent_id = ? order by r.created_at, r.id",
            {comments.integer("id")});
        while (replies.next()) {
            group.push_back({{"id", comment},
                             {"time", timeText(replies.real("created_at"))},
                             {"content", replies.text("content").value_or("")},
                             {"from", from(replies)},
                             {"to",
                              {{"uId", std::to_string(replies.integer("tid"))},
                               {"uName", replies.text("tname").value_or("")}}}});
        }
        if (replies.failed()) {
            return Reply::fail();
        }
        groups.push_back(std::move(group));
    }
    if (comments.failed()) {
        return Reply::fail();
    }
    return Reply::ok({{"commentAndReply", std::move(groups)}});
}

const ScriptRegistration kVideoScript({
    {&protocol::video::kRecommended, listRecommendedVideos},
    {&protocol::video::kCategory, listCategory},
    {&protocol::video::kToggleSubscription, toggleSubscription},
    {&protocol::video::kAddFavourite, addFavourite},
    {&protocol::video::kDetail, videoDetail},
    {.entry = &protocol::video::kComment, .handler = addComment, .writesText = true},
    {.entry = &protocol::video::kReply, .handler = addReply, .writesText = true},
    {&protocol::video::kComments, listComments},
    {&protocol::video::kRemoveFavourites, removeFavourites},
});

}  // namespace
}  // namespace devserver
