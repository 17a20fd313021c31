#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace devserver {

// A mainland mobile number: 11 digits beginning with 1.
bool isMobileNumber(std::string_view text);

// The number of characters (code points) of well-formed UTF-8 text without control characters
// (line breaks and tabs allowed when `multiline`); nothing for any other text. Texts that go back
// out in JSON replies are checked with it.
std::optional<std::size_t> printableLength(std::string_view text, bool multiline = false);

// The length in UTF-16 units, as the app counts a password; nothing for text that is not UTF-8.
std::optional<std::size_t> utf16Length(std::string_view text);

}  // namespace devserver
