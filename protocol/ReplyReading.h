#pragma once

// How a reply's JSON becomes records. A record names its members once, in a member template
//
//     template <class Members> void members(Members& m) { m("artId", artId)("uName", uName); }
//
// and that one list serves two readers: MemberReader, which the app uses and which never fails
// (a member that is missing, null or of a kind its field does not take keeps the field's
// default), and MemberCheck, with which the protocol test holds the real server's replies to the
// records strictly (every member there and of its kind, every key of the reply named).

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/Json.h"

namespace protocol {

class MemberReader;

template <class T>
concept Record = requires(T& record, MemberReader& reader) {
    record.members(reader);
};

// Reads a value into a field as the app reads replies: a text takes a text or a number's decimal
// text (true and false as "1" and "0"); a flag takes true, a non-zero number or a text the
// platform reads as yes (core::boolValue); a whole number takes a number (truncated) or a text's
// leading digits; a list takes the elements of an array that its element type takes (a record
// takes an object only); a record takes an object. Anything else leaves the field as it was.
inline void readInto(const core::Json& value, std::string& field) {
    if (value.is_string() || value.is_number() || value.is_boolean()) {
        field = core::valueText(value);
    }
}
inline void readInto(const core::Json& value, bool& field) {
    if (value.is_boolean() || value.is_number() || value.is_string()) {
        field = core::boolValue(value);
    }
}
inline void readInto(const core::Json& value, long long& field) {
    if (value.is_number() || value.is_string() || value.is_boolean()) {
        field = core::integerValue(value);
    }
}
inline void readInto(const core::Json& value, double& field) {
    if (value.is_number() || value.is_string() || value.is_boolean()) {
        field = core::doubleValue(value);
    }
}
inline void readInto(const core::Json& value, core::Json& field) {
    if (!value.is_null()) {
        field = value;
    }
}
template <Record T>
void readInto(const core::Json& value, T& field);
template <class T>
void readInto(const core::Json& value, std::optional<T>& field);
template <class T>
void readInto(const core::Json& value, std::vector<T>& field);

// Whether readInto takes the value at all (a list leaves out the elements it would not take).
template <class T>
bool takes(const core::Json& value) {
    if constexpr (Record<T>) {
        return value.is_object();
    } else if constexpr (std::is_same_v<T, core::Json>) {
        return !value.is_null();
    } else if constexpr (std::is_same_v<T, std::string> || std::is_arithmetic_v<T>) {
        return value.is_string() || value.is_number() || value.is_boolean();
    } else {
        return value.is_array();
    }
}

// The tolerant reader of one object's members (an object that is none reads as empty).
class MemberReader {
  public:
    explicit MemberReader(const core::Json& object)
        : object_(object.is_object() ? &object : nullptr) {}

    template <class T>
    MemberReader& operator()(std::string_view key, T& field) {
        if (object_) {
            if (const auto it = object_->find(key); it != object_->end()) {
                readInto(*it, field);
            }
        }
        return *this;
    }
    // A member the server sends only sometimes (the reader treats it like any other).
    template <class T>
    MemberReader& optional(std::string_view key, T& field) {
        return (*this)(key, field);
    }
    // The whole object, for a record that is also kept as the server sent it.
    MemberReader& whole(core::Json& field) {
        if (object_) {
            field = *object_;
        }
        return *this;
    }

  private:
    const core::Json* object_;
};

template <Record T>
void readInto(const core::Json& value, T& field) {
    if (value.is_object()) {
        MemberReader reader(value);
        field.members(reader);
    }
}

template <class T>
void readInto(const core::Json& value, std::optional<T>& field) {
    if (takes<T>(value)) {
        T read{};
        readInto(value, read);
        field = std::move(read);
    }
}

template <class T>
void readInto(const core::Json& value, std::vector<T>& field) {
    if (!value.is_array()) {
        return;
    }
    std::vector<T> read;
    read.reserve(value.size());
    for (const auto& element : value) {
        if (takes<T>(element)) {
            readInto(element, read.emplace_back());
        }
    }
    field = std::move(read);
}

// A record read from a JSON value (its defaults when the value is no object).
template <Record T>
T readRecord(const core::Json& value) {
    T record{};
    readInto(value, record);
    return record;
}

// The strict reader of the protocol test: it adds a line to `problems` for each member the
// record names that the object lacks (unless it is optional) or holds as a value of another kind
// than the field's, and, when the record has named its members, for each key of the object that
// no member names. `path` names the object in those lines ("data.articles[0]").
class MemberCheck {
    template <class T>
    struct IsList : std::false_type {};
    template <class T>
    struct IsList<std::vector<T>> : std::true_type {};
    // An optional member is checked as its value.
    template <class T>
    struct Unwrapped {
        using type = T;
    };
    template <class T>
    struct Unwrapped<std::optional<T>> {
        using type = T;
    };

