#include "machining/Catalogue.h"

#include <gtest/gtest.h>

#include <string>

using namespace machining;

namespace {
std::string nameOf(const ProgramVariant* variant) {
    return variant ? std::string(variant->programName) : std::string();
}
}  // namespace

// The program names by screen and variant; the trapezoidal outer programs share one name.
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
        {"公制梯形螺纹", "公制梯形外螺纹", "公制梯形外螺纹", "公制梯形内螺纹",
         "公制梯形内螺纹宏程序", true},
        {"直面圆弧螺纹", "直面圆弧螺纹", "", "", "", false},
        {"矩形变螺距螺纹", "矩形变螺距外螺纹", "", "矩形变螺距内螺纹", "", true},
        {"二次包络蜗杆", "二次包络蜗杆", "", "", "", false},
        {"里巴斯螺纹(折线)", "里巴斯螺纹(折线)", "", "", "", false},
        {"公制蜗杆", "公制蜗杆", "公制蜗杆宏程序", "", "", false},
    };
    const auto screens = generatorScreens();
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
