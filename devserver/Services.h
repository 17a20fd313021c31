#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "devserver/SendKeys.h"
#include "platform/core/Clock.h"

namespace devserver {

class Log;
class Store;

// How costly password hashes are. Interactive is the standard cost; Fast is the least libsodium
// allows and is meant for tests only, where hundreds of sign-ins would otherwise take minutes.
enum class PasswordHashing { Interactive, Fast };

// The bounds a server's options may set (main.cpp's flags; tests shorten them).
struct Bounds {
    // Wrong passwords for one account from one client address: this many go unhindered; after
    // them the pair waits `firstWait` seconds from its last failure, twice as long after each
    // further one, at most `longestWait`.
    int freeFailures = 5;
    double firstWait = 60;
    double longestWait = 15 * 60;
    // Wrong passwords within an hour for one account from the addresses it has not signed in
    // from lately, all together, and from one address across accounts; past either those tries
    // wait. The account's own addresses are never held by the first.
    int accountGuessesPerHour = 20;
    int addressGuessesPerHour = 30;
    // Texts one account writes in a day: posts, comments, replies and feedback.
    int textsPerDay = 500;
    // Bytes of uploads and shared programs each user may keep.
    std::int64_t storageQuota = std::int64_t{1} << 30;
    // Pixels of an uploaded movie's picture: a larger one is refused before anything of it is
    // decoded (the largest picture a phone's H.264 or H.265 level records, 8192 x 4320).
    std::int64_t moviePixels = std::int64_t{8192} * 4320;
};

// What every handler and seed may use: the data, the log, the server's clock and its settings.
struct Services {
    Store& store;
    Log& log;
    std::shared_ptr<const core::Clock> clock;
    PasswordHashing passwordHashing = PasswordHashing::Interactive;
    // The key the QQ sign-in stand-in signs its access tokens with (the setting
    // "share.qq.appKey"); empty: every QQ sign-in is refused.
    std::string qqTokenKey;
    Bounds bounds{};
    // The sends being answered now, by key.
    std::shared_ptr<RunningSends> runningSends = std::make_shared<RunningSends>();

    // Seconds since 1970 on the server's clock (tests move it).
    double now() const { return clock->wallTime(); }
};

}  // namespace devserver
