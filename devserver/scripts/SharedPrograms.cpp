// `user::kShareProgram`: a program shared from the program viewer, and the page that shows it.
#include "devserver/Checks.h"
#include "devserver/Files.h"
#include "devserver/Pages.h"
#include "devserver/Request.h"
#include "devserver/Router.h"
#include "devserver/Secrets.h"
#include "devserver/Store.h"

namespace devserver {
namespace {

// The longest program kept: as long as an upload may be (the app's programs of a million lines
// are about 17 MB, and it sends a program past a form's bound as a file).
constexpr std::size_t kMaxSourceBytes = protocol::user::kMaxSharedProgramBytes;
constexpr std::size_t kMaxTitleCharacters = 100;
constexpr const char* kPagePath = "/share/program/";

// The program's text: the file part "msSource" when it came as one (a long program), else the
// field; nothing when it is too long or its file cannot be read.
std::optional<std::string> sourceOf(const Request& request) {
    const UploadedFile* file = request.file("msSource");
    if (!file) {
        std::string source = request.text("msSource");
        return source.size() <= kMaxSourceBytes ? std::optional(std::move(source)) : std::nullopt;
    }
    std::string source = file->bytes(kMaxSourceBytes);
    return source.size() == file->size ? std::optional(std::move(source)) : std::nullopt;
}

// Type 16: "msTitle" (the program's name) and "msSource" (its text, possibly empty, in the form
// or as a file part) are kept for the caller under a new random token, within the caller's
// storage quota; the reply's "shareURL" is the page that shows them.
Reply shareProgram(Request& request) {
    const std::string title = request.text("msTitle");
    const auto source = sourceOf(request);
    const auto titleLength = printableLength(title);
    if (!titleLength || *titleLength == 0 || *titleLength > kMaxTitleCharacters || !source ||
        !printableLength(*source, true)) {
        return Reply::fail();
    }
    const auto size = static_cast<std::int64_t>(title.size() + source->size());
    if (!fitsQuota(request.services(), request.callerId(), size)) {
        return Reply::quotaExceeded(request.services().bounds.storageQuota);
    }
    const std::string token = secrets::randomHex(16);
    if (!request.store().db().executeUpdate(
            "insert into shared_programs(user_id, token, title, source, size, created_at) "
            "values(?, ?, ?, ?, ?, ?)",
            {request.callerId(), token, title, *source, size, request.now()})) {
        return Reply::fail();
    }
    return Reply::ok({{"shareURL", request.baseUrl() + kPagePath + token}});
}

// The page of a shared program: its name and its text, escaped, as preformatted lines.
PageReply sharedProgramPage(Services& services, const std::string& token) {
    auto rows = services.store.db().executeQuery(
        "select title, source from shared_programs where token = ?", {token});
    if (!rows.next()) {
        return PageReply::notFound();
    }
    const std::string title = rows.text("title").value_or("");
    const std::string source = rows.text("source").value_or("");
    return {.body = htmlPage(title, "<pre>" + escapeHtml(source) + "</pre>")};
}

const ScriptRegistration kSharedProgramsScript({
    {&protocol::user::kShareProgram, shareProgram},
});

const PageRegistration kSharedProgramPage(R"(/share/program/([0-9a-f]{32}))", sharedProgramPage);

}  // namespace
}  // namespace devserver
