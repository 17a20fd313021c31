#include "machining/generators/ProgramText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <vector>

#include "machining/generators/Generator.h"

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
    const double values[] = {0.0,     -0.0, 1.0,        0.1,     0.0001,   -2.5,    3.14159265,
                             1.0 / 3, 1e-4, 0.00012345, 123456., 999999.4, -99999.9};
    char expected[64];
    for (double v : values) {
        std::snprintf(expected, sizeof expected, "%g", v);
        EXPECT_EQ(formatNumber(v), expected);
        std::snprintf(expected, sizeof expected, "%.3f", v);
        EXPECT_EQ(formatFixed3(v), expected);
    }
    // A decimal-comma locale changes printf, not us.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") || std::setlocale(LC_ALL, "fr_FR.UTF-8")) {
        EXPECT_EQ(formatNumber(2.5), "2.5");
        EXPECT_EQ(formatNumber(1e-5), "0");
        EXPECT_EQ(formatFixed3(2.5), "2.500");
        EXPECT_EQ(readField("2.5"), 2.5);
        std::setlocale(LC_ALL, "C");
    }
}

// Where "%g" would write an exponent: fixed notation, at most four decimals, no trailing zeros,
// 0 for what rounds to zero.
TEST(ProgramText, WritesNoExponent) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {-2.98023e-08, "0"},  // the float noise of a sum that should be 0
        {1.53081e-16, "0"},       {1e-5, "0"},
        {-0.00004, "0"},          {0.00006, "0.0001"},
        {-0.000051, "-0.0001"},   {1e6, "1000000"},
        {-1234567.0, "-1234567"}, {1234567.891, "1234567.891"},
        {999999.5, "999999.5"},   {1e20, "100000000000000000000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatNumber(c.value), c.text) << c.value;
    }
    // A value that is not finite has no text.
    std::string text = "X";
    for (double v : {HUGE_VAL, -HUGE_VAL, std::nan("")}) {
        EXPECT_FALSE(appendNumber(text, v));
        EXPECT_FALSE(appendFixed3(text, v));
    }
    EXPECT_EQ(text, "X");
    EXPECT_EQ(formatNumber(3.4e38).size(), 39u);
}

// The writer's Q word counts whole thousandths of a degree; a number that is not finite drops
// its line and every later one, and the variant refuses the program.
TEST(ProgramText, StartAngleWordAndNonFiniteNumbers) {
    StringSink sink;
    ProgramWriter out(sink);
    for (const double q : {0.0, 180.0, 360.0 / 7, 2 * 360.0 / 7, 144.0, -0.0001}) {
        out.startAngle(q).endLine();
    }
    EXPECT_EQ(sink.text, "Q0\nQ180000\nQ51429\nQ102857\nQ144000\nQ0\n");
    EXPECT_FALSE(sink.nonFinite());

    const ProgramVariant broken{
        "坏", {"T0707", "S500 M3"}, [](const FieldTexts&, FramedProgram& program) -> Refusal {
            return program.write(
                [](ProgramWriter& w) { (w << "G0 X" << HUGE_VAL << " Z1.").endLine(); });
        }};
    StringSink written;
    EXPECT_EQ(broken.generate({}, written), std::string(kNumberOutOfRangeMessage));
    EXPECT_EQ(written.text, "T0707\nS500 M3\n");
    EXPECT_TRUE(written.nonFinite());
    // The same sink serves the next program afresh.
    written.text.clear();
    EXPECT_EQ(ProgramVariant({"好",
                              {"T0707", "S500 M3"},
                              [](const FieldTexts&, FramedProgram& program) -> Refusal {
                                  return program.write([](ProgramWriter&) {});
                              }})
                  .generate({}, written),
              std::nullopt);
    EXPECT_FALSE(written.nonFinite());
}

// Every program in its frame: the program's own lines before the tool line and between the tool
// and spindle lines where it has them, "M30" last. It is counted before a line is written: one
// that would never end is refused as too long, one its generator refuses while counted is
// refused, and the sink hears of neither.
TEST(ProgramText, TheFrameAndTheCountedLines) {
    const ProgramVariant framed{
        "框", {"T0303", "S50 M3"}, [](const FieldTexts& fields, FramedProgram& program) -> Refusal {
            if (fields.empty()) {
                return program.write([](ProgramWriter& w) { w.line("G0 X1."); });
            }
            return program.write([](ProgramWriter& w) { w.line("#1=2"); },
                                 [](ProgramWriter& w) { w.line("G0 X2."); },
                                 [](ProgramWriter& w) { w.line("G0 X1."); });
        }};
    StringSink plain;
    EXPECT_EQ(framed.generate({}, plain), std::nullopt);
    EXPECT_EQ(plain.text, "T0303\nS50 M3\nG0 X1.\nM30\n");
    StringSink full;
    EXPECT_EQ(framed.generate({{101, "1"}}, full), std::nullopt);
    EXPECT_EQ(full.text, "#1=2\nT0303\nG0 X2.\nS50 M3\nG0 X1.\nM30\n");

    struct Refuses final : ProgramSink {
        void write(std::string_view) override { ADD_FAILURE() << "a line was written"; }
    } nothing;
    const ProgramVariant endless{
        "无尽", {"T0707", "S500 M3"}, [](const FieldTexts&, FramedProgram& program) -> Refusal {
            return program.write([](ProgramWriter& w) {
                for (;;) {
                    w.line("G0 X1.");
                }
            });
        }};
    EXPECT_EQ(endless.generate({}, nothing), std::string(kProgramTooLongMessage));
    const ProgramVariant refused{
        "拒", {"T0707", "S500 M3"}, [](const FieldTexts&, FramedProgram& program) -> Refusal {
            return program.write([](ProgramWriter& w) -> Refusal {
                w.line("G0 X1.");
                return "太细!";
            });
        }};
    EXPECT_EQ(refused.generate({}, nothing), "太细!");
}

TEST(ProgramText, StartAngles) {
    const auto startAngles = [](double starts) {
        std::vector<double> angles;
        for (const double q : StartAngles(starts)) {
            angles.push_back(q);
        }
        return angles;
    };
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
