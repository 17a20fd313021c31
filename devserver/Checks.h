#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/Limits.h"

namespace devserver {

// A mainland mobile number: 11 digits beginning with 1.
bool isMobileNumber(std::string_view text);

// The code point that begins at byte `at` of UTF-8 text, and its length in bytes; nothing when
// the bytes there are not well-formed UTF-8.
struct CodePoint {
    std::uint32_t value;
    std::size_t bytes;
};
std::optional<CodePoint> codePointAt(std::string_view text, std::size_t at);

// The number of characters (code points) of well-formed UTF-8 text without control characters
// (line breaks and tabs allowed when `multiline`); nothing for any other text. Texts that go back
// out in JSON replies are checked with it.
std::optional<std::size_t> printableLength(std::string_view text, bool multiline = false);

// The length in UTF-16 units, as the app counts a password; nothing for text that is not UTF-8.
std::optional<std::size_t> utf16Length(std::string_view text);

// Why a text a person typed for others to read is refused, `what` naming it ("title not
// printable", "title blank", "title over 25 UTF-16 units"); nothing when it is printable (line
// breaks and tabs allowed when `multiline`), not only blanks, and within its limit.
std::optional<std::string> typedTextRefusal(std::string_view what, std::string_view text,
                                            const protocol::TextLimit& limit,
                                            bool multiline = false);
// "over 25 UTF-16 units", "over 500 characters".
std::string overLimit(const protocol::TextLimit& limit);

}  // namespace devserver
