#pragma once

#include <string>
#include <string_view>

#include "devserver/Limits.h"
#include "devserver/Services.h"

namespace devserver::sms {

constexpr int kCodeDigits = 6;
constexpr double kCodeLifetime = 10 * 60;      // seconds
constexpr int kMaxTries = 5;                   // wrong codes before a code is void
constexpr double kVerifiedLifetime = 10 * 60;  // seconds a confirmed phone stays verified

// A code belongs to the number and the client address that asked for it: a new one replaces the
// last one of that pair and its count of wrong tries, and only checks from that address try it,
// so another address can neither take a number's slot nor spend its code's tries. Codes are
// bounded per number, purpose and address, and per address across numbers; failed checks are
// bounded per address.
constexpr limits::Limit kSendsPerMinute{"sms codes sent for", 1, 60};
constexpr limits::Limit kSendsPerHour{"sms codes sent for", 10, 60 * 60};
constexpr limits::Limit kSendsFromAddressPerHour{"sms codes sent from", 20, 60 * 60};
constexpr limits::Limit kSendsFromAddressPerDay{"sms codes sent from", 100, 24 * 60 * 60};
constexpr limits::Limit kFailedChecksPerAddress{"failed sms checks from", 30, 60 * 60};

// What a code is asked for.
enum class Purpose { Registration, Password, NewNumber };

// "Sends" a new code to the phone for a client address: it replaces the pair's earlier one and is
// written to the log as "sms to PHONE: CODE". TooMany when a bound for the phone, purpose and
// address (kSendsPerMinute, kSendsPerHour) or for the address (kSendsFromAddressPerHour,
// kSendsFromAddressPerDay) is reached, NotStored when it cannot be stored.
enum class SendResult { Sent, TooMany, NotStored };
SendResult send(Services& services, std::string_view phone, Purpose purpose,
                std::string_view address);

enum class CheckResult { Confirmed, Wrong, NoCode, Limited, NotStored };
// Checks a typed code from a client address against the code sent for that address. A right code
// marks the phone verified for the address; the code stays checkable until the guarded request
// succeeds (consumeVerification) or it expires. A wrong one counts as a try, and the fifth wrong
// try voids the code. An expired or void code, or none, is NoCode. Every failed check counts
// against the address; past kFailedChecksPerAddress each check is Limited, right codes too, and so
// is every check when the store cannot count it. A check whose code cannot be read, or a right
// one whose verification cannot be stored, is NotStored.
CheckResult check(Services& services, std::string_view phone, std::string_view code,
                  std::string_view address);

// Whether the phone was verified from the address within kVerifiedLifetime and not used since.
bool isVerified(Services& services, std::string_view phone, std::string_view address);
// Uses up the phone's codes and every verification of it: the next guarded request needs a new
// code.
bool consumeVerification(Services& services, std::string_view phone);

// The log line that carries the code (the e2e tests read it).
std::string logLine(std::string_view phone, std::string_view code);

}  // namespace devserver::sms
