// The seven generator screens: the drawing panel, the pages, the drawings that follow the focus,
// the code-type picker, and each program written through the screen exactly as its generator
// writes it.
#include <sys/stat.h>

#include "base/PopupHelper.h"
#include "machining/GeneratorScreens.h"
#include "machining/LookCodeViewController.h"
#include "machining/generators/ArcThread.h"
#include "machining/generators/BrokenLineArcThread.h"
#include "machining/generators/EnvelopingWorm.h"
#include "machining/generators/MetricWorm.h"
#include "machining/generators/RectangularThread.h"
#include "machining/generators/TrapezoidalThread.h"
#include "machining/generators/VariablePitchThread.h"
#include "platform/ui/Keyboard.h"
#include "tests/app/machining/ControllerReader.h"
#include "tests/app/machining/GeneratorRun.h"
#include "tests/app/machining/MachiningScreens.h"
#include "tests/app/machining/ToolPaths.h"

namespace machining_test {
namespace {

using machining::FieldTexts;
using machining::ProgramVariant;
using machining_test::runGenerator;
using machining_test::workedExamples;
using ::testing::HasSubstr;
using ::testing::Not;

const char* const kTypes[] = {"矩形螺纹",     "公制梯形螺纹",     "直面圆弧螺纹", "矩形变螺距螺纹",
                              "二次包络蜗杆", "里巴斯螺纹(折线)", "公制蜗杆"};

class GeneratorScreens : public MachiningScreens {
  protected:
    std::shared_ptr<ui::TextField> field(int tag) const {
        return std::dynamic_pointer_cast<ui::TextField>(top()->view()->viewWithTag(tag));
    }
    std::string drawing() const { return top<CodeGeneratorViewController>()->img()->imageName(); }

