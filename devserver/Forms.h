#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "devserver/Reply.h"
#include "devserver/Request.h"
#include "protocol/Requests.h"

// A request's form fields read once into its entry's record (protocol/Requests.h), and the forms
// many operations share checked by one rule each. The router reads the form before the handler
// runs (Router.h, `on<entry>`), so that a handler takes the record and never a field by name.
namespace devserver {

// The last page number a list answers, whatever it holds: a page of 10 entries that far is past
// any list kept here, and the bound keeps the entries skipped within a whole number's reach. The
// largest of the bounds the lists had, so that no page a list answered is refused now.
constexpr long long kLastPage = 1'000'000;

// The one rule of a list's page: "timeFlg" as the app writes it ("yyyy-MM-dd HH:mm:ss:SSS", a
// moment there is) and "offset" a page number from 0 to kLastPage; nothing when the page is good,
// else the refusal. The flag is the phone's own clock in its own zone, which may stand hours from
// the server's, so it cuts nothing: a list pages by its offset over the newest rows, and the app
// leaves out a row a page brings again.
std::optional<Reply> pageRefusal(const protocol::Page& page);
// The one rule of a user named by "otherUId": absent or empty it is the caller; otherwise it names
// a user there is, or the request is refused.
std::optional<Reply> otherUserRefusal(const Request& request,
                                      const std::optional<std::string>& otherUId);

// The shared forms a record holds, checked by their rules.
inline std::optional<Reply> sharedFormsRefusal(const Request&, const protocol::Page& page) {
    return pageRefusal(page);
}
inline std::optional<Reply> sharedFormsRefusal(const Request& request,
                                               const protocol::UserPage& form) {
    if (auto refused = pageRefusal(form.page)) {
        return refused;
    }
    return otherUserRefusal(request, form.otherUId);
}
inline std::optional<Reply> sharedFormsRefusal(const Request& request,
                                               const protocol::user::CentreOf& form) {
    return otherUserRefusal(request, form.otherUId);
}
// A record with a page of its own (a post's comments, a search, a category) and any other.
template <class Form>
std::optional<Reply> sharedFormsRefusal(const Request&, const Form& form) {
    if constexpr (requires { form.page; }) {
        return pageRefusal(form.page);
    } else {
        return std::nullopt;
    }
}

// The request's form as its entry's record, its shared forms checked; or the refusal, whose reason
// names the field.
template <const protocol::Operation& Entry>
Checked<protocol::Request<Entry>> readForm(const Request& request) {
    const auto lookup = [&request](std::string_view name) { return request.value(name); };
    auto read = protocol::readFields<protocol::Request<Entry>>(lookup);
    if (!read.refusal.empty()) {
        return Reply::fail(std::move(read.refusal));
    }
    if (auto refused = sharedFormsRefusal(request, read.form)) {
        return std::move(*refused);
    }
    return std::move(read.form);
}

// The user a checked form is about: the one "otherUId" names, or the caller.
std::int64_t subjectOf(const Request& request, const std::optional<std::string>& otherUId);

}  // namespace devserver
