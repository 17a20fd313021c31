// The manage script: what the people who run the forum put up, the banner over the recommended
// posts.
#include "devserver/Request.h"
#include "devserver/Router.h"
#include "devserver/Store.h"

namespace devserver {
namespace {

// Type 3: the banner's entries in order: the picture, the page it opens and that page's title.
Reply banner(Request& request) {
    core::Json entries = core::Json::array();
    auto rows = request.store().db().executeQuery(
        "select picture, url, title from banners order by position, id");
    while (rows.next()) {
        entries.push_back({{"siUrl", request.fileUrl(rows.text("picture").value_or(""))},
                           {"siWWWUrl", request.fileUrl(rows.text("url").value_or(""))},
                           {"siTitle", rows.text("title").value_or("")}});
    }
    if (rows.failed()) {
        return Reply::fail();
    }
    return Reply::ok({{"scrollImg", std::move(entries)}});
}

const ScriptRegistration kManageScript({
    {&protocol::manage::kBanner, banner},
});

}  // namespace
}  // namespace devserver
