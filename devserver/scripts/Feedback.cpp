// The feedback script: messages from the settings' feedback form, kept with their sender and time.
#include "devserver/Centre.h"
#include "devserver/Checks.h"
#include "devserver/Request.h"
#include "devserver/Router.h"
#include "protocol/Limits.h"

namespace devserver {
namespace {

// Type 20: "ssTitle", "ssContent", "ssHideName". A message with nothing in it is refused.
Reply sendFeedback(Request& request, const protocol::feedback::Send& form) {
    const std::string& title = form.ssTitle;
    const std::string& content = form.ssContent;
    if (!printableLength(title)) {
        return Reply::fail("title not printable");
    }
    if (!protocol::fits(title, protocol::limits::kFeedbackTitle)) {
        return Reply::fail("title " + overLimit(protocol::limits::kFeedbackTitle));
    }
    if (const auto why = typedTextRefusal("message", content, protocol::limits::kFeedback, true)) {
        return Reply::fail(*why);
    }
    const bool stored = centre::keepFeedback(request.store(), request.callerId(), title, content,
                                             form.ssHideName != 0, request.now());
    return stored ? Reply::ok() : Reply::fail("the feedback not stored");
}

const ScriptRegistration kFeedbackScript({
    on<protocol::feedback::kSend>(sendFeedback, {.writesText = true}),
});

}  // namespace
}  // namespace devserver