  public:
    MemberCheck(const core::Json& object, std::string path, std::vector<std::string>& problems)
        : object_(object), path_(std::move(path)), problems_(problems) {}
    MemberCheck(const MemberCheck&) = delete;
    MemberCheck& operator=(const MemberCheck&) = delete;
    ~MemberCheck() {
        if (!object_.is_object()) {
            return;
        }
        for (const auto& [key, value] : object_.items()) {
            if (std::find(named_.begin(), named_.end(), key) == named_.end()) {
                problems_.push_back(path_ + "." + key + ": a key no member names");
            }
        }
    }

    template <class T>
    MemberCheck& operator()(std::string_view key, T& field) {
        return member(key, field, false);
    }
    template <class T>
    MemberCheck& optional(std::string_view key, T& field) {
        return member(key, field, true);
    }
    MemberCheck& whole(core::Json&) { return *this; }

    // The problems of `value` read as a T, named by `path`.
    template <class T>
    static void check(const core::Json& value, const std::string& path,
                      std::vector<std::string>& problems) {
        if constexpr (Record<T>) {
            if (!value.is_object()) {
                problems.push_back(path + ": " + kindOf(value) + " where an object is read");
                return;
            }
            T record{};
            MemberCheck members(value, path, problems);
            record.members(members);
        } else if constexpr (IsList<T>::value) {
            if (!value.is_array()) {
                problems.push_back(path + ": " + kindOf(value) + " where a list is read");
                return;
            }
            for (std::size_t i = 0; i < value.size(); ++i) {
                check<typename T::value_type>(value[i], path + "[" + std::to_string(i) + "]",
                                              problems);
            }
        } else if (!isKind<T>(value)) {
            problems.push_back(path + ": " + kindOf(value) + " where " + kindName<T>() +
                               " is read");
        }
    }

  private:
    template <class T>
    MemberCheck& member(std::string_view key, T&, bool optional) {
        named_.emplace_back(key);
        if (!object_.is_object()) {
            return *this;
        }
        const auto it = object_.find(key);
        if (it == object_.end()) {
            if (!optional) {
                problems_.push_back(path_ + "." + std::string(key) + ": missing");
            }
            return *this;
        }
        check<typename Unwrapped<T>::type>(*it, path_ + "." + std::string(key), problems_);
        return *this;
    }

    template <class T>
    static bool isKind(const core::Json& value) {
        if constexpr (std::is_same_v<T, std::string>) {
            return value.is_string() || value.is_number();
        } else if constexpr (std::is_same_v<T, bool>) {
            return value.is_boolean();
        } else if constexpr (std::is_integral_v<T>) {
            return value.is_number_integer();
        } else if constexpr (std::is_floating_point_v<T>) {
            return value.is_number();
        } else {
            return !value.is_null();
        }
    }
    template <class T>
    static std::string kindName() {
        if constexpr (std::is_same_v<T, std::string>) {
            return "a text";
        } else if constexpr (std::is_same_v<T, bool>) {
            return "a flag";
        } else if constexpr (std::is_integral_v<T>) {
            return "a whole number";
        } else if constexpr (std::is_floating_point_v<T>) {
            return "a number";
        } else {
            return "a value";
        }
    }
    static std::string kindOf(const core::Json& value) { return value.type_name(); }

    const core::Json& object_;
    std::string path_;
    std::vector<std::string>& problems_;
    std::vector<std::string> named_;
};

}  // namespace protocol
