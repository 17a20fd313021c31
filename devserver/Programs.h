#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "devserver/Services.h"

namespace devserver {

class Store;

// The programs users share from the program viewer, each kept under a random token in pieces of
// kPartBytes (what its page reads at a time).
namespace programs {

constexpr std::size_t kPartBytes = 64 * 1024;

struct Kept {
    enum Outcome { Stored, OverQuota, NotStored };
    Outcome outcome = NotStored;
    std::string token{};  // Stored: the new program's
};
// Keeps the program for the user under a new token, within the user's storage quota, which is
// asked in the transaction that keeps it so that shares at once cannot pass it.
Kept keep(Services& services, std::int64_t userId, const std::string& title,
          std::string_view source, double now);

struct Found {
    std::int64_t id = 0;
    std::string title;
};
std::optional<Found> find(Store& store, std::string_view token);

// A piece of a program's text: its bytes, nothing past the last one, or failed when it cannot be
// read.
struct Part {
    bool failed = false;
    std::optional<std::string> bytes{};
};
Part part(Store& store, std::int64_t programId, std::int64_t position);

}  // namespace programs
}  // namespace devserver
