/*
 * Byte-level text helpers that ignore the C locale: trimming, ASCII case folding and comparison,
 * percent decoding, and C-style escaping for printing. quoted() builds on escaped(), and
 * quotedStart() on quoted(), cutting a long text at a UTF-8 character boundary and adding its full
 * character count.
 */
#include "platform/core/Text.h"

#include <algorithm>
#include <cstdio>

namespace core {

std::string_view trimmed(std::string_view text) {
    // A loop of its own: the search for any of a set of characters looks up each one in the set.
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t first = 0;
    size_t end = text.size();
    while (first < end && space(text[first])) {
        ++first;
    }
    while (end > first && space(text[end - 1])) {
        --end;
    }
    // When the text is all spaces, first reaches end and the view is empty; the result points into
    // the caller's buffer.
    return text.substr(first, end - first);
}

std::string asciiLowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), asciiLower);
    return out;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    // The sizes are compared first, since this form of std::equal reads as many bytes of b as a
    // has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return asciiLower(x) == asciiLower(y);
           });
}

bool startsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           equalsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::string percentDecoded(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // '+' is tested before '%', so a decoded "%2B" is appended as '+' and never becomes a
        // space. An escape needs two hex digits after '%': "%41" gives 'A', while a trailing "%4"
        // or "%zz" is copied byte by byte.
        if (plusIsSpace && text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hexDigitValue(text[i + 1]) >= 0 &&
                   hexDigitValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexDigitValue(text[i + 1]) * 16 + hexDigitValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                // Tested on the unsigned byte, so UTF-8 bytes of 0x80 and above pass through
                // unchanged; ESC prints as \x1b, four characters that fit the buffer with its
                // terminator.
                if (byte < 0x20 || byte == 0x7F) {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\x%02x", byte);
                    out += buffer;
                } else {
                    out += c;
                }
        }
    }
    return out;
}

std::string quoted(std::string_view text) {
    return '"' + escaped(text) + '"';
}

std::string quotedStart(std::string_view text, std::size_t characters) {
    // A character starts at every byte that does not continue one.
    std::size_t count = 0;
    std::size_t cut = text.size();
    for (std::size_t i = 0; i < text.size(); ++i) {
        // count grows only at lead bytes: with characters = 2 and "abc", the third character
        // starts at byte 2, so cut = 2, and the loop goes on to count all 3. Empty text keeps cut
        // equal to its size.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && count++ == characters) {
            cut = i;
        }
    }
    if (cut == text.size()) {
        return quoted(text);
    }
    return quoted(text.substr(0, cut)) + " ... (" + std::to_string(count) + " characters)";
}

}  // namespace core
