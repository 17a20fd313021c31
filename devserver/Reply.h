#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Json.h"
#include "protocol/ReplyWriting.h"

namespace devserver {

// The envelope every operation answers with: {"code", "msg", "data"}; a success's "data" is its
// operation's reply record (`ok(record)`). The codes are the ones the
// app knows: 200 success, 500 "FAIL" a refused request, -1 "ALREADY EXIST" / "NOT EXIST" about a
// phone number, 501 the access code is not (or no longer) the caller's. A refusal that the person
// can act on says why in "msg": 500 "TOO MANY TRIES" with "retryAfter" (whole seconds) in "data",
// 500 "QUOTA EXCEEDED" with the user's "quota" (bytes) in "data".
//
// Every refusal names its reason, a few words for the log ("title over 25 UTF-16 units"): the
// server logs it after the operation's code, and the reply never carries it. A reason holds no
// secret, and what a client sent only as logged() quotes it.
struct Reply {
    int code = 200;
    std::string msg = "OK";
    core::Json data = core::Json::object();
    std::string reason{};

    // A success that carries nothing, or (a test's own operation, which no record names) `data`.
    static Reply ok(core::Json data = core::Json::object()) { return {200, "OK", std::move(data)}; }
    // A success that carries its operation's reply record (protocol/Replies.h, `Reply<entry>`),
    // each key written as the app reads it.
    template <protocol::Record Data>
    static Reply ok(const Data& data) {
        return ok(protocol::writeRecord(data));
    }
    // A reply record that is one list, `member`, or the refusal of a list that could not be read:
    // Reply::list(&protocol::user::Followers::followList, centre::followers(...)).
    template <protocol::Record Data, class Item>
    static Reply list(std::vector<Item> Data::*member, std::optional<std::vector<Item>> items) {
        if (!items) {
            return fail("the list not read");
        }
        Data data{};
        data.*member = std::move(*items);
        return ok(data);
    }
    static Reply fail(std::string reason) {
        return {500, "FAIL", core::Json::object(), std::move(reason)};
    }
    static Reply alreadyExist(std::string reason) {
        return {-1, "ALREADY EXIST", core::Json::object(), std::move(reason)};
    }
    static Reply notExist(std::string reason) {
        return {-1, "NOT EXIST", core::Json::object(), std::move(reason)};
    }
    // The two refusals that carry data are no operation's reply: no record of protocol/Replies.h
    // names their keys, so they are written here, once.
    static Reply tooManyTries(double wait, std::string reason) {
        return {500,
                "TOO MANY TRIES",
                {{"retryAfter", static_cast<long long>(std::ceil(wait))}},
                std::move(reason)};
    }
    static Reply quotaExceeded(std::int64_t quota) {
        return {500, "QUOTA EXCEEDED", {{"quota", quota}}, "over the storage quota"};
    }
    static Reply signedOut(std::string reason) {
        return {501, "SIGNED IN ELSEWHERE", core::Json::object(), std::move(reason)};
    }

    // The reply as sent: without the reason. The envelope is every reply's, no record's.
    core::Json toJson() const { return {{"code", code}, {"msg", msg}, {"data", data}}; }
};

// A value read from a request, or the refusal that reading it came to:
//
//     const auto ids = readIdList(request.text("vIds"));
//     if (!ids) {
//         return ids.refusal();
//     }
template <typename T>
class Checked {
  public:
    Checked(T value) : value_(std::move(value)) {}
    Checked(Reply refusal) : refusal_(std::move(refusal)) {}

    explicit operator bool() const { return value_.has_value(); }
    const T& operator*() const { return *value_; }
    const T* operator->() const { return &*value_; }
    // Only when there is no value.
    const Reply& refusal() const { return refusal_; }

  private:
    std::optional<T> value_;
    Reply refusal_;
};

}  // namespace devserver
