#include "machining/generators/MetricWorm.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "GeneratorRun.h"

using namespace machining;
using namespace machining_test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// m, da, b, zs, ze, n, t, s of the small worked case.
FieldTexts metricWorm(std::initializer_list<std::pair<int, const char*>> changes = {}) {
    return formTextsWith({"1", "20", "0.6", "5", "-20", "1", "2.2", "0.5"}, changes);
}

const bool kMetricExamplesRegistered = registerWorkedExamples(
    {{&kMetricWormGCodeProgram, metricWorm()}, {&kMetricWormMacroProgram, metricWorm()}});

// The large case: module 5, depth of cut 0.1, tool 2, Z step 0.2, four starts.
FieldTexts largeWorm() {
    return formTexts({"5", "60", "2", "5", "-50", "4", "0.1", "0.2"});
}

// The pass lines' "G0 X.. Z.." starts, in order.
std::vector<std::string> metricPassStarts(const GeneratorRun& run) {
    std::vector<std::string> starts;
    for (size_t i = 3; i + 3 < run.lines.size(); i += 4) {
        starts.push_back(run.lines[i]);
    }
    return starts;
}

constexpr const char* kSmallProgram =
    "T0707\nS400 M3\nG0 X20. Z5.\n"
    "G0 X20. Z5.\nG32 Z-20. F3.14159 Q0\nG32 X22.\nG0 Z5.\n"
    "G0 X20. Z5.5\nG32 Z-20. F3.14159 Q0\nG32 X22.\nG0 Z5.5\n"
    "G0 X20. Z5.84923\nG32 Z-20. F3.14159 Q0\nG32 X22.\nG0 Z5.84923\n"
    "G0 X20. Z5.\nG32 Z-20. F3.14159 Q0\nG32 X22.\nG0 Z5.\n"
    "G0 X20. Z4.5\nG32 Z-20. F3.14159 Q0\nG32 X22.\nG0 Z4.5\n"
    "G0 X20. Z4.15077\nG32 Z-20. F3.14159 Q0\nG32 X22.\nG0 Z4.15077\n"
    "G0 X15.6 Z5.\nG32 Z-20. F3.14159 Q0\nG32 X22.\nG0 Z5.\n"
    "G0 X15.6 Z5.0485\nG32 Z-20. F3.14159 Q0\nG32 X22.\nG0 Z5.0485\n"
    "G0 X15.6 Z5.\nG32 Z-20. F3.14159 Q0\nG32 X22.\nG0 Z5.\n"
    "G0 X15.6 Z4.9515\nG32 Z-20. F3.14159 Q0\nG32 X22.\nG0 Z4.9515\n"
    "G0 X22.\nZ5.\nM30\n";

constexpr const char* kSmallMacro =
    "T0707\n"
    "S500 M3\n"
    "G0 X20. Z5.\n"
    "#14=2.2\n"
    "WHILE [#14 GE 0] DO1\n"
    "#15=0\n"
    "#18=[0.697+TAN[20]*#14*2-0.6]/2\n"
    "WHILE [#15 LT 360] DO2\n"
    "#17=0\n"
    "WHILE [#17 LE #18] DO3\n"
    "#50=15.6+#14*2\n"
    "#51=5+#17\n"
    "G0 X#50 Z#51\n"
    "G32 Z-20. F3.14159 Q[#15*1000]\n"
    "G32 X22.\n"
    "G0 Z#51\n"
    "IF [#17 EQ #18] GOTO3\n"
    "#17=#17+0.5\n"
    "IF [#17 GT #18] THEN #17=#18\n"
    "END3\n"
    "N3\n"
    "#17=0\n"
    "WHILE [#17 LE #18] DO3\n"
    "#50=15.6+#14*2\n"
    "#51=5-#17\n"
    "G0 X#50 Z#51\n"
    "G32 Z-20. F3.14159 Q[#15*1000]\n"
    "G32 X22.\n"
    "G0 Z#51\n"
    "IF [#17 EQ #18] GOTO4\n"
    "#17=#17+0.5\n"
    "IF [#17 GT #18] THEN #17=#18\n"
    "END3\n"
    "N4\n"
    "#15=#15+360\n"
    "END2\n"
    "IF [#14 EQ 0] GOTO1\n"
    "#14=#14-2.2\n"
    "IF [#14 LT 0] THEN #14=0\n"
    "END1\n"
    "N1\n"
    "G0 X22.\n"
    "Z5.\n"
    "M30\n";

}  // namespace

