/*
 * Checks the four trapezoidal-thread programs (outer and inner, G-code and macro) by filling a
 * page's fields from a TrapezoidalForm, running the generator and comparing the written lines, the
 * refusal message or the line count. The same form values are spread over two tag layouts:
 * fieldsFor picks the inner layout by the variant's address and the outer one for every other
 * variant. The worked example is registered for all four variants while this file's constants are
 * initialized, so code that walks the registered examples sees it. The tests go from the profile
 * arithmetic, through the full worked programs and the order of the input checks, to start angles,
 * number formatting and the million-line limit.
 */
#include "GeneratorRun.h"
#include "machining/generators/TrapezoidalThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

using namespace machining;
using machining_test::linesAt;

namespace {

// One page's values by meaning; each page puts them on its own rows.
// Members start empty, as the form's fields do.
struct TrapezoidalForm {
    // Every field defaults to empty, so a check case names only the fields it needs; the first
    // field left empty is the one the generator refuses.
    std::string d = "", P = "", n = "", zs = "", ze = "", s = "", b = "", t = "";
};

// Outer tags 101 to 108 follow the form's own order: d, P, n, zs, ze, s, b, t.
FieldTexts outerFields(const TrapezoidalForm& f) {
    return {{101, f.d},  {102, f.P}, {103, f.n}, {104, f.zs},
            {105, f.ze}, {106, f.s}, {107, f.b}, {108, f.t}};
}

// The inner page puts tool width b at 1006 and depth t at 1007, ahead of Z step s at 1008. Routing
// by meaning lets one form drive both pages.
FieldTexts innerFields(const TrapezoidalForm& f) {
    return {{1001, f.d},  {1002, f.P}, {1003, f.n}, {1004, f.zs},
            {1005, f.ze}, {1006, f.b}, {1007, f.t}, {1008, f.s}};
}

FieldTexts fieldsFor(const ProgramVariant& variant, const TrapezoidalForm& f) {
    // The variant is matched by address, not by name, so only the two inner constants themselves
    // get the inner layout.
    const bool inner =
        &variant == &kTrapezoidalInnerGCodeProgram || &variant == &kTrapezoidalInnerMacroProgram;
    return inner ? innerFields(f) : outerFields(f);
}

// The worked trapezoidalExample: d (or D) 40, P 6, one start, Z 5 to -40, Z step 0.5, tool 1.5,
// depth 1.
TrapezoidalForm trapezoidalExample() {
    return {
        .d = "40", .P = "6", .n = "1", .zs = "5", .ze = "-40", .s = "0.5", .b = "1.5", .t = "1"};
}

using Output = machining_test::GeneratorRun;

// Builds the field map for the variant's own layout and hands it to runGenerator, which returns
// the text, its lines and any refusal.
Output run(const ProgramVariant& variant, const TrapezoidalForm& form) {
    return machining_test::runGenerator(variant, fieldsFor(variant, form));
}

// Initializing this constant makes the registration call run, with each variant's field map built
// from the same worked example.
const bool kTrapezoidalExamplesRegistered = machining_test::registerWorkedExamples({
    {&kTrapezoidalOuterGCodeProgram,
     fieldsFor(kTrapezoidalOuterGCodeProgram, trapezoidalExample())},
    {&kTrapezoidalOuterMacroProgram,
     fieldsFor(kTrapezoidalOuterMacroProgram, trapezoidalExample())},
    {&kTrapezoidalInnerGCodeProgram,
     fieldsFor(kTrapezoidalInnerGCodeProgram, trapezoidalExample())},
    {&kTrapezoidalInnerMacroProgram,
     fieldsFor(kTrapezoidalInnerMacroProgram, trapezoidalExample())},
});

}  // namespace

