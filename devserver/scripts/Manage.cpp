// The manage script: what the people who run the forum put up, the banner over the recommended
// posts.
#include "devserver/Forum.h"
#include "devserver/Request.h"
#include "devserver/Router.h"

namespace devserver {
namespace {

// Type 3: the banner's entries in order: the picture, the page it opens and that page's title.
Reply banner(Request& request) {
    auto entries = forum::banner(request);
    if (!entries) {
        return Reply::fail("the banner not read");
    }
    return Reply::ok({{"scrollImg", std::move(*entries)}});
}

const ScriptRegistration kManageScript({
    {&protocol::manage::kBanner, banner},
});

}  // namespace
}  // namespace devserver