TEST(MetricWorm, FormRowsAndProgramNames) {
    EXPECT_THAT(kMetricWormRows, ElementsAre("模数", "齿顶圆直径", "刀具宽度", "Z向起点", "Z向终点",
                                             "线数", "X背吃刀量", "Z向借刀量"));
    EXPECT_EQ(kMetricWormGCodeProgram.programName, "公制蜗杆");
    EXPECT_EQ(kMetricWormMacroProgram.programName, "公制蜗杆宏程序");
}

TEST(MetricWorm, SmallCaseBothPrograms) {
    GeneratorRun run = runGenerator(kMetricWormGCodeProgram, metricWorm());
    ASSERT_FALSE(run.refusal) << *run.refusal;
    EXPECT_EQ(run.lines.size(), 46u);
    EXPECT_EQ(run.text, kSmallProgram);

    run = runGenerator(kMetricWormMacroProgram, metricWorm());
    ASSERT_FALSE(run.refusal) << *run.refusal;
    EXPECT_EQ(run.lines.size(), 44u);
    EXPECT_EQ(run.text, kSmallMacro);
}

TEST(MetricWorm, ChecksInOrderWithTheirMessages) {
    const struct {
        std::initializer_list<std::pair<int, const char*>> changes;
        const char* message;
    } cases[] = {
        {{{0, "0"}}, "模数数据错误!"},
        {{{1, "-20"}}, "齿顶圆直径错误!"},
        {{{2, ""}}, "刀具宽度错误!"},
        {{{3, ""}, {4, ""}}, "起点与终点矛盾!"},
        {{{4, "5"}}, "起点与终点矛盾!"},
        {{{5, "0.5"}}, "线数错误!"},
        {{{5, ""}}, "线数错误!"},
        {{{6, "0"}}, "背吃刀量错误!"},
        {{{7, ""}}, "借刀量数据错误!"},
        {{{7, "0.7"}}, "借刀量数据错误!"},
        // b typed as exactly 0.697 m reads slightly above the double product.
        {{{0, "2"}, {2, "1.394"}}, "刀宽不能大于牙底槽宽!"},
        {{{2, "0.7"}, {7, "0.7"}}, "刀宽不能大于牙底槽宽!"},
    };
    for (const auto& c : cases) {
        for (const ProgramVariant* variant : {&kMetricWormGCodeProgram, &kMetricWormMacroProgram}) {
            const GeneratorRun run = runGenerator(*variant, metricWorm(c.changes));
            EXPECT_EQ(run.refusal, c.message) << c.message;
            EXPECT_EQ(run.text, "");
        }
    }
    for (const ProgramVariant* variant : {&kMetricWormGCodeProgram, &kMetricWormMacroProgram}) {
        EXPECT_EQ(runGenerator(*variant, {}).refusal, "模数数据错误!");
        // One of zs and ze empty; s equal to b; m 10 with b 6.97.
        EXPECT_FALSE(runGenerator(*variant, metricWorm({{3, ""}})).refusal);
        EXPECT_FALSE(runGenerator(*variant, metricWorm({{4, ""}})).refusal);
        EXPECT_FALSE(runGenerator(*variant, metricWorm({{7, "0.6"}})).refusal);
        EXPECT_FALSE(
            runGenerator(*variant, metricWorm({{0, "10"}, {1, "100"}, {2, "6.97"}})).refusal);
    }
}

TEST(MetricWorm, StartsAndLead) {
    const struct {
        const char* starts;
        std::vector<std::string> threading;  // the threading lines of the first passes
    } cases[] = {
        {"1.5", {"G32 Z-20. F4.71239 Q0", "G32 Z-20. F4.71239 Q240000"}},
        {"3",
         {"G32 Z-20. F9.42478 Q0", "G32 Z-20. F9.42478 Q120000", "G32 Z-20. F9.42478 Q240000"}},
    };
    for (const auto& c : cases) {
        const GeneratorRun run = runGenerator(kMetricWormGCodeProgram, metricWorm({{5, c.starts}}));
        ASSERT_FALSE(run.refusal);
        // Each start cuts three passes a side at the first level and two at the root.
        std::vector<std::string> threading;
        for (size_t pass = 0; pass < c.threading.size(); ++pass) {
            threading.push_back(run.lines[3 + pass * 6 * 4 + 1]);
        }
        EXPECT_EQ(threading, c.threading) << c.starts;
        EXPECT_EQ(run.lines.size(), 6 + c.threading.size() * (6 + 4) * 4) << c.starts;
    }
    // A whole number of starts whose running angle lands just under 360 is still that many.
    const GeneratorRun run = runGenerator(kMetricWormGCodeProgram, metricWorm({{5, "13"}}));
    std::set<std::string> angles;
    for (const std::string& line : run.lines) {
        if (line.starts_with("G32 Z")) {
            angles.insert(line.substr(line.find(" Q")));
        }
    }
    EXPECT_EQ(angles.size(), 13u);
    EXPECT_EQ(run.lines.size(), 6 + 13 * (6 + 4) * 4u);
}

