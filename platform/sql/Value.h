#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace sql {

using Blob = std::vector<std::uint8_t>;

// One SQLite value: null, a 64-bit integer, a double, UTF-8 text or bytes, owning its text and
// bytes. A result set reads columns as these; a list of them can be bound to a statement.
class Value {
  public:
    enum class Type { Null, Integer, Real, Text, Bytes };
    using Storage = std::variant<std::monostate, std::int64_t, double, std::string, sql::Blob>;

    Value() noexcept = default;
    Value(std::nullptr_t) noexcept {}
    // bool binds as 0 or 1; unsigned values above INT64_MAX wrap, as SQLite has no wider type.
    template <std::integral T>
    Value(T number) noexcept : data_(static_cast<std::int64_t>(number)) {}
    template <std::floating_point T>
    Value(T number) noexcept : data_(static_cast<double>(number)) {}
    // A null pointer is SQL null, not empty text.
    Value(const char* text) {
        if (text) {
            data_ = std::string(text);
        }
    }
    Value(std::string text) noexcept : data_(std::move(text)) {}
    Value(std::string_view text) : data_(std::string(text)) {}
    Value(sql::Blob bytes) noexcept : data_(std::move(bytes)) {}
    // An empty optional is SQL null.
    template <typename T>
    Value(const std::optional<T>& value) {
        if (value) {
            *this = Value(*value);
        }
    }

    Type type() const noexcept { return static_cast<Type>(data_.index()); }
    bool isNull() const noexcept { return type() == Type::Null; }
    const Storage& storage() const noexcept { return data_; }

    // The value when it has that type, else nothing.
    const std::int64_t* integer() const noexcept { return std::get_if<std::int64_t>(&data_); }
    const double* real() const noexcept { return std::get_if<double>(&data_); }
    const std::string* text() const noexcept { return std::get_if<std::string>(&data_); }
    const sql::Blob* blob() const noexcept { return std::get_if<sql::Blob>(&data_); }

    friend bool operator==(const Value&, const Value&) = default;

  private:
    Storage data_;
};

// A value bound to one statement parameter for the length of one call. It borrows text and bytes
// instead of copying them, so it belongs only in the argument list of the call it is bound by:
//
//     db.executeUpdate("insert into t(a, b, c) values(?, ?, ?)", {name, 2, nullptr});
//
// (Temporaries written there live until the call returns.)
class Param {
  public:
    using Type = Value::Type;

    Param() noexcept = default;
    Param(std::nullptr_t) noexcept {}
    template <std::integral T>
    Param(T number) noexcept : type_(Type::Integer), integer_(static_cast<std::int64_t>(number)) {}
    template <std::floating_point T>
    Param(T number) noexcept : type_(Type::Real), real_(static_cast<double>(number)) {}
    // A null pointer is SQL null, not empty text.
    Param(const char* text) noexcept {
        if (text) {
            *this = Param(std::string_view(text));
        }
    }
    Param(std::string_view text) noexcept
        : type_(Type::Text), data_(text.data()), size_(text.size()) {}
    Param(const std::string& text) noexcept : Param(std::string_view(text)) {}
    Param(std::span<const std::uint8_t> bytes) noexcept
        : type_(Type::Bytes), data_(bytes.data()), size_(bytes.size()) {}
    Param(const sql::Blob& bytes) noexcept : Param(std::span<const std::uint8_t>(bytes)) {}
    Param(const Value& value) noexcept {
        if (const auto* i = value.integer()) {
            *this = Param(*i);
        } else if (const auto* r = value.real()) {
            *this = Param(*r);
        } else if (const auto* t = value.text()) {
            *this = Param(*t);
        } else if (const auto* b = value.blob()) {
            *this = Param(*b);
        }
    }
    // An empty optional is SQL null.
    template <typename T>
    Param(const std::optional<T>& value) noexcept {
        if (value) {
            *this = Param(*value);
        }
    }

    Type type() const noexcept { return type_; }
    std::int64_t integer() const noexcept { return integer_; }
    double real() const noexcept { return real_; }
    // The borrowed text or bytes.
    const void* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }

  private:
    Type type_ = Type::Null;
    std::int64_t integer_ = 0;
    double real_ = 0;
    const void* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace sql
