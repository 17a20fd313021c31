// The feedback script: messages from the settings' feedback form, kept with their sender and time.
#include "devserver/Centre.h"
#include "devserver/Checks.h"
#include "devserver/Request.h"
#include "devserver/Router.h"
#include "protocol/Limits.h"

namespace devserver {
namespace {

constexpr std::size_t kMaxFeedbackTitleLength = 100;  // characters

// Type 20: "ssTitle", "ssContent", "ssHideName". A message with nothing in it is refused.
Reply sendFeedback(Request& request) {
    const std::string title = request.text("ssTitle");
    const std::string content = request.text("ssContent");
    const auto titleLength = printableLength(title);
    const auto contentLength = printableLength(content, true);
    const bool blank = content.find_first_not_of(" \t\r\n") == std::string::npos;
    if (!titleLength || *titleLength > kMaxFeedbackTitleLength || !contentLength ||
        !protocol::fits(content, protocol::limits::kFeedback) || blank) {
        return Reply::fail();
    }
    const bool stored =
        centre::keepFeedback(request.store(), request.callerId(), title, content,
                             request.integer("ssHideName").value_or(0) != 0, request.now());
    return stored ? Reply::ok() : Reply::fail();
}

const ScriptRegistration kFeedbackScript({
    {.entry = &protocol::feedback::kSend, .handler = sendFeedback, .writesText = true},
});

}  // namespace
}  // namespace devserver
