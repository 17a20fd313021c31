// `user::kShareProgram`: a program shared from the program viewer, and the page that shows it.
#include <utility>

#include "devserver/Checks.h"
#include "devserver/Pages.h"
#include "devserver/Programs.h"
#include "devserver/Request.h"
#include "devserver/Router.h"
#include "protocol/Limits.h"

namespace devserver {
namespace {

// The longest program kept: as long as an upload may be (the app's programs of a million lines
// are about 17 MB, and it sends a program past a form's bound as a file).
constexpr std::size_t kMaxSourceBytes = protocol::user::kMaxSharedProgramBytes;
constexpr const char* kPagePath = "/share/program/";

// The program's text: the file part "msSource" when it came as one (a long program), else the
// field; nothing when it is too long or its file cannot be read.
std::optional<std::string> sourceOf(const Request& request, const protocol::user::Program& form) {
    const UploadedFile* file = request.file("msSource");
    if (!file) {
        std::string source = form.msSource.value_or("");
        return source.size() <= kMaxSourceBytes ? std::optional(std::move(source)) : std::nullopt;
    }
    std::string source = file->bytes(kMaxSourceBytes);
    return source.size() == file->size ? std::optional(std::move(source)) : std::nullopt;
}

// Type 16: "msTitle" (the program's name) and "msSource" (its text, possibly empty, in the form
// or as a file part) are kept for the caller under a new random token, within the caller's
// storage quota; the reply's "shareURL" is the page that shows them.
Reply shareProgram(Request& request, const protocol::user::Program& form) {
    const std::string& title = form.msTitle;
    const auto source = sourceOf(request, form);
    const auto titleLength = printableLength(title);
    if (!titleLength || *titleLength == 0 ||
        !protocol::fits(title, protocol::limits::kProgramTitle)) {
        return Reply::fail("name empty, not printable or " +
                           overLimit(protocol::limits::kProgramTitle));
    }
    if (!source) {
        return Reply::fail("program over " + std::to_string(kMaxSourceBytes) +
                           " bytes, or its file not read");
    }
    if (!printableLength(*source, true)) {
        return Reply::fail("program not printable");
    }
    const auto kept =
        programs::keep(request.services(), request.callerId(), title, *source, request.now());
    if (kept.outcome == programs::Kept::OverQuota) {
        return Reply::quotaExceeded(request.services().bounds.storageQuota);
    }
    if (kept.outcome != programs::Kept::Stored) {
        return Reply::fail("the program not stored");
    }
    return Reply::ok(
        protocol::user::SharedProgram{.shareURL = request.baseUrl() + kPagePath + kept.token});
}

// The page of a shared program: its name and its text, escaped, as preformatted lines. The text is
// read and escaped a part at a time as the page goes out, so that a long program (escaped, up to
// six times its size) is never held whole.
PageReply sharedProgramPage(Services& services, const std::string& token) {
    const auto program = programs::find(services.store, token);
    if (!program) {
        return PageReply::notFound();
    }
    // What goes out next: the head, then each part escaped, then the tail.
    struct Sending {
        Store& store;
        std::int64_t id;
        std::string head;
        std::int64_t position = 0;
        bool ended = false;
    };
    return {.pieces = [sending = Sending{services.store, program->id,
                                         htmlPageHead(program->title) +
                                             "<pre>"}]() mutable -> std::optional<std::string> {
        if (!sending.head.empty()) {
            return std::exchange(sending.head, {});
        }
        if (sending.ended) {
            return std::string();
        }
        const auto part = programs::part(sending.store, sending.id, sending.position);
        if (!part.bytes) {
            if (part.failed) {
                return std::nullopt;
            }
            sending.ended = true;
            return "</pre>" + std::string(htmlPageTail());
        }
        ++sending.position;
        return escapeHtml(*part.bytes);
    }};
}

const ScriptRegistration kSharedProgramsScript({
    on<protocol::user::kShareProgram>(shareProgram),
});

const PageRegistration kSharedProgramPage(R"(/share/program/([0-9a-f]{32}))", sharedProgramPage);

}  // namespace
}  // namespace devserver
