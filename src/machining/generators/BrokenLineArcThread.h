#pragma once

#include <string_view>

#include "machining/generators/Generator.h"
#include "machining/generators/ProgramText.h"

// The arc-profile thread cut along a broken line: each pass is a chain of incremental threading
// moves, two half-pitch segments and two 0.01 steps per turn of the helix. One page, fields
// 101 + row.
namespace machining {

inline constexpr std::string_view kBrokenLineArcLabels[] = {
    "螺纹大径",
    "圆弧牙型单边深度",
    "圆弧牙型半径",
    "螺距",
    "第一条折线的圆周角度",
    "第二条折线的圆周角度",
    "刀具半径",
    "X进刀双边切深",
    "粗车角度增量",
    "精车角度增量",
    "X双边余量",
    "螺纹Z起点",
    "螺旋线圈数",
};
inline constexpr FormRows kBrokenLineArcRows{kBrokenLineArcLabels};

// The steps' checks, which keep every loop finite; the other checks' messages are in the
// generator, worded as those of the arc-profile thread.
inline constexpr std::string_view kBrokenLineArcInfeedMessage = "X进刀双边切深数据有误!";
inline constexpr std::string_view kBrokenLineArcAngleStepMessage = "粗、精车角度增量请大于0!";
// More arc points than this to compute means steps far too small for the profile.
inline constexpr long long kBrokenLineArcMaxPoints = 1'000'000;
inline constexpr std::string_view kBrokenLineArcTooFineMessage = "X进刀双边切深或角度增量过小!";

Refusal generateBrokenLineArcThread(const FieldTexts& fields, FramedProgram& program);

inline constexpr ProgramVariant kBrokenLineArcProgram{
    "里巴斯螺纹(折线)", {"T0303", "S50 M3"}, &generateBrokenLineArcThread};

}  // namespace machining
