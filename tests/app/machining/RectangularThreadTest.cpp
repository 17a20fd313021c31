/*
 * Tests the four rectangular-thread variants (outer and inner page, each as a G-code and as a
 * macro program) by running them on the worked-example forms and on copies with a few fields
 * changed. ChecksInOrder and InfiniteFieldsFailTheirChecks pin which refusal message each bad form
 * gets and that a refused program writes no text. The example and edge-case tests compare exact
 * lines, line counts, repeated cuts and the Q start words. LineBudget pins the size at which a
 * program is refused as too long. The forms registered here are also the ones the catalogue-wide
 * tests start from.
 */
#include "machining/generators/RectangularThread.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "GeneratorRun.h"

using namespace machining;
using namespace machining_test;

namespace {

using Lines = std::vector<std::string>;

// The worked examples' forms.
const FieldTexts kOuter = {
    {101, "20"},  {102, "16"}, {103, "4"},   {104, "2"},   {105, "5"},   {106, "-30"},
    {107, "1.5"}, {108, "1"},  {109, "0.2"}, {110, "0.1"}, {111, "0.5"}, {112, "0.2"},
};
// The inner page's example: D 40 (1001), pitch 6 (1002), one start (1003), Z from 5 (1004) to -30
// (1005), tool width 2 (1006), depth of cut 0.5 (1007) and Z offset step 0.4 (1008).
const FieldTexts kInner = {
    {1001, "40"},  {1002, "6"}, {1003, "1"},   {1004, "5"},
    {1005, "-30"}, {1006, "2"}, {1007, "0.5"}, {1008, "0.4"},
};

// Exists only for its initializer, so registration runs during static initialization, before any
// test. The catalogue-wide tests look each variant's worked example up by variant. Both outer
// variants share kOuter and both inner variants share kInner, because the two programs of a page
// read the same fields.
const bool kRectangularExamplesRegistered =
    registerWorkedExamples({{&kRectangularOuterGCodeProgram, kOuter},
                            {&kRectangularOuterMacroProgram, kOuter},
                            {&kRectangularInnerGCodeProgram, kInner},
                            {&kRectangularInnerMacroProgram, kInner}});

// Counts whole lines equal to line, for example how often one X depth is cut across all starts and
// offsets.
long count(const Lines& lines, const std::string& line) {
    return std::count(lines.begin(), lines.end(), line);
}

}  // namespace

// Row i of a page is the field 101 + i on the outer page and 1001 + i on the inner page. So row 3
// is field 104 (the number of starts) and row 11 is field 112 (the X finishing allowance).
TEST(RectangularThread, FormRows) {
    ASSERT_EQ(kRectangularOuterRows.size(), 12u);
    EXPECT_EQ(kRectangularOuterRows[3], "线数");
    EXPECT_EQ(kRectangularOuterRows[11], "X向精车余量");
    ASSERT_EQ(kRectangularInnerRows.size(), 8u);
    EXPECT_EQ(kRectangularInnerRows[1], "螺距");
    EXPECT_EQ(kRectangularInnerRows[7], "Z向借刀量");
    EXPECT_EQ(kRectangularOuterGCodeProgram.programName, "矩形螺纹外螺纹");
    EXPECT_EQ(kRectangularOuterMacroProgram.programName, "矩形螺纹外螺纹宏程序");
    EXPECT_EQ(kRectangularInnerGCodeProgram.programName, "矩形螺纹内螺纹");
    EXPECT_EQ(kRectangularInnerMacroProgram.programName, "矩形螺纹内螺纹宏程序");
}

