/*
 * Checks the generator catalogue in two ways. First, each screen's type name and its four variant
 * slots must name the expected programs. Second, each program's registered worked example must
 * give identical text in the starting locale and in a decimal-comma locale. everyProgram flattens
 * the screens into one ordered list, which the locale test walks twice. CommaLocale scopes the
 * locale switch.
 */
#include "machining/generators/Catalogue.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "GeneratorRun.h"

using namespace machining;
using machining_test::GeneratorRun;
using machining_test::runGenerator;
using machining_test::workedExamples;

namespace {

// A null slot yields "", so a screen without that page matches the empty names in the expected
// table.
std::string nameOf(const ProgramVariant* variant) {
    return variant ? std::string(variant->programName) : std::string();
}

// Every program variant of every screen, in list order.
std::vector<const ProgramVariant*> everyProgram() {
    std::vector<const ProgramVariant*> programs;
    for (const auto& screen : generatorScreens()) {
        // Slots are taken in this fixed order and null ones are skipped, so programs[i] lines up
        // across both passes of the locale test.
        for (const ProgramVariant* variant :
             {screen.outerGCode, screen.outerMacro, screen.innerGCode, screen.innerMacro}) {
            if (variant) {
                programs.push_back(variant);
            }
        }
    }
    return programs;
}

// Switches the process to a decimal-comma locale for its lifetime, if one is installed.
class CommaLocale {
  public:
    // setlocale returns null on failure, so active_ is true if either locale was installed; the
    // French one is tried only when the German one is missing.
    CommaLocale()
        : active_(std::setlocale(LC_ALL, "de_DE.UTF-8") || std::setlocale(LC_ALL, "fr_FR.UTF-8")) {}
    // Restores "C" unconditionally, even when neither locale could be set.
    ~CommaLocale() { std::setlocale(LC_ALL, "C"); }
    // Not copyable, so only one object restores the locale on leaving scope.
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;
    bool active() const { return active_; }

  private:
    bool active_;
};

}  // namespace

// The program names by screen and variant, one file each.
TEST(Catalogue, EveryScreenWiresItsPagesToTheRightPrograms) {
    const struct {
        const char* type;
        const char* outerG;
        const char* outerMacro;
        const char* innerG;
        const char* innerMacro;
        bool innerPage;
    } expected[] = {
        {"矩形螺纹", "矩形螺纹外螺纹", "矩形螺纹外螺纹宏程序", "矩形螺纹内螺纹",
         "矩形螺纹内螺纹宏程序", true},
        {"公制梯形螺纹", "公制梯形外螺纹", "公制梯形外螺纹宏程序", "公制梯形内螺纹",
         "公制梯形内螺纹宏程序", true},
        {"直面圆弧螺纹", "直面圆弧螺纹", "", "", "", false},
        {"矩形变螺距螺纹", "矩形变螺距外螺纹", "", "矩形变螺距内螺纹", "", true},
        {"二次包络蜗杆", "二次包络蜗杆", "", "", "", false},
        {"里巴斯螺纹(折线)", "里巴斯螺纹(折线)", "", "", "", false},
        {"公制蜗杆", "公制蜗杆", "公制蜗杆宏程序", "", "", false},
    };
    const auto screens = generatorScreens();
    // Asserting the count first keeps the loop from indexing past the expected table.
    ASSERT_EQ(screens.size(), std::size(expected));
    for (size_t i = 0; i < screens.size(); ++i) {
        const auto& s = screens[i];
        const auto& e = expected[i];
        SCOPED_TRACE(e.type);
        EXPECT_EQ(s.typeName, e.type);
        EXPECT_EQ(nameOf(s.outerGCode), e.outerG);
        EXPECT_EQ(nameOf(s.outerMacro), e.outerMacro);
        EXPECT_EQ(nameOf(s.innerGCode), e.innerG);
        EXPECT_EQ(nameOf(s.innerMacro), e.innerMacro);
        EXPECT_EQ(s.hasInnerPage(), e.innerPage);
        EXPECT_FALSE(s.outerRows.empty());
    }
}

// Numbers are read and printed as in the C locale whatever the process's locale: each program's
// worked example (its tests register it) gives the same text under a decimal-comma locale.
TEST(Catalogue, EveryProgramReadsAndPrintsTheSameUnderADecimalCommaLocale) {
    const auto programs = everyProgram();
    // These reference texts are produced before the switch, under whatever locale the process
    // started in.
    std::vector<std::string> expected;
    for (const ProgramVariant* program : programs) {
        const auto example = workedExamples().find(program);
        ASSERT_NE(example, workedExamples().end())
            << "no worked example registered for " << program->programName;
        const GeneratorRun run = runGenerator(*program, example->second);
        ASSERT_FALSE(run.refusal) << program->programName << ": " << *run.refusal;
        expected.push_back(run.text);
    }

    std::vector<std::string> underComma;
    {
        const CommaLocale comma;
        if (!comma.active()) {
            GTEST_SKIP() << "no decimal-comma locale installed";
        }
        for (const ProgramVariant* program : programs) {
            // at() cannot throw here because the first pass asserted every program has an example.
            underComma.push_back(runGenerator(*program, workedExamples().at(program)).text);
        }
    }
    for (size_t i = 0; i < programs.size(); ++i) {
        EXPECT_EQ(underComma[i], expected[i]) << programs[i]->programName;
    }
}
