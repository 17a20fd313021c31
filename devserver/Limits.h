#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "devserver/Services.h"

// Bounds on how often something may happen, kept in the store so that a restart does not reset
// them. Every bound fails closed: what cannot be read or counted is refused.
namespace devserver::limits {

// At most `count` events per key within a sliding window of the server's clock (codes sent to a
// number, failed code checks from an address).
struct Limit {
    const char* events;  // what is counted, as the log names it before the key ("failed sms checks
                         // from")
    int count;           // at most this many...
    double window;       // ...within this many seconds
};
// The bound as the log names it: "30 an hour".
std::string describe(const Limit& limit);

// Events are kept this long; no window is longer, and failures (see Backoff) are forgotten a day
// after the last one.
constexpr double kKeptFor = 24 * 60 * 60;

// Whether `key` has had fewer than `limit.count` of the limit's events within its window. When it
// has not, writes a log line naming the key and the bound. A check and the count that follows it
// go in one transaction, so that events at the same time cannot pass the bound together.
bool within(Services& services, const Limit& limit, std::string_view key);
// The seconds until `key` is within the limit again: 0 when it is, and when the count cannot be
// read, the whole window (a bound is never lifted by a failing store). Logged as within().
double waitFor(Services& services, const Limit& limit, std::string_view key);
// Counts one of the limit's events for `key` now: the event's id, or nothing when it cannot be
// stored (the caller then refuses what it was about to allow).
std::optional<std::int64_t> count(Services& services, const Limit& limit, std::string_view key);
// Checks the limit and counts one event for `key` in one transaction, so that events at the same
// time cannot pass the bound together: the event's id, or else the seconds to wait (the whole
// window when the store cannot count). It makes its own transaction: never called inside one.
struct Taken {
    std::optional<std::int64_t> event;
    double wait = 0;
};
Taken take(Services& services, const Limit& limit, std::string_view key);
// Takes back an event that count() or take() made for an attempt that turned out right.
void uncount(Services& services, std::int64_t event);
// The texts an account writes in a day (Bounds::textsPerDay), counted by the user's id.
Limit textsWritten(const Services& services);
// Forgets the key's events of the limit.
bool clear(Services& services, const Limit& limit, std::string_view key);

// A wait that grows with the failures of one subject (an account) from one client address, so
// that guessing from one address slows down while the subject stays open from every other.
struct Backoff {
    const char* events;  // as the log names them ("wrong passwords for user")
    int freeFailures;    // failures before the first wait
    double firstWait;    // seconds after the last failure, doubled with each further one...
    double longestWait;  // ...up to this
};

struct Attempt {
    bool allowed = false;  // counted as a failure until it succeeds; go on and check it
    double wait = 0;       // when not allowed: seconds left to wait (0: the store cannot count)
};
// Counts an attempt of `subject` from `address` as a failure before it is checked, so that
// attempts made at the same time cannot pass the bound; refused while the pair waits. The caller
// clears the pair with succeeded() when the attempt turns out right. It makes its own
// transaction: never called inside one.
Attempt attempt(Services& services, const Backoff& backoff, std::string_view subject,
                std::string_view address);
// Clears the pair's failures.
void succeeded(Services& services, const Backoff& backoff, std::string_view subject,
               std::string_view address);
// Takes back the failure attempt() counted for an attempt that was never checked.
void release(Services& services, const Backoff& backoff, std::string_view subject,
             std::string_view address);
// Clears the subject's failures from every address (its owner proved who they are otherwise).
bool forget(Services& services, const Backoff& backoff, std::string_view subject);

}  // namespace devserver::limits
