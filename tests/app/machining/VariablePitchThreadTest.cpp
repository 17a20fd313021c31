/*
 * Checks the outer and inner rectangular variable-pitch thread programs by building each page's
 * eleven fields from the worked example with some rows replaced, then comparing the written lines,
 * refusal messages and line counts. Rows are addressed by index in the page's row order: the outer
 * page uses its default tags and the inner page starts at 1001. The tests pin the row labels and
 * program names, both worked programs, the order of the input checks and their boundary values,
 * how passes, turns and run-out lines vary with the inputs, and the refusals of endless or
 * over-long programs.
 */
#include "machining/generators/VariablePitchThread.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "GeneratorRun.h"

using namespace machining;
using namespace machining_test;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// d1 (or D), h, zs, P0, dP, W0, P1, b, s, t, e of the worked example.
FieldTexts outer(std::initializer_list<std::pair<int, const char*>> changes = {}) {
    // Each change pairs a row index with its new text, e.g. {8, "0"} sets s to 0; the other rows
    // keep the example values.
    return formTextsWith({"20", "2", "5", "6", "1", "3", "8", "2", "1", "1", "2"}, changes);
}

FieldTexts inner(std::initializer_list<std::pair<int, const char*>> changes = {}) {
    // The inner page differs only in the diameter, 30 instead of 20.
    return formTextsWith({"30", "2", "5", "6", "1", "3", "8", "2", "1", "1", "2"}, changes, 1001);
}

// The inner page with pitches written as decimals, read the same under any locale.
const bool kVariablePitchExamplesRegistered =
    registerWorkedExamples({{&kVariablePitchOuterProgram, outer()},
                            {&kVariablePitchInnerProgram, inner({{3, "6.0"}, {8, "1.0"}})}});

}  // namespace

TEST(VariablePitchThread, FormRowsAndProgramNames) {
    // The label order is the index order that outer(), inner() and the check cases rely on.
    EXPECT_THAT(
        kVariablePitchOuterRows,
        ElementsAre("螺纹小径", "牙高", "Z向安全定位起点", "初始螺距", "螺距增量", "首牙槽宽",
                    "终止螺距", "刀宽", "Z向每次借刀量", "X单边借刀量", "Z向终点安全距离"));
    EXPECT_THAT(
        kVariablePitchInnerRows,
        ElementsAre("螺纹大径", "牙高", "Z向安全定位起点", "初始螺距", "螺距增量", "首牙槽宽",
                    "终止螺距", "刀宽", "Z向每次借刀量", "背吃刀量", "Z向终点安全距离"));
    EXPECT_EQ(kVariablePitchOuterProgram.programName, "矩形变螺距外螺纹");
    EXPECT_EQ(kVariablePitchInnerProgram.programName, "矩形变螺距内螺纹");
}

TEST(VariablePitchThread, OuterWorkedExample) {
    const GeneratorRun run = runGenerator(kVariablePitchOuterProgram, outer());
    ASSERT_FALSE(run.refusal) << *run.refusal;
    // 4 header lines + 3 depth levels × 4 passes × 8 lines + M30 = 101. With h 2 and t 1 the
    // levels are X24, X22 and X20.
    ASSERT_EQ(run.lines.size(), 101u);
    EXPECT_EQ(run.text.back(), '\n');
    EXPECT_THAT(linesAt(run.lines, 0, 4), ElementsAre("T0707", "S500 M3", "G0 X24.", "G0 Z5."));
    // Three levels of four passes, eight lines a pass.
    EXPECT_THAT(linesAt(run.lines, 4, 8),
                ElementsAre("X24.", "G32 W-5.000 F5.", "G32 W-6.000 F6.", "G32 W-7.000 F7.",
                            "G32 W-8.000 F8.", "G32 W-4.000 F8.", "G0 X26.", "Z5."));
    // Later passes of a level shift the groove turns (pitches 5.667, 6.667 …) and lengthen the
    // last W from 4 to 5.
    EXPECT_THAT(
        linesAt(run.lines, 12, 8),
        ElementsAre("X24.", "G32 W-5.000 F5.", "G32 W-5.667 F5.66667", "G32 W-6.667 F6.66667",
                    "G32 W-7.667 F7.66667", "G32 W-5.000 F8.", "G0 X26.", "Z5."));
    EXPECT_THAT(linesAt(run.lines, 28, 8),
                ElementsAre("X24.", "G32 W-5.000 F5.", "G32 W-5.000 F5.", "G32 W-6.000 F6.",
                            "G32 W-7.000 F7.", "G32 W-7.000 F8.", "G0 X26.", "Z5."));
    // Each level starts 32 lines after the previous one: 4 passes of 8 lines.
    EXPECT_EQ(run.lines[36], "X22.");
    EXPECT_EQ(run.lines[68], "X20.");
    EXPECT_EQ(run.lines[100], "M30");
}