// The table pins the profile per pitch class: clearance is 0 below 1.5, 0.25 up to 5.9, 0.5 up to
// 13.9 and 1 from 14. Depth is P/2 + clearance (6 gives 3 + 0.5 = 3.5), and the root flat is
// 0.366P minus 0.536 × clearance (6 gives 2.196 − 0.268 = 1.928).
TEST(TrapezoidalThread, ProfileByPitchClass) {
    const struct {
        double pitch, clearance, rootFlat, depth;
    } cases[] = {
        {1.4, 0.0, 0.366 * 1.4, 0.7},
        {1.5, 0.25, 0.366 * 1.5 - 0.134, 1.0},
        {5.9, 0.25, 0.366 * 5.9 - 0.134, 3.2},
        {6, 0.5, 1.928, 3.5},
        {13.9, 0.5, 0.366 * 13.9 - 0.268, 7.45},
        {14, 1.0, 0.366 * 14 - 0.536, 8.0},
    };
    for (const auto& c : cases) {
        const TrapezoidProfile p = trapezoidProfile(c.pitch);
        // The clearances are exact literals, so plain equality holds. The root flat and depth come
        // from products like 0.366 × P, so they are compared within 1e-12.
        EXPECT_EQ(p.clearance, c.clearance) << c.pitch;
        EXPECT_NEAR(p.rootFlat, c.rootFlat, 1e-12) << c.pitch;
        EXPECT_NEAR(p.depth, c.depth, 1e-12) << c.pitch;
    }
    // The numbers as the programs write them.
    TrapezoidalForm f = trapezoidalExample();
    // With P 1.4 the root flat is 0.5124, so the tool must shrink to 0.5 to pass the
    // tool-against-root-flat check, and the Z step to 0.2 so it does not exceed the tool.
    f.P = "1.4";
    f.b = "0.5";
    f.s = "0.2";
    const Output outer = run(kTrapezoidalOuterMacroProgram, f);
    ASSERT_FALSE(outer.refusal);
    EXPECT_EQ(outer.lines[5], "#10=0.7");
    EXPECT_EQ(outer.lines[11], "#13=[0.5124+[#10-#11]*TAN[15]*2-0.5]/2");
    f.P = "14";
    EXPECT_EQ(run(kTrapezoidalOuterMacroProgram, f).lines[5], "#10=8");
    // The inner macro writes the depth as a literal in its loop test instead of keeping it in #10.
    EXPECT_EQ(run(kTrapezoidalInnerMacroProgram, f).lines[8], "WHILE [#11 LE 8] DO1");
}

TEST(TrapezoidalThread, OuterGCodeWorkedExample) {
    const Output r = run(kTrapezoidalOuterGCodeProgram, trapezoidalExample());
    ASSERT_FALSE(r.refusal) << *r.refusal;
    // The count matches the line count listed with the worked example in the table of worked
    // examples.
    EXPECT_EQ(r.lines.size(), 87u);
    EXPECT_EQ(linesAt(r.lines, 0, 9),
              (std::vector<std::string>{"T0707", "S500 M3", "G0 X40.", "Z5.", "X40. Z4.06218",
                                        "G32 Z-40.000 F6. Q0", "G32 X42.000 F6.", "G0 Z4.06218",
                                        "X40. Z4.56218"}));
    // The root level (X = df = 33) swept with the offsets 0 and m = 0.428.
    EXPECT_EQ(linesAt(r.lines, 76, 11),
              (std::vector<std::string>{"X33. Z5.", "G32 Z-40.000 F6. Q0", "G32 X42.000 F6.",
                                        "G0 Z5.", "X33. Z5.428", "G32 Z-40.000 F6. Q0",
                                        "G32 X42.000 F6.", "G0 Z5.428", "G0 X43.", "Z5.", "M30"}));
    // The text ends with a newline after M30.
    EXPECT_EQ(r.text.back(), '\n');
}

TEST(TrapezoidalThread, InnerGCodeWorkedExample) {
    const Output r = run(kTrapezoidalInnerGCodeProgram, trapezoidalExample());
    ASSERT_FALSE(r.refusal) << *r.refusal;
    // The inner G-code program writes one line fewer than the outer one for the same values.
    EXPECT_EQ(r.lines.size(), 86u);
    EXPECT_EQ(linesAt(r.lines, 0, 8),
              (std::vector<std::string>{"T0909", "S500 M3", "G0 X32. Z5.", "G0 X36. Z5.",
                                        "G32 Z-40. F6. Q0", "G32 X32.", "G0 Z5.", "G0 X36. Z5.5"}));
    // The last level at the nut's major diameter 41, its minus side ending on zs - m.
    EXPECT_EQ(linesAt(r.lines, 79, 7),
              (std::vector<std::string>{"G0 X41. Z4.786", "G32 Z-40. F6. Q0", "G32 X32.",
                                        "G0 Z4.786", "G0 X32.", "Z5.", "M30"}));
}

