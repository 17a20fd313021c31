#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace core {

// The text without the spaces, tabs and line breaks around it.
std::string_view trimmed(std::string_view text);

// ASCII case folding, the same whatever the C library's locale: for schemes, header names and
// markup, never for what a person wrote.
constexpr char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
std::string asciiLowered(std::string_view text);
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);
bool startsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix);

// The value of a hexadecimal digit (either case), or -1.
int hexDigitValue(char c);
// An address or form text read back to its bytes: "%20" (and, for form fields, "+") becomes a
// space. A broken escape stays as it is.
std::string percentDecoded(std::string_view text, bool plusIsSpace = false);

// The text with `"`, `\` and control characters (below U+0020, and DEL) escaped as C writes them
// (\n, \t, \r, \x1b), so that printing it cannot move a terminal's cursor or send it commands.
std::string escaped(std::string_view text);
// escaped(text) in double quotes: how the screen text and the service stand-ins print a text.
std::string quoted(std::string_view text);
// quoted(text) for a text that may be a whole program: past `characters` (UTF-8 characters), its
// start quoted and then how long it is: `"T0707\nS500 M3..." ... (17529742 characters)`.
std::string quotedStart(std::string_view text, std::size_t characters = 200);

}  // namespace core
