#pragma once

#include <span>
#include <string_view>

#include "machining/generators/Generator.h"

namespace machining {

// One generator screen of the thread-type list: its form pages and the program variant behind
// each page and code type. Absent pages and variants are empty / null.
struct GeneratorScreen {
    std::string_view typeName;
    FormRows outerRows;
    FormRows innerRows;
    const ProgramVariant* outerGCode = nullptr;
    const ProgramVariant* outerMacro = nullptr;
    const ProgramVariant* innerGCode = nullptr;
    const ProgramVariant* innerMacro = nullptr;

    bool hasInnerPage() const { return !innerRows.empty(); }
    // Whether the screen offers the code-type picker (more than one variant on a page).
    bool hasPicker() const { return outerMacro != nullptr; }
};

// The seven screens in list order (rows 0 to 6 of the thread-type list).
std::span<const GeneratorScreen> generatorScreens();

}  // namespace machining