// Each check with a form that fails it and passes every earlier one; a few forms that fail two
// checks show which comes first. A refusal writes nothing.
TEST(RectangularThread, ChecksInOrder) {
    // The outer G-code program first compares the pitch, lead over starts, with the groove width
    // (107), before any per-field check. Lead 2 over 2 starts gives 1 against 1.5 and is refused
    // at once. Lead 0 over 0 starts passes that comparison and falls to the lead's own check. A
    // minor diameter of 21 with an allowance of -1 shows that the allowance is checked before the
    // two diameters are compared.
    const struct {
        const ProgramVariant& variant;
        FieldTexts form;
        const char* message;
    } cases[] = {
        {kRectangularOuterGCodeProgram, with(kOuter, {{103, "2"}}), "螺距与牙槽宽度矛盾!"},
        {kRectangularOuterGCodeProgram, with(kOuter, {{103, "0"}, {104, "1"}}),
         "螺距与牙槽宽度矛盾!"},
        // 1/25 in double is above 0.04 read in single precision: the first check passes.
        {kRectangularOuterGCodeProgram, with(kOuter, {{103, "1"}, {104, "25"}, {107, "0.04"}}),
         "刀宽不能大于槽底宽度!"},
        {kRectangularOuterGCodeProgram, {}, "直径数据错误!"},
        {kRectangularOuterGCodeProgram, with(kOuter, {{101, ""}, {111, ""}}), "直径数据错误!"},
        {kRectangularOuterGCodeProgram, with(kOuter, {{102, "-1"}}), "底径数据错误!"},
        {kRectangularOuterGCodeProgram, with(kOuter, {{103, "0"}, {104, "0"}}), "导程数据错误!"},
        {kRectangularOuterGCodeProgram, with(kOuter, {{104, "0.5"}}), "线数数据错误!"},
        {kRectangularOuterGCodeProgram, with(kOuter, {{106, "5"}}), "螺纹Z起点与终点数据矛盾!"},
        {kRectangularOuterGCodeProgram, with(kOuter, {{107, "-1"}}), "牙槽底宽数据错误!"},
        {kRectangularOuterGCodeProgram, with(kOuter, {{108, "0"}}), "刀具宽度错误!"},
        {kRectangularOuterGCodeProgram, with(kOuter, {{108, "1.6"}}), "刀宽不能大于槽底宽度!"},
        {kRectangularOuterGCodeProgram, with(kOuter, {{109, "1.2"}}), "Z向粗车借刀量数据错误!"},
        {kRectangularOuterGCodeProgram, with(kOuter, {{109, "0"}}), "Z向粗车借刀量数据错误!"},
        {kRectangularOuterGCodeProgram, with(kOuter, {{110, "0.3"}}), "Z向精车借刀量数据错误!"},
        {kRectangularOuterGCodeProgram, with(kOuter, {{110, ""}}), "Z向精车借刀量数据错误!"},
        {kRectangularOuterGCodeProgram, with(kOuter, {{111, "0"}}), "背吃刀量数据错误!"},
        {kRectangularOuterGCodeProgram, with(kOuter, {{112, "-0.1"}}), "精车余量数据错误!"},
        {kRectangularOuterGCodeProgram, with(kOuter, {{102, "20"}}), "螺纹大径与小径冲突!"},
        {kRectangularOuterGCodeProgram, with(kOuter, {{102, "21"}, {112, "-1"}}),
         "精车余量数据错误!"},

        {kRectangularInnerGCodeProgram, {}, "螺纹大径错误!"},
        {kRectangularInnerGCodeProgram, with(kInner, {{1002, "0"}}), "螺距错误!"},
        {kRectangularInnerGCodeProgram, with(kInner, {{1003, "0"}}), "线数数据错误!"},
        {kRectangularInnerGCodeProgram, with(kInner, {{1003, "-1"}, {1006, ""}}), "线数数据错误!"},
        {kRectangularInnerGCodeProgram, with(kInner, {{1006, "0"}}), "刀具宽度数据错误!!"},
        {kRectangularInnerGCodeProgram, with(kInner, {{1007, "-0.5"}}), "背吃刀量数据错误!!"},
        {kRectangularInnerGCodeProgram, with(kInner, {{1008, "0"}}), "Z向借刀数据错误!!"},
        {kRectangularInnerGCodeProgram, with(kInner, {{1008, "2"}}), "Z借刀量必须小于刀宽!"},

        {kRectangularOuterMacroProgram, {}, "螺纹大径错误!"},
        {kRectangularOuterMacroProgram, with(kOuter, {{103, ""}}), "导程错误!"},
        {kRectangularOuterMacroProgram, with(kOuter, {{104, "0"}}), "线数数据错误!"},
        {kRectangularOuterMacroProgram, with(kOuter, {{108, "0"}}), "刀具宽度数据错误!"},
        {kRectangularOuterMacroProgram, with(kOuter, {{111, "0"}}), "背吃刀量数据错误!"},
        {kRectangularOuterMacroProgram, with(kOuter, {{109, "0"}}), "Z向借刀数据错误!"},
        {kRectangularOuterMacroProgram, with(kOuter, {{109, "1"}}), "Z借刀量必须小于刀宽!"},

        {kRectangularInnerMacroProgram, {}, "螺纹大径错误!"},
        {kRectangularInnerMacroProgram, with(kInner, {{1002, ""}}), "螺距错误!"},
        {kRectangularInnerMacroProgram, with(kInner, {{1003, "0"}}), "线数数据错误!"},
        {kRectangularInnerMacroProgram, with(kInner, {{1006, "0"}}), "刀具宽度数据错误!"},
        {kRectangularInnerMacroProgram, with(kInner, {{1007, "0"}}), "背吃刀量数据错误!"},
        {kRectangularInnerMacroProgram, with(kInner, {{1008, "-1"}}), "Z向借刀数据错误!"},
        {kRectangularInnerMacroProgram, with(kInner, {{1008, "2"}}), "Z借刀量必须小于刀宽!"},
    };
    // Every refusal must come with empty text, so no check may run after a line has been written.
    for (const auto& c : cases) {
        const auto outcome = runGenerator(c.variant, c.form);
        EXPECT_EQ(outcome.refusal, c.message) << c.variant.programName << " " << c.message;
        EXPECT_EQ(outcome.text, "") << c.variant.programName << " " << c.message;
    }
    // The same empty 导程 on one page: the macro program tests it alone, the G-code program
    // compares the pitch with the groove first.
    EXPECT_EQ(runGenerator(kRectangularOuterGCodeProgram, with(kOuter, {{103, ""}})).refusal,
              "螺距与牙槽宽度矛盾!");
    // A groove width of -1 lets pitch 0 pass the pitch-versus-groove comparison, so the empty lead
    // then reaches its own check.
    EXPECT_EQ(
        runGenerator(kRectangularOuterGCodeProgram, with(kOuter, {{103, ""}, {107, "-1"}})).refusal,
        "导程数据错误!");
}

