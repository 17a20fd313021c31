// The manage script: what the people who run the forum put up, the banner over the recommended
// posts.
#include "devserver/Forum.h"
#include "devserver/Request.h"
#include "devserver/Router.h"

namespace devserver {
namespace {

// Type 3: the banner's entries in order: the picture, the page it opens and that page's title.
Reply banner(Request& request, const protocol::NoFields&) {
    return Reply::list(&protocol::manage::Banner::scrollImg, forum::banner(request));
}

const ScriptRegistration kManageScript({
    on<protocol::manage::kBanner>(banner),
});

}  // namespace
}  // namespace devserver
