/*
 * Checks the page and user fields that many requests share: pageRefusal validates the time flag
 * and offset, otherUserRefusal makes sure a given otherUId names an existing user, and subjectOf
 * then picks that user or the caller.
 */
#include "devserver/Forms.h"

#include "devserver/Accounts.h"
#include "devserver/Ids.h"
#include "devserver/Times.h"

namespace devserver {

std::optional<Reply> pageRefusal(const protocol::Page& page) {
    if (!isTimeFlag(page.timeFlg)) {
        return Reply::fail("timeFlg not a time");
    }
    if (page.offset < 0 || page.offset > kLastPage) {
        return Reply::fail("offset not a page number");
    }
    return std::nullopt;
}

std::optional<Reply> otherUserRefusal(const Request& request,
                                      const std::optional<std::string>& otherUId) {
    if (!otherUId || otherUId->empty()) {
        return std::nullopt;
    }
    const auto id = idFromText(*otherUId);
    if (!id || !accounts::find(request.store(), *id)) {
        return Reply::fail("otherUId names no user");
    }
    return std::nullopt;
}

std::int64_t subjectOf(const Request& request, const std::optional<std::string>& otherUId) {
    if (!otherUId || otherUId->empty()) {
        return request.callerId();
    }
    // An id that does not parse falls back to the caller; it is meant for forms otherUserRefusal
    // has already passed.
    return idFromText(*otherUId).value_or(request.callerId());
}

}  // namespace devserver
