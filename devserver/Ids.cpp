/*
 * Turns ids sent by clients into positive 64-bit values. idFromText parses decimal text,
 * idFromJson takes an unsigned JSON number within int64 range or such text, and readIdList parses
 * a JSON array, checks its size, then maps each element through idFromJson and fails the whole
 * list at the first bad one.
 */
#include "devserver/Ids.h"

#include <charconv>
#include <cstdint>
#include <string>

#include "platform/core/Json.h"

namespace devserver {

std::optional<std::int64_t> idFromText(std::string_view text) {
    std::int64_t id = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, id);
    // from_chars accepts a leading minus and stops at the first non-digit, so "12a" leaves `stop`
    // short of `end`, while "0" and "-3" fail the `id <= 0` test.
    if (text.empty() || error != std::errc() || stop != end || id <= 0) {
        return std::nullopt;
    }
    return id;
}

namespace {

std::optional<std::int64_t> idFromJson(const core::Json& value) {
    if (value.is_number_unsigned()) {
        const auto id = value.get<std::uint64_t>();
        return id > 0 && id <= static_cast<std::uint64_t>(INT64_MAX)
                   ? std::optional(static_cast<std::int64_t>(id))
                   : std::nullopt;
    }
    // Unsigned numbers were taken above, so an integer here is negative; floats, booleans and null
    // reach the final nullopt.
    if (value.is_number_integer()) {
        return std::nullopt;  // a negative number
    }
    if (value.is_string()) {
        return idFromText(value.get_ref<const std::string&>());
    }
    return std::nullopt;
}

}  // namespace

Checked<std::vector<std::int64_t>> readIdList(std::string_view json, std::string_view field,
                                              EmptyList empty) {
    const std::string name(field);
    const auto list = core::parseJson(json);
    if (!list || !list->is_array()) {
        return Reply::fail(name + " not a JSON list");
    }
    if (list->empty() && empty == EmptyList::Refused) {
        return Reply::fail(name + " empty");
    }
    // The size is checked before any element is read, so an oversized list is refused even when
    // every element is an id.
    if (list->size() > kMaxListedIds) {
        return Reply::fail(name + " over " + std::to_string(kMaxListedIds) + " ids");
    }
    std::vector<std::int64_t> ids;
    ids.reserve(list->size());
    for (const auto& element : *list) {
        const auto id = idFromJson(element);
        if (!id) {
            return Reply::fail(name + " holds something not an id");
        }
        ids.push_back(*id);
    }
    return ids;
}

}  // namespace devserver