// kOuter cuts two starts of lead 4, so Q steps by 180 degrees (Q180000) and the feed is F4. For
// each start, a depth is cut at Z offsets 0, +0.2, +0.25, -0.2 and -0.25. The step is zr (0.2),
// and the last step is clamped to (1.5 - 1) / 2 = 0.25, half of what the groove is wider than the
// tool.
TEST(RectangularThread, OuterGCodeExample) {
    const auto outcome = runGenerator(kRectangularOuterGCodeProgram, kOuter);
    ASSERT_EQ(outcome.refusal, std::nullopt);
    const Lines lines = outcome.lines;
    ASSERT_EQ(lines.size(), 235u);
    // The first start of the first depth pass: centre, toward +Z, toward -Z.
    EXPECT_EQ(linesAt(lines, 0, 24),
              (Lines{"T0707",    "S500 M3", "G0 X22. Z5.",                            // start
                     "G0 Z5.",   "X19.2",   "G32 Z-30.000 F4. Q0", "X22.", "G0 Z5.",  // centre pass
                     "G0 Z5.2",  "X19.2",   "G32 Z-30.000 F4. Q0", "X22.",            //
                     "G0 Z5.25", "X19.2",   "G32 Z-30.000 F4. Q0", "X22.",            //
                     "G0 Z4.8",  "X19.2",   "G32 Z-30.000 F4. Q0", "X22.",            //
                     "G0 Z4.75", "X19.2",   "G32 Z-30.000 F4. Q0", "X22."}));
    // Then the same for the second start.
    Lines secondStart = linesAt(lines, 3, 21);
    // The second start's block is the first one with only its Q word changed, so the offsets and
    // depths do not depend on the start.
    for (auto& line : secondStart) {
        if (line == "G32 Z-30.000 F4. Q0") {
            line = "G32 Z-30.000 F4. Q180000";
        }
    }
    EXPECT_EQ(linesAt(lines, 24, 21), secondStart);
    // Rough passes at 19.2, 18.2, 17.2 and 16.2, each cut five times for each start.
    for (const char* x : {"X19.2", "X18.2", "X17.2", "X16.2"}) {
        // Each rough depth appears 5 offsets x 2 starts = 10 times.
        EXPECT_EQ(count(lines, x), 10) << x;
    }
    // The finishing phase starts again from the start point and widens by zf.
    EXPECT_EQ(linesAt(lines, 171, 5), (Lines{"G0 X22.", "Z5.", "G0 X22. Z5.", "G0 Z5.", "X16."}));
    Lines finishOffsets;
    for (size_t i = 178; i < 204; ++i) {
        if (lines[i].starts_with("G0 Z")) {
            finishOffsets.push_back(lines[i]);
        }
    }
    EXPECT_EQ(finishOffsets, (Lines{"G0 Z5.", "G0 Z5.1", "G0 Z5.2", "G0 Z5.25", "G0 Z4.9",
                                    "G0 Z4.8", "G0 Z4.75", "G0 Z5."}));
    // At the finishing depth X16., offsets step by zf (0.1) up to ±0.25, which gives seven
    // positions. Seven positions x 2 starts = 14 cuts.
    EXPECT_EQ(count(lines, "X16."), 14);
    EXPECT_EQ(linesAt(lines, 232, 3), (Lines{"G0 X22.", "Z5.", "M30"}));
    EXPECT_EQ(startWords(lines), (Lines{"Q0", "Q180000"}));
}

