#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "platform/core/Json.h"

namespace devserver {

// The envelope every operation answers with: {"code", "msg", "data"}. The codes are the ones the
// app knows: 200 success, 500 "FAIL" a refused request, -1 "ALREADY EXIST" / "NOT EXIST" about a
// phone number, 501 the access code is not (or no longer) the caller's. A refusal that the person
// can act on says why in "msg": 500 "TOO MANY TRIES" with "retryAfter" (whole seconds) in "data",
// 500 "QUOTA EXCEEDED" with the user's "quota" (bytes) in "data".
struct Reply {
    int code = 200;
    std::string msg = "OK";
    core::Json data = core::Json::object();

    static Reply ok(core::Json data = core::Json::object()) { return {200, "OK", std::move(data)}; }
    static Reply fail() { return {500, "FAIL", core::Json::object()}; }
    static Reply alreadyExist() { return {-1, "ALREADY EXIST", core::Json::object()}; }
    static Reply notExist() { return {-1, "NOT EXIST", core::Json::object()}; }
    static Reply tooManyTries(double wait) {
        return {500, "TOO MANY TRIES", {{"retryAfter", static_cast<long long>(std::ceil(wait))}}};
    }
    static Reply quotaExceeded(std::int64_t quota) {
        return {500, "QUOTA EXCEEDED", {{"quota", quota}}};
    }
    static Reply signedOut() { return {501, "SIGNED IN ELSEWHERE", core::Json::object()}; }

    core::Json toJson() const { return {{"code", code}, {"msg", msg}, {"data", data}}; }
};

}  // namespace devserver
