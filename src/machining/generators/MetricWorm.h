#pragma once

#include <string_view>

#include "machining/generators/Generator.h"

// The metric worm ("公制蜗杆"): a tooth space of 20-degree flanks cut level by level from the tip
// diameter to the root, each level from the centre line out to either flank, for every start.
// One page (tags 101 + row); a G-code program and a macro program.
namespace machining {

inline constexpr std::string_view kMetricWormLabels[] = {
    "模数", "齿顶圆直径", "刀具宽度", "Z向起点", "Z向终点", "线数", "X背吃刀量", "Z向借刀量",
};
inline constexpr FormRows kMetricWormRows{kMetricWormLabels};

// Every pass written out as G0 and G32 lines.
Refusal generateMetricWormGCode(const FieldTexts& fields, FramedProgram& program);
// The same passes as a 44-line macro program with WHILE loops, for the controller to run.
Refusal generateMetricWormMacro(const FieldTexts& fields, FramedProgram& program);

inline constexpr ProgramVariant kMetricWormGCodeProgram{
    "公制蜗杆", {"T0707", "S400 M3"}, &generateMetricWormGCode};
inline constexpr ProgramVariant kMetricWormMacroProgram{
    "公制蜗杆宏程序", {"T0707", "S500 M3"}, &generateMetricWormMacro};

}  // namespace machining
