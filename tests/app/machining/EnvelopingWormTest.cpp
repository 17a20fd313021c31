/*
 * Tests the enveloping-worm generator by running its ten-field form, built from the worked example
 * with some rows changed, through runGenerator, which splits the text into lines. They check the
 * program line by line, the refusal messages in the order of the checks, the infeed lead, the
 * signed K word and the million-line budget. The worked example is registered at static
 * initialization, so the catalogue-wide tests can find it in workedExamples(). kLastLevel holds
 * the ten lines of the level at the root radius, and two tests share it.
 */
#include "machining/generators/EnvelopingWorm.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "GeneratorRun.h"

using namespace machining;
using namespace machining_test;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// A, t, Rr, alpha, z, Rt, Wb, a, c, b of the worked example.
FieldTexts envelopingWorm(std::initializer_list<std::pair<int, const char*>> changes = {}) {
    // formTextsWith tags rows from 101, so row 0 is field 101 and row 9 is field 110; changes are
    // counted by row, e.g. {4, "40.5"} sets field 105, the tooth count.
    return formTextsWith({"40", "0.15", "60", "20", "40", "59.5", "4", "80", "30", "3"}, changes);
}

// The bool only forces the registration to run before any test; other files look the form up with
// workedExamples().at(&kEnvelopingWormProgram), which throws if it was never registered.
const bool kEnvelopingExamplesRegistered =
    registerWorkedExamples({{&kEnvelopingWormProgram, envelopingWorm()}});

// A level is ten lines, five per flank: rapid to Z, approach in X, the G32 infeed, the G2 arc, and
// the rapid out in X.
const std::vector<std::string> kLastLevel = {
    "G0 G99 Z50.9903",
    "X67.5828",
    "G32 U-20. F5. Q360000",
    "G2 Z9.00967 I56.2086 K-20.9903 F9.41509",
    "G0 X87.5828",
    "G0 Z50.0507",
    "X66.8988",
    "G32 U-20. F5. Q360000",
    "G2 Z9.94933 I56.5506 K-20.0507 F9.41509",
    "G0 X86.8988",
};

}  // namespace

TEST(EnvelopingWorm, FormRowsAndProgramName) {
    EXPECT_THAT(kEnvelopingWormRows,
                ElementsAre("蜗杆包络角度", "背吃刀量", "蜗杆齿根圆弧半径", "齿形角", "蜗轮齿数",
                            "蜗杆齿顶圆弧半径", "牙槽底宽", "蜗轮到蜗杆回转中心距",
                            "蜗杆与刀具的中心距", "刀宽"));
    EXPECT_EQ(kEnvelopingWormProgram.programName, "二次包络蜗杆");
}

TEST(EnvelopingWorm, WorkedExample) {
    const GeneratorRun run = runGenerator(kEnvelopingWormProgram, envelopingWorm());
    ASSERT_FALSE(run.refusal) << *run.refusal;
    ASSERT_EQ(run.lines.size(), 43u);
    EXPECT_THAT(linesAt(run.lines, 0, 12),
                ElementsAre("T0707", "S300 M3", "G0 G99 Z50.9899", "X68.33",
                            "G32 U-20. F5. Q360000", "G2 Z9.01011 I55.835 K-20.9899 F9.36017",
                            "G0 X88.33", "G0 Z49.8109", "X67.4717", "G32 U-20. F5. Q360000",
                            "G2 Z10.1891 I56.2641 K-19.8109 F9.36017", "G0 X87.4717"));
    // Levels at R = 59.65, 59.8, 59.95 and 60.
    EXPECT_EQ(run.lines[12], "G0 G99 Z50.9901");
    EXPECT_EQ(run.lines[22], "G0 G99 Z50.9903");
    EXPECT_EQ(linesAt(run.lines, 32, 10), kLastLevel);
    EXPECT_EQ(run.lines[42], "M30");
    EXPECT_EQ(run.text.back(), '\n');
}

TEST(EnvelopingWorm, ChecksInOrderWithTheirMessages) {
    const struct {
        std::initializer_list<std::pair<int, const char*>> changes;
        const char* message;
    } cases[] = {
        {{{0, "0"}}, "包络角度错误!"},
        {{{1, ""}}, "背吃刀量建议0.1~0.15!"},
        {{{1, "-0.1"}}, "背吃刀量建议0.1~0.15!"},
        // 0.2 reads just above the double 0.2.
        {{{1, "0.2"}}, "背吃刀量建议0.1~0.15!"},
        {{{1, "0.21"}}, "背吃刀量建议0.1~0.15!"},
        {{{2, "0"}}, "齿根圆半径错误!"},
        {{{3, "0"}}, "齿形角错误!"},
        {{{4, "-40"}}, "蜗轮齿数错误!"},
        {{{5, "0"}}, "齿顶圆数据错误!"},
        {{{5, "60"}}, "齿顶圆数据错误!"},
        {{{5, "61"}}, "齿顶圆数据错误!"},
        {{{6, "0"}}, "齿根宽数据错误!"},
        {{{7, "0"}}, "中心距离有误!"},
        {{{8, "0"}}, "蜗杆与刀具的中心距错误!"},
        {{{9, "0"}}, "刀具宽度有误!"},
        {{{9, "4.5"}}, "刀具宽度有误!"},
    };
    // Each case changes one field of the worked example and expects exactly that message and an
    // empty text, which shows that nothing is written before a check fails.
    for (const auto& c : cases) {
        const GeneratorRun run = runGenerator(kEnvelopingWormProgram, envelopingWorm(c.changes));
        EXPECT_EQ(run.refusal, c.message) << c.message;
        EXPECT_EQ(run.text, "");
    }
    // An empty form fails the first check, the envelope angle, before any later field is read.
    EXPECT_EQ(runGenerator(kEnvelopingWormProgram, {}).refusal, "包络角度错误!");
    // Boundaries that pass: t 0.19, b equal to Wb.
    EXPECT_FALSE(runGenerator(kEnvelopingWormProgram, envelopingWorm({{1, "0.19"}})).refusal);
    EXPECT_FALSE(runGenerator(kEnvelopingWormProgram, envelopingWorm({{9, "4"}})).refusal);
}