TEST(MetricWorm, LevelsFromTheTipToTheRoot) {
    // A depth of cut beyond 2.2 m: the tip and the root only.
    GeneratorRun run = runGenerator(kMetricWormGCodeProgram, metricWorm({{6, "5"}}));
    EXPECT_EQ(run.text, kSmallProgram);
    // A tip diameter below 4.4 m passes; the root level then has a negative X.
    run = runGenerator(kMetricWormGCodeProgram,
                       formTexts({"5", "10", "2", "5", "-50", "1", "30", "2"}));
    ASSERT_FALSE(run.refusal);
    EXPECT_EQ(run.lines[3], "G0 X10. Z5.");
    // The last pass: the root level's minus side at w = (3.485 - 2) / 2.
    EXPECT_THAT(linesAt(run.lines, run.lines.size() - 7, 4),
                ElementsAre("G0 X-12. Z4.2575", "G32 Z-50. F15.708 Q0", "G32 X12.", "G0 Z4.2575"));
}

TEST(MetricWorm, LargeCase) {
    const GeneratorRun run = runGenerator(kMetricWormGCodeProgram, largeWorm());
    ASSERT_FALSE(run.refusal);
    EXPECT_EQ(run.lines.size(), 53'990u);
    std::vector<std::string> levels;
    for (const std::string& start : metricPassStarts(run)) {
        const std::string x = start.substr(0, start.find(' ', 4));
        if (levels.empty() || levels.back() != x) {
            levels.push_back(x);
        }
    }
    ASSERT_EQ(levels.size(), 111u);
    EXPECT_EQ(levels.front(), "G0 X60.");
    EXPECT_EQ(levels.back(), "G0 X38.");
    EXPECT_THAT(linesAt(run.lines, 53'987, 3), ElementsAre("G0 X62.", "Z5.", "M30"));
    // The macro program stays at 44 lines.
    EXPECT_EQ(runGenerator(kMetricWormMacroProgram, largeWorm()).lines.size(), 44u);
}

// Inputs that the checks let through but whose G-code program would never end, or end past a
// million lines. The macro program is 44 lines whatever the numbers.
TEST(MetricWorm, EndlessOrHugeProgramsAreRefused) {
    const struct {
        const char* what;
        std::initializer_list<std::pair<int, const char*>> changes;
    } cases[] = {
        {"a Z step of a millionth", {{7, "0.000001"}}},
        {"ten million starts", {{5, "10000000"}}},
        {"a depth of cut too small to change the height",
         {{0, "1e20"}, {1, "1e21"}, {2, "1"}, {6, "1"}}},
    };
    for (const auto& c : cases) {
        GeneratorRun run = runGenerator(kMetricWormGCodeProgram, metricWorm(c.changes));
        EXPECT_EQ(run.refusal, std::string(kProgramTooLongMessage)) << c.what;
        EXPECT_EQ(run.text, "") << c.what;
        run = runGenerator(kMetricWormMacroProgram, metricWorm(c.changes));
        EXPECT_FALSE(run.refusal) << c.what;
        EXPECT_EQ(run.lines.size(), 44u) << c.what;
    }
    // Infinitely many starts, or an infinite module, fail their own checks in both programs.
    for (const ProgramVariant* variant : {&kMetricWormGCodeProgram, &kMetricWormMacroProgram}) {
        EXPECT_EQ(runGenerator(*variant, metricWorm({{5, "1e39"}})).refusal, "线数错误!");
        EXPECT_EQ(
            runGenerator(*variant, metricWorm({{0, "1e39"}, {2, "1e39"}, {7, "1e39"}})).refusal,
            "模数数据错误!");
    }
}
