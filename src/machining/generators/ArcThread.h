#pragma once

#include <string_view>

#include "machining/generators/Generator.h"
#include "machining/generators/ProgramText.h"

// The arc-profile thread: a groove shaped as a circular arc, turned with a round-nosed tool by
// threading passes whose start points sweep the arc while its centre steps inward in X.
namespace machining {

// One page, fields 101 to 113.
inline constexpr std::string_view kArcThreadLabels[] = {
    "螺纹大径",
    "螺距",
    "线数",
    "刀具半径",
    "圆弧半径",
    "圆弧起始角度",
    "圆弧终止角度",
    "X向递减量",
    "粗加工角度递减量",
    "精加工角度递减量",
    "圆心到回转轴线垂直距离",
    "螺纹Z向起点",
    "螺纹Z向终点",
};
inline constexpr FormRows kArcThreadRows{kArcThreadLabels};

// The most arc angles one start's sweeps may evaluate. Angle steps or an X step so fine that the
// sweeps would pass it (or never advance at all) are refused with kSweepTooFineMessage: most of
// those angles fall outside the thread and write nothing, so the line budget alone would not end
// them.
inline constexpr long long kMaxSweepAngles = 10'000'000;
inline constexpr std::string_view kSweepTooFineMessage = "X递减量或角度递减量过小!";

Refusal generateArcThread(const FieldTexts& fields, FramedProgram& program);

inline constexpr ProgramVariant kArcThreadProgram{
    "直面圆弧螺纹", {"T0303", "S500 M3"}, &generateArcThread};

}  // namespace machining
