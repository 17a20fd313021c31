// The programs of the catalogue run on a model of the lathe controller, and the tool paths they
// cut: every start of a multi-start thread in its own groove, the macro programs on the path of
// their G-code siblings, the hourglass worm's arcs at one spindle angle, no ridge left between
// the passes of a variable-pitch groove.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "tests/app/machining/RealisticForms.h"
#include "tests/app/machining/ToolPaths.h"

namespace machining_test {
namespace {

// Each case prints the run with pathText, which writes every move's end X and Z, F on all but
// rapids, Q only where the move waits for the spindle's mark, and a closing "fault:" line. A
// number without its point counts thousandths: X22 reads as 0.022. The expected text also shows
// that a fault stops the path at the move before the faulting line.
TEST(LatheModel, RunsAProgramAsAFanucControlReadsIt) {
    const struct {
        const char* what;
        const char* program;
        const char* path;
    } cases[] = {
        {"a whole number without its point counts thousandths", "G0 X22 Z5\nM30\n",
         "G0 X0.022 Z0.005\n"},
        {"with its point, millimetres", "G0 X22. Z5.\nG1 X21.5 F0.2\nM30\n",
         "G0 X22 Z5\nG1 X21.5 Z5 F0.2\n"},
        {"U and W move by so much, U on the diameter", "G0 X20. Z1.\nU-2. W-3.\nM30\n",
         "G0 X20 Z1\nG0 X18 Z-2\n"},
        {"a thread waits for its mark at Q; a thread right after it goes on without waiting",
         "G0 X20. Z5.\nG32 Z-10. F2. Q90000\nX24.\nG0 Z5.\nX20.\nG32 Z-10.\nM30\n",
         "G0 X20 Z5\nG32 X20 Z-10 F2 Q90000\nG32 X24 Z-10 F2\nG0 X24 Z5\nG0 X20 Z5\n"
         "G32 X20 Z-10 F2 Q0\n"},
        {"a variable's value at Q is rounded to whole thousandths of a degree",
         "#12=180\nG0 X20. Z5.\nG32 Z-10. F2. Q#12\nG0 Z5.\nG32 Z-10. Q[#12*1000]\nM30\n",
         "G0 X20 Z5\nG32 X20 Z-10 F2 Q180\nG0 X20 Z5\nG32 X20 Z-10 F2 Q180000\n"},
        {"a variable's value at X or Z is millimetres",
         "#50=22\n#52=5-0.5*2\nG0 X#50 Z#52\nZ[#52-TAN[45]]\nM30\n", "G0 X22 Z4\nG0 X22 Z3\n"},
        {"loops, jumps and clamps",
         "#1=0\nWHILE [#1 LT 3] DO1\nG0 X#1 Z0.\n#1=#1+1\nIF [#1 GT 1] THEN #1=#1+0.5\nEND1\n"
         "IF [#1 GE 3] GOTO5\nG0 X99.\nN5\nGOTO6\nG0 X98.\nN6\nM30\nG0 X97.\n",
         "G0 X0 Z0\nG0 X1 Z0\nG0 X2.5 Z0\n"},
        {"Q takes no decimal point", "G0 X1. Z1.\nG32 Z-1. F1. Q1.5\nM30\n",
         "G0 X1 Z1\nfault: line 2 \"G32 Z-1. F1. Q1.5\": Q takes no decimal point\n"},
        {"a variable read before it is set", "G0 X#3 Z0.\nM30\n",
         "fault: line 1 \"G0 X#3 Z0.\": #3 is read before it is set\n"},
        {"a jump to no label", "GOTO4\nM30\n", "fault: line 1 \"GOTO4\": no label N4\n"},
        {"no M30", "G0 X1. Z1.\n", "G0 X1 Z1\nfault: the program ends without M30\n"},
    };
    // Each case runs on the model's default reading of an X-only lead, so only the text of the
    // moves and the fault is compared.
    for (const auto& c : cases) {
        EXPECT_EQ(pathText(LatheModel::run(c.program)), c.path) << c.what;
    }
    // The loop's condition never turns false, so this run must end in a fault named at END1 rather
    // than run on or reach M30.
    const LatheRun endless =
        LatheModel::run("#1=0\nWHILE [#1 LT 1] DO1\nEND1\nM30\n", XLead::diameter, 1000);
    EXPECT_EQ(endless.fault, "line 3 \"END1\": the program does not end");
}

// A move fed per turn right after a thread starts where the thread left the spindle: its length
// over its lead in turns from its start angle, an X-only lead read on the diameter or the radius.
TEST(LatheModel, AMoveFedPerTurnStartsWhereTheThreadBeforeItLeftTheSpindle) {
    // onDiameter and onRadius are the spindle angle, in degrees, expected at the start of the last
    // move; nullopt means the model must give that move no spindle angle at all.
    const struct {
        const char* what;
        const char* program;
        std::optional<double> onDiameter, onRadius;
    } cases[] = {
        {"whole turns on both readings", "G0 X40. Z0.\nG32 U-20. F2.5 Q0\nG2 Z-10. I10. K-5. F1.\n",
         0, 0},
        {"two thirds and one third of a turn past 6 and 3",
         "G0 X40. Z0.\nG32 U-20. F3. Q0\nG3 Z-10. I10. K-5. F1.\n", 240, 120},
        {"from its start angle", "G0 X40. Z0.\nG32 U-20. F3. Q90000\nG2 Z-10. I10. K-5. F1.\n", 330,
         210},
        {"along Z the same on both readings", "G0 X20. Z0.\nG32 Z-10. F4. Q0\nG1 X30. F0.2\n", 180,
         180},
        {"a thread that goes on turns on from where the first left it",
         "G0 X20. Z0.\nG32 Z-10. F4. Q0\nX24.\nG2 Z-20. I5. K-5. F1.\n", 180, 0},
        {"a rapid between: the spindle is not followed",
         "G0 X40. Z0.\nG32 U-20. F2.5 Q0\nG0 X50.\nG1 Z-20. F0.5\n", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        for (const XLead reading : {XLead::diameter, XLead::radius}) {
            // The cases leave out M30 so that one string serves both readings; without it every
            // run would fault.
            const LatheRun run = LatheModel::run(std::string(c.program) + "M30\n", reading);
            ASSERT_EQ(run.fault, std::nullopt) << c.what;
            // Worked case: G32 U-20 F3 from X40 travels 20 read on the diameter, which is 6.667
            // leads, or 240 degrees past whole turns. Read on the radius it travels 10, which is
            // 3.333 leads, or 120 degrees. Q90000 adds 90 degrees, giving 330 and 210.
            const std::optional<double> expected =
                reading == XLead::diameter ? c.onDiameter : c.onRadius;
            // The move under test is the last one, right after the thread or after the rapid that
            // breaks the chain.
            const std::optional<double> angle = run.moves.back().spindleAngle;
            ASSERT_EQ(angle.has_value(), expected.has_value()) << c.what;
            if (expected) {
                EXPECT_NEAR(*angle, *expected, 1e-9)
                    << c.what << " on the " << (reading == XLead::diameter ? "diameter" : "radius");
            }
        }
    }
}

// Each realistic form goes through its generator and the lathe model. A refusal or a fault stops
// the form before any angle is checked.
TEST(ToolPath, EveryProgramCutsEachStartInItsOwnGrooveOnRealisticForms) {
    for (const RealisticForms& table : realisticForms()) {
        const ProgramVariant& variant = *table.variant;
        forEachForm(table, [&](const FieldTexts& form, const std::string& description) {
            const GeneratorRun program = runGenerator(variant, form);
            ASSERT_FALSE(program.refusal) << variant.programName << description;
            const LatheRun run = LatheModel::run(program.text);
            ASSERT_EQ(run.fault, std::nullopt) << variant.programName << description;
            // n starts: every pass is cut at 0, 360000 / n, ... thousandths of a degree.
            const long long starts =
                table.startsTag ? std::llround(readField(form.at(table.startsTag))) : 1;
            // For 3 starts the set is {0, 120000, 240000}. Rounding keeps starts that do not
            // divide 360000 evenly, such as 7, comparable with the model's whole thousandths.
            std::set<long long> expected;
            for (long long k = 0; k < starts; ++k) {
                expected.insert(
                    std::llround(360000.0 * static_cast<double>(k) / static_cast<double>(starts)));
            }
            // Passes are grouped by where they start and end to the thousandth, with their angles
            // taken modulo a turn. A start that is missing, or an angle that is extra, at any spot
            // fails the comparison with the expected set.
            const auto spots = startAnglesBySpot(run);
            ASSERT_FALSE(spots.empty()) << variant.programName << description;
            for (const auto& [spot, angles] : spots) {
                ASSERT_EQ(angles, expected)
                    << variant.programName << description << ": the pass from X"
                    << static_cast<double>(spot[0]) / 1000 << " Z"
                    << static_cast<double>(spot[1]) / 1000;
            }
        });
    }
}

// A G-code program and its macro sibling, generated from the same field texts, must cut the same
// passes in the same order.
TEST(ToolPath, MacroProgramsTraceTheToolPathOfTheirGCodeSiblings) {
    const std::vector<RealisticForms> tables = realisticForms();
    const auto tableOf = [&](const ProgramVariant* variant) {
        return *std::find_if(tables.begin(), tables.end(),
                             [variant](const RealisticForms& t) { return t.variant == variant; });
    };
    const std::pair<const ProgramVariant*, const ProgramVariant*> siblings[] = {
        {&kRectangularInnerGCodeProgram, &kRectangularInnerMacroProgram},
        {&kTrapezoidalInnerGCodeProgram, &kTrapezoidalInnerMacroProgram},
        {&kMetricWormGCodeProgram, &kMetricWormMacroProgram},
    };
    for (const auto& [gCode, macro] : siblings) {
        // The forms come from the G-code variant's table and are fed to both generators.
        forEachForm(tableOf(gCode), [&](const FieldTexts& form, const std::string& description) {
            const LatheRun written = LatheModel::run(runGenerator(*gCode, form).text);
            const LatheRun computed = LatheModel::run(runGenerator(*macro, form).text);
            ASSERT_EQ(written.fault, std::nullopt) << gCode->programName << description;
            ASSERT_EQ(computed.fault, std::nullopt) << macro->programName << description;
            // firstDifference drops passes that repeat one already cut, so a macro that clamps its
            // last depth may repeat a pass without failing. On a mismatch the message prints both
            // passes.
            ASSERT_EQ(firstDifference(written, computed), "") << macro->programName << description;
        });
    }
}

// The hourglass worm's levels cut one tooth space: every arc starts at one spindle angle, on
// either reading of an X-only lead, and no infeed is faster than the arc it leads into.
TEST(ToolPath, EveryArcOfTheHourglassWormStartsAtOneSpindleAngle) {
    const std::vector<RealisticForms> tables = realisticForms();
    const auto table = std::find_if(tables.begin(), tables.end(), [](const RealisticForms& t) {
        return t.variant == &kEnvelopingWormProgram;
    });
    // The same program runs on both readings of an X-only lead. Its arcs must keep one spindle
    // angle either way, and arcs whole turns apart count as the same angle.
    forEachForm(*table, [&](const FieldTexts& form, const std::string& description) {
        const std::string program = runGenerator(kEnvelopingWormProgram, form).text;
        const LatheRun onDiameter = LatheModel::run(program, XLead::diameter);
        const LatheRun onRadius = LatheModel::run(program, XLead::radius);
        ASSERT_EQ(onDiameter.fault, std::nullopt) << description;
        EXPECT_EQ(arcOffTheFirstArcsAngle(onDiameter), std::nullopt) << description;
        EXPECT_EQ(arcOffTheFirstArcsAngle(onRadius), std::nullopt)
            << description << " on the radius";
        // The order and feed checks use the diameter run only.
        const std::vector<ToolMove>& moves = onDiameter.moves;
        for (size_t i = 1; i < moves.size(); ++i) {
            // Every clockwise arc must follow a thread directly, at a feed no slower than that
            // thread's.
            if (moves[i].kind == ToolMove::Kind::clockwise) {
                ASSERT_EQ(moves[i - 1].kind, ToolMove::Kind::thread) << description;
                ASSERT_LE(moves[i - 1].feed, moves[i].feed) << description << " move " << i;
            }
        }
    });
}

// toolTag names the form field whose value is passed as the tool's width.
TEST(ToolPath, NoVariablePitchLevelLeavesARidgeBetweenItsPasses) {
    const struct {
        const ProgramVariant* variant;
        int toolTag;
    } programs[] = {{&kVariablePitchOuterProgram, 108}, {&kVariablePitchInnerProgram, 1008}};
    const std::vector<RealisticForms> tables = realisticForms();
    for (const auto& p : programs) {
        const auto table = std::find_if(tables.begin(), tables.end(), [&](const RealisticForms& t) {
            return t.variant == p.variant;
        });
        // Within one depth level, passes are compared at the end of each turn after sorting their
        // Z positions. A gap wider than the tool, plus 0.001 per turn for rounding, counts as a
        // ridge. For a tool 2 wide, the first turn allows gaps up to 2.001.
        forEachForm(*table, [&](const FieldTexts& form, const std::string& description) {
            const LatheRun run = LatheModel::run(runGenerator(*p.variant, form).text);
            ASSERT_EQ(run.fault, std::nullopt) << description;
            ASSERT_FALSE(run.moves.empty()) << description;
            EXPECT_EQ(ridgeBetweenPasses(run, readField(form.at(p.toolTag))), std::nullopt)
                << p.variant->programName << description;
        });
    }
}

}  // namespace
}  // namespace machining_test
