/*
 * Builds the fixed table of generator screens behind the thread-type list, pairing each screen's
 * form pages with the program variants that write them. Single-page screens leave their inner rows
 * empty. Screens with one variant per page leave the macro pointers null, so hasPicker is false
 * for them. The variable-pitch screen has G-code variants on both pages and no macro.
 */
#include "machining/generators/Catalogue.h"

#include "machining/generators/ArcThread.h"
#include "machining/generators/BrokenLineArcThread.h"
#include "machining/generators/EnvelopingWorm.h"
#include "machining/generators/MetricWorm.h"
#include "machining/generators/RectangularThread.h"
#include "machining/generators/TrapezoidalThread.h"
#include "machining/generators/VariablePitchThread.h"

namespace machining {

std::span<const GeneratorScreen> generatorScreens() {
    // The static array is built on the first call and lives for the whole run, so the returned
    // span stays valid; entry order is the list's row order, 0 to 6.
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
