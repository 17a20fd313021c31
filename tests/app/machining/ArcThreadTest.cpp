#include "machining/generators/ArcThread.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GeneratorRun.h"

using namespace machining;
using namespace machining_test;

namespace {

using Lines = std::vector<std::string>;

// The worked example: d 30, P 6, n 1, r 1, R 2, a1 0, a2 -90, dx 1, rough 45, finish 30, c 28,
// zs 5, ze -20.
const FieldTexts kArc = {
    {101, "30"}, {102, "6"},  {103, "1"},  {104, "1"},  {105, "2"}, {106, "0"},   {107, "-90"},
    {108, "1"},  {109, "45"}, {110, "30"}, {111, "28"}, {112, "5"}, {113, "-20"},
};

const bool kArcExamplesRegistered = registerWorkedExamples({{&kArcThreadProgram, kArc}});

// Where each pass starts, in order.
Lines passStarts(const Lines& lines) {
    Lines starts;
    for (const auto& line : lines) {
        if (line.starts_with("G0 X") && line.find(" Z") != std::string::npos) {
            starts.push_back(line.substr(3));
        }
    }
    return starts;
}

}  // namespace

TEST(ArcThread, FormRows) {
    ASSERT_EQ(kArcThreadRows.size(), 13u);
    EXPECT_EQ(kArcThreadRows[0], "螺纹大径");
    EXPECT_EQ(kArcThreadRows[10], "圆心到回转轴线垂直距离");
    EXPECT_EQ(kArcThreadRows[12], "螺纹Z向终点");
    EXPECT_EQ(kArcThreadProgram.programName, "直面圆弧螺纹");
}

TEST(ArcThread, ChecksInOrder) {
    const struct {
        FieldTexts form;
        const char* message;
    } cases[] = {
        {{}, "直径数据错误!"},
        {with(kArc, {{101, "-30"}, {102, ""}}), "直径数据错误!"},
        {with(kArc, {{102, "0"}}), "螺距数据错误!"},
        {with(kArc, {{103, "0.5"}}), "线数数据错误!"},
        {with(kArc, {{104, ""}}), "刀具半径不合符实际!"},
        {with(kArc, {{105, "-2"}}), "圆弧牙形不符合实际!"},
        {with(kArc, {{106, "10"}}), "起始角不能大于0!"},
        {with(kArc, {{107, "-190"}}), "请输入负值!"},
        {with(kArc, {{107, "5"}}), "请输入负值!"},
        {with(kArc, {{106, "-30"}, {107, "-20"}}), "请输入负值!"},
        {with(kArc, {{106, "-1e39"}}), "起始角不能大于0!"},
        // Both angles empty: a2 = 0 is caught before a1 = a2.
        {with(kArc, {{106, ""}, {107, ""}}), "请输入负值!"},
        {with(kArc, {{108, "0"}}), "X递减量数据有误!"},
        {with(kArc, {{106, "-90"}}), "起始角与终止角数据矛盾!"},
        {with(kArc, {{109, "0"}}), "粗、精角度递减量请大于0!"},
        {with(kArc, {{110, "-1"}}), "粗、精角度递减量请大于0!"},
        {with(kArc, {{111, ""}}), "圆心距离回转轴线数据错误!"},
        {with(kArc, {{111, "26"}}), "圆心距离回转轴线数据错误!"},
        {with(kArc, {{113, "5"}}), "螺纹Z向起点与终点矛盾!"},
        {with(kArc, {{104, "2"}}), "刀具半径必须小于圆弧牙形半径!"},
        {with(kArc, {{104, "3"}, {113, "5"}}), "螺纹Z向起点与终点矛盾!"},
    };
    for (const auto& c : cases) {
        const auto outcome = runGenerator(kArcThreadProgram, c.form);
        EXPECT_EQ(outcome.refusal, c.message) << c.message;
        EXPECT_EQ(outcome.text, "") << c.message;
    }
    // d - 2R in double is just below 30; rounded to single precision it would be 30 and fail.
    EXPECT_EQ(
        runGenerator(kArcThreadProgram,
                     with(kArc, {{101, "30.1"}, {104, "0.01"}, {105, "0.0500002"}, {111, "30"}}))
            .refusal,
        std::nullopt);
}

TEST(ArcThread, Example) {
    const auto outcome = runGenerator(kArcThreadProgram, kArc);
    ASSERT_EQ(outcome.refusal, std::nullopt);
    const Lines lines = outcome.lines;
    ASSERT_EQ(lines.size(), 82u);
    // At L = 34 only -90 falls inside the thread; the next pass is L = 33 at -45.
    EXPECT_EQ(linesAt(lines, 0, 8),
              (Lines{"T0303", "S500 M3", "G0 X34. Z5.", "G0 X32. Z5.", "G32 Z-20. F6. Q0",
                     "G32 X34.", "G0 Z5.", "G0 X31.5858 Z5.70711"}));
    // Centre positions 34 down to 29 with 45-degree steps, then 28 with 30-degree steps.
    EXPECT_EQ(
        passStarts(lines),
        (Lines{"X34. Z5.",          "X32. Z5.",          "X31.5858 Z5.70711", "X31. Z5.",
               "X32. Z6.",          "X30.5858 Z5.70711", "X30. Z5.",          "X31. Z6.",
               "X29.5858 Z5.70711", "X29. Z5.",          "X30. Z6.",          "X28.5858 Z5.70711",
               "X28. Z5.",          "X29. Z6.",          "X27.5858 Z5.70711", "X27. Z5.",
               "X28. Z6.",          "X27. Z5.86603",     "X26.2679 Z5.5",     "X26. Z5."}));
    EXPECT_EQ(
        Lines(lines.end() - 7, lines.end()),
        (Lines{"G0 X26. Z5.", "G32 Z-20. F6. Q0", "G32 X34.", "G0 Z5.", "G0 X34.", "Z5.", "M30"}));
}