TEST(TrapezoidalThread, OuterMacroWorkedExample) {
    const Output r = run(kTrapezoidalOuterMacroProgram, trapezoidalExample());
    ASSERT_FALSE(r.refusal) << *r.refusal;
    // Field values go into the text as literals: #10 is h3 (3.5), #16 the lead P × n (6), #9 the
    // angle step 360/n. The loops stay in the text for the controller to run, so the length does
    // not depend on the values. #15 switches the sweep from the plus side (zs + #14) to the minus
    // side (zs − #14) within one DO3 loop.
    EXPECT_EQ(
        r.text,
        "T0707\nS500 M3\n#50=42\nG0 X#50 Z5.\n#9=360\n#10=3.5\n#11=1\n#16=6\n"
        "WHILE [#11 LE #10] DO1\n#12=0\nWHILE [#12 LT 360] DO2\n"
        "#13=[1.928+[#10-#11]*TAN[15]*2-1.5]/2\n#14=0\n#15=0\nWHILE [#14 LE #13] DO3\n"
        "IF [#15 EQ 1] GOTO1\n#51=40-#11*2\n#52=5+#14\nG0 X#51 Z#52\nGOTO2\nN1\n"
        "#51=40-#11*2\n#52=5-#14\nG0 X#51 Z#52\nN2\nG32 Z-40. F#16 Q[#12*1000]\nG32 X#50\nZ5.\n"
        "IF [#14 EQ #13] THEN #15=#15+1\nIF [#14 EQ #13] THEN #14=0\n"
        "IF [#15 EQ 2] GOTO3\n#14=#14+0.5\nIF [#14 GT #13] THEN #14=#13\nEND3\nN3\n"
        "#12=#12+#9\nEND2\nIF [#11 EQ #10] GOTO4\n#11=#11+1\n"
        "IF [#11 GT #10] THEN #11=#10\nEND1\nN4\nG0 X#50\nZ5.\nM30\n");
    EXPECT_EQ(r.lines.size(), 45u);
}

TEST(TrapezoidalThread, InnerMacroWorkedExample) {
    const Output r = run(kTrapezoidalInnerMacroProgram, trapezoidalExample());
    ASSERT_FALSE(r.refusal) << *r.refusal;
    // Unlike the outer macro, each side gets its own DO3 loop, which is why the Z step appears
    // twice. The depth 3.5 appears as a literal, not as #10.
    EXPECT_EQ(r.text,
              "T0909\nS500 M3\n#51=34\n#50=#51-2\nG0 X#50 Z5.\n#9=360\n#11=1\n#16=6\n"
              "WHILE [#11 LE 3.5] DO1\n#12=0\nWHILE [#12 LT 360] DO2\n"
              "#13=[1.928+[3.5-#11]*TAN[15]*2-1.5]/2\n"
              "#14=0\nWHILE [#14 LE #13] DO3\n#52=#51+#11*2\n#53=5+#14\nG0 X#52 Z#53\n"
              "G32 Z-40. F#16 Q[#12*1000]\nG32 X#50\nG0 Z#53\nIF [#14 EQ #13] GOTO3\n#14=#14+0.5\n"
              "IF [#14 GT #13] THEN #14=#13\nEND3\nN3\n"
              "#14=0\nWHILE [#14 LE #13] DO3\n#52=#51+#11*2\n#53=5-#14\nG0 X#52 Z#53\n"
              "G32 Z-40. F#16 Q[#12*1000]\nG32 X#50\nG0 Z#53\nIF [#14 EQ #13] GOTO4\n#14=#14+0.5\n"
              "IF [#14 GT #13] THEN #14=#13\nEND3\nN4\n"
              "#12=#12+#9\nEND2\nN2\nIF [#11 EQ 3.5] GOTO1\n#11=#11+1\n"
              "IF [#11 GT 3.5] THEN #11=3.5\nEND1\nN1\nG0 X#50\nZ5.\nM30\n");
    EXPECT_EQ(r.lines.size(), 49u);
}

