#pragma once

#include <string>
#include <string_view>

#include "devserver/Services.h"

namespace devserver::sms {

constexpr int kCodeDigits = 6;
constexpr double kCodeLifetime = 10 * 60;      // seconds
constexpr int kMaxTries = 5;                   // wrong codes before a code is void
constexpr double kVerifiedLifetime = 10 * 60;  // seconds a confirmed phone stays verified

// "Sends" a new code to the phone: it replaces any earlier one and is written to the log as
// "sms to PHONE: CODE". False when it cannot be stored.
bool send(Services& services, std::string_view phone);

enum class CheckResult { Confirmed, Wrong, NoCode };
// Checks a typed code. A right code is used up and marks the phone verified; a wrong one counts
// as a try, and the fifth wrong try voids the code. An expired or void code, or none, is NoCode.
CheckResult check(Services& services, std::string_view phone, std::string_view code);

// Whether the phone was verified within kVerifiedLifetime and not used since.
bool isVerified(Services& services, std::string_view phone);
// Uses the verification up: the next guarded request needs a new check.
bool consumeVerification(Services& services, std::string_view phone);

// The log line that carries the code (the e2e tests read it).
std::string logLine(std::string_view phone, std::string_view code);

}  // namespace devserver::sms
