#pragma once

#include <string_view>

#include "machining/generators/Generator.h"

// The double-enveloping (hourglass) worm ("二次包络蜗杆"): each depth level cuts both flanks of
// the tooth space with a threading infeed and a clockwise arc about the wheel's centre. One page
// (tags 101 + row), G-code only.
namespace machining {

inline constexpr std::string_view kEnvelopingWormLabels[] = {
    "蜗杆包络角度",       "背吃刀量",
    "蜗杆齿根圆弧半径",   "齿形角",
    "蜗轮齿数",           "蜗杆齿顶圆弧半径",
    "牙槽底宽",           "蜗轮到蜗杆回转中心距",
    "蜗杆与刀具的中心距", "刀宽",
};
inline constexpr FormRows kEnvelopingWormRows{kEnvelopingWormLabels};

Refusal generateEnvelopingWorm(const FieldTexts& fields, FramedProgram& program);

inline constexpr ProgramVariant kEnvelopingWormProgram{
    "二次包络蜗杆", {"T0707", "S300 M3"}, &generateEnvelopingWorm};

}  // namespace machining
