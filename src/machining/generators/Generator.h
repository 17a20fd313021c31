#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "machining/generators/ProgramText.h"

namespace machining {

// A program's fixed name: the file name stem (Documents/MACROCODE/NAME.txt), the viewer's title
// of the share and the server's "msTitle".
using ProgramName = std::string_view;

// One program variant of a generator screen: its fixed program name (the file name stem) and the
// pure function that checks the form and writes the program.
struct ProgramVariant {
    ProgramName programName;
    Refusal (*write)(const FieldTexts& fields, ProgramSink& out);

    // Returns the first failed check's message and writes nothing, or writes the whole program
    // and returns nothing. A number that turns out not finite while writing (the checks refuse
    // every form known to make one) refuses the program with kNumberOutOfRangeMessage: the sink
    // then holds only the lines before it, which the caller drops.
    Refusal generate(const FieldTexts& fields, ProgramSink& out) const;
};

// One form page: its row labels in order. Its fields carry the tags 101 + row, or 1001 + row on
// the inner page of a two-page screen.
using FormRows = std::span<const std::string_view>;

inline constexpr double kRadiansPerDegree = 0.017453292519943295;

// A dimension that must be a finite positive number is not (NaN included).
bool notPositive(double value);

// A field that reads as infinite (a number past single precision) fails its own check. A field
// that a program reads but does not check is refused by name: its label and "数据错误!"
// ("螺纹Z向起点数据错误!"). The first such field of `rows` (0-based rows of the page whose first
// tag is `firstTag`), in the order given, or nothing.
std::string fieldErrorMessage(std::string_view label);
Refusal refuseInfiniteFields(const FieldTexts& texts, FormRows labels, int firstTag,
                             std::initializer_list<int> rows);

}  // namespace machining