// Each block changes one field of kOuter and checks how the cut count, the offsets or the start
// words respond.
TEST(RectangularThread, OuterGCodeEdgeCases) {
    // No allowance: the rough passes reach the minor diameter, and no finishing phase.
    {
        const Lines lines =
            runGenerator(kRectangularOuterGCodeProgram, with(kOuter, {{112, "0"}})).lines;
        EXPECT_EQ(lines.size(), 174u);
        EXPECT_EQ(count(lines, "G0 X22. Z5."), 1);
        EXPECT_EQ(count(lines, "X19."), 10);
        EXPECT_EQ(count(lines, "X16."), 10);
        EXPECT_EQ(lines.back(), "M30");
    }
    // A tool as wide as the groove: every offset is 0, each start is cut three times at zs.
    {
        const Lines lines =
            runGenerator(kRectangularOuterGCodeProgram, with(kOuter, {{108, "1.5"}})).lines;
        EXPECT_EQ(lines.size(), 139u);
        long threading = 0;
        for (const auto& line : lines) {
            if (line.starts_with("G0 Z")) {
                EXPECT_EQ(line, "G0 Z5.");
            }
            threading += line.starts_with("G32");
        }
        // Four rough depths plus one finishing depth, times 2 starts, times 3 cuts at Z5. (centre,
        // then the zero offset each way).
        EXPECT_EQ(threading, (4 + 1) * 2 * 3);
    }
    // A fractional count of starts cuts the next whole number.
    EXPECT_EQ(
        startWords(runGenerator(kRectangularOuterGCodeProgram, with(kOuter, {{104, "1.5"}})).lines),
        (Lines{"Q0", "Q240000"}));
    // A whole count cuts exactly that many, though 13 steps of 360/13 sum to just under 360.
    const Lines thirteen = startWords(
        runGenerator(kRectangularOuterGCodeProgram, with(kOuter, {{103, "26"}, {104, "13"}}))
            .lines);
    // The lead is raised to 26 so that 26 / 13 = 2 stays wider than the 1.5 groove. Otherwise the
    // pitch check would refuse the form before any start is cut.
    EXPECT_EQ(thirteen.size(), 13u);
    EXPECT_EQ(std::find(thirteen.begin(), thirteen.end(), "Q360000"), thirteen.end());
    // 12 x 360 / 13 = 332.3077 degrees, written in whole thousandths as 332308. No thirteenth step
    // lands on 360.
    EXPECT_EQ(thirteen.back(), "Q332308");
}