TEST(TrapezoidalThread, MacroTextsHaveFixedLengthAndPutEachValueInItsPlace) {
    // Distinct values show where each field lands; a depth beyond h3 still gives the whole text.
    const TrapezoidalForm forms[] = {
        {.d = "52",
         .P = "8",
         .n = "2",
         .zs = "3",
         .ze = "-60",
         .s = "0.33",
         .b = "1.11",
         .t = "0.77"},
        {.d = "20", .P = "3", .n = "0.5", .zs = "0", .ze = "0", .s = "0.2", .b = "0.5", .t = "9"},
    };
    for (const TrapezoidalForm& f : forms) {
        // The second form has 0.5 starts and a depth of 9, far beyond its h3 of 1.75 (P 3: 1.5 +
        // 0.25), yet both macro texts keep their fixed lengths.
        EXPECT_EQ(run(kTrapezoidalOuterMacroProgram, f).lines.size(), 45u) << f.d;
        EXPECT_EQ(run(kTrapezoidalInnerMacroProgram, f).lines.size(), 49u) << f.d;
    }
    // Collects every line containing the substring, in order, so one call shows both how often and
    // where a value is written.
    const auto linesWith = [](const Output& r, const std::string& needle) {
        std::vector<std::string> found;
        for (const std::string& line : r.lines) {
            if (line.find(needle) != std::string::npos) {
                found.push_back(line);
            }
        }
        return found;
    };
    const Output outer = run(kTrapezoidalOuterMacroProgram, forms[0]);
    // The outer macro adds the Z step in a single place, because its one sweep loop serves both
    // sides.
    EXPECT_EQ(linesWith(outer, "0.33"), std::vector<std::string>{"#14=#14+0.33"});
    EXPECT_EQ(linesWith(outer, "0.77"), (std::vector<std::string>{"#11=0.77", "#11=#11+0.77"}));
    // The angle step is 360/n: 2 starts give 180. The lead is P × n: 8 × 2 gives 16.
    EXPECT_EQ(linesWith(outer, "#9="), std::vector<std::string>{"#9=180"});
    EXPECT_EQ(linesWith(outer, "#16="), std::vector<std::string>{"#16=16"});
    const Output inner = run(kTrapezoidalInnerMacroProgram, forms[0]);
    EXPECT_EQ(linesWith(inner, "1.11"),
              std::vector<std::string>{"#13=[2.66+[4.5-#11]*TAN[15]*2-1.11]/2"});
    EXPECT_EQ(linesWith(inner, "0.77"), (std::vector<std::string>{"#11=0.77", "#11=#11+0.77"}));
    EXPECT_EQ(linesWith(inner, "0.33"), (std::vector<std::string>{"#14=#14+0.33", "#14=#14+0.33"}));
}

// Each case fills just enough fields to pass the earlier checks, so its message proves the order.
// A negative Z step passes every check before the last two, since −1 is not larger than the tool.
// d 7 leaves no root diameter for h3 3.5. b 1.9281 is just over the root flat 1.928.
TEST(TrapezoidalThread, OuterGCodeChecksInOrder) {
    const struct {
        TrapezoidalForm form;
        const char* message;
    } cases[] = {
        {{}, "直径数据错误!"},
        {{.d = "40"}, "螺距数据错误!"},
        {{.d = "40", .P = "6", .n = "0.5"}, "线数数据错误!"},
        {{.d = "40", .P = "6", .n = "1", .zs = "5", .ze = "5"}, "螺纹Z向起点与终点矛盾!"},
        {{.d = "40", .P = "6", .n = "1", .zs = "5", .ze = "-40", .s = "-1"}, "刀宽数据错误!"},
        {{.d = "40", .P = "6", .n = "1", .zs = "5", .ze = "-40", .s = "1.6", .b = "1.5"},
         "Z向借刀量不能大于刀宽!"},
        {{.d = "40", .P = "6", .n = "1", .zs = "5", .ze = "-40", .s = "-1", .b = "1.5"},
         "背吃刀量数据有误!"},
        {{.d = "40",
          .P = "6",
          .n = "1",
          .zs = "5",
          .ze = "-40",
          .s = "-1",
          .b = "1.9281",
          .t = "1"},
         "刀宽不能大于牙底宽度!"},
        {{.d = "7", .P = "6", .n = "1", .zs = "5", .ze = "-40", .s = "-1", .b = "1.5", .t = "1"},
         "直径或螺距错误!"},
        // Left unchecked, a step of 0 or less would sweep the groove for ever.
        {{.d = "40", .P = "6", .n = "1", .zs = "5", .ze = "-40", .s = "0", .b = "1.5", .t = "1"},
         "Z向借刀数据错误!"},
        {{.d = "40", .P = "6", .n = "1", .zs = "5", .ze = "-40", .s = "-0.5", .b = "1.5", .t = "1"},
         "Z向借刀数据错误!"},
    };
    for (const auto& c : cases) {
        const Output r = run(kTrapezoidalOuterGCodeProgram, c.form);
        // On refusal nothing is written; the refusal text alone carries the message.
        EXPECT_EQ(r.refusal, c.message) << c.message;
        EXPECT_EQ(r.text, "") << c.message;
    }
}

