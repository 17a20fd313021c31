#include "machining/generators/ProgramText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>

using namespace machining;

TEST(ProgramText, ReadsTheLongestDecimalPrefixInSinglePrecision) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"", 0.0},
        {"abc", 0.0},
        {"  12.5mm", 12.5},
        {"-3", -3.0},
        {"+.5", 0.5},
        {".", 0.0},
        {"1.2.3", 1.2f},
        {"0.1", static_cast<double>(0.1f)},
        {"2e3", 2000.0},
        {"2e", 2.0},
        {"2e+", 2.0},
        {"nan", 0.0},
        {"inf", 0.0},
        {"0x10", 0.0},
        {"1e39", std::numeric_limits<double>::infinity()},
        {"1e-50", 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readField(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(ProgramText, PrintsAsCDoesInTheCLocaleWhateverTheProcessLocale) {
    const double values[] = {0.0, -0.0,     1.0,  0.1,        1e-5,    0.0001,    123456.0,
                             1e6, 999999.5, -2.5, 3.14159265, 1.0 / 3, 1234567.0, 0.00012345};
    char expected[64];
    for (double v : values) {
        std::snprintf(expected, sizeof expected, "%g", v);
        EXPECT_EQ(formatG(v), expected);
        std::snprintf(expected, sizeof expected, "%.3f", v);
        EXPECT_EQ(formatFixed3(v), expected);
    }
    // A decimal-comma locale changes printf, not us.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") || std::setlocale(LC_ALL, "fr_FR.UTF-8")) {
        EXPECT_EQ(formatG(2.5), "2.5");
        EXPECT_EQ(formatFixed3(2.5), "2.500");
        EXPECT_EQ(readField("2.5"), 2.5);
        std::setlocale(LC_ALL, "C");
    }
}

TEST(ProgramText, StartAngles) {
    EXPECT_EQ(startAngles(1), (std::vector<double>{0}));
    EXPECT_EQ(startAngles(2.5), (std::vector<double>{0, 144, 288}));
    // The running sum of 360/n lands just under 360 for these; still exactly n starts.
    for (int n : {3, 7, 13, 19, 25, 49}) {
        EXPECT_EQ(startAngles(n).size(), static_cast<size_t>(n)) << n;
        EXPECT_EQ(startCount(n), n);
    }
    EXPECT_EQ(startCount(0), 0);
    EXPECT_EQ(startCount(-2), 0);
    // A whole count beyond any long long saturates instead of overflowing.
    EXPECT_EQ(startCount(1e30), std::numeric_limits<long long>::max());
}