// The depths run from 33.7 + 2 x 0.5 = 34.7 in diameter steps of 1 (twice t) and are clamped to 40
// = 33.7 + 2 x 3.15. That gives seven depths of four offset cuts of four lines each: 3 header
// lines + 7 x 16 + 3 closing lines = 118.
TEST(RectangularThread, InnerGCodeExample) {
    const auto outcome = runGenerator(kRectangularInnerGCodeProgram, kInner);
    ASSERT_EQ(outcome.refusal, std::nullopt);
    const Lines lines = outcome.lines;
    ASSERT_EQ(lines.size(), 118u);
    // The first depth: offsets 0, 0.4, 0.8 and 1.02 toward -Z.
    EXPECT_EQ(linesAt(lines, 0, 19),
              (Lines{"T0909", "S500 M3", "G0 X31.7 Z5.",                           //
                     "G0 X34.7 Z5.", "G32 Z-30. F6. Q0", "G32 X31.7", "G0 Z5.",    //
                     "G0 X34.7 Z4.6", "G32 Z-30. F6. Q0", "G32 X31.7", "G0 Z4.6",  //
                     "G0 X34.7 Z4.2", "G32 Z-30. F6. Q0", "G32 X31.7", "G0 Z4.2",  //
                     "G0 X34.7 Z3.98", "G32 Z-30. F6. Q0", "G32 X31.7", "G0 Z3.98"}));
    Lines depths;
    for (const auto& line : lines) {
        // Keeps only the first cut of each depth, the one at offset 0 (Z5.), and leaves out the
        // start line at the retract diameter 31.7.
        if (line.starts_with("G0 X") && line.ends_with(" Z5.") && line != "G0 X31.7 Z5.") {
            depths.push_back(line);
        }
    }
    EXPECT_EQ(depths, (Lines{"G0 X34.7 Z5.", "G0 X35.7 Z5.", "G0 X36.7 Z5.", "G0 X37.7 Z5.",
                             "G0 X38.7 Z5.", "G0 X39.7 Z5.", "G0 X40. Z5."}));
    EXPECT_EQ(linesAt(lines, 111, 7), (Lines{"G0 X40. Z3.98", "G32 Z-30. F6. Q0", "G32 X31.7",
                                             "G0 Z3.98", "G0 X31.7", "Z5.", "M30"}));
}

