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
