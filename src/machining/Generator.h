#pragma once

#include <span>
#include <string_view>

#include "machining/ProgramText.h"

namespace machining {

// One program variant of a generator screen: its fixed program name (the file name stem) and the
// pure function that checks the form and writes the program. The function returns the first
// failed check's message and writes nothing, or writes the whole program and returns nothing.
struct ProgramVariant {
    std::string_view programName;
    Refusal (*generate)(const FieldTexts& fields, ProgramSink& out);
};

// One form page: its row labels in order. Its fields carry the tags 101 + row, or 1001 + row on
// the inner page of a two-page screen.
using FormRows = std::span<const std::string_view>;

}  // namespace machining