TEST(RectangularThread, InnerGCodeEdgeCases) {
    // What is left when no cut is made: tool, spindle, the move to the start point, the retract
    // and M30.
    const Lines frame = {"T0909", "S500 M3", "G0 X31.7 Z5.", "G0 X31.7", "Z5.", "M30"};
    // A first cut deeper than the thread, or a tool wider than the groove: nothing is cut.
    EXPECT_EQ(runGenerator(kRectangularInnerGCodeProgram, with(kInner, {{1007, "3.2"}})).lines,
              frame);
    EXPECT_EQ(runGenerator(kRectangularInnerGCodeProgram, with(kInner, {{1006, "3.1"}})).lines,
              frame);
    // Half a start passes here and cuts one; two starts write Q in thousandths of a degree.
    const Lines half =
        runGenerator(kRectangularInnerGCodeProgram, with(kInner, {{1003, "0.5"}})).lines;
    EXPECT_EQ(startWords(half), (Lines{"Q0"}));
    // The feed is the lead, pitch x starts: 6 x 0.5 = 3.
    EXPECT_EQ(half[4], "G32 Z-30. F3. Q0");
    EXPECT_EQ(
        startWords(runGenerator(kRectangularInnerGCodeProgram, with(kInner, {{1003, "2"}})).lines),
        (Lines{"Q0", "Q180000"}));
    const Lines nineteen =
        startWords(runGenerator(kRectangularInnerGCodeProgram, with(kInner, {{1003, "19"}})).lines);
    EXPECT_EQ(nineteen.size(), 19u);
    // 18 x 360 / 19 = 341.0526 degrees, written as Q341053.
    EXPECT_EQ(nineteen.back(), "Q341053");
}

// Both macro programs nest three WHILE loops: depth #13 from t up to #11, start angle #12 in steps
// of #9 below 360, and Z offset #14 from 0 up to #10. The depth and offset loops clamp their last
// step to the end value, and leave by GOTO once that value has been cut. The offset step is the
// form's Z step, 0.2 outside and 0.4 inside. Only the outer program writes its lead as a literal
// (F4.); the inner one keeps it in #20.
TEST(RectangularThread, MacroExamples) {
    const auto outer = runGenerator(kRectangularOuterMacroProgram, kOuter);
    ASSERT_EQ(outer.refusal, std::nullopt);
    EXPECT_EQ(outer.text,
              "#50=22\n#9=180\n#10=0.02\n#11=1.15\n#13=0.5\nT0707\nS500 M3\nG0 X#50 Z5.\n"
              "WHILE [#13 LE #11] DO1\n#12=0\nWHILE [#12 LT 360] DO2\n#14=0\n"
              "WHILE [#14 LE #10] DO3\n#51=20-#13*2\n#52=5-#14\nG0 X#51 Z#52\n"
              "G32 Z-30. F4. Q[#12*1000]\nG32 X#50\nG0 Z#52\nIF [#14 EQ #10] GOTO1\n#14=#14+0.2\n"
              "IF [#14 GT #10] THEN #14=#10\nEND3\nN1\n#12=#12+#9\nEND2\n"
              "IF [#13 EQ #11] GOTO2\n#13=#13+0.5\nIF [#13 GT #11] THEN #13=#11\nEND1\nN2\n"
              "G0 X#50\nZ5.\nM30\n");
    const auto inner = runGenerator(kRectangularInnerMacroProgram, kInner);
    ASSERT_EQ(inner.refusal, std::nullopt);
    EXPECT_EQ(inner.text,
              "T0909\nS500 M3\n#9=360\n#10=1.02\n#11=3.15\n#53=40-2*#11\n#13=0.5\n#20=6\n"
              "#50=#53-2\nG0 X#50 Z5.\nWHILE [#13 LE #11] DO1\n#12=0\nWHILE [#12 LT 360] DO2\n"
              "#14=0\nWHILE [#14 LE #10] DO3\n#51=#53+#13*2\n#52=5-#14\nG0 X#51 Z#52\n"
              "G32 Z-30. F#20 Q[#12*1000]\nG32 X#50\nG0 Z#52\nIF [#14 EQ #10] GOTO1\n#14=#14+0.4\n"
              "IF [#14 GT #10] THEN #14=#10\nEND3\nN1\n#12=#12+#9\nEND2\n"
              "IF [#13 EQ #11] GOTO2\n#13=#13+0.5\nIF [#13 GT #11] THEN #13=#11\nEND1\nN2\n"
              "G0 X#50\nZ5.\nM30\n");
}

