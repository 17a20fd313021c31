#pragma once

// How records become a reply's JSON: the other way round from ReplyReading.h, over the same
// `members` list, so the local server and the tests' fake server write each key the way the app
// reads it, from one place:
//
//     return Reply::ok(protocol::video::Uploaded{.vId = std::to_string(id)});
//
// A text is written as a text, a whole number as an integer, a flag as a flag, a list as an
// array, a record as an object, a value kept as sent (core::Json) as it is and an absent
// std::optional as null. A member the
// server sends only sometimes (`m.optional`) is left out while it holds nothing: an empty
// std::optional, or a plain field at its default value, which is what the reader gives a missing
// key anyway. So writeRecord then readRecord gives back the record.

#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/Json.h"
#include "protocol/ReplyReading.h"

namespace protocol {

class MemberWriter;

template <class T>
core::Json toJson(const T& value);

// Writes one object's members.
class MemberWriter {
  public:
    explicit MemberWriter(core::Json& object) : object_(object) {
        if (!object_.is_object()) {
            object_ = core::Json::object();
        }
    }

    template <class T>
    MemberWriter& operator()(std::string_view key, const T& field) {
        object_[std::string(key)] = toJson(field);
        return *this;
    }
    template <class T>
    MemberWriter& optional(std::string_view key, const std::optional<T>& field) {
        if (field) {
            (*this)(key, *field);
        }
        return *this;
    }
    template <class T>
    MemberWriter& optional(std::string_view key, const T& field) {
        if (!holdsDefault(field)) {
            (*this)(key, field);
        }
        return *this;
    }
    // The object as the reader kept it whole is the reader's: the members say what is written.
    MemberWriter& whole(const core::Json&) { return *this; }

  private:
    template <class T>
    static bool holdsDefault(const T& field) {
        if constexpr (std::equality_comparable<T>) {
            return field == T{};
        } else {
            return toJson(field) == toJson(T{});
        }
    }

    core::Json& object_;
};

// A record as the object its members name. `members` is the list the reader walks too, written
// for a record it fills; the writer only reads the fields it is handed.
template <Record T>
core::Json writeRecord(const T& record) {
    core::Json object = core::Json::object();
    MemberWriter writer(object);
    const_cast<T&>(record).members(writer);
    return object;
}

template <class T>
core::Json toJson(const T& value) {
    if constexpr (Record<T>) {
        return writeRecord(value);
    } else if constexpr (std::is_same_v<T, core::Json> || std::is_same_v<T, std::string> ||
                         std::is_same_v<T, bool> || std::is_same_v<T, long long> ||
                         std::is_same_v<T, double>) {
        return core::Json(value);
    } else if constexpr (requires { value.has_value(); }) {
        // A member always sent whose value may be absent: null, which reads as absent.
        return value ? toJson(*value) : core::Json();
    } else {
        core::Json list = core::Json::array();
        for (const auto& element : value) {
            list.push_back(toJson(element));
        }
        return list;
    }
}

// A reply of "code" 200 that carries `data`, as every operation answers a success.
template <Record Data>
core::Json okReply(const Data& data) {
    return {{"code", 200}, {"msg", "OK"}, {"data", writeRecord(data)}};
}

}  // namespace protocol