TEST(EnvelopingWorm, LessThanOneStepToTheRootIsOneLevelAtTheRoot) {
    // With a tip radius of 59.9 and a root of 60, the gap of 0.1 is less than t = 0.15, so there
    // is one level at R = 60: 2 + 10 + 1 = 13 lines.
    const GeneratorRun run = runGenerator(kEnvelopingWormProgram, envelopingWorm({{5, "59.9"}}));
    ASSERT_FALSE(run.refusal);
    ASSERT_EQ(run.lines.size(), 13u);
    EXPECT_EQ(linesAt(run.lines, 2, 10), kLastLevel);
}

TEST(EnvelopingWorm, FractionalToothCountIsUsedAsEntered) {
    // The tooth count enters the chordal pitch unrounded, so 40.5 teeth change the arc's F word
    // from the example's 9.36017.
    const GeneratorRun run = runGenerator(kEnvelopingWormProgram, envelopingWorm({{4, "40.5"}}));
    ASSERT_FALSE(run.refusal);
    EXPECT_THAT(run.lines[5], EndsWith(" F9.24485"));
}

// Every infeed has one lead, the largest of 10, 5, 2, 1, 0.5, ... not above the smallest level's
// chordal pitch p (the first level's, R = 59.65): an even number of turns, 20 / lead.
TEST(EnvelopingWorm, EveryInfeedTakesOneEvenNumberOfTurnsNoFasterThanTheArc) {
    const struct {
        const char* teeth;
        const char* infeed;
    } cases[] = {
        {"40", "G32 U-20. F5. Q360000"},        // p 9.36 to 9.42
        {"27", "G32 U-20. F10. Q360000"},       // p 13.9: the fastest lead, 2 turns
        {"200", "G32 U-20. F1. Q360000"},       // p 1.874
        {"2000", "G32 U-20. F0.1 Q360000"},     // p 0.187
        {"0.75", "G32 U-20. F0.0001 Q360000"},  // p below 0: the finest lead written
    };
    for (const auto& c : cases) {
        const GeneratorRun run =
            runGenerator(kEnvelopingWormProgram, envelopingWorm({{4, c.teeth}}));
        ASSERT_FALSE(run.refusal) << c.teeth;
        for (size_t line = 4; line < run.lines.size(); line += 5) {
            EXPECT_EQ(run.lines[line], c.infeed) << c.teeth << " line " << line;
        }
    }
}

// A flank beyond the middle of the space: its K word is written signed, never "K--".
TEST(EnvelopingWorm, NegativeFlankAngleGivesAPositiveK) {
    const GeneratorRun run = runGenerator(kEnvelopingWormProgram, envelopingWorm({{0, "1"}}));
    ASSERT_FALSE(run.refusal);
    EXPECT_EQ(run.lines[5], "G2 Z28.8522 I59.639 K-1.14784 F9.36017");
    EXPECT_EQ(run.lines[7], "G0 Z29.8932");
    EXPECT_EQ(run.lines[10], "G2 Z30.1068 I59.6499 K0.106822 F9.36017");
    EXPECT_THAT(run.text, Not(HasSubstr("--")));
}

TEST(EnvelopingWorm, ProgramsPastAMillionLinesAreRefused) {
    // t = 0.125 steps exactly: 99,999 levels make 999,993 lines, 100,000 levels 1,000,003.
    machining_test::LineCounter counter;
    // LineCounter counts newlines without keeping the text. (12500.875 − 1) / 0.125 = 99,999
    // levels, and 99,999 × 10 + 3 = 999,993 lines; Wb = 1e9 keeps the tool-width check passing.
    EXPECT_FALSE(kEnvelopingWormProgram.generate(
        envelopingWorm({{1, "0.125"}, {5, "1"}, {2, "12500.875"}, {6, "1e9"}}), counter));
    EXPECT_EQ(counter.lines, 999'993);

    const struct {
        const char* what;
        std::initializer_list<std::pair<int, const char*>> changes;
    } cases[] = {
        {"one level too many", {{1, "0.125"}, {5, "1"}, {2, "12501"}, {6, "1e9"}}},
        {"a step too small to change the radius", {{5, "1e20"}, {2, "2e20"}}},
    };
    // Near 1e20 a step of 0.15 does not change a double, so the levels would never reach the root;
    // the generator refuses with the too-long message and writes no text.
    for (const auto& c : cases) {
        const GeneratorRun run = runGenerator(kEnvelopingWormProgram, envelopingWorm(c.changes));
        EXPECT_EQ(run.refusal, std::string(kProgramTooLongMessage)) << c.what;
        EXPECT_EQ(run.text, "") << c.what;
    }
    // An infinite root radius fails its own check instead of stepping toward it for ever.
    EXPECT_EQ(runGenerator(kEnvelopingWormProgram, envelopingWorm({{2, "1e39"}})).refusal,
              "齿根圆半径错误!");
}
