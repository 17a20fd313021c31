#pragma once

// A machinist's forms for every program of the catalogue: each program's worked example and its
// variations (diameters 10 to 120, pitches 1 to 12, one to four starts, a Z start of 0 to 5,
// depths of cut and Z steps of 0.05 to 1, hourglass worms 0.5 to 7 deep), for the checks that run
// over the whole catalogue.

#include <string>
#include <vector>

#include "machining/generators/ArcThread.h"
#include "machining/generators/BrokenLineArcThread.h"
#include "machining/generators/Catalogue.h"
#include "machining/generators/EnvelopingWorm.h"
#include "machining/generators/MetricWorm.h"
#include "machining/generators/RectangularThread.h"
#include "machining/generators/TrapezoidalThread.h"
#include "machining/generators/VariablePitchThread.h"
#include "tests/app/machining/GeneratorRun.h"

namespace machining_test {

// One axis of a table of forms: each option is the fields it sets.
struct FormAxis {
    std::vector<FieldTexts> options;
};

// An axis whose fields all take each value together.
inline FormAxis along(const std::vector<int>& tags, const std::vector<const char*>& values) {
    FormAxis axis;
    for (const char* value : values) {
        FieldTexts option;
        for (const int tag : tags) {
            option[tag] = value;
        }
        axis.options.push_back(option);
    }
    return axis;
}

struct RealisticForms {
    const ProgramVariant* variant;
    std::vector<FormAxis> axes;
    int startsTag = 0;  // the field of the number of starts; 0 when a program cuts one start
};

inline bool isMacro(const ProgramVariant* variant) {
    for (const GeneratorScreen& screen : generatorScreens()) {
        if (variant == screen.outerMacro || variant == screen.innerMacro) {
            return true;
        }
    }
    return false;
}

inline std::vector<RealisticForms> realisticForms() {
    const std::vector<const char*> steps = {"0.1", "0.2", "0.5"};
    const std::vector<const char*> starts = {"1", "2", "3", "4"};
    std::vector<RealisticForms> forms;
    auto zsAt = [](int tag) { return along({tag}, {"0", "1", "2", "5"}); };

    // Rectangular outer: d, d1, L (a lead that keeps the pitch wider than the groove up to four
    // starts), W, b. zs 105, steps zr 109 and t 111, starts 104.
    const FormAxis rectangularOuterSizes{{
        {{101, "10"}, {102, "8.4"}, {103, "8"}, {107, "1.5"}, {108, "1"}},
        {{101, "20"}, {102, "16"}, {103, "8"}, {107, "1.5"}, {108, "1"}},
        {{101, "120"}, {102, "112"}, {103, "16"}, {107, "2.5"}, {108, "2"}},
    }};
    for (const ProgramVariant* v :
         {&kRectangularOuterGCodeProgram, &kRectangularOuterMacroProgram}) {
        forms.push_back(
            {v,
             {rectangularOuterSizes, zsAt(105), along({109, 111}, steps), along({104}, starts)},
             104});
    }
    // Rectangular inner: D, P, b. zs 1004, steps t 1007 and s 1008, starts 1003.
    const FormAxis rectangularInnerSizes{{
        {{1001, "10"}, {1002, "2"}, {1006, "0.8"}},
        {{1001, "40"}, {1002, "6"}, {1006, "2"}},
        {{1001, "120"}, {1002, "12"}, {1006, "4"}},
    }};
    for (const ProgramVariant* v :
         {&kRectangularInnerGCodeProgram, &kRectangularInnerMacroProgram}) {
        forms.push_back({v,
                         {rectangularInnerSizes, zsAt(1004),
                          along({1007, 1008}, {"0.1", "0.25", "0.5"}), along({1003}, starts)},
                         1003});
    }
    // Trapezoidal: d (or D), P, b. Outer: zs 104, steps s 106 and t 108, starts 103. Inner: zs
    // 1004, steps t 1007 and s 1008, starts 1003.
    const auto trapezoidalSizes = [](int first, int toolTag) {
        return FormAxis{{
            {{first, "10"}, {first + 1, "2"}, {toolTag, "0.5"}},
            {{first, "40"}, {first + 1, "6"}, {toolTag, "1.5"}},
            {{first, "120"}, {first + 1, "12"}, {toolTag, "3"}},
        }};
    };
    for (const ProgramVariant* v :
         {&kTrapezoidalOuterGCodeProgram, &kTrapezoidalOuterMacroProgram}) {
        forms.push_back({v,
                         {trapezoidalSizes(101, 107), zsAt(104), along({106, 108}, {"0.2", "0.4"}),
                          along({103}, starts)},
                         103});
    }
    for (const ProgramVariant* v :
         {&kTrapezoidalInnerGCodeProgram, &kTrapezoidalInnerMacroProgram}) {
        forms.push_back({v,
                         {trapezoidalSizes(1001, 1006), zsAt(1004),
                          along({1007, 1008}, {"0.2", "0.4"}), along({1003}, starts)},
                         1003});
    }
    forms.push_back({&kArcThreadProgram,
                     {zsAt(112), along({108}, {"0.2", "0.5", "1"}), along({103}, starts)},
                     103});
    // Variable pitch: d1 (or D), P0, W0, P1 with b 2; zs, the Z step s (at most b), the pitch
    // increment.
    const auto variablePitchSizes = [](int first) {
        return FormAxis{{
            {{first, "20"}, {first + 3, "6"}, {first + 5, "3"}, {first + 6, "8"}},
            {{first, "60"}, {first + 3, "10"}, {first + 5, "4.5"}, {first + 6, "12"}},
            {{first, "20"}, {first + 3, "6"}, {first + 5, "3"}, {first + 6, "7.5"}},
        }};
    };
    forms.push_back({&kVariablePitchOuterProgram,
                     {variablePitchSizes(101), along({103}, {"0.5", "1", "2", "5"}),
                      along({109}, {"0.5", "1.2", "2"}), along({105}, {"0.5", "0.75", "1"})}});
    forms.push_back({&kVariablePitchInnerProgram,
                     {variablePitchSizes(1001), along({1003}, {"0.5", "1", "2", "5"}),
                      along({1009}, {"0.5", "1.2", "2"}), along({1005}, {"0.5", "0.75", "1"})}});
    // Enveloping worm: root arc 60 with the tip arc 0.5 to 7 inside it, wheels of 27 to 50 teeth;
    // the step t, the centre's Z and the envelope angle.
    const FormAxis hourglassSizes{{
        {{106, "59.5"}, {105, "40"}},
        {{106, "56"}, {105, "27"}},
        {{106, "54.5"}, {105, "50"}},
        {{106, "53"}, {105, "33"}},
    }};
    forms.push_back({&kEnvelopingWormProgram,
                     {hourglassSizes, along({102}, {"0.05", "0.1", "0.15"}),
                      along({109}, {"20", "30", "45"}), along({101}, {"30", "40", "60"})}});
    forms.push_back({&kBrokenLineArcProgram,
                     {zsAt(112), along({108}, {"0.2", "0.5", "1"}), along({113}, {"1", "2"})}});
    // Metric worm: module, tip diameter and tool width (pitches 3.14 to 12.6); zs 104, Z step
    // 108, starts 106.
    const FormAxis metricWormSizes{{
        {{101, "1"}, {102, "20"}, {103, "0.6"}, {107, "1"}},
        {{101, "3"}, {102, "60"}, {103, "1.5"}, {107, "1"}},
        {{101, "4"}, {102, "120"}, {103, "2"}, {107, "1"}},
    }};
    for (const ProgramVariant* v : {&kMetricWormGCodeProgram, &kMetricWormMacroProgram}) {
        forms.push_back(
            {v, {metricWormSizes, zsAt(104), along({108}, steps), along({106}, starts)}, 106});
    }
    return forms;
}

// Calls visit(form, description) for every combination of the axes' options.
template <class Visit>
void forEachForm(const RealisticForms& table, Visit&& visit) {
    FieldTexts form = workedExamples().at(table.variant);
    std::vector<size_t> at(table.axes.size(), 0);
    while (true) {
        std::string description;
        for (size_t a = 0; a < table.axes.size(); ++a) {
            for (const auto& [tag, text] : table.axes[a].options[at[a]]) {
                form[tag] = text;
                description += " #" + std::to_string(tag) + "=" + text;
            }
        }
        visit(form, description);
        size_t a = 0;
        while (a < at.size() && ++at[a] == table.axes[a].options.size()) {
            at[a++] = 0;
        }
        if (a == at.size()) {
            return;
        }
    }
}

}  // namespace machining_test