TEST(VariablePitchThread, InnerWorkedExample) {
    const GeneratorRun run = runGenerator(kVariablePitchInnerProgram, inner());
    ASSERT_FALSE(run.refusal) << *run.refusal;
    // The inner header is one line shorter, so 3 + 96 + 1 = 100. Its levels run outward from X26
    // to X30, the major diameter.
    ASSERT_EQ(run.lines.size(), 100u);
    EXPECT_THAT(linesAt(run.lines, 0, 11),
                ElementsAre("T0909", "S100 M4", "G0 Z5.", "G0 X26.", "G32 W-5.000 F5.000",
                            "G32 W-6.000F6.000", "G32 W-7.000 F7.000", "G32 W-8.000 F8.000",
                            "G32 W-4.000 F8.000", "G0 X25.", "Z5."));
    EXPECT_EQ(run.lines[35], "G0 X28.");
    EXPECT_EQ(run.lines[67], "G0 X30.");
    EXPECT_EQ(run.lines[99], "M30");
}

// Each case changes only the rows it names, so the first failing check is the one shown. The case
// emptying both P0 and dP shows the increment is checked first. A diameter of 2 or 1.5 against a
// thread height of 2 is refused after every other field check.
TEST(VariablePitchThread, ChecksInOrderWithTheirMessages) {
    const struct {
        std::initializer_list<std::pair<int, const char*>> changes;
        const char* outerMessage;
        const char* innerMessage;
    } cases[] = {
        {{{0, "0"}}, "螺纹小径错误!", "螺纹大径错误!"},
        {{{0, "-1"}}, "螺纹小径错误!", "螺纹大径错误!"},
        {{{1, ""}}, "牙高错误!", "牙高错误!"},
        {{{2, "0"}}, "Z向安全起点需大于0!", "Z向安全起点需大于0!"},
        {{{4, "0"}}, "螺距增量需大于0!", "螺距增量需大于0!"},
        // dP is tested before P0.
        {{{3, ""}, {4, ""}}, "螺距增量需大于0!", "螺距增量需大于0!"},
        {{{5, "0"}}, "首牙槽宽数据需大于0!", "首牙槽宽数据需大于0!"},
        {{{3, "3"}}, "初始螺距有误!", "初始螺距有误!"},
        {{{3, "-6"}}, "初始螺距有误!", "初始螺距有误!"},
        {{{6, "6"}}, "终止螺距有误!", "终止螺距有误!"},
        {{{7, "0"}}, "刀宽数据错误!", "刀宽数据错误!"},
        {{{8, "2.5"}}, "Z向借刀量不能大于刀宽!", "Z向借刀量不能大于刀宽!"},
        {{{9, "0"}}, "背吃刀量有误!", "背吃刀量有误!"},
        {{{10, "-0.1"}}, "Z终点安全距离错误!", "Z终点安全距离错误!"},
        {{{5, "1.5"}}, "首牙槽宽与刀宽矛盾!", "首牙槽宽与刀宽矛盾!"},
        {{{0, "2"}}, "小径与牙高数据矛盾!", "大径与牙高数据矛盾!"},
        {{{0, "1.5"}}, "小径与牙高数据矛盾!", "大径与牙高数据矛盾!"},
    };
    for (const auto& c : cases) {
        GeneratorRun run = runGenerator(kVariablePitchOuterProgram, outer(c.changes));
        EXPECT_EQ(run.refusal, c.outerMessage) << c.outerMessage;
        EXPECT_EQ(run.text, "");
        run = runGenerator(kVariablePitchInnerProgram, inner(c.changes));
        EXPECT_EQ(run.refusal, c.innerMessage) << c.innerMessage;
        EXPECT_EQ(run.text, "");
    }
    // An empty map fails at the diameter, the first check.
    EXPECT_EQ(runGenerator(kVariablePitchOuterProgram, {}).refusal, "螺纹小径错误!");
    EXPECT_EQ(runGenerator(kVariablePitchInnerProgram, {}).refusal, "螺纹大径错误!");
    // The outer program reads nothing from the inner page's tags, and the other way round.
    EXPECT_EQ(runGenerator(kVariablePitchOuterProgram, inner()).refusal, "螺纹小径错误!");
    EXPECT_EQ(runGenerator(kVariablePitchInnerProgram, outer()).refusal, "螺纹大径错误!");
}

