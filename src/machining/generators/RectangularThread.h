#pragma once

#include <string_view>

#include "machining/generators/Generator.h"
#include "machining/generators/ProgramText.h"

// The rectangular (square-groove) thread: an outer page and an inner page, each with a G-code
// program that writes every pass out and a macro program that leaves the passes to the
// controller's loops.
namespace machining {

// Outer page, fields 101 to 112.
inline constexpr std::string_view kRectangularOuterLabels[] = {
    "螺纹大径", "螺纹小径", "导程",      "线数",      "螺纹Z向起点", "螺纹Z向终点",
    "槽底宽度", "刀具宽度", "粗车Z偏移", "精车Z偏移", "背吃刀量",    "X向精车余量",
};
inline constexpr FormRows kRectangularOuterRows{kRectangularOuterLabels};

// Inner page, fields 1001 to 1008.
inline constexpr std::string_view kRectangularInnerLabels[] = {
    "公称直径",    "螺距",     "线数",        "螺纹Z向起点",
    "螺纹Z向终点", "螺纹刀宽", "X向背吃刀量", "Z向借刀量",
};
inline constexpr FormRows kRectangularInnerRows{kRectangularInnerLabels};

// External thread, every pass written out: rough depth passes, each widened across the groove at
// several Z offsets for every start, then one finishing pass when an X allowance is given.
Refusal generateRectangularOuterGCode(const FieldTexts& fields, FramedProgram& program);
// Internal thread, every pass written out, from the bore outward to the nominal diameter.
Refusal generateRectangularInnerGCode(const FieldTexts& fields, FramedProgram& program);
// External thread as a fixed 34-line macro program.
Refusal generateRectangularOuterMacro(const FieldTexts& fields, FramedProgram& program);
// Internal thread as a fixed 36-line macro program.
Refusal generateRectangularInnerMacro(const FieldTexts& fields, FramedProgram& program);

inline constexpr ProgramVariant kRectangularOuterGCodeProgram{
    "矩形螺纹外螺纹", {"T0707", "S500 M3"}, &generateRectangularOuterGCode};
inline constexpr ProgramVariant kRectangularInnerGCodeProgram{
    "矩形螺纹内螺纹", {"T0909", "S500 M3"}, &generateRectangularInnerGCode};
inline constexpr ProgramVariant kRectangularOuterMacroProgram{
    "矩形螺纹外螺纹宏程序", {"T0707", "S500 M3"}, &generateRectangularOuterMacro};
inline constexpr ProgramVariant kRectangularInnerMacroProgram{
    "矩形螺纹内螺纹宏程序", {"T0909", "S500 M3"}, &generateRectangularInnerMacro};

}  // namespace machining
