// Every generator of the catalogue against numbers a person can type but no program can hold: a
// 40-digit number reads as infinity (past single precision) and is refused with that field's own
// message, or by name where the field has no check; and no input at all puts "nan", "inf" or an
// exponent into a program.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "machining/generators/ArcThread.h"
#include "machining/generators/BrokenLineArcThread.h"
#include "machining/generators/Catalogue.h"
#include "machining/generators/EnvelopingWorm.h"
#include "machining/generators/MetricWorm.h"
#include "machining/generators/RectangularThread.h"
#include "machining/generators/TrapezoidalThread.h"
#include "machining/generators/VariablePitchThread.h"
#include "tests/app/machining/GeneratorRun.h"

namespace machining_test {
using namespace machining;
namespace {

const std::string kForty = "1234567890123456789012345678901234567890";

// Scans a program as it is written. No word of a program holds a lower-case letter: one is the
// "e" of an exponent, or "nan" or "inf".
class NonFiniteScan final : public ProgramSink {
  public:
    void write(std::string_view piece) override {
        ++pieces;
        if (std::any_of(piece.begin(), piece.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
            bad.assign(piece);
        }
    }
    long long pieces = 0;
    std::string bad;
};

// The message of each row's field when it holds the 40-digit number, per variant (by program
// name and page); none for a row the variant does not read.
struct Expected {
    const ProgramVariant* variant;
    std::vector<const char*> messages;
};

std::vector<Expected> expectedMessages() {
    const char* const trapezoidMacroStyle[] = {
        "螺纹大径错误!",        "螺距错误!",         "线数数据错误!",     "螺纹Z向起点数据错误!",
        "螺纹Z向终点数据错误!", "刀具宽度数据错误!", "背吃刀量数据错误!", "Z向借刀数据错误!"};
    const std::vector<const char*> trapezoidInner(std::begin(trapezoidMacroStyle),
                                                  std::end(trapezoidMacroStyle));
    const std::vector<const char*> variablePitch = {
        "螺纹小径错误!", "牙高错误!",         "Z向安全起点需大于0!",
        "初始螺距有误!", "螺距增量需大于0!",  "首牙槽宽数据需大于0!",
        "终止螺距有误!", "刀宽数据错误!",     "Z向借刀量不能大于刀宽!",
        "背吃刀量有误!", "Z终点安全距离错误!"};
    std::vector<const char*> variablePitchInner = variablePitch;
    variablePitchInner[0] = "螺纹大径错误!";
    const std::vector<const char*> metricWorm = {
        "模数数据错误!",   "齿顶圆直径错误!", "刀具宽度错误!", "起点与终点矛盾!",
        "起点与终点矛盾!", "线数错误!",       "背吃刀量错误!", "借刀量数据错误!"};
    return {
        {&kRectangularOuterGCodeProgram,
         {"直径数据错误!", "底径数据错误!", "导程数据错误!", "螺距与牙槽宽度矛盾!",
          "螺纹Z起点与终点数据矛盾!", "螺纹Z起点与终点数据矛盾!", "螺距与牙槽宽度矛盾!",
          "刀具宽度错误!", "Z向粗车借刀量数据错误!", "Z向精车借刀量数据错误!", "背吃刀量数据错误!",
          "精车余量数据错误!"}},
        {&kRectangularOuterMacroProgram,
         {"螺纹大径错误!", nullptr, "导程错误!", "线数数据错误!", "螺纹Z向起点数据错误!",
          "螺纹Z向终点数据错误!", nullptr, "刀具宽度数据错误!", "Z向借刀数据错误!", nullptr,
          "背吃刀量数据错误!", nullptr}},
        {&kRectangularInnerGCodeProgram,
         {"螺纹大径错误!", "螺距错误!", "线数数据错误!", "螺纹Z向起点数据错误!",
          "螺纹Z向终点数据错误!", "刀具宽度数据错误!!", "背吃刀量数据错误!!", "Z向借刀数据错误!!"}},
        {&kRectangularInnerMacroProgram,
         {"螺纹大径错误!", "螺距错误!", "线数数据错误!", "螺纹Z向起点数据错误!",
          "螺纹Z向终点数据错误!", "刀具宽度数据错误!", "背吃刀量数据错误!", "Z向借刀数据错误!"}},
        {&kTrapezoidalOuterGCodeProgram,
         {"直径数据错误!", "螺距数据错误!", "线数数据错误!", "螺纹Z向起点与终点矛盾!",
          "螺纹Z向起点与终点矛盾!", "Z向借刀量不能大于刀宽!", "刀宽数据错误!",
          "背吃刀量数据有误!"}},
        // The outer page's rows: zs, ze, then s, b, t.
        {&kTrapezoidalOuterMacroProgram,
         {"螺纹大径错误!", "螺距错误!", "线数数据错误!", "螺纹Z向起点数据错误!",
          "螺纹Z向终点数据错误!", "Z向借刀数据错误!", "刀具宽度数据错误!", "背吃刀量数据错误!"}},
        {&kTrapezoidalInnerGCodeProgram, trapezoidInner},
        {&kTrapezoidalInnerMacroProgram, trapezoidInner},
        {&kArcThreadProgram,
         {"直径数据错误!", "螺距数据错误!", "线数数据错误!", "刀具半径不合符实际!",
          "圆弧牙形不符合实际!", "起始角不能大于0!", "请输入负值!", "X递减量数据有误!",
          "粗、精角度递减量请大于0!", "粗、精角度递减量请大于0!", "圆心距离回转轴线数据错误!",
          "螺纹Z向起点与终点矛盾!", "螺纹Z向起点与终点矛盾!"}},
        {&kVariablePitchOuterProgram, variablePitch},
        {&kVariablePitchInnerProgram, variablePitchInner},
        {&kEnvelopingWormProgram,
         {"包络角度错误!", "背吃刀量建议0.1~0.15!", "齿根圆半径错误!", "齿形角错误!",
          "蜗轮齿数错误!", "齿顶圆数据错误!", "齿根宽数据错误!", "中心距离有误!",
          "蜗杆与刀具的中心距错误!", "刀具宽度有误!"}},
        // The fields without a range of their own by name.
        {&kBrokenLineArcProgram,
         {"直径数据错误!", "牙型深度数据错误!", "圆弧牙形不符合实际!", "螺距数据错误!",
          "第一条折线角度请大于0!", "第二条折线角度请大于0!", "刀具半径不合符实际!",
          "X进刀双边切深数据有误!", "粗、精车角度增量请大于0!", "粗、精车角度增量请大于0!",
          "X双边余量数据错误!", "螺纹Z起点数据错误!", "螺旋线圈数数据错误!"}},
        {&kMetricWormGCodeProgram, metricWorm},
        {&kMetricWormMacroProgram, metricWorm},
    };
}

// Where a variant stands: its page's first tag and rows, and its worked example (registered by
// its own tests).
struct Page {
    int firstTag;
    FormRows rows;
    FieldTexts example;
};

Page pageOf(const ProgramVariant* variant) {
    for (const GeneratorScreen& screen : generatorScreens()) {
        if (variant == screen.outerGCode || variant == screen.outerMacro) {
            return {101, screen.outerRows, workedExamples().at(variant)};
        }
        if (variant == screen.innerGCode || variant == screen.innerMacro) {
            return {1001, screen.innerRows, workedExamples().at(variant)};
        }
    }
    throw std::logic_error("not in the catalogue: " + std::string(variant->programName));
}

TEST(NonFinite, EveryVariantOfTheCatalogueIsCovered) {
    std::map<const ProgramVariant*, int> covered;
    for (const Expected& e : expectedMessages()) {
        ++covered[e.variant];
        EXPECT_EQ(e.messages.size(), pageOf(e.variant).rows.size()) << e.variant->programName;
    }
    for (const GeneratorScreen& screen : generatorScreens()) {
        for (const ProgramVariant* v :
             {screen.outerGCode, screen.outerMacro, screen.innerGCode, screen.innerMacro}) {
            if (v) {
                EXPECT_EQ(covered[v], 1) << v->programName;
            }
        }
    }
}

// A 40-digit number in any field the variant reads refuses the program with that field's
// message, before a line is written; in a field it does not read it changes nothing.
TEST(NonFinite, AFortyDigitFieldIsRefusedWithItsOwnMessage) {
    for (const Expected& e : expectedMessages()) {
        const Page page = pageOf(e.variant);
        const std::string baseline = runGenerator(*e.variant, page.example).text;
        ASSERT_FALSE(baseline.empty()) << e.variant->programName;
        for (size_t row = 0; row < e.messages.size(); ++row) {
            SCOPED_TRACE(std::string(e.variant->programName) + " row " + std::to_string(row));
            for (const std::string& value : {kForty, "-" + kForty}) {
                FieldTexts fields = page.example;
                fields[page.firstTag + static_cast<int>(row)] = value;
                NonFiniteScan scan;
                const Refusal refusal = e.variant->generate(fields, scan);
                if (!e.messages[row]) {
                    EXPECT_FALSE(refusal);
                    EXPECT_EQ(runGenerator(*e.variant, fields).text, baseline);
                    continue;
                }
                ASSERT_TRUE(refusal) << value;
                EXPECT_EQ(scan.pieces, 0);
                if (value == kForty) {
                    EXPECT_EQ(*refusal, e.messages[row]);
                }
            }
        }
    }
}

// Extreme but finite values, zeros of either sign and the smallest numbers, one field at a time:
// whatever is written holds no "nan", "inf" or exponent.
TEST(NonFinite, NoInputWritesANonFiniteNumberOrAnExponent) {
    const char* const values[] = {"3.4e38", "-3.4e38", "1e30", "-1e30", "1e-45",
                                  "-1e-45", "0",       "-0",   "1e-38", "1e39"};
    for (const Expected& e : expectedMessages()) {
        const Page page = pageOf(e.variant);
        for (size_t row = 0; row < page.rows.size(); ++row) {
            for (const char* value : values) {
                FieldTexts fields = page.example;
                fields[page.firstTag + static_cast<int>(row)] = value;
                NonFiniteScan scan;
                const Refusal refusal = e.variant->generate(fields, scan);
                EXPECT_EQ(scan.bad, "")
                    << e.variant->programName << " row " << row << " = " << value;
                if (refusal) {
                    EXPECT_EQ(scan.pieces, 0) << e.variant->programName << " row " << row;
                }
            }
        }
        // Every field at once.
        for (const char* value : values) {
            FieldTexts fields;
            for (size_t row = 0; row < page.rows.size(); ++row) {
                fields[page.firstTag + static_cast<int>(row)] = value;
            }
            NonFiniteScan scan;
            (void)e.variant->generate(fields, scan);
            EXPECT_EQ(scan.bad, "") << e.variant->programName << " all = " << value;
        }
    }
}

}  // namespace
}  // namespace machining_test
