#pragma once

// The worked example of each generator screen's page, as a person types it, row by row; every
// variant of the page writes its program from it.

#include <string>
#include <vector>

#include "machining/Catalogue.h"

namespace machining::testing {

struct WorkedExample {
    int screen;  // the row of the thread-type list (generatorScreens())
    bool inner;  // the inner page ("内螺纹") of a two-page screen
    std::vector<std::string> rows;
    // The line count of the page's G-code program for these rows.
    size_t gCodeLines;
};

inline const std::vector<WorkedExample>& workedExamples() {
    static const std::vector<WorkedExample> examples = {
        {0, false, {"20", "16", "4", "2", "5", "-30", "1.5", "1", "0.2", "0.1", "0.5", "0.2"}, 235},
        {0, true, {"40", "6", "1", "5", "-30", "2", "0.5", "0.4"}, 118},
        {1, false, {"40", "6", "1", "5", "-40", "0.5", "1.5", "1"}, 87},
        {1, true, {"40", "6", "1", "5", "-40", "1.5", "1", "0.5"}, 86},
        {2, false, {"30", "6", "1", "1", "2", "0", "-90", "1", "45", "30", "28", "5", "-20"}, 82},
        {3, false, {"20", "2", "5", "6", "1", "3", "8", "2", "1", "1", "2"}, 101},
        {3, true, {"30", "2", "5", "6", "1", "3", "8", "2", "1", "1", "2"}, 101},
        {4, false, {"40", "0.15", "60", "20", "40", "59.5", "4", "80", "30", "3"}, 43},
        {5, false, {"30", "1", "2", "6", "180", "10", "1", "1", "60", "45", "0.5", "5", "2"}, 138},
        {6, false, {"1", "20", "0.6", "5", "-20", "1", "2.2", "0.5"}, 46},
    };
    return examples;
}

// The first tag of a page: 101 outside, 1001 on the inner page.
inline int firstTag(bool inner) {
    return inner ? 1001 : 101;
}

inline FieldTexts exampleFields(const WorkedExample& example) {
    FieldTexts fields;
    int tag = firstTag(example.inner);
    for (const std::string& text : example.rows) {
        fields[tag++] = text;
    }
    return fields;
}

// The page's G-code and macro variants (the macro one may be null).
inline const ProgramVariant* gCodeVariant(const WorkedExample& example) {
    const GeneratorScreen& screen = generatorScreens()[static_cast<size_t>(example.screen)];
    return example.inner ? screen.innerGCode : screen.outerGCode;
}
inline const ProgramVariant* macroVariant(const WorkedExample& example) {
    const GeneratorScreen& screen = generatorScreens()[static_cast<size_t>(example.screen)];
    return example.inner ? screen.innerMacro : screen.outerMacro;
}

}  // namespace machining::testing