TEST(VariablePitchThread, BoundaryValuesPass) {
    // s equal to b, W0 equal to b, e equal to 0.
    for (const auto& changes :
         {std::initializer_list<std::pair<int, const char*>>{{8, "2"}}, {{5, "2"}}, {{10, "0"}}}) {
        // s may equal b, W0 may equal b, and e may be 0; all three pass on both pages.
        EXPECT_FALSE(runGenerator(kVariablePitchOuterProgram, outer(changes)).refusal);
        EXPECT_FALSE(runGenerator(kVariablePitchInnerProgram, inner(changes)).refusal);
    }
}

// Passes per level and turns per pass, with the first pass of the first level.
TEST(VariablePitchThread, TurnsPassesAndRunOut) {
    const struct {
        const char* what;
        std::initializer_list<std::pair<int, const char*>> changes;
        size_t lines;
        std::vector<std::string> firstPass;
    } cases[] = {
        {"T = 3.67: turns 1 to 3, no run-out",
         {{4, "0.75"}},
         4 + 3 * 4 * 7 + 1,
         {"X24.", "G32 W-5.000 F5.", "G32 W-6.000 F6.", "G32 W-6.750 F6.75", "G32 W-7.500 F7.5",
          "G0 X26.", "Z5."}},
        {"T = 2.5: turns 1 and 2 only; G / s = 2.5 gives N = 3",
         {{6, "7.5"}},
         4 + 3 * 4 * 6 + 1,
         {"X24.", "G32 W-5.000 F5.", "G32 W-6.000 F6.", "G32 W-7.000 F7.", "G0 X26.", "Z5."}},
        {"G / s = 0.25 is rounded up: N = 1, a pass at each flank of every groove",
         {{5, "2"}, {4, "0.25"}, {6, "6.5"}, {8, "2"}},
         4 + 3 * 2 * 8 + 1,
         {"X24.", "G32 W-5.000 F5.", "G32 W-6.000 F6.", "G32 W-6.250 F6.25", "G32 W-6.500 F6.5",
          "G32 W-4.000 F6.5", "G0 X26.", "Z5."}},
        {"G / s = 1.25 is rounded up: N = 2, steps of 1.25 for a tool of 2",
         {{4, "0.75"}, {6, "7.5"}, {8, "2"}},
         4 + 3 * 3 * 8 + 1,
         {"X24.", "G32 W-5.000 F5.", "G32 W-6.000 F6.", "G32 W-6.750 F6.75", "G32 W-7.500 F7.5",
          "G32 W-4.000 F7.5", "G0 X26.", "Z5."}},
        {"G / s between -1 and 0: the single pass of N = 0",
         {{8, "-10"}},
         4 + 3 * 1 * 8 + 1,
         {"X24.", "G32 W-5.000 F5.", "G32 W-5.000 F5.", "G32 W-6.000 F6.", "G32 W-7.000 F7.",
          "G32 W-7.000 F8.", "G0 X26.", "Z5."}},
        {"G / s = -0.5: the single pass of N = 0",
         {{8, "-6"}},
         4 + 3 * 1 * 8 + 1,
         {"X24.", "G32 W-5.000 F5.", "G32 W-5.000 F5.", "G32 W-6.000 F6.", "G32 W-7.000 F7.",
          "G32 W-7.000 F8.", "G0 X26.", "Z5."}},
        {"G / s = -1: N = -1, no passes", {{8, "-3"}}, 5, {"M30"}},
        {"G / s = -3: no passes", {{8, "-1"}}, 5, {"M30"}},
    };
    for (const auto& c : cases) {
        const GeneratorRun run = runGenerator(kVariablePitchOuterProgram, outer(c.changes));
        ASSERT_FALSE(run.refusal) << c.what << ": " << *run.refusal;
        EXPECT_EQ(run.lines.size(), c.lines) << c.what;
        EXPECT_THAT(linesAt(run.lines, 4, c.firstPass.size()), ElementsAreArray(c.firstPass))
            << c.what;
        EXPECT_EQ(run.lines.back(), "M30") << c.what;
    }
}