// These three variants share one order: diameter, pitch, starts, tool, depth, then Z step, and zs
// and ze are never read. A Z step equal to the tool is refused here, while the outer G-code page
// accepts it.
TEST(TrapezoidalThread, InnerAndMacroChecksInOrder) {
    const struct {
        TrapezoidalForm form;
        const char* message;
    } cases[] = {
        {{}, "螺纹大径错误!"},
        {{.d = "40"}, "螺距错误!"},
        {{.d = "40", .P = "6", .n = "-1"}, "线数数据错误!"},
        {{.d = "40", .P = "6", .n = "1"}, "刀具宽度数据错误!"},
        {{.d = "40", .P = "6", .n = "1", .b = "1.5"}, "背吃刀量数据错误!"},
        {{.d = "40", .P = "6", .n = "1", .b = "1.5", .t = "1"}, "Z向借刀数据错误!"},
        {{.d = "40", .P = "6", .n = "1", .s = "1.5", .b = "1.5", .t = "1"}, "Z借刀量必须小于刀宽!"},
        {{.d = "40", .P = "6", .n = "1", .s = "0.5", .b = "2", .t = "1"}, "刀宽不能大于牙底宽度!"},
    };
    // All three variants get the same cases, and the failure output names the variant.
    for (const ProgramVariant* variant :
         {&kTrapezoidalInnerGCodeProgram, &kTrapezoidalOuterMacroProgram,
          &kTrapezoidalInnerMacroProgram}) {
        for (const auto& c : cases) {
            const Output r = run(*variant, c.form);
            EXPECT_EQ(r.refusal, c.message) << variant->programName << ' ' << c.message;
            EXPECT_EQ(r.text, "") << variant->programName << ' ' << c.message;
        }
        // No check of zs against ze, nor of the diameter against the depth; 0.5 starts pass.
        const Output r =
            run(*variant, {.d = "7", .P = "6", .n = "0.5", .s = "0.5", .b = "1.5", .t = "1"});
        EXPECT_FALSE(r.refusal) << variant->programName;
    }
}

