#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace sql {

using Blob = std::vector<std::uint8_t>;

// One SQLite value: null, a 64-bit integer, a double, UTF-8 text or bytes. Statements take their
// values as a list of these, so `{"text", 2, 1.5, nullptr}` binds four parameters.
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

}  // namespace sql
