/*
 * Reads the app's Info.json once into a cached object and serves lookups and overrides of its keys
 * under one mutex, so the file is never read twice and both calls see the same values.
 */
#include "platform/core/Bundle.h"

#include "platform/core/Files.h"
#include "platform/core/Paths.h"
#include "platform/core/ServiceSlot.h"

namespace core {

Bundle& Bundle::main() {
    return serviceSlot<Bundle>.get("Bundle", [] { return std::shared_ptr<Bundle>(new Bundle); });
}

// Callers hold mutex_. A missing file, a text that fails to parse or a value that is not an object
// all become an empty object, so lookups then return null.
const Json& Bundle::info() {
    if (!info_) {
        const auto text = readFile(Paths::resources() / "Info.json");
        auto json = text ? parseJson(*text) : std::nullopt;
        info_ = json && json->is_object() ? std::move(*json) : Json::object();
    }
    return *info_;
}

Json Bundle::objectForInfoDictionaryKey(std::string_view key) {
    std::lock_guard lock(mutex_);
    const auto& values = info();
    const auto it = values.find(key);
    return it == values.end() ? Json() : *it;
}

void Bundle::setObjectForInfoDictionaryKey(Json value, std::string_view key) {
    std::lock_guard lock(mutex_);
    // Loads first so info_ holds an object to write into, and the file's other keys stay beside
    // the override.
    info();
    (*info_)[std::string(key)] = std::move(value);
}

}  // namespace core
