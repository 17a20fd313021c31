// A text view measures plain text paragraph by paragraph and lays out only what is in sight: the
// answers must be those of the whole text laid out at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/driver/ScreenText.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/Harness.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ui::Rect;
using ui::TextView;

class TextViewParagraphsTest : public testing_support::HarnessTest {};

// The view's size of its text and the character at each point, against the whole layout.
void expectAsTheWholeLayout(TextView& view) {
    const ui::TextLayout whole = view.layout();
    EXPECT_EQ(view.usedRectForTextContainer().size, whole.usedSize());
    EXPECT_EQ(view.contentSize().height, std::ceil(whole.usedSize().height + 16));
    for (double y = -5; y < whole.usedSize().height + 20; y += 3.5) {
        for (double x = -2; x < view.bounds().width() + 10; x += 4.5) {
            ASSERT_EQ(view.characterIndexAtPoint({x + 5, y}), whole.characterIndexAt({x, y}))
                << x << "," << y;
        }
    }
}

TEST_F(TextViewParagraphsTest, MeasuresAndFindsCharactersAsTheWholeLayoutDoes) {
    const std::string texts[] = {
        "",
        "T0707\nS500 M3\nG0 X22 Z5\n",
        "no line break at the end   ",
        "\n\nempty lines\n\n",
        "a line far too long for the view, which wraps at its blanks and goes on and on\nshort",
        "螺纹大径与小径冲突!螺纹大径与小径冲突!螺纹大径与小径冲突!\n公制梯形外螺纹",
        "trailing blanks before the break   \nand a tab\tinside",
        std::string("bad \xff bytes \xe4\xb8 cut\n") + "ok",
        "averyveryveryveryveryveryveryveryveryveryveryverylongwordwithoutanyblank\nx",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        auto view = ui::make<TextView>(Rect{0, 0, 180, 300});
        view->setFont(ui::Font::system(12));
        view->setText(text);
        expectAsTheWholeLayout(*view);
        const double height = view->layout().usedSize().height;
        // A narrower view measures again.
        view->setFrame({0, 0, 90, 300});
        EXPECT_EQ(view->usedRectForTextContainer().size, view->layout().usedSize());
        EXPECT_EQ(view->sizeThatFits({180, 0}).height, std::ceil(height + 16));
    }
}

// Attributed text too: fonts that change within a line, paragraphs of their own line spacing, a
// picture lifted above its line, a paragraph that wraps.
TEST_F(TextViewParagraphsTest, MeasuresAttributedTextAsTheWholeLayoutDoes) {
    ui::TextAttributes small;
    small.font = ui::Font::system(12);
    ui::TextAttributes spaced = small;
    spaced.paragraphStyle = ui::ParagraphStyle{.lineSpacing = 6};
    ui::TextAttributes big;
    big.font = ui::Font::system(20);
    auto picture = std::make_shared<ui::TextAttachment>();
    picture->bounds = {0, 10, 40, 30};

    ui::AttributedString text("first line, small\n", small);
    text.append(
        ui::AttributedString("a spaced paragraph long enough to wrap twice in this view, "
                             "on and on\n",
                             spaced));
    text.append(ui::AttributedString("mixed ", small));
    text.append(ui::AttributedString("大字", big));
    text.append(ui::AttributedString::withAttachment(picture));
    text.append(ui::AttributedString(" after the picture\n\n", small));
    text.append(ui::AttributedString("spaced again, and last", spaced));
    for (const double width : {180.0, 90.0}) {
        SCOPED_TRACE(width);
        auto view = ui::make<TextView>(Rect{0, 0, width, 300});
        view->setAttributedText(text);
        expectAsTheWholeLayout(*view);
    }
}

TEST_F(TextViewParagraphsTest, ALongProgramReadsOnlyTheLinesInSight) {
    std::string program;
    for (int i = 0; i < 54000; ++i) {
        program += "G0 X" + std::to_string(i) + " Z5\n";
    }
    auto screen = ui::make<ui::ViewController>();
    auto window = ui::make<ui::Window>();
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    auto view = ui::make<TextView>(Rect{0, 0, 375, 300});
    view->setEditable(false);
    screen->view()->addSubview(view);
    view->setText(program);
    // 54,000 lines of 14.4 points, and the insets.
    EXPECT_NEAR(view->contentSize().height, 54000 * 14.4 + 16, 1);
    EXPECT_EQ(view->usedRectForTextContainer().size, view->layout().usedSize());

    std::string text = driver::screenText();
    EXPECT_THAT(text, HasSubstr("  | G0 X0 Z5\n"));
    EXPECT_THAT(text, HasSubstr("  | G0 X19 Z5\n"));
    EXPECT_THAT(text, Not(HasSubstr("G0 X21 Z5")));

    view->setContentOffset({0, 30000 * 14.4});
    text = driver::screenText();
    EXPECT_THAT(text, Not(HasSubstr("G0 X0 Z5")));
    EXPECT_THAT(text, HasSubstr("  | G0 X30000 Z5\n"));
    // The fourth character: three 6-point characters in.
    EXPECT_EQ(view->characterIndexAtPoint({5 + 19, 30000 * 14.4 + 1}),
              program.find("G0 X30000 Z5\n") + 3);
}

}  // namespace
