// The user script of the personal centre: a user's centre record and counts, following a user, the
// followers, the browsing history and the messages addressed to the user.
#include "devserver/Accounts.h"
#include "devserver/Centre.h"
#include "devserver/Forum.h"
#include "devserver/Request.h"
#include "devserver/Router.h"
#include "devserver/Store.h"
#include "devserver/Videos.h"

namespace devserver {
namespace {

std::int64_t count(Store& store, const char* sql, std::int64_t userId) {
    auto rows = store.db().executeQuery(sql, {userId});
    return rows.next() ? rows.integer(0) : 0;
}

// Type 9: the centre record of the caller, or of "otherUId": the profile, how many uploaders
// the user subscribes to, how many posts the user follows, how many users follow the user, and
// the user's skill tags.
Reply centreRecord(Request& request) {
    auto& store = request.store();
    const auto subject = centre::subjectOf(request);
    const auto user = subject ? accounts::find(store, *subject) : std::nullopt;
    if (!user) {
        return Reply::fail();
    }
    core::Json info = {
        {"userId", std::to_string(user->id)},
        {"uName", user->name},
        {"uIcon", request.fileUrl(user->icon)},
        {"uSex", user->sex},
        {"videoFolCount",
         count(store, "select count(*) from video_subscriptions where user_id = ?", user->id)},
        {"artFolCount",
         count(store, "select count(*) from article_follows where user_id = ?", user->id)},
        {"folCount", count(store, "select count(*) from user_follows where user_id = ?", user->id)},
    };
    if (user->id != request.callerId()) {
        auto follows = store.db().executeQuery(
            "select 1 from user_follows where follower_id = ? and user_id = ?",
            {request.callerId(), user->id});
        info["alreadyFollow"] = follows.next();
    }
    core::Json issues = core::Json::array();
    auto tags = store.db().executeQuery(
        "select t.id, t.name from user_tags u join skill_tags t on t.id = u.tag_id "
        "where u.user_id = ? order by u.position",
        {user->id});
    while (tags.next()) {
        issues.push_back(
            {{"isuId", tags.integer("id")}, {"isuName", tags.text("name").value_or("")}});
    }
    if (tags.failed()) {
        return Reply::fail();
    }
    return Reply::ok({{"userCenterInfo", std::move(info)}, {"userIssues", std::move(issues)}});
}

// Type 5: the caller follows "folUId" (again: nothing changes). Nobody follows themselves.
Reply followUser(Request& request) {
    const auto id = videos::idFromText(request.text("folUId"));
    if (!id || *id == request.callerId() || !accounts::find(request.store(), *id)) {
        return Reply::fail();
    }
    const auto added = request.store().db().executeUpdate(
        "insert or ignore into user_follows(follower_id, user_id, created_at) values(?, ?, ?)",
        {request.callerId(), *id, request.now()});
    return added ? Reply::ok() : Reply::fail();
}

// Type 6: one page of the users who follow the caller (or "otherUId"), the latest first.
Reply listFollowers(Request& request) {
    const auto subject = centre::subjectOf(request);
    const auto page = centre::pageOf(request);
    if (!subject || !page) {
        return Reply::fail();
    }
    core::Json list = core::Json::array();
    auto rows = request.store().db().executeQuery(
        "select u.id, u.name, u.icon from user_follows f join users u on u.id = f.follower_id "
        "where f.user_id = ? order by f.created_at desc, f.follower_id limit ? offset ?",
        {*subject, centre::kPageSize, *page * centre::kPageSize});
    while (rows.next()) {
        list.push_back({{"folUId", std::to_string(rows.integer("id"))},
                        {"uIcon", request.fileUrl(rows.text("icon").value_or(""))},
                        {"uName", rows.text("name").value_or("")}});
    }
    if (rows.failed()) {
        return Reply::fail();
    }
    return Reply::ok({{"followList", std::move(list)}});
}

// Type 10: one page of what the caller viewed, the latest first. A video or post that is gone
// is left out.
Reply listRecentViews(Request& request) {
    const auto page = centre::pageOf(request);
    if (!page) {
        return Reply::fail();
    }
    core::Json list = core::Json::array();
    auto rows = request.store().db().executeQuery(
        "select r.id, r.kind, coalesce(v.title, a.title) as title, "
        "coalesce(vu.name, au.name) as author from recent_views r "
        "left join videos v on r.kind = 1 and v.id = r.item_id "
        "left join users vu on vu.id = v.user_id "
        "left join articles a on r.kind = 2 and a.id = r.item_id "
        "left join users au on au.id = a.user_id "
        "where r.user_id = ? and (v.id is not null or a.id is not null) "
        "order by r.viewed_at desc, r.id desc limit ? offset ?",
        {request.callerId(), centre::kPageSize, *page * centre::kPageSize});
    while (rows.next()) {
        const bool video = rows.integer("kind") == static_cast<int>(centre::Kind::Video);
        list.push_back(
            {{"recvId", std::to_string(rows.integer("id"))},
             {"recvTitle", rows.text("title").value_or("")},
             {"recvDescribe", rows.text("author").value_or("") + (video ? " 的视频" : " 的帖子")},
             {"recvType", rows.integer("kind")}});
    }
    if (rows.failed()) {
        return Reply::fail();
    }
    return Reply::ok({{"recentViewList", std::move(list)}});
}

// Type 15: the caller's history entries "recentIds" (a JSON list, empty allowed) deleted.
Reply deleteRecentViews(Request& request) {
    const auto ids = centre::idList(request.text("recentIds"));
    if (!ids) {
        return Reply::fail();
    }
    auto& db = request.store().db();
    sql::Transaction tx(db);
    if (!tx) {
        return Reply::fail();
    }
    for (const auto id : *ids) {
        if (!db.executeUpdate("delete from recent_views where id = ? and user_id = ?",
                              {id, request.callerId()})) {
            return Reply::fail();
        }
    }
    return tx.commit() ? Reply::ok() : Reply::fail();
}

// Types 12 and 13: one page of the messages about the caller's videos and posts.
Reply videoMessages(Request& request) {
    const auto page = centre::pageOf(request);
    if (!page) {
        return Reply::fail();
    }
    return Reply::ok({{"videoPushData",
                       centre::messages(request, request.callerId(), centre::Kind::Video, *page)}});
}

Reply postMessages(Request& request) {
    const auto page = centre::pageOf(request);
    if (!page) {
        return Reply::fail();
    }
    return Reply::ok({{"articlePushData",
                       centre::messages(request, request.callerId(), centre::Kind::Post, *page)}});
}

const ScriptRegistration kUserCentreScript({
    {&protocol::user::kFollowUser, followUser},
    {&protocol::user::kFollowers, listFollowers},
    {&protocol::user::kCentreRecord, centreRecord},
    {&protocol::user::kRecentViews, listRecentViews},
    {&protocol::user::kVideoMessages, videoMessages},
    {&protocol::user::kPostMessages, postMessages},
    {&protocol::user::kDeleteRecentViews, deleteRecentViews},
});

}  // namespace
}  // namespace devserver