    // Types the page's fields through the keypad, row after row with "换行", as a person does;
    // off the last row the keypad goes.
    void fillPage(const FieldTexts& fields) {
        bool first = true;
        for (const auto& [tag, text] : fields) {
            if (first) {
                run("fill #" + std::to_string(tag) + " \"" + text + "\"");
                first = false;
                continue;
            }
            run("tap 换行");
            ASSERT_TRUE(field(tag)->isFirstResponder()) << tag;
            if (!text.empty()) {
                run("type \"" + text + "\"");
            }
        }
        run("tap 换行");
        EXPECT_FALSE(ui::Keyboard::shared().isVisible());
    }
    // Taps the page's generate button (the form scrolled up to it first) and, where the picker
    // opens, confirms `codeType`.
    void generate(const std::string& codeType = "") {
        run("swipe up");
        run("tap 生成代码");
        if (!codeType.empty()) {
            run("select 0 " + codeType);
            run("tap 确定");
        }
    }
};

TEST_F(GeneratorScreens, EachOpensWithItsDrawingPanelShownAndItsTitle) {
    const struct {
        const char* type;
        const char* drawing;
        bool twoPages;
    } screens[] = {
        {"矩形螺纹", "index0-2", true},      {"公制梯形螺纹", "index1-1", true},
        {"直面圆弧螺纹", "index2-1", false}, {"矩形变螺距螺纹", "index3-1", true},
        {"二次包络蜗杆", "index4-1", false}, {"里巴斯螺纹(折线)", "index5-2", false},
        {"公制蜗杆", "index6-1", false},
    };
    for (const auto& s : screens) {
        SCOPED_TRACE(s.type);
        const auto screen = openGenerator(s.type);
        EXPECT_EQ(drawing(), s.drawing);
        EXPECT_THAT(shownText(),
                    HasSubstr("image <" + std::string(s.drawing) + ">\nimage <Artboard>"));
        EXPECT_TRUE(screen->panelButton()->isSelected());
        EXPECT_THAT(shownText(), HasSubstr("  button <select> [selected]\n"));
        if (s.twoPages) {
            EXPECT_THAT(shownText(),
                        HasSubstr("nav\n  button <backItemIcon>\n  segments *\"外螺纹\" "
                                  "\"内螺纹\"\n"));
            EXPECT_EQ(screen->codeTable()->frame(), (ui::Rect{0, 170, 375, 433}));
            EXPECT_EQ(screen->withinCodeTable()->frame(), (ui::Rect{375, 170, 375, 433}));
        } else {
            EXPECT_THAT(shownText(), HasSubstr("nav \"" + std::string(s.type) + "\"\n"));
            EXPECT_EQ(screen->viewTopHeight(), 170);
            EXPECT_EQ(screen->codeTable()->frame(), (ui::Rect{0, 170, 375, 433}));
        }
        // The bar button hides the panel and the forms take the whole view, and back.
        run("tap select");
        EXPECT_FALSE(screen->panelButton()->isSelected());
        EXPECT_TRUE(screen->basisView()->isHidden());
        EXPECT_EQ(screen->codeTable()->frame(), (ui::Rect{0, 0, 375, 603}));
        if (s.twoPages) {
            EXPECT_EQ(screen->withinCodeTable()->frame(), (ui::Rect{375, 0, 375, 603}));
        }
        EXPECT_THAT(shownText(), Not(HasSubstr("Artboard")));
        run("tap select1");
        EXPECT_EQ(screen->codeTable()->frame().y(), 170);
        run("back");
    }
}

TEST_F(GeneratorScreens, TheSwitchMovesBetweenTheOuterAndTheInnerPage) {
    // The rectangular thread's switch jumps to the page.
    auto zero = openGenerator("矩形螺纹");
    run("tap 内螺纹");
    EXPECT_EQ(zero->currentPage(), 1);
    EXPECT_EQ(zero->barSegmented()->selectedSegmentIndex(), 1);
    EXPECT_EQ(drawing(), "indexWithin0-1");
    EXPECT_TRUE(field(1001)->isFirstResponder());
    run("swipe down");
    run("tap 外螺纹");
    EXPECT_EQ(drawing(), "index0-2");
    EXPECT_TRUE(field(101)->isFirstResponder());
    run("swipe down");
    run("back");

    // The trapezoidal thread's scrolls there: on the way the page, switch and focus stay outside.
    auto one = openGenerator("公制梯形螺纹");
    one->barSegmented()->setSelectedSegmentIndex(1);
    one->segmentValueChanged(*one->barSegmented());
    harness.runFor(ui::ScrollView::kAnimationDuration / 2);
    EXPECT_EQ(one->currentPage(), 0);
    EXPECT_EQ(one->barSegmented()->selectedSegmentIndex(), 0);
    EXPECT_EQ(drawing(), "index1-1");
    EXPECT_TRUE(field(101)->isFirstResponder());
    harness.runFor(ui::ScrollView::kAnimationDuration);
    EXPECT_EQ(one->currentPage(), 1);
    EXPECT_EQ(one->barSegmented()->selectedSegmentIndex(), 1);
    EXPECT_EQ(drawing(), "indexWithin1-1");
    EXPECT_TRUE(field(1001)->isFirstResponder());
}

TEST_F(GeneratorScreens, TheFocusMovesIntoSightAndTheFormIsReachedWithTheKeypadUp) {
    openGenerator("矩形螺纹");
    run("fill #101 1");
    for (int i = 0; i < 9; ++i) {
        run("tap 换行");
    }
    ASSERT_TRUE(field(110)->isFirstResponder());
    // The form scrolled (not the pager, which would send the focus back to #101): #110 stands
    // above the keypad.
    const auto shown = field(110)->convertRect(field(110)->bounds(), nullptr);
    EXPECT_LE(shown.maxY(), ui::Keyboard::shared().frame().minY());
    EXPECT_TRUE(shows("field #110 placeholder")) << shownText();

    // A swipe with the keypad up drags the form: the keypad goes and the button comes in reach.
    run("swipe up");
    EXPECT_FALSE(ui::Keyboard::shared().isVisible());
    EXPECT_TRUE(shows("button \"生成代码\"")) << shownText();

    // fill reaches any field, the keypad up or not.
    run("fill #110 3");
    run("fill #101 2");
    EXPECT_TRUE(field(101)->isFirstResponder());
    EXPECT_EQ(field(101)->text(), "2");
    EXPECT_EQ(field(110)->text(), "3");
}

TEST_F(GeneratorScreens, ADragShortOfTheInnerPageStaysOutside) {
    auto zero = openGenerator("矩形螺纹");
    zero->basisScrollView()->setContentOffset({300, 0});
    EXPECT_EQ(zero->currentPage(), 0);
    EXPECT_EQ(zero->barSegmented()->selectedSegmentIndex(), 0);
    EXPECT_EQ(drawing(), "index0-2");
    EXPECT_TRUE(field(101)->isFirstResponder());
    zero->basisScrollView()->setContentOffset({375, 0});
    EXPECT_EQ(drawing(), "indexWithin0-1");
    zero->basisScrollView()->setContentOffset({374, 0});  // back below a page: outside at once
    EXPECT_EQ(zero->barSegmented()->selectedSegmentIndex(), 0);
    EXPECT_TRUE(field(101)->isFirstResponder());
}

// The drawing each focused field shows, per screen and page; "=" leaves it as it was.
TEST_F(GeneratorScreens, TheDrawingFollowsTheFocusedField) {
    const struct {
        const char* type;
        bool inner;
        std::vector<std::pair<int, const char*>> fields;
    } cases[] = {
        {"矩形螺纹",
         false,
         {{105, "index0-1"},
          {104, "="},
          {101, "index0-2"},
          {112, "index0-4"},
          {109, "="},
          {108, "index0-1"},
          {110, "="},
          {103, "index0-2"},
          {111, "="}}},
        {"矩形螺纹",
         true,
         {{1004, "indexWithin0-2"},
          {1003, "="},
          {1002, "indexWithin0-1"},
          {1006, "indexWithin0-2"},
          {1007, "="},
          {1008, "="}}},
        {"公制梯形螺纹",
         false,
         {{104, "index1-2"}, {103, "="}, {102, "index1-1"}, {107, "index1-2"}, {106, "="}}},
        {"公制梯形螺纹",
         true,
         {{1005, "indexWithin1-2"}, {1003, "="}, {1001, "indexWithin1-1"}, {1007, "="}}},
        {"直面圆弧螺纹",
         false,
         {{106, "index2-3"},
          {103, "="},
          {111, "index2-2"},
          {108, "="},
          {105, "index2-1"},
          {107, "index2-3"},
          {113, "index2-2"}}},
        {"矩形变螺距螺纹",
         false,
         {{106, "index3-2"}, {104, "="}, {102, "index3-1"}, {111, "index3-2"}, {110, "="}}},
        {"矩形变螺距螺纹",
         true,
         {{1006, "indexWithin3-1"},
          {1004, "="},
          {1003, "indexWithin3-2"},
          {1011, "indexWithin3-1"}}},
        {"二次包络蜗杆",
         false,
         {{108, "index4-2"}, {102, "="}, {103, "index4-1"}, {109, "index4-2"}, {110, "="}}},
        {"里巴斯螺纹(折线)",
         false,
         {{104, "index5-1"}, {105, "="}, {102, "index5-2"}, {112, "index5-1"}, {113, "="}}},
        {"公制蜗杆", false, {{102, "="}, {107, "="}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const auto screen = openGenerator(c.type);
        if (c.inner) {
            run("tap 内螺纹");
            harness.runFor(1);
        }
        for (const auto& [tag, expected] : c.fields) {
            SCOPED_TRACE(tag);
            const std::string before = drawing();
            ASSERT_TRUE(field(tag)->becomeFirstResponder());
            EXPECT_EQ(drawing(), std::string(expected) == "=" ? before : expected);
        }
        screen->view()->endEditing(true);
        run("back");
    }
}

TEST_F(GeneratorScreens, ThePickerAsksForBothChoicesAndRunsThePagesProgram) {
    const auto zero = openGenerator("矩形螺纹");
    generate();
    EXPECT_THAT(shownText(), HasSubstr("popup\n"));
    EXPECT_THAT(shownText(),
                HasSubstr("    wheel 0: \"选择代码类型\" *\"生成G代码\" \"生成宏代码\"\n"
                          "    wheel 1: \"选择数控系统\" *\"GSK或FANUC\"\n"));
    EXPECT_THAT(shownText(), HasSubstr("  button \"取消\"\n  button \"确定\"\n"));
    const auto line = zero->popViewForPickerView()->topSelectionLine();
    EXPECT_EQ(line->backgroundColor(), Pubilc::colorWithHexString("B0BEC5"));
    EXPECT_EQ(line->frame().height(), 0.3);

    // A prompt row asks again and keeps the popup.
    for (const auto& [component, row] :
         {std::pair{0, "选择代码类型"}, std::pair{1, "选择数控系统"}}) {
        run("select 0 生成G代码");
        run("select 1 GSK或FANUC");
        run("select " + std::to_string(component) + " " + row);
        run("tap 确定");
        EXPECT_EQ(alertTitle(), "请选择代码类型或数控系统!");
        run("tap 确定");  // the alert's
        EXPECT_EQ(PopupHelper::sharedInstance().contentView(), zero->popAnimationView());
    }
    // Cancel writes nothing.
    run("tap 取消");
    harness.runFor(1);
    EXPECT_THAT(shownText(), Not(HasSubstr("popup")));
    EXPECT_FALSE(std::filesystem::exists(programFolder()));

    // Macro code on the inner page: the inner macro program; then back, the picker is reset.
    run("tap 内螺纹");
    fillPage(workedExamples().at(&machining::kRectangularInnerMacroProgram));
    generate();
    run("select 1 GSK或FANUC");  // still on its prompt from before
    run("select 0 生成宏代码");
    run("tap 确定");
    ASSERT_TRUE(top<LookCodeViewController>());
    EXPECT_EQ(top<LookCodeViewController>()->fileName(), "矩形螺纹内螺纹宏程序");
    EXPECT_TRUE(programText("矩形螺纹内螺纹宏程序"));
    run("back");
    EXPECT_EQ(zero->popViewForPickerView()->selectedRowInComponent(0), 1);
    EXPECT_EQ(zero->popViewForPickerView()->selectedRowInComponent(1), 1);
}

// One run per screen and variant: the worked example typed through the keypad, and the file in
// Documents/MACROCODE byte for byte the generator's text.
TEST_F(GeneratorScreens, EveryProgramIsWrittenAsItsGeneratorWritesIt) {
    const struct {
        const char* type;
        bool inner;
        const char* codeType;  // "" where the page has no picker
        const ProgramVariant& variant;
    } runs[] = {
        {"矩形螺纹", false, "生成G代码", machining::kRectangularOuterGCodeProgram},
        {"矩形螺纹", false, "生成宏代码", machining::kRectangularOuterMacroProgram},
        {"矩形螺纹", true, "生成G代码", machining::kRectangularInnerGCodeProgram},
        {"矩形螺纹", true, "生成宏代码", machining::kRectangularInnerMacroProgram},
        {"公制梯形螺纹", false, "生成G代码", machining::kTrapezoidalOuterGCodeProgram},
        {"公制梯形螺纹", false, "生成宏代码", machining::kTrapezoidalOuterMacroProgram},
        {"公制梯形螺纹", true, "生成G代码", machining::kTrapezoidalInnerGCodeProgram},
        {"公制梯形螺纹", true, "生成宏代码", machining::kTrapezoidalInnerMacroProgram},
        {"直面圆弧螺纹", false, "", machining::kArcThreadProgram},
        {"矩形变螺距螺纹", false, "", machining::kVariablePitchOuterProgram},
        {"矩形变螺距螺纹", true, "", machining::kVariablePitchInnerProgram},
        {"二次包络蜗杆", false, "", machining::kEnvelopingWormProgram},
        {"里巴斯螺纹(折线)", false, "", machining::kBrokenLineArcProgram},
        {"公制蜗杆", false, "生成G代码", machining::kMetricWormGCodeProgram},
        {"公制蜗杆", false, "生成宏代码", machining::kMetricWormMacroProgram},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(std::string(r.type) + " " + std::string(r.variant.programName));
        const FieldTexts& example = workedExamples().at(&r.variant);
        openGenerator(r.type);
        if (r.inner) {
            run("tap 内螺纹");
        }
        fillPage(example);
        generate(r.codeType);
        const auto viewer = top<LookCodeViewController>();
        ASSERT_TRUE(viewer);
        EXPECT_EQ(viewer->fileName(), r.variant.programName);
        const auto expected = runGenerator(r.variant, example);
        ASSERT_FALSE(expected.refusal);
        EXPECT_EQ(programText(r.variant.programName), expected.text);
        EXPECT_EQ(viewer->textview()->text(), expected.text);
        run("back");
        run("back");
    }
    // Nothing but the programs stands in the folder: no temporary file stays behind.
    for (const auto& entry : std::filesystem::directory_iterator(programFolder())) {
        EXPECT_TRUE(entry.path().extension() == ".txt") << entry.path();
    }
}

// The trapezoidal thread's outer programs have a file each; a file stored under the G-code
// program's name by an earlier version keeps its name until that program is written again.
TEST_F(GeneratorScreens, TheTrapezoidalOuterProgramsHaveAFileEach) {
    ASSERT_TRUE(core::writeFileAtomically(programPath("公制梯形外螺纹"), "T0707\n#50=42\nM30\n"));
    const FieldTexts& example = workedExamples().at(&machining::kTrapezoidalOuterGCodeProgram);
    openGenerator("公制梯形螺纹");
    fillPage(example);
    generate("生成宏代码");
    ASSERT_TRUE(top<LookCodeViewController>());
    EXPECT_EQ(top<LookCodeViewController>()->fileName(), "公制梯形外螺纹宏程序");
    const std::string macro = runGenerator(machining::kTrapezoidalOuterMacroProgram, example).text;
    EXPECT_EQ(programText("公制梯形外螺纹宏程序"), macro);
    EXPECT_EQ(top<LookCodeViewController>()->textview()->text(), macro);
    EXPECT_EQ(programText("公制梯形外螺纹"), "T0707\n#50=42\nM30\n");
    run("back");
    generate("生成G代码");
    EXPECT_EQ(top<LookCodeViewController>()->fileName(), "公制梯形外螺纹");
    EXPECT_EQ(programText("公制梯形外螺纹"),
              runGenerator(machining::kTrapezoidalOuterGCodeProgram, example).text);
    EXPECT_EQ(programText("公制梯形外螺纹宏程序"), macro);
}

// A program a machinist types (a Z start of 1, two starts) reads in the viewer as a controller
// reads it: no exponent in the noise of a sum that should be 0, the second start at Q180000.
TEST_F(GeneratorScreens, TheViewerShowsAProgramAControllerReads) {
    openGenerator("矩形螺纹");
    run("tap 内螺纹");
    fillPage(with(workedExamples().at(&machining::kRectangularInnerGCodeProgram),
                  {{1003, "2"}, {1004, "1"}, {1008, "0.2"}}));
    generate("生成G代码");
    const auto viewer = top<LookCodeViewController>();
    ASSERT_TRUE(viewer);
    const std::string text = viewer->textview()->text();
    EXPECT_EQ(ControllerReader::read(text, ControllerReader::Kind::gCode), std::nullopt);
    EXPECT_NE(text.find("G32 Z-30. F12. Q180000\n"), std::string::npos);
    EXPECT_EQ(text.find('e'), std::string::npos);
}

// An hourglass worm of realistic depth (the tip arc 6.6 inside the root arc, 33 teeth) typed on
// the keypad: the program the viewer shows cuts one tooth space on every level, each arc starting
// at one spindle angle on either reading of an X-only lead.
TEST_F(GeneratorScreens, TheHourglassWormsArcsAllStartAtOneSpindleAngle) {
    openGenerator("二次包络蜗杆");
    fillPage(with(workedExamples().at(&machining::kEnvelopingWormProgram),
                  {{105, "33"}, {106, "53.4"}}));
    generate();
    const auto viewer = top<LookCodeViewController>();
    ASSERT_TRUE(viewer);
    const std::string text = viewer->textview()->text();
    EXPECT_EQ(programText("二次包络蜗杆"), text);
    for (const XLead reading : {XLead::diameter, XLead::radius}) {
        const LatheRun run = LatheModel::run(text, reading);
        ASSERT_EQ(run.fault, std::nullopt);
        EXPECT_EQ(arcOffTheFirstArcsAngle(run), std::nullopt);
    }
}

// The broken-line arc thread checks its form before it writes: an empty or senseless field shows
// its message, opens no viewer and keeps the program written before.
TEST_F(GeneratorScreens, TheBrokenLineThreadRefusesAnEmptyOrSenselessForm) {
    openGenerator("里巴斯螺纹(折线)");
    generate();
    EXPECT_EQ(alertTitle(), "直径数据错误!");
    run("tap 确定");
    EXPECT_FALSE(std::filesystem::exists(programFolder()));

    fillPage(workedExamples().at(&machining::kBrokenLineArcProgram));
    generate();
    ASSERT_TRUE(top<LookCodeViewController>());
    run("back");
    const auto before = programText("里巴斯螺纹(折线)");
    ASSERT_TRUE(before);
    const struct {
        int tag;
        const char* text;
        const char* message;
    } cases[] = {
        {105, "0", "第一条折线角度请大于0!"},
        {107, "2", "刀具半径必须小于圆弧牙形半径!"},
        {111, "", "X双边余量数据错误!"},
    };
    for (const auto& c : cases) {
        const std::string kept = field(c.tag)->text();
        run("fill #" + std::to_string(c.tag) + " \"" + c.text + "\"");
        run("swipe down");
        generate();
        EXPECT_EQ(alertTitle(), c.message);
        run("tap 确定");
        EXPECT_TRUE(top<CodeGeneratorViewController>());
        EXPECT_EQ(programText("里巴斯螺纹(折线)"), before);
        run("fill #" + std::to_string(c.tag) + " \"" + kept + "\"");
        run("swipe down");
    }
}

// A refused form shows its message, opens no viewer and keeps the program written before.
TEST_F(GeneratorScreens, ARefusedFormKeepsThePreviousProgram) {
    const FieldTexts& example = workedExamples().at(&machining::kEnvelopingWormProgram);
    openGenerator("二次包络蜗杆");
    fillPage(example);
    generate();
    run("back");
    const auto before = programText("二次包络蜗杆");
    ASSERT_TRUE(before);

    run("fill #101 \"\"");
    run("swipe down");
    generate();
    EXPECT_EQ(alertTitle(), "包络角度错误!");
    run("tap 确定");
    EXPECT_TRUE(top<CodeGeneratorViewController>());
    EXPECT_EQ(programText("二次包络蜗杆"), before);

    // A forty-digit field likewise.
    run("fill #101 1234567890123456789012345678901234567890");
    run("swipe down");
    generate();
    EXPECT_EQ(alertTitle(), "包络角度错误!");
    run("tap 确定");
    EXPECT_EQ(programText("二次包络蜗杆"), before);
}

// A folder that cannot take the program: "程序保存失败", no viewer, nothing else touched.
TEST_F(GeneratorScreens, AFileThatCannotBeWrittenIsReportedAndOpensNoViewer) {
    std::filesystem::create_directories(programFolder().parent_path());
    ASSERT_TRUE(core::writeFileAtomically(programFolder(), "not a folder"));
    const FieldTexts& example = workedExamples().at(&machining::kMetricWormGCodeProgram);
    openGenerator("公制蜗杆");
    fillPage(example);
    generate("生成G代码");
    EXPECT_EQ(alertTitle(), "程序保存失败");
    run("tap 确定");
    EXPECT_TRUE(top<CodeGeneratorViewController>());
    EXPECT_EQ(core::readFile(programFolder()), "not a folder");

    // A check fails before the folder is ever asked for.
    std::filesystem::remove(programFolder());
    run("fill #101 \"\"");
    run("swipe down");
    generate("生成G代码");
    EXPECT_EQ(alertTitle(), "模数数据错误!");
    EXPECT_FALSE(std::filesystem::exists(programFolder()));
}

}  // namespace
}  // namespace machining_test
