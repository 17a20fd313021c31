#pragma once

#include <string_view>

#include "machining/generators/Generator.h"

// The rectangular variable-pitch thread ("矩形变螺距螺纹"): every revolution is one G32 move whose
// length equals its lead, the lead growing by a fixed increment from turn to turn. Two pages,
// outer (tags 101 + row) and inner (tags 1001 + row), G-code only.
namespace machining {

inline constexpr std::string_view kVariablePitchOuterLabels[] = {
    "螺纹小径", "牙高", "Z向安全定位起点", "初始螺距",    "螺距增量",        "首牙槽宽",
    "终止螺距", "刀宽", "Z向每次借刀量",   "X单边借刀量", "Z向终点安全距离",
};
inline constexpr std::string_view kVariablePitchInnerLabels[] = {
    "螺纹大径", "牙高", "Z向安全定位起点", "初始螺距", "螺距增量",        "首牙槽宽",
    "终止螺距", "刀宽", "Z向每次借刀量",   "背吃刀量", "Z向终点安全距离",
};
inline constexpr FormRows kVariablePitchOuterRows{kVariablePitchOuterLabels};
inline constexpr FormRows kVariablePitchInnerRows{kVariablePitchInnerLabels};

// A zero Z shift would give a depth level no end of passes.
inline constexpr std::string_view kVariablePitchZeroShiftMessage = "Z向每次借刀量不能为0!";

// The outer page's program (fields 101 to 111) and the inner page's (fields 1001 to 1011).
Refusal generateVariablePitchOuter(const FieldTexts& fields, FramedProgram& program);
Refusal generateVariablePitchInner(const FieldTexts& fields, FramedProgram& program);

inline constexpr ProgramVariant kVariablePitchOuterProgram{
    "矩形变螺距外螺纹", {"T0707", "S500 M3"}, &generateVariablePitchOuter};
inline constexpr ProgramVariant kVariablePitchInnerProgram{
    "矩形变螺距内螺纹", {"T0909", "S100 M4"}, &generateVariablePitchInner};

}  // namespace machining
