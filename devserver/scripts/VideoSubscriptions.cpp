// `user::kSubscribedUploaders`: the uploaders the caller (or another user) subscribes to, each with
// their latest video.
#include "devserver/Centre.h"
#include "devserver/Request.h"
#include "devserver/Router.h"
#include "devserver/Store.h"
#include "devserver/Times.h"
#include "devserver/Videos.h"

namespace devserver {
namespace {

// One page of the caller's subscriptions, the latest first. "latest" is left out for an
// uploader who has no video (any more).
Reply listSubscribedUploaders(Request& request) {
    const auto page = videos::pageOf(request);
    // Another user's subscriptions when "otherUId" names one (their centre's "订阅").
    const auto subscriber = centre::subjectOf(request);
    if (!parseTimeFlag(request.text("timeFlg")) || !page || !subscriber) {
        return Reply::fail();
    }
    auto& db = request.store().db();
    auto uploaders = db.executeQuery(
        "select u.id, u.name, u.icon from video_subscriptions s join users u "
        "on u.id = s.uploader_id where s.user_id = ? order by s.created_at desc, s.uploader_id "
        "limit ? offset ?",
        {*subscriber, videos::kPageSize, *page * videos::kPageSize});
    core::Json list = core::Json::array();
    while (uploaders.next()) {
        const std::int64_t uploader = uploaders.integer("id");
        core::Json entry = {
            {"uId", std::to_string(uploader)},
            {"uIcon", request.fileUrl(uploaders.text("icon").value_or(""))},
            {"uName", uploaders.text("name").value_or("")},
        };
        auto latest = db.executeQuery(
            "select id, tag_id, title, cover, created_at from videos where user_id = ? "
            "order by created_at desc, id desc limit 1",
            {uploader});
        if (latest.next()) {
            const std::int64_t video = latest.integer("id");
            entry["latest"] = {
                {"vId", std::to_string(video)},
                {"vIsuId", latest.integer("tag_id")},
                {"vTitle", latest.text("title").value_or("")},
                {"vCover", request.fileUrl(latest.text("cover").value_or(""))},
                {"vCreateTime", timeText(latest.real("created_at"))},
                {"vComCount", videos::commentCount(request.store(), video)},
            };
        }
        list.push_back(std::move(entry));
    }
    if (uploaders.failed()) {
        return Reply::fail();
    }
    return Reply::ok({{"videoUserFollowList", std::move(list)}});
}

const ScriptRegistration kSubscribedUploaders({
    {&protocol::user::kSubscribedUploaders, listSubscribedUploaders},
});

}  // namespace
}  // namespace devserver
