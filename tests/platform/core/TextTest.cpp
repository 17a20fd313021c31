/*
 * Checks the text helpers through case tables: trimming of surrounding whitespace, quoting that
 * escapes quotes, backslashes and control bytes while leaving other UTF-8 as it is, quoting of a
 * text's start cut between characters, ASCII-only case folding, and UTF-16 lengths and cuts.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

#include "platform/core/Text.h"

TEST(Text, TrimmedDropsSpacesTabsAndLineBreaksAroundOnly) {
    const struct {
        std::string_view in;
        std::string_view out;
    } cases[] = {
        {"", ""},
        {" \t\r\n", ""},
        {"tap", "tap"},
        {"  tap OK\r\n", "tap OK"},
        {"\ta  b\t", "a  b"},
        {"x ", "x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::trimmed(c.in), c.out) << '"' << c.in << '"';
    }
}

TEST(Text, QuotedEscapesWhatWouldBreakTheLine) {
    const struct {
        std::string_view in;
        std::string_view out;
    } cases[] = {
        {"", R"("")"},
        {"加工库", R"("加工库")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"a\\b", R"("a\\b")"},
        {"1\n2\t3\r", R"("1\n2\t3\r")"},
        {std::string_view("\x1b[2J\0\x7f", 6), R"("\x1b[2J\x00\x7f")"},
        {"车工 \"A\\B\"", R"("车工 \"A\\B\"")"},
    };
    // Control bytes without a short escape, and DEL, print as \xNN; the case's string_view has an
    // explicit length of 6 so the embedded NUL is kept.
    for (const auto& c : cases) {
        EXPECT_EQ(core::quoted(c.in), c.out);
    }
    // escaped gives the same escapes without the surrounding quotes.
    EXPECT_EQ(core::escaped("a\x1b]0;t\x07"), R"(a\x1b]0;t\x07)");
}

// A whole program is printed by its start and its length, cut between characters.
TEST(Text, QuotedStartCutsALongTextBetweenCharacters) {
    // The limit counts characters: nine fit exactly and print whole, ten are cut to nine with the
    // total appended, and two Han characters count as two, not as their six bytes.
    EXPECT_EQ(core::quotedStart("T0707\nM30", 9), R"("T0707\nM30")");
    EXPECT_EQ(core::quotedStart("T0707\nM30\n", 9), R"("T0707\nM30" ... (10 characters))");
    EXPECT_EQ(core::quotedStart("螺纹编程", 2), R"("螺纹" ... (4 characters))");
    // With no limit given, 200 characters are kept, as the 201-character text shows.
    EXPECT_EQ(core::quotedStart(std::string(201, 'X')),
              '"' + std::string(200, 'X') + "\" ... (201 characters)");
}

TEST(Text, AsciiCaseFoldingLeavesOtherBytesAlone) {
    // Only A to Z are folded; the bytes of the non-ASCII letter are left as they are.
    EXPECT_EQ(core::asciiLowered("HTTPS://Example.COM/É"), "https://example.com/É");
    EXPECT_TRUE(core::equalsIgnoringAsciiCase("Content-Type", "content-TYPE"));
    EXPECT_FALSE(core::equalsIgnoringAsciiCase("Content-Type", "Content-Typ"));
    EXPECT_FALSE(core::equalsIgnoringAsciiCase("[", "{"));  // not letters: 0x5B and 0x7B
    EXPECT_TRUE(core::startsWithIgnoringAsciiCase("HTTP://x", "http://"));
    EXPECT_FALSE(core::startsWithIgnoringAsciiCase("http", "http://"));
}

// The one UTF-16 count, of decoded characters and of UTF-8 text alike; malformed UTF-8 is the
// protocol test's (TextLimits).
TEST(Text, Utf16CutsCountUnitsAndNeverSplitAPair) {
    const std::u32string text = U"车床\U0001F527刀";  // the spanner takes two units
    // Two BMP characters, one of two units, then one more: 5 units for 4 characters, from decoded
    // and UTF-8 text alike.
    EXPECT_EQ(core::utf16Length(text), 5u);
    EXPECT_EQ(core::utf16Length(std::string_view("车床\U0001F527刀")), 5u);
    // Pairs of a unit budget and the characters that fit: at 3 units the spanner's pair does not
    // fit whole, so only two characters count; 9 exceeds the 5 units and gives all 4.
    const std::pair<size_t, size_t> cases[] = {{0, 0}, {2, 2}, {3, 2}, {4, 3}, {5, 4}, {9, 4}};
    for (const auto& [units, characters] : cases) {
        EXPECT_EQ(core::charactersWithinUtf16(text, units), characters) << units;
    }
}
