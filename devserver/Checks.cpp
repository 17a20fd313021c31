/*
 * Decodes UTF-8 one code point at a time and builds text checks on that decoding: forEachCodePoint
 * walks a text through codePointAt, and printableLength and utf16Length refuse malformed text
 * through it before counting. typedTextRefusal applies the printable, blank and limit checks in
 * that order, returns the first that fails, and phrases the limit with overLimit.
 */
#include "devserver/Checks.h"

#include <cstdint>

#include "platform/core/Text.h"

namespace devserver {

namespace {

// Calls `each` with every code point of well-formed UTF-8; false at the first malformed byte.
template <typename F>
bool forEachCodePoint(std::string_view text, F&& each) {
    for (std::size_t i = 0; i < text.size();) {
        const auto point = codePointAt(text, i);
        // A malformed sequence ends the walk at once; otherwise i moves past the whole sequence to
        // the next lead byte.
        if (!point) {
            return false;
        }
        each(point->value);
        i += point->bytes;
    }
    return true;
}

}  // namespace

std::optional<CodePoint> codePointAt(std::string_view text, std::size_t at) {
    if (at >= text.size()) {
        return std::nullopt;
    }
    const auto lead = static_cast<unsigned char>(text[at]);
    std::uint32_t point;
    std::size_t extra;
    std::uint32_t least;
    // The lead byte fixes how many continuation bytes follow and the smallest value that length
    // may hold; e.g. E4 B8 AD: 0xE4 gives point 4 and extra 2, and the loop makes
    // (4<<6|0x38)<<6|0x2D = 0x4E2D in 3 bytes.
    if (lead < 0x80) {
        point = lead, extra = 0, least = 0;
    } else if ((lead & 0xE0) == 0xC0) {
        point = lead & 0x1F, extra = 1, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        point = lead & 0x0F, extra = 2, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        point = lead & 0x07, extra = 3, least = 0x10000;
    } else {
        return std::nullopt;
    }
    if (at + extra >= text.size()) {
        return std::nullopt;
    }
    for (std::size_t k = 1; k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80) {
            return std::nullopt;
        }
        point = (point << 6) | (next & 0x3F);
    }
    // Refuses overlong forms (C0 80 decodes to 0, under least 0x80), values past U+10FFFF, and the
    // UTF-16 surrogate range.
    if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
        return std::nullopt;
    }
    return CodePoint{point, extra + 1};
}

bool isMobileNumber(std::string_view text) {
    if (text.size() != 11 || text[0] != '1') {
        return false;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

std::optional<std::size_t> printableLength(std::string_view text, bool multiline) {
    std::size_t count = 0;
    bool printable = true;
    const bool wellFormed = forEachCodePoint(text, [&](std::uint32_t point) {
        // Every code point is counted, but printable stays true only while no C0 control, DEL or
        // C1 control (0x80 to 0x9F) has appeared; LF, CR and tab pass when multiline.
        const bool lineBreak = multiline && (point == '\n' || point == '\r' || point == '\t');
        printable =
            printable &&
            (lineBreak || (point >= 0x20 && point != 0x7F && !(point >= 0x80 && point < 0xA0)));
        ++count;
    });
    if (!wellFormed || !printable) {
        return std::nullopt;
    }
    return count;
}

std::optional<std::size_t> utf16Length(std::string_view text) {
    if (!forEachCodePoint(text, [](std::uint32_t) {})) {
        return std::nullopt;
    }
    return core::utf16Length(text);
}

std::optional<std::string> typedTextRefusal(std::string_view what, std::string_view text,
                                            const protocol::TextLimit& limit, bool multiline) {
    const std::string named(what);
    if (!printableLength(text, multiline)) {
        return named + " not printable";
    }
    // Text of only spaces, tabs and line breaks counts as blank, and so does empty text.
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        return named + " blank";
    }
    if (!protocol::fits(text, limit)) {
        return named + " " + overLimit(limit);
    }
    return std::nullopt;
}

std::string overLimit(const protocol::TextLimit& limit) {
    return "over " + std::to_string(limit.most) +
           (limit.counting == protocol::Counting::Characters ? " characters" : " UTF-16 units");
}

}  // namespace devserver