TEST(VariablePitchThread, DepthLevelsEndAtTheFullDepth) {
    // h 2, t 0.6: r = 2, 1.4, 0.8, 0.2, 0.
    GeneratorRun run = runGenerator(kVariablePitchOuterProgram, outer({{9, "0.6"}}));
    // t 0.6 gives five levels (2, 1.4, 0.8, 0.2, 0): the last step is cut short to reach the full
    // depth rather than skipped.
    ASSERT_EQ(run.lines.size(), 4u + 5 * 4 * 8 + 1);
    std::vector<std::string> levels;
    // Stepping by 4 passes × 8 lines lands on each level's first line, and the bound stops before
    // the closing M30.
    for (size_t i = 4; i + 1 < run.lines.size(); i += 4 * 8) {
        levels.push_back(run.lines[i]);
    }
    EXPECT_THAT(levels, ElementsAre("X24.", "X22.8", "X21.6", "X20.4", "X20."));

    run = runGenerator(kVariablePitchInnerProgram, inner({{9, "0.6"}}));
    levels.clear();
    for (size_t i = 3; i + 1 < run.lines.size(); i += 4 * 8) {
        levels.push_back(run.lines[i]);
    }
    EXPECT_THAT(levels, ElementsAre("G0 X26.", "G0 X27.2", "G0 X28.4", "G0 X29.6", "G0 X30."));
}

// Inputs that the checks let through but that would never end, or end past a million lines.
TEST(VariablePitchThread, EndlessOrHugeProgramsAreRefused) {
    const struct {
        const char* what;
        std::initializer_list<std::pair<int, const char*>> changes;
        std::string_view message;
    } cases[] = {
        {"s = 0: endless passes", {{8, "0"}}, kVariablePitchZeroShiftMessage},
        {"s empty", {{8, ""}}, kVariablePitchZeroShiftMessage},
        {"two million turns", {{4, "0.000001"}}, kProgramTooLongMessage},
        {"a level step too small to change the depth",
         {{0, "1e30"}, {1, "1e20"}},
         kProgramTooLongMessage},
        {"an infinite last pitch", {{6, "1e39"}}, "终止螺距有误!"},
        {"a million passes a level",
         {{6, "100000"}, {4, "99994"}, {8, "0.0001"}},
         kProgramTooLongMessage},
    };
    for (const auto& c : cases) {
        for (const ProgramVariant* variant :
             {&kVariablePitchOuterProgram, &kVariablePitchInnerProgram}) {
            FieldTexts fields =
                variant == &kVariablePitchOuterProgram ? outer(c.changes) : inner(c.changes);
            // Both pages get the same changes and must refuse with the same message, writing
            // nothing.
            const GeneratorRun run = runGenerator(*variant, fields);
            EXPECT_EQ(run.refusal, std::string(c.message)) << c.what;
            EXPECT_EQ(run.text, "") << c.what;
        }
    }
    // With no passes at all, a huge count of turns or levels costs nothing.
    const GeneratorRun run =
        runGenerator(kVariablePitchOuterProgram, outer({{6, "1e30"}, {8, "-1"}}));
    ASSERT_FALSE(run.refusal);
    EXPECT_EQ(run.lines.size(), 5u);
}
