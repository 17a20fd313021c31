// The generators' form and the app's numeric keypad.
#include "machining/CTPKBView.h"
#include "machining/CodeTableView.h"
#include "machining/GeneratorScreens.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextField.h"
#include "tests/app/machining/MachiningScreens.h"

namespace machining_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const ui::Color kGrey = Pubilc::colorWithHexString("B0BEC5");
const ui::Color kGreen = Pubilc::colorWithHexString("65CA00");

// A screen that records what its form tells it.
class FormOwner : public ui::ViewController, public CodeTableViewDelegate {
  public:
    std::vector<int> began;
    void getBeginEditTextField(ui::TextField& field) override { began.push_back(field.tag()); }
};

class CodeForm : public MachiningScreens {
  protected:
    std::shared_ptr<ui::TextField> field(int tag) const {
        return std::dynamic_pointer_cast<ui::TextField>(top()->view()->viewWithTag(tag));
    }
    std::shared_ptr<CodeTableView> formOf(int tag) const {
        for (auto v = field(tag)->superview(); v; v = v->superview()) {
            if (auto form = std::dynamic_pointer_cast<CodeTableView>(v)) {
                return form;
            }
        }
        return nullptr;
    }
    // The colour of each marker of the field's form, green ones as "G".
    std::string markers(int tag) const {
        std::string shown;
        for (const auto& marker : formOf(tag)->labelsArray()) {
            shown += marker->backgroundColor() == kGreen  ? "G"
                     : marker->backgroundColor() == kGrey ? "."
                                                          : "?";
        }
        return shown;
    }
    static std::shared_ptr<CTPKBView> keypad() { return CTPKBView::showKB(); }
};

TEST_F(CodeForm, RowsCardsAndTheGenerateButtonStandWhereTheyShould) {
    auto owner = ui::make<FormOwner>();
    show(owner);
    auto form = ui::make<CodeTableView>(ui::Rect{0, 0, 375, 603});
    owner->view()->addSubview(form);
    form->setRowHeight(50);
    std::vector<std::string> labels;
    for (int i = 0; i < 13; ++i) {
        labels.push_back("行" + std::to_string(i));
    }
    form->setDataSoureArray(labels);
    EXPECT_EQ(form->contentSize(), (ui::Size{375, 854}));
    const auto button = form->lookCodeBtn();
    EXPECT_EQ(button->convertRect(button->bounds(), form.get()),
              (ui::Rect{(375 - 160) / 2.0, 794, 160, 40}));
    EXPECT_EQ(button->currentTitle(), "生成代码");
    EXPECT_EQ(button->backgroundColor(), Pubilc::colorWithHexString("FF3344"));
    for (int i = 0; i < 13; ++i) {
        const auto card = form->subviews()[static_cast<size_t>(i)];
        EXPECT_EQ(card->tag(), i);
        EXPECT_EQ(card->frame(), (ui::Rect{8, 8 + i * 58.0, 359, 50}));
        const auto field = std::dynamic_pointer_cast<ui::TextField>(form->viewWithTag(101 + i));
        ASSERT_TRUE(field);
        EXPECT_EQ(field->frame(), (ui::Rect{215, 5, 140, 40}));
        EXPECT_EQ(field->placeholder(), "请输入数据 ");
        EXPECT_EQ(field->textAlignment(), ui::TextAlignment::Right);
        EXPECT_EQ(card->viewWithTag(11 + i)->frame(), (ui::Rect{14, 12, 4, 26}));
    }
    // A second form of the same screen numbers its fields after the first one's.
    auto second = ui::make<CodeTableView>(ui::Rect{375, 0, 375, 603});
    owner->view()->addSubview(second);
    second->setRowHeight(50);
    second->setRootClass(owner);
    second->setDataSoureArray({"甲", "乙"});
    EXPECT_EQ(second->firstFieldTag(), 1001);
    EXPECT_TRUE(second->viewWithTag(1002));
    EXPECT_FALSE(second->viewWithTag(102));
}

TEST_F(CodeForm, TheKeypadIsLaidOutAsTheScreenIsWide) {
    const auto kb = keypad();
    EXPECT_EQ(kb->frame().size, (ui::Size{375, 250}));
    EXPECT_EQ(kb->backgroundColor(), Pubilc::colorWithHexString("8C8C8C"));
    const double w = (375 - 1) / 3.0;
    const double h = 62.125;
    EXPECT_EQ(kb->viewWithTag(1001)->frame(), (ui::Rect{-0.5, -0.5, w, h}));
    EXPECT_EQ(kb->viewWithTag(1005)->frame(), (ui::Rect{w, h, w, h}));
    EXPECT_EQ(kb->viewWithTag(1009)->frame(), (ui::Rect{2 * w + 0.5, 2 * h + 0.5, w, h}));
    EXPECT_EQ(kb->viewWithTag(1011)->frame(), (ui::Rect{0, 3 * h + 1, w / 2 - 0.5, h - 1}));
    EXPECT_EQ(kb->viewWithTag(1012)->frame(), (ui::Rect{w / 2, 3 * h + 1, w / 2 - 0.5, h - 1}));
    EXPECT_EQ(kb->viewWithTag(1013)->frame(), (ui::Rect{w, 3 * h + 1, w, h - 1}));
    EXPECT_EQ(kb->viewWithTag(1014)->frame(),
              (ui::Rect{2 * w + 0.5, 3 * h + 1, w / 2 - 0.5, h - 1}));
    EXPECT_EQ(kb->viewWithTag(1015)->frame(),
              (ui::Rect{2.5 * w + 0.5, 3 * h + 1, w / 2 - 0.5, h - 1}));
    EXPECT_EQ(kb->deleteBtn()->currentImageName(), "kbDelete");
    EXPECT_EQ(kb->newlineBtn()->titleLabel()->font(), ui::Font::system(20));
    EXPECT_EQ(kb->pointBtn()->currentTitle(), "·");
}

