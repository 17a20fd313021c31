// Every program of the catalogue as a lathe controller reads it: plain decimal numbers (no
// exponent, no inf or nan), start angles in whole thousandths of a degree, macro lines of the
// controller's grammar; on each worked example and on a table of realistic forms per variant.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/machining/ControllerReader.h"
#include "tests/app/machining/RealisticForms.h"

namespace machining_test {
namespace {

using Kind = ControllerReader::Kind;

Kind kindOf(const ProgramVariant* variant) {
    return isMacro(variant) ? Kind::macro : Kind::gCode;
}

TEST(ControllerReading, TheReaderTakesWhatAControllerTakesAndNothingElse) {
    const struct {
        Kind kind;
        const char* program;
        bool reads;
    } cases[] = {
        {Kind::gCode, "T0707\nS500 M3\nG0 X22. Z5.\nG32 Z-30.000 F4. Q180000\nX22.\nM30\n", true},
        {Kind::gCode, "G32 W-6.000F6.000\nG2 Z9.01011 I55.835 K-20.9899 F9.36017\nM30\n", true},
        {Kind::gCode, "G0 G99 Z0.\nG32 U-20. F9.36017 Q360000\nM30\n", true},
        {Kind::gCode, "X5.\nM30\n", true},
        // A whole number after X, Z, U, W, I, K, R or F without its point: 0.022 mm, not 22.
        {Kind::gCode, "G0 X22 Z5.\nM30\n", false},
        {Kind::gCode, "G32 W-3 F6.\nM30\n", false},
        {Kind::gCode, "G32 W-3. F6\nM30\n", false},
        {Kind::gCode, "G2 Z9. I5 K-2.\nM30\n", false},
        {Kind::gCode, "G0 X30.8 Z-2.98023e-08\nM30\n", false},
        {Kind::gCode, "G0 X43. Z1.53081e-16\nM30\n", false},
        {Kind::gCode, "Z1.23457e+06\nM30\n", false},
        {Kind::gCode, "G32 Z-30. F6. Q51428.6\nM30\n", false},
        {Kind::gCode, "G0 X-nan Zinf\nM30\n", false},
        {Kind::gCode, "G32 W-3. Finf\nM30\n", false},
        {Kind::gCode, "X+5.\nM30\n", false},
        {Kind::gCode, "X.5\nM30\n", false},
        {Kind::gCode, "E-08\nM30\n", false},
        {Kind::gCode, "G0 X5.  Z1.\nM30\n", false},
        {Kind::gCode, "G0 X#50\nM30\n", false},
        {Kind::gCode, "#50=22\nM30\n", false},
        {Kind::gCode, "G0 X22.\n\nM30\n", false},
        {Kind::gCode, "G0 X22.\n", false},
        {Kind::gCode, "G0 X22.\nM30", false},
        {Kind::macro,
         "#50=22\n#13=[1.928+[#10-#11]*TAN[15]*2-1.5]/2\nG0 X#50 Z-5.\n"
         "WHILE [#13 LE 3.5] DO1\n#52=-5-#14\nG32 Z-30. F#20 Q[#12*1000]\nIF [#14 EQ #13] GOTO2\n"
         "IF [#13 GT #11] THEN #13=#11\nEND1\nN2\nGOTO3\nN3\nM30\n",
         true},
        {Kind::macro, "G0 X#50 Z-5\nM30\n", false},
        {Kind::macro, "#10=1e-05\nM30\n", false},
        {Kind::macro, "#10=--5\nM30\n", false},
        {Kind::macro, "#10=[5\nM30\n", false},
        {Kind::macro, "G32 Z-30. F#20 Q[#12*1000\nM30\n", false},
        {Kind::macro, "IF [#1 EQ 1.53081e-16] GOTO1\nN1\nM30\n", false},
        {Kind::macro, "WHILE [#1 LE 2] DO1\nM30\n", false},
        {Kind::macro, "WHILE [#1 LE 2] DO1\nEND2\nM30\n", false},
        {Kind::macro, "GOTO3\nM30\n", false},
        {Kind::macro, "IF [#1 LE 2] GOTO1\nM30\n", false},
        {Kind::macro, "IF [#1 IS 2] GOTO1\nN1\nM30\n", false},
        {Kind::macro, "G32 Z-30. F#20 Q12.5\nM30\n", false},
    };
    for (const auto& c : cases) {
        const auto fault = ControllerReader::read(c.program, c.kind);
        EXPECT_EQ(!fault, c.reads) << c.program << (fault ? *fault : "");
    }
}

TEST(ControllerReading, EveryProgramReadsOnItsWorkedExampleAndOnRealisticForms) {
    const auto tables = realisticForms();
    // Every variant of the catalogue has its table.
    for (const GeneratorScreen& screen : generatorScreens()) {
        for (const ProgramVariant* v :
             {screen.outerGCode, screen.outerMacro, screen.innerGCode, screen.innerMacro}) {
            EXPECT_TRUE(!v || std::any_of(tables.begin(), tables.end(), [v](const auto& t) {
                return t.variant == v;
            })) << v->programName;
        }
    }
    for (const RealisticForms& table : tables) {
        const ProgramVariant& variant = *table.variant;
        const Kind kind = kindOf(table.variant);
        const GeneratorRun example = runGenerator(variant, workedExamples().at(table.variant));
        ASSERT_FALSE(example.refusal) << variant.programName;
        EXPECT_EQ(ControllerReader::read(example.text, kind), std::nullopt) << variant.programName;
        forEachForm(table, [&](const FieldTexts& form, const std::string& description) {
            const GeneratorRun run = runGenerator(variant, form);
            ASSERT_FALSE(run.refusal) << variant.programName << description << ": " << *run.refusal;
            EXPECT_EQ(ControllerReader::read(run.text, kind), std::nullopt)
                << variant.programName << description;
        });
    }
}

// The literal start angles of a two-, three- and seven-start form of each G-code program, in
// thousandths of a degree whatever the page; the macro programs keep their step in degrees in a
// variable and give the Q word its thousandths (Q[#12*1000]).
TEST(ControllerReading, StartAnglesAreWholeThousandthsOfADegree) {
    const std::vector<std::string> angles[] = {
        {"Q0", "Q180000"},
        {"Q0", "Q120000", "Q240000"},
        {"Q0", "Q51429", "Q102857", "Q154286", "Q205714", "Q257143", "Q308571"},
    };
    const char* const starts[] = {"2", "3", "7"};
    const struct {
        const ProgramVariant* variant;
        int startsTag;
        FieldTexts changes;
    } programs[] = {
        // A lead of 14 keeps the pitch wider than the groove up to seven starts.
        {&kRectangularOuterGCodeProgram, 104, {{103, "14"}}},
        {&kRectangularInnerGCodeProgram, 1003, {}},
        {&kTrapezoidalOuterGCodeProgram, 103, {}},
        {&kTrapezoidalInnerGCodeProgram, 1003, {}},
        {&kArcThreadProgram, 103, {}},
        {&kMetricWormGCodeProgram, 106, {}},
    };
    for (const auto& p : programs) {
        for (size_t i = 0; i < std::size(starts); ++i) {
            FieldTexts form = with(workedExamples().at(p.variant), {{p.startsTag, starts[i]}});
            for (const auto& [tag, text] : p.changes) {
                form[tag] = text;
            }
            const GeneratorRun run = runGenerator(*p.variant, form);
            ASSERT_FALSE(run.refusal) << p.variant->programName << ": " << *run.refusal;
            EXPECT_EQ(startWords(run.lines), angles[i])
                << p.variant->programName << ", " << starts[i] << " starts";
        }
    }
    // The envelope worm's one threading infeed per flank: a whole turn.
    const GeneratorRun worm =
        runGenerator(kEnvelopingWormProgram, workedExamples().at(&kEnvelopingWormProgram));
    EXPECT_EQ(startWords(worm.lines), (std::vector<std::string>{"Q360000"}));

    const struct {
        const ProgramVariant* variant;
        int startsTag;
        size_t line;
        const char* text;
        const char* startWord;
    } macros[] = {
        {&kRectangularOuterMacroProgram, 104, 1, "#9=180", "Q[#12*1000]"},
        {&kRectangularInnerMacroProgram, 1003, 2, "#9=180", "Q[#12*1000]"},
        {&kTrapezoidalOuterMacroProgram, 103, 4, "#9=180", "Q[#12*1000]"},
        {&kTrapezoidalInnerMacroProgram, 1003, 5, "#9=180", "Q[#12*1000]"},
        {&kMetricWormMacroProgram, 106, 34, "#15=#15+180", "Q[#15*1000]"},
    };
    for (const auto& m : macros) {
        const GeneratorRun run =
            runGenerator(*m.variant, with(workedExamples().at(m.variant), {{m.startsTag, "2"}}));
        ASSERT_FALSE(run.refusal) << m.variant->programName;
        EXPECT_EQ(run.lines.at(m.line), m.text) << m.variant->programName;
        EXPECT_NE(run.text.find(m.startWord), std::string::npos) << m.variant->programName;
    }
}

}  // namespace
}  // namespace machining_test
