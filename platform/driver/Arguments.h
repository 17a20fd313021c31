#pragma once

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/driver/Driver.h"

// Reading the words of a command line: numbers, tags, texts in quotes, directions.
namespace driver {

// The whole of `s` as a number, or none.
template <class Number>
std::optional<Number> parseNumber(std::string_view s) {
    Number value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (error != std::errc() || end != s.data() + s.size() || s.empty()) {
        return std::nullopt;
    }
    return value;
}

std::optional<int> parseInt(std::string_view s);

// "#12" -> 12.
std::optional<int> parseTag(std::string_view s);

// \n, \t, \b, \" and \\ in a text of a command.
std::string unescape(std::string_view s);

// A text argument: "quoted" (escapes allowed, an optional #N after the closing quote) or bare.
struct TextArgument {
    std::string text;
    int occurrence = 0;
    bool quoted = false;
    bool valid = true;
};

TextArgument parseTextArgument(std::string_view arg);

// "left", "right", "up" or "down".
std::optional<SwipeDirection> parseDirection(std::string_view word);

// The words of `s`, split at spaces and tabs.
std::vector<std::string_view> wordsOf(std::string_view s);

}  // namespace driver
