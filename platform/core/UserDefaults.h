#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Json.h"

namespace core {

// Per-user values kept across launches, as the phone's user defaults: a JSON object in a file of
// the home's Library/Preferences/, written atomically and readable by its owner only (it holds
// the access code). Registered values answer reads but are never written to the file.
class UserDefaults {
  public:
    // The app's defaults, in the current home.
    static UserDefaults& standard();
    // Forgets the standard defaults so that the next standard() reads the current home's file.
    static void resetStandard();

    explicit UserDefaults(std::filesystem::path file);

    void registerDefaults(const Json& values);

    // The stored value, else the registered one, else null.
    Json objectForKey(std::string_view key) const;
    // A string value as is, a number as its decimal text; nothing for other values or none.
    std::optional<std::string> stringForKey(std::string_view key) const;
    long long integerForKey(std::string_view key) const;
    double doubleForKey(std::string_view key) const;
    bool boolForKey(std::string_view key) const;

    void setObject(const Json& value, std::string_view key);
    void removeObjectForKey(std::string_view key);

    // Writes the stored values to the file now. Returns false when the file cannot be written.
    bool synchronize();

    const std::filesystem::path& file() const { return file_; }

  private:
    std::filesystem::path file_;
    mutable std::recursive_mutex mutex_;
    Json values_ = Json::object();
    Json registered_ = Json::object();
};

}  // namespace core
