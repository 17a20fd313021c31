#pragma once

#include <memory>
#include <string>

#include "platform/core/Clock.h"

namespace devserver {

class Log;
class Store;

// How costly password hashes are. Interactive is the standard cost; Fast is the least libsodium
// allows and is meant for tests only, where hundreds of sign-ins would otherwise take minutes.
enum class PasswordHashing { Interactive, Fast };

// What every handler and seed may use: the data, the log, the server's clock and its settings.
struct Services {
    Store& store;
    Log& log;
    std::shared_ptr<const core::Clock> clock;
    PasswordHashing passwordHashing = PasswordHashing::Interactive;
    // The key the QQ sign-in stand-in signs its access tokens with (the setting
    // "share.qq.appKey"); empty: every QQ sign-in is refused.
    std::string qqTokenKey;

    // Seconds since 1970 on the server's clock (tests move it).
    double now() const { return clock->wallTime(); }
};

}  // namespace devserver
