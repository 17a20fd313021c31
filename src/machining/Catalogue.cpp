/*
 * Builds, once and on first use, the table of the seven generator screens. Each entry gives a type
 * name, the row labels of its outer and inner forms, and its program variants in the order outer G
 * code, outer macro, inner G code, inner macro. Members an entry leaves out keep their defaults,
 * and generate() writes nothing for a null variant.
 */
#include "machining/Catalogue.h"

#include "machining/ArcThread.h"
#include "machining/BrokenLineArcThread.h"
#include "machining/EnvelopingWorm.h"
#include "machining/MetricWorm.h"
#include "machining/RectangularThread.h"
#include "machining/TrapezoidalThread.h"
#include "machining/VariablePitchThread.h"

namespace machining {

std::span<const GeneratorScreen> generatorScreens() {
    // An entry's position is a style's catalogueRow, so moving an entry changes which screen a
    // style opens.
    static const GeneratorScreen screens[] = {
        {"矩形螺纹", kRectangularOuterRows, kRectangularInnerRows, &kRectangularOuterGCodeProgram,
         &kRectangularOuterMacroProgram, &kRectangularInnerGCodeProgram,
         &kRectangularInnerMacroProgram},
        {"公制梯形螺纹", kTrapezoidalOuterRows, kTrapezoidalInnerRows,
         &kTrapezoidalOuterGCodeProgram, &kTrapezoidalOuterMacroProgram,
         &kTrapezoidalInnerGCodeProgram, &kTrapezoidalInnerMacroProgram},
        {"直面圆弧螺纹", kArcThreadRows, {}, &kArcThreadProgram},
        {"矩形变螺距螺纹", kVariablePitchOuterRows, kVariablePitchInnerRows,
         &kVariablePitchOuterProgram, nullptr, &kVariablePitchInnerProgram},
        {"二次包络蜗杆", kEnvelopingWormRows, {}, &kEnvelopingWormProgram},
        {"里巴斯螺纹(折线)", kBrokenLineArcRows, {}, &kBrokenLineArcProgram},
        {"公制蜗杆", kMetricWormRows, {}, &kMetricWormGCodeProgram, &kMetricWormMacroProgram},
    };
    return screens;
}

}  // namespace machining
