#pragma once

#include <string_view>

#include "machining/generators/Generator.h"
#include "machining/generators/ProgramText.h"

// The metric trapezoidal thread (30 degree profile): G-code and macro programs for the screw
// (outer page, fields 101 + row) and the nut (inner page, fields 1001 + row).
namespace machining {

inline constexpr std::string_view kTrapezoidalOuterLabels[] = {
    "螺纹大径",    "螺距",          "线数",     "螺纹Z向起点",
    "螺纹Z向终点", "螺纹Z向借刀量", "刀具宽度", "背吃刀量",
};
inline constexpr std::string_view kTrapezoidalInnerLabels[] = {
    "公称直径",    "螺距",     "线数",        "螺纹Z向起点",
    "螺纹Z向终点", "螺纹刀宽", "X向背吃刀量", "Z向借刀量",
};
inline constexpr FormRows kTrapezoidalOuterRows{kTrapezoidalOuterLabels};
inline constexpr FormRows kTrapezoidalInnerRows{kTrapezoidalInnerLabels};

// The profile quantities every program of the thread derives from the pitch.
struct TrapezoidProfile {
    double clearance;  // ac: root clearance by pitch class
    double rootFlat;   // w: width of the flat at the root of the groove
    double depth;      // h3: thread depth on the radius
};
TrapezoidProfile trapezoidProfile(double pitch);

Refusal generateTrapezoidalOuterGCode(const FieldTexts& fields, FramedProgram& program);
Refusal generateTrapezoidalInnerGCode(const FieldTexts& fields, FramedProgram& program);
Refusal generateTrapezoidalOuterMacro(const FieldTexts& fields, FramedProgram& program);
Refusal generateTrapezoidalInnerMacro(const FieldTexts& fields, FramedProgram& program);

inline constexpr ProgramVariant kTrapezoidalOuterGCodeProgram{
    "公制梯形外螺纹", {"T0707", "S500 M3"}, &generateTrapezoidalOuterGCode};
inline constexpr ProgramVariant kTrapezoidalOuterMacroProgram{
    "公制梯形外螺纹宏程序", {"T0707", "S500 M3"}, &generateTrapezoidalOuterMacro};
inline constexpr ProgramVariant kTrapezoidalInnerGCodeProgram{
    "公制梯形内螺纹", {"T0909", "S500 M3"}, &generateTrapezoidalInnerGCode};
inline constexpr ProgramVariant kTrapezoidalInnerMacroProgram{
    "公制梯形内螺纹宏程序", {"T0909", "S500 M3"}, &generateTrapezoidalInnerMacro};

}  // namespace machining