TEST(TrapezoidalThread, EdgesOfTheChecks) {
    // A Z step as wide as the tool passes on the outer G-code page.
    TrapezoidalForm f = trapezoidalExample();
    // The outer G-code page refuses only a Z step larger than the tool, so equal passes.
    f.s = "1.5";
    EXPECT_FALSE(run(kTrapezoidalOuterGCodeProgram, f).refusal);

    // A tool as wide as the root flat passes (as read, "1.928" is just under w); the root level
    // is then cut at offset 0 and once more at the tiny remainder.
    f = trapezoidalExample();
    f.b = "1.928";
    const Output outer = run(kTrapezoidalOuterGCodeProgram, f);
    ASSERT_FALSE(outer.refusal) << *outer.refusal;
    EXPECT_EQ(linesAt(outer.lines, outer.lines.size() - 11, 11),
              (std::vector<std::string>{"X33. Z5.", "G32 Z-40.000 F6. Q0", "G32 X42.000 F6.",
                                        "G0 Z5.", "X33. Z5.", "G32 Z-40.000 F6. Q0",
                                        "G32 X42.000 F6.", "G0 Z5.", "G0 X43.", "Z5.", "M30"}));
    // The pass start 15 lines from the end is not a third root pass, so the root level holds only
    // the two passes shown.
    EXPECT_NE(linesAt(outer.lines, outer.lines.size() - 15, 1),
              std::vector<std::string>{"X33. Z5."});

    // Inner page: 0.5 starts give one start angle with the lead P x 0.5.
    const Output inner = run(kTrapezoidalInnerGCodeProgram, {.d = "40",
                                                             .P = "6",
                                                             .n = "0.5",
                                                             .zs = "5",
                                                             .ze = "-40",
                                                             .s = "0.5",
                                                             .b = "1.5",
                                                             .t = "1"});
    ASSERT_FALSE(inner.refusal);
    // One start angle at half the starts keeps the one-start line count of 86, while the lead
    // falls to 6 × 0.5 = 3.
    EXPECT_EQ(inner.lines.size(), 86u);
    EXPECT_EQ(inner.lines[4], "G32 Z-40. F3. Q0");
}

TEST(TrapezoidalThread, DepthOfCutAtLeastTheThreadDepth) {
    TrapezoidalForm f = trapezoidalExample();
    // Setting t to h3 makes the first level step straight from the surface to the root.
    f.t = "3.5";  // h3
    // Outer: two levels, at X = d and at X = df.
    const Output outer = run(kTrapezoidalOuterGCodeProgram, f);
    ASSERT_FALSE(outer.refusal);
    std::vector<std::string> levels;
    for (const std::string& line : outer.lines) {
        // Keeps each pass-start line's X word and drops repeats in a row, leaving one entry per
        // depth level.
        if (line[0] == 'X') {
            const std::string x = line.substr(0, line.find(' '));
            if (levels.empty() || levels.back() != x) {
                levels.push_back(x);
            }
        }
    }
    EXPECT_EQ(levels, (std::vector<std::string>{"X40.", "X33."}));

    // Inner, deeper than h3: no cutting line at all.
    f.t = "3.6";
    // With t 3.6 the first level would lie past h3, so only the header and the closing moves are
    // written.
    EXPECT_EQ(run(kTrapezoidalInnerGCodeProgram, f).text,
              "T0909\nS500 M3\nG0 X32. Z5.\nG0 X32.\nZ5.\nM30\n");
}

TEST(TrapezoidalThread, StartAngles) {
    // Takes the text after the space before Q, e.g. "Q180000". The angle is written in thousandths
    // of a degree.
    const auto qWords = [](const Output& r) {
        std::vector<std::string> q;
        for (const std::string& line : r.lines) {
            if (const size_t at = line.find(" Q"); at != std::string::npos) {
                q.push_back(line.substr(at + 1));
            }
        }
        return q;
    };
    // The angles in the order they change: the outer page cuts every start at one offset before
    // the next offset, the inner page every offset of both sides before the next start.
    const auto changes = [](std::vector<std::string> q) {
        // std::unique removes only equal neighbours, so the result lists each change of angle in
        // the order the passes run.
        q.erase(std::unique(q.begin(), q.end()), q.end());
        return q;
    };
    const struct {
        const char* starts;
        std::vector<std::string> outer, inner;
    } cases[] = {
        {"2", {"Q0", "Q180000"}, {"Q0", "Q180000"}},
        {"3", {"Q0", "Q120000", "Q240000"}, {"Q0", "Q120000", "Q240000"}},
        {"2.5", {"Q0", "Q144000", "Q288000"}, {"Q0", "Q144000", "Q288000"}},
    };
    for (const auto& c : cases) {
        TrapezoidalForm f = trapezoidalExample();
        f.n = c.starts;
        const Output outer = run(kTrapezoidalOuterGCodeProgram, f);
        const Output inner = run(kTrapezoidalInnerGCodeProgram, f);
        EXPECT_EQ(linesAt(qWords(outer), 0, c.outer.size()), c.outer) << c.starts;
        // The outer page changes angle on every pass, 20 passes a start. The inner page changes
        // only between levels: t 1 to h3 3.5 gives four levels (1, 2, 3, 3.5).
        EXPECT_EQ(changes(qWords(outer)).size(), 20 * c.outer.size()) << c.starts;
        EXPECT_EQ(linesAt(changes(qWords(inner)), 0, c.inner.size()), c.inner) << c.starts;
        EXPECT_EQ(changes(qWords(inner)).size(), 4 * c.inner.size()) << c.starts;
        EXPECT_EQ(qWords(outer).size(), 20 * c.outer.size()) << c.starts;
        EXPECT_EQ(qWords(inner).size(), 20 * c.inner.size()) << c.starts;
        std::string pullOut = "G32 X42.000 F";
        // The pull-out feed is the lead, P × starts, formatted the way the generator formats
        // words.
        appendWordValue(pullOut, 6 * readField(c.starts));
        EXPECT_EQ(outer.lines[6], pullOut);
    }
    // 13 starts: the running sum of 360/13 lands just under 360, still exactly 13 starts.
    TrapezoidalForm f = trapezoidalExample();
    f.n = "13";
    // 20 passes per start × 13 starts = 260 Q words. Angle 12 is 12 × 360/13 × 1000 rounded
    // (332308), and the 14th wraps back to Q0 for the next pass.
    const std::vector<std::string> q = qWords(run(kTrapezoidalOuterGCodeProgram, f));
    EXPECT_EQ(q.size(), 20u * 13);
    EXPECT_EQ(q[12], "Q332308");
    EXPECT_EQ(q[13], "Q0");
}

