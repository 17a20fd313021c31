#pragma once

#include <cstddef>
#include <cstdint>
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

// The phone counts text in UTF-16 units, and so do the limits of what a person types: a character
// beyond the basic plane (an emoji) is two units, any other one.
constexpr std::size_t utf16Units(char32_t character) {
    return character > 0xFFFF ? 2 : 1;
}
constexpr std::size_t utf16Length(std::u32string_view characters) {
    std::size_t units = 0;
    for (const char32_t c : characters) {
        units += utf16Units(c);
    }
    return units;
}
// How many of the characters fit in `units` UTF-16 units; a character of two units is never cut in
// half.
constexpr std::size_t charactersWithinUtf16(std::u32string_view characters, std::size_t units) {
    std::size_t used = 0;
    std::size_t count = 0;
    for (const char32_t c : characters) {
        if (used + utf16Units(c) > units) {
            break;
        }
        used += utf16Units(c);
        ++count;
    }
    return count;
}

// The bytes of the UTF-8 sequence that `lead` begins (1 for a byte that begins none).
constexpr std::size_t utf8SequenceBytes(std::uint8_t lead) {
    if ((lead & 0xE0) == 0xC0) {
        return 2;
    }
    if ((lead & 0xF0) == 0xE0) {
        return 3;
    }
    if ((lead & 0xF8) == 0xF0) {
        return 4;
    }
    return 1;
}

// UTF-8 text counted in characters (code points) and in UTF-16 units, without decoding it: a
// sequence of four bytes is a character beyond the basic plane. A byte that begins no whole
// sequence counts as one character of one unit, however the sequence breaks off.
struct TextLength {
    std::size_t characters = 0;
    std::size_t utf16Units = 0;
};
constexpr TextLength textLength(std::string_view utf8) {
    TextLength length;
    std::size_t at = 0;
    while (at < utf8.size()) {
        const std::size_t bytes = utf8SequenceBytes(static_cast<std::uint8_t>(utf8[at]));
        bool whole = at + bytes <= utf8.size();
        for (std::size_t i = 1; whole && i < bytes; ++i) {
            whole = (static_cast<std::uint8_t>(utf8[at + i]) & 0xC0) == 0x80;
        }
        ++length.characters;
        length.utf16Units += whole && bytes == 4 ? 2 : 1;
        at += whole ? bytes : 1;
    }
    return length;
}
constexpr std::size_t utf16Length(std::string_view utf8) {
    return textLength(utf8).utf16Units;
}

}  // namespace core
