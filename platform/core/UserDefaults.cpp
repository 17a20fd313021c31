/*
 * Keeps per-user settings as one JSON object, loaded from its file when constructed and written
 * back only by synchronize; setObject and removeObjectForKey change the in-memory copy alone.
 * Reads look in the stored object first and then in the registered fallbacks, all under one
 * recursive mutex. standard() hands out a shared instance from a service slot built over the
 * preferences file, and resetStandard drops it so that a later call builds a new one.
 */
#include "platform/core/UserDefaults.h"

#include <memory>

#include "platform/core/Files.h"
#include "platform/core/Paths.h"
#include "platform/core/ServiceSlot.h"

namespace core {

UserDefaults& UserDefaults::standard() {
    return serviceSlot<UserDefaults>.get("UserDefaults", [] {
        return std::make_shared<UserDefaults>(Paths::preferences() / "tornivo.defaults.json");
    });
}

void UserDefaults::resetStandard() {
    serviceSlot<UserDefaults>.drop();
}

// A missing file, unreadable text or JSON that is not an object leaves values_ empty, and the next
// synchronize replaces that file with the stored values.
UserDefaults::UserDefaults(std::filesystem::path file) : file_(std::move(file)) {
    if (const auto text = readFile(file_)) {
        if (auto json = parseJson(*text); json && json->is_object()) {
            values_ = std::move(*json);
        }
    }
}

// Later registrations overwrite earlier ones key by key; an argument that is not an object is
// ignored.
void UserDefaults::registerDefaults(const Json& values) {
    if (!values.is_object()) {
        return;
    }
    std::lock_guard lock(mutex_);
    for (const auto& [key, value] : values.items()) {
        registered_[key] = value;
    }
}

Json UserDefaults::objectForKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    if (const auto it = values_.find(key); it != values_.end()) {
        return *it;
    }
    if (const auto it = registered_.find(key); it != registered_.end()) {
        return *it;
    }
    return nullptr;
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const {
    const Json value = objectForKey(key);
    if (value.is_string() || value.is_number()) {
        return valueText(value);
    }
    return std::nullopt;
}

long long UserDefaults::integerForKey(std::string_view key) const {
    return integerValue(objectForKey(key));
}

double UserDefaults::doubleForKey(std::string_view key) const {
    return doubleValue(objectForKey(key));
}

bool UserDefaults::boolForKey(std::string_view key) const {
    return integerValue(objectForKey(key)) != 0;
}

void UserDefaults::setObject(const Json& value, std::string_view key) {
    std::lock_guard lock(mutex_);
    // Storing null removes the key, so null is never kept and a registered value shows through
    // again.
    if (value.is_null()) {
        values_.erase(std::string(key));
    } else {
        values_[std::string(key)] = value;
    }
}

void UserDefaults::removeObjectForKey(std::string_view key) {
    std::lock_guard lock(mutex_);
    values_.erase(std::string(key));
}

bool UserDefaults::synchronize() {
    std::string text;
    {
        std::lock_guard lock(mutex_);
        // Only the serialising holds the lock; the file is written after it is released, from this
        // copy.
        text = toPrettyJson(values_);
    }
    return writeFileAtomically(file_, text);
}

}  // namespace core
