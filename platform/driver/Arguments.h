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

// A command's one text: in double quotes, what they hold (escapes read; nothing may follow the
// closing quote); bare, as written, or with its escapes read where `bareEscapes` says. None for
// a quote left open or anything after it.
std::optional<std::string> readText(std::string_view arg, bool bareEscapes = false);

// A command's words: split at spaces and tabs, a word in double quotes read as readText reads
// it (blanks kept, `""` the empty text). None for a quote left open or closed inside a word.
std::optional<std::vector<TextArgument>> readWords(std::string_view arg);

// "left", "right", "up" or "down".
std::optional<SwipeDirection> parseDirection(std::string_view word);

}  // namespace driver