TEST(ArcThread, StartsAndCentrePositions) {
    // Every pass again for each start, the angle in thousandths of a degree.
    const Lines two = runGenerator(kArcThreadProgram, with(kArc, {{103, "2"}})).lines;
    EXPECT_EQ(two.size(), 6u + 2 * 76);
    EXPECT_EQ(two[3 + 76], "G0 X32. Z5.");
    EXPECT_EQ(two[4 + 76], "G32 Z-20. F12. Q180000");
    EXPECT_EQ(startWords(two), (Lines{"Q0", "Q180000"}));
    EXPECT_EQ(startWords(runGenerator(kArcThreadProgram, with(kArc, {{103, "1.5"}})).lines),
              (Lines{"Q0", "Q240000"}));
    const Lines thirteen =
        startWords(runGenerator(kArcThreadProgram, with(kArc, {{103, "13"}})).lines);
    EXPECT_EQ(thirteen.size(), 13u);
    EXPECT_EQ(thirteen.back(), "Q332308");

    // The arc centre starts inside c: no pass at all.
    EXPECT_EQ(runGenerator(kArcThreadProgram, with(kArc, {{111, "35"}})).lines,
              (Lines{"T0303", "S500 M3", "G0 X34. Z5.", "G0 X34.", "Z5.", "M30"}));
    // The arc centre starts at c: one position, swept with the rough step, which meets -90 (the
    // only angle inside the thread there); the finishing step would pass it by.
    EXPECT_EQ(passStarts(runGenerator(kArcThreadProgram,
                                      with(kArc, {{111, "34"}, {107, "-100"}, {110, "7"}}))
                             .lines),
              (Lines{"X34. Z5.", "X32. Z5."}));
}

// A field past single precision reads as infinity and fails its own check.
TEST(ArcThread, InfiniteFieldsFailTheirChecks) {
    const struct {
        int tag;
        const char* message;
    } cases[] = {
        {101, "直径数据错误!"},
        {102, "螺距数据错误!"},
        {103, "线数数据错误!"},
        {104, "刀具半径不合符实际!"},
        {105, "圆弧牙形不符合实际!"},
        {108, "X递减量数据有误!"},
        {109, "粗、精角度递减量请大于0!"},
        {110, "粗、精角度递减量请大于0!"},
        {111, "圆心距离回转轴线数据错误!"},
    };
    for (const auto& c : cases) {
        const auto outcome = runGenerator(kArcThreadProgram, with(kArc, {{c.tag, "1e39"}}));
        EXPECT_EQ(outcome.refusal, c.message) << c.tag;
        EXPECT_EQ(outcome.text, "");
    }
}

TEST(ArcThread, SweepsAndLineBudget) {
    // Fine but workable steps.
    const auto fine = runGenerator(kArcThreadProgram, with(kArc, {{109, "0.01"}, {110, "0.01"}}));
    EXPECT_EQ(fine.refusal, std::nullopt);
    EXPECT_EQ(fine.lines.back(), "M30");

    // Steps that cannot move the angle or the centre, or would take ages.
    for (const FieldTexts& form : {with(kArc, {{109, "1e-30"}}), with(kArc, {{110, "0.000001"}}),
                                   with(kArc, {{108, "1e-30"}})}) {
        const auto outcome = runGenerator(kArcThreadProgram, form);
        EXPECT_EQ(outcome.refusal, std::string(kSweepTooFineMessage));
        EXPECT_EQ(outcome.text, "");
    }

    // 6 + 76 n lines.
    machining_test::LineCounter fits;
    EXPECT_EQ(kArcThreadProgram.generate(with(kArc, {{103, "13157"}}), fits), std::nullopt);
    EXPECT_EQ(fits.lines, 999'938);
    EXPECT_EQ(fits.last, "M30\n");
    for (const FieldTexts& form : {with(kArc, {{103, "13158"}}), with(kArc, {{103, "1e30"}}),
                                   // One start alone past the budget.
                                   with(kArc, {{111, "33"}, {110, "0.0001"}})}) {
        const auto outcome = runGenerator(kArcThreadProgram, form);
        EXPECT_EQ(outcome.refusal, std::string(kProgramTooLongMessage));
        EXPECT_EQ(outcome.text, "");
    }
    // No pass: the starts are not walked, however many.
    EXPECT_EQ(
        runGenerator(kArcThreadProgram, with(kArc, {{111, "35"}, {103, "1e30"}})).lines.size(), 6u);
}