TEST(RectangularThread, MacroEdgeCases) {
    // The outer macro program reads only its eight fields.
    const std::string outer = runGenerator(kRectangularOuterMacroProgram, kOuter).text;
    // Fields 102, 107, 110 and 112 are not read by the outer macro program. Emptying them or
    // giving them out-of-range values must leave its text unchanged.
    EXPECT_EQ(runGenerator(kRectangularOuterMacroProgram,
                           with(kOuter, {{102, ""}, {107, ""}, {110, ""}, {112, ""}}))
                  .text,
              outer);
    EXPECT_EQ(runGenerator(kRectangularOuterMacroProgram,
                           with(kOuter, {{102, "99"}, {107, "-3"}, {110, "7"}, {112, "-1"}}))
                  .text,
              outer);
    // Half a start passes: a 720-degree step.
    EXPECT_EQ(runGenerator(kRectangularOuterMacroProgram, with(kOuter, {{104, "0.5"}})).lines[1],
              "#9=720");
    EXPECT_EQ(runGenerator(kRectangularInnerMacroProgram, with(kInner, {{1003, "0.5"}})).lines[2],
              "#9=720");
    // Fixed lengths, whatever the values; a tool wider than the groove gives a negative #10.
    const auto wide =
        runGenerator(kRectangularOuterMacroProgram, with(kOuter, {{108, "5"}, {103, "12.5"}}));
    // The loops live in the macro itself, so the line count does not grow with the values. A
    // negative #10 only makes the offset loop's condition false.
    EXPECT_EQ(wide.lines.size(), 34u);
    EXPECT_EQ(wide.lines[2], "#10=-1.855");
    const auto odd = runGenerator(kRectangularInnerMacroProgram,
                                  with(kInner, {{1002, "1.25"}, {1003, "3"}, {1004, "0.001"}}));
    EXPECT_EQ(odd.lines.size(), 36u);
    // 3 starts give 360 / 3 = 120. The pitch 1.25 x 3 starts gives #20 = 3.75. The Z start of
    // 0.001 is written as a plain decimal.
    EXPECT_EQ(odd.lines[2], "#9=120");
    EXPECT_EQ(odd.lines[7], "#20=3.75");
    EXPECT_EQ(odd.lines[9], "G0 X#50 Z0.001");
}

// A field past single precision reads as infinity and fails its own check: it would leave a
// loop without a step or an end, or print "inf".
TEST(RectangularThread, InfiniteFieldsFailTheirChecks) {
    const struct {
        const ProgramVariant& variant;
        FieldTexts form;
        const char* message;
    } cases[] = {
        {kRectangularOuterGCodeProgram, with(kOuter, {{101, "1e39"}}), "直径数据错误!"},
        {kRectangularOuterGCodeProgram, with(kOuter, {{102, "1e39"}}), "底径数据错误!"},
        {kRectangularOuterGCodeProgram, with(kOuter, {{103, "1e39"}}), "导程数据错误!"},
        {kRectangularOuterGCodeProgram, with(kOuter, {{104, "1e39"}, {107, "-1"}}),
         "线数数据错误!"},
        {kRectangularOuterGCodeProgram, with(kOuter, {{108, "1e39"}}), "刀具宽度错误!"},
        {kRectangularOuterGCodeProgram, with(kOuter, {{111, "1e39"}}), "背吃刀量数据错误!"},
        {kRectangularOuterGCodeProgram, with(kOuter, {{112, "1e39"}}), "精车余量数据错误!"},
        {kRectangularInnerGCodeProgram, with(kInner, {{1001, "1e39"}}), "螺纹大径错误!"},
        {kRectangularInnerGCodeProgram, with(kInner, {{1002, "1e39"}}), "螺距错误!"},
        {kRectangularInnerGCodeProgram, with(kInner, {{1003, "1e39"}}), "线数数据错误!"},
        {kRectangularInnerGCodeProgram, with(kInner, {{1006, "1e39"}}), "刀具宽度数据错误!!"},
        {kRectangularInnerGCodeProgram, with(kInner, {{1007, "1e39"}}), "背吃刀量数据错误!!"},
        {kRectangularInnerGCodeProgram, with(kInner, {{1008, "1e39"}}), "Z向借刀数据错误!!"},
        {kRectangularOuterMacroProgram, with(kOuter, {{104, "1e39"}}), "线数数据错误!"},
        {kRectangularOuterMacroProgram, with(kOuter, {{103, "1e39"}}), "导程错误!"},
        {kRectangularInnerMacroProgram, with(kInner, {{1003, "1e39"}}), "线数数据错误!"},
        {kRectangularInnerMacroProgram, with(kInner, {{1002, "1e39"}}), "螺距错误!"},
    };
    // Each field read as infinity must hit its own check. The starts case on the outer G-code page
    // also sets the groove to -1, since 4 over infinite starts would otherwise fail the
    // pitch-versus-groove comparison first.
    for (const auto& c : cases) {
        const auto outcome = runGenerator(c.variant, c.form);
        EXPECT_EQ(outcome.refusal, c.message) << c.variant.programName << " " << c.message;
        EXPECT_EQ(outcome.text, "");
    }
}

