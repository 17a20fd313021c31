#pragma once

#include <mutex>
#include <optional>
#include <string_view>

#include "platform/core/Json.h"

namespace core {

// The app's own information, as the phone keeps it in the app's bundle: its name and version in
// "Info.json" among the program's resources (a JSON object), read on first use.
class Bundle {
  public:
    // The version people see ("1.0").
    static constexpr const char* kShortVersionStringKey = "CFBundleShortVersionString";

    static Bundle& main();

    // The value under `key`; null when the information has none (or there is no Info.json).
    Json objectForInfoDictionaryKey(std::string_view key);
    // Replaces one value (tests of another version).
    void setObjectForInfoDictionaryKey(Json value, std::string_view key);

  private:
    Bundle() = default;
    const Json& info();

    std::mutex mutex_;
    std::optional<Json> info_;
};

}  // namespace core