TEST(TrapezoidalThread, LargeValuesPrintInFixedNotation) {
    TrapezoidalForm f = trapezoidalExample();
    f.zs = "1234567";
    const Output r = run(kTrapezoidalOuterGCodeProgram, f);
    ASSERT_FALSE(r.refusal);
    // A seven-digit Z is written digit by digit with a trailing point, not in exponent form.
    EXPECT_EQ(r.lines[3], "Z1234567.");
}

TEST(TrapezoidalThread, RefusesProgramsOverAMillionLines) {
    // The trapezoidalExample cuts 20 passes per start: 7 + 80n lines outside, 6 + 80n inside.
    TrapezoidalForm f = trapezoidalExample();
    f.n = "12499";
    machining_test::LineCounter outer;
    // 12499 starts give 7 + 80 × 12499 = 999927 lines, just under a million, so the whole program
    // is counted through M30. One more start (12500) gives 1000007 and is refused.
    EXPECT_FALSE(kTrapezoidalOuterGCodeProgram.generate(outerFields(f), outer));
    EXPECT_EQ(outer.lines, 999'927);
    EXPECT_EQ(outer.last, "M30\n");
    machining_test::LineCounter inner;
    EXPECT_FALSE(kTrapezoidalInnerGCodeProgram.generate(innerFields(f), inner));
    EXPECT_EQ(inner.lines, 999'926);

    const std::string tooLong(kProgramTooLongMessage);
    // Starts from the worked example and sets each named field through a pointer to member, so
    // each refused form differs in the listed fields only.
    const auto changed =
        [](std::initializer_list<std::pair<std::string TrapezoidalForm::*, const char*>> fields) {
            TrapezoidalForm form = trapezoidalExample();
            for (const auto& [field, text] : fields) {
                form.*field = text;
            }
            return form;
        };
    const TrapezoidalForm refused[] = {
        changed({{&TrapezoidalForm::n, "12500"}}),
        changed({{&TrapezoidalForm::n, "1e30"}}),
        // Depth and Z steps so small the sums barely or never move.
        changed({{&TrapezoidalForm::t, "1e-5"}}),
        changed({{&TrapezoidalForm::s, "1e-30"}}),
    };
    for (const TrapezoidalForm& form : refused) {
        for (const ProgramVariant* variant :
             {&kTrapezoidalOuterGCodeProgram, &kTrapezoidalInnerGCodeProgram}) {
            const Output r = run(*variant, form);
            // Both G-code pages refuse with the shared too-long message and write nothing.
            EXPECT_EQ(r.refusal, tooLong) << variant->programName << " n " << form.n;
            EXPECT_EQ(r.text, "");
        }
    }
}
