#include <gtest/gtest.h>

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

TEST(Text, QuoteEscapesQuotesBackslashesAndControlCharactersOnly) {
    EXPECT_EQ(core::quote(""), R"("")");
    EXPECT_EQ(core::quote("车工 \"A\\B\""), R"("车工 \"A\\B\"")");
    EXPECT_EQ(core::quote("\n\t\r\x1b[2J\x7f\x01"), R"("\n\t\r\x1b[2J\x7f\x01")");
    EXPECT_EQ(core::escaped("a\x1b]0;t\x07"), R"(a\x1b]0;t\x07)");
}
