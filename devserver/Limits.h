#pragma once

#include <string_view>

#include "devserver/Services.h"

// Bounds on how often something may happen (codes sent to a number, failed sign-ins from an
// address), counted over a sliding window of the server's clock and kept in the store, so that a
// restart does not reset them.
namespace devserver::limits {

struct Limit {
    const char* events;  // what is counted, as the log names it before the key ("failed sign-ins
                         // from")
    int count;           // at most this many...
    double window;       // ...within this many seconds
    const char* text;    // the bound, as the log names it ("10 in 15 minutes")
};

// Events are kept this long; no window is longer.
constexpr double kKeptFor = 24 * 60 * 60;

// Whether `key` has had fewer than `limit.count` of the limit's events within its window. When it
// has not, writes a log line naming the key and the bound.
bool within(Services& services, const Limit& limit, std::string_view key);
// Counts one of the limit's events for `key` now. False when it cannot be stored.
bool count(Services& services, const Limit& limit, std::string_view key);
// Forgets the key's events of the limit (a success that clears earlier failures).
void forget(Services& services, const Limit& limit, std::string_view key);

}  // namespace devserver::limits
