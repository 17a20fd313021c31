/*
 * Resolves a setting by key through three layers under one lock: values stored by set() first,
 * then an environment variable named after the key, then settings.json in the app's home, read
 * once on the first lookup that reaches it. get() wraps find() with a fallback, and shared() takes
 * the instance from the current context's service slot.
 */
#include "platform/core/Settings.h"

#include <cctype>
#include <cstdlib>

#include "platform/core/Files.h"
#include "platform/core/Json.h"
#include "platform/core/Paths.h"
#include "platform/core/ServiceSlot.h"

namespace core {

Settings& Settings::shared() {
    return serviceSlot<Settings>.get("Settings", [] { return std::make_shared<Settings>(); });
}

std::string Settings::environmentName(std::string_view key) {
    // Every byte that is not an ASCII letter or digit becomes '_' and letters are upper-cased, so
    // "a-b.c" gives TORNIVO_A_B_C, and keys such as "a.b" and "a_b" share one variable.
    std::string name = "TORNIVO_";
    for (char c : key) {
        name += std::isalnum(static_cast<unsigned char>(c))
                    ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                    : '_';
    }
    return name;
}

void Settings::loadFile() {
    if (loaded_) {
        return;
    }
    // Set before reading, so a missing or unparsable file is not tried again; find() calls this
    // with mutex_ held.
    loaded_ = true;
    const auto text = readFile(Paths::home() / "settings.json");
    if (!text) {
        return;
    }
    const auto json = parseJson(*text);
    if (!json || !json->is_object()) {
        return;
    }
    for (const auto& [key, value] : json->items()) {
        file_[key] = value.is_string() ? value.get<std::string>() : valueText(value);
    }
}

std::optional<std::string> Settings::find(std::string_view key) {
    std::lock_guard lock(mutex_);
    if (const auto it = overrides_.find(key); it != overrides_.end()) {
        return it->second;
    }
    if (const char* env = std::getenv(environmentName(key).c_str()); env) {
        return std::string(env);
    }
    loadFile();
    if (const auto it = file_.find(key); it != file_.end()) {
        return it->second;
    }
    return std::nullopt;
}

std::string Settings::get(std::string_view key, std::string_view fallback) {
    auto value = find(key);
    return value ? *value : std::string(fallback);
}

void Settings::set(std::string_view key, std::string_view value) {
    std::lock_guard lock(mutex_);
    overrides_[std::string(key)] = std::string(value);
}

}  // namespace core