// Each inner pass here is 2 depths x 4 offsets x 4 lines per start: 6 + 32 n lines.
TEST(RectangularThread, LineBudget) {
    const FieldTexts twoDepths = with(kInner, {{1007, "1.6"}});
    machining_test::LineCounter fits;
    EXPECT_EQ(kRectangularInnerGCodeProgram.generate(with(twoDepths, {{1003, "31249"}}), fits),
              std::nullopt);
    // 6 + 32 x 31249 = 999,974 lines fit. One start more gives 1,000,006, which must be refused,
    // so the limit lies between these two counts.
    EXPECT_EQ(fits.lines, 999'974);
    EXPECT_EQ(fits.last, "M30\n");

    const struct {
        const ProgramVariant& variant;
        FieldTexts form;
    } tooLong[] = {
        {kRectangularInnerGCodeProgram, with(twoDepths, {{1003, "31250"}})},
        {kRectangularInnerGCodeProgram, with(kInner, {{1003, "1e30"}})},
        // An offset step too small to move the tool in a lifetime.
        {kRectangularInnerGCodeProgram, with(kInner, {{1008, "1e-30"}})},
        {kRectangularInnerGCodeProgram, with(kInner, {{1007, "1e-30"}})},
        {kRectangularOuterGCodeProgram, with(kOuter, {{111, "0.00001"}})},
        {kRectangularOuterGCodeProgram, with(kOuter, {{103, "2e30"}, {104, "1e30"}})},
        // A depth of cut below the depth's precision: r - t == r.
        {kRectangularOuterGCodeProgram, with(kOuter, {{101, "1e20"}, {111, "1"}})},
        {kRectangularOuterGCodeProgram, with(kOuter, {{107, "1e30"}, {103, "1e31"}})},
    };
    // These forms would be endless or oversized: starts of 1e30, offset or depth steps of 1e-30,
    // and a depth of cut too small to change a diameter of 1e20. Each must be refused as too long,
    // with no text written.
    for (const auto& c : tooLong) {
        const auto outcome = runGenerator(c.variant, c.form);
        EXPECT_EQ(outcome.refusal, std::string(kProgramTooLongMessage));
        EXPECT_EQ(outcome.text, "");
    }
    // Loops that would cut nothing are not run, however long they would be.
    const auto idle = runGenerator(kRectangularInnerGCodeProgram,
                                   with(kInner, {{1003, "1e30"}, {1006, "3.1"}, {1007, "1e-30"}}));
    // The starts are 1e30, but the tool is wider than the groove and the depth step is 1e-30, so
    // no cut is made. The program is only the six-line frame, and no loop is counted against the
    // budget.
    EXPECT_EQ(idle.refusal, std::nullopt);
    EXPECT_EQ(idle.lines.size(), 6u);
}