// The keypad's edits: each key on a field holding `before` with the caret or selection given.
TEST_F(CodeForm, KeysEditTheFocusedField) {
    openGenerator("直面圆弧螺纹");
    run("fill #101 12");
    const auto f = field(101);
    const struct {
        const char* before;
        ui::Range selection;
        const char* keys;  // typed through the keypad; "\b" is delete
        const char* after;
        size_t caret;
    } cases[] = {
        {"12", {1, 0}, "5", "152", 2},   // at the caret, which follows
        {"12", {0, 2}, "5", "5", 1},     // over the selection
        {"152", {1, 0}, "\b", "15", 2},  // delete takes the last character, not the one before
        {"", {0, 0}, "\b", "", 0},
        {"", {0, 0}, "-", "-", 1},
        {"-", {1, 0}, "-", "-", 1},  // only into an empty field
        {"3", {1, 0}, "-", "3", 1},
        {"", {0, 0}, "1.2.3", "1.2.3", 5},  // "·" types ".", and nothing is checked
        {"-", {1, 0}, "7", "-7", 2},
        {"", {0, 0}, "0", "0", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " + " + c.keys);
        f->setText(c.before);
        f->setSelectedRange(c.selection);
        run(std::string("type \"") + (std::string(c.keys) == "\b" ? "\\b" : c.keys) + "\"");
        EXPECT_EQ(f->text(), c.after);
        EXPECT_EQ(f->selectedRange(), (ui::Range{c.caret, 0}));
    }
}

TEST_F(CodeForm, NewLineMovesOnAndTheMarkersFollowTheFocus) {
    const auto worm = openGenerator("公制蜗杆");
    run("fill #101 1");
    EXPECT_EQ(markers(101), "G.......");
    run("tap 换行");
    EXPECT_TRUE(field(102)->isFirstResponder());
    EXPECT_EQ(markers(101), ".G......");
    // A tap on a card's name focuses that row's field.
    run("tap 刀具宽度");
    EXPECT_TRUE(field(103)->isFirstResponder());
    EXPECT_EQ(markers(101), "..G.....");
    for (int tag = 103; tag < 108; ++tag) {  // the last rows stand under the keypad
        run("tap 换行");
    }
    EXPECT_TRUE(field(108)->isFirstResponder());
    run("tap 换行");  // in the last row: the keypad goes
    EXPECT_FALSE(ui::Keyboard::shared().isVisible());
    EXPECT_FALSE(field(108)->isFirstResponder());
    EXPECT_EQ(markers(101), ".......G");
    EXPECT_EQ(worm->className(), "IndexPathRowSixViewController");
}

TEST_F(CodeForm, TheSecondFormsCardsFocusTheirOwnFields) {
    openGenerator("矩形螺纹");
    run("tap 内螺纹");
    EXPECT_TRUE(field(1001)->isFirstResponder());
    run("tap 螺距");
    EXPECT_TRUE(field(1002)->isFirstResponder());
    EXPECT_EQ(markers(1001), ".G......");
    run("tap 换行");
    EXPECT_TRUE(field(1003)->isFirstResponder());
}

// A paste goes through the system's text input: the screen hears of it only where it listens.
TEST_F(CodeForm, APasteReachesOnlyAScreenThatListens) {
    const auto zero = openGenerator("矩形螺纹");
    run("fill #112 5");
    EXPECT_EQ(zero->img()->imageName(), "index0-4");  // focusing 112
    const auto f = field(112);
    f->setText("");
    f->insertText("0");  // as a paste
    EXPECT_EQ(f->text(), "0");
    EXPECT_EQ(zero->img()->imageName(), "index0-3");
    f->insertText("1");
    EXPECT_EQ(zero->img()->imageName(), "index0-4");

    run("swipe down");  // a drag of the form puts the keypad away
    EXPECT_FALSE(ui::Keyboard::shared().isVisible());
    run("back");
    const auto two = openGenerator("直面圆弧螺纹");
    run("fill #108 1");
    const std::string drawing = two->img()->imageName();
    field(108)->insertText("0");
    EXPECT_EQ(field(108)->text(), "10");
    EXPECT_EQ(two->img()->imageName(), drawing);
}

// The keypad outlives every form; a popped screen leaves it holding nothing of that screen.
TEST_F(CodeForm, APoppedScreenIsGoneAndTheKeypadTypesNowhere) {
    std::weak_ptr<ui::ViewController> popped = openGenerator("二次包络蜗杆");
    run("fill #101 40");
    std::weak_ptr<ui::TextField> typed = field(101);
    run("back");
    run("back");
    harness.runFor(1);
    EXPECT_TRUE(popped.expired());
    EXPECT_TRUE(typed.expired());
    // A key pressed now reaches nothing.
    const auto key = std::dynamic_pointer_cast<ui::Button>(keypad()->viewWithTag(1005));
    ASSERT_TRUE(key);
    keypad()->onclickKeyboardKey(*key);
    EXPECT_THAT(shownText(), Not(HasSubstr("keypad")));
}

}  // namespace
}  // namespace machining_test
