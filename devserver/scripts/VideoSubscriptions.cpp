// `user::kSubscribedUploaders`: the uploaders the caller (or another user) subscribes to, each with
// their latest video.
#include "devserver/Centre.h"
#include "devserver/Request.h"
#include "devserver/Router.h"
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
    if (!parseTimeFlag(request.text("timeFlg"))) {
        return Reply::fail("timeFlg not a time");
    }
    if (!page) {
        return page.refusal();
    }
    if (!subscriber) {
        return subscriber.refusal();
    }
    return Reply::list("videoUserFollowList",
                       videos::subscribedUploaders(request, *subscriber, *page));
}

const ScriptRegistration kSubscribedUploaders({
    {&protocol::user::kSubscribedUploaders, listSubscribedUploaders},
});

}  // namespace
}  // namespace devserver
