// `user::kSubscribedUploaders`: the uploaders the caller (or another user) subscribes to, each with
// their latest video.
#include "devserver/Centre.h"
#include "devserver/Request.h"
#include "devserver/Router.h"
#include "devserver/Videos.h"

namespace devserver {
namespace {

// One page of the caller's subscriptions, the latest first. "latest" is left out for an
// uploader who has no video (any more).
// Another user's subscriptions when "otherUId" names one (their centre's "订阅").
Reply listSubscribedUploaders(Request& request, const protocol::UserPage& form) {
    return Reply::list(
        &protocol::user::Uploaders::videoUserFollowList,
        videos::subscribedUploaders(request, subjectOf(request, form.otherUId), form.page.offset));
}

const ScriptRegistration kSubscribedUploaders({
    on<protocol::user::kSubscribedUploaders>(listSubscribedUploaders),
});

}  // namespace
}  // namespace devserver
