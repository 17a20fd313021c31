/*
 * Checks text entry: a text field's focus and its delegate's answers, the shared keyboard's show
 * and hide notifications, typing through the keyboard, a custom input view in the keyboard's
 * place, and how a read-only text view maps points to characters. The fixture records every
 * keyboard notification as its name and height, so each test sees exactly how often the keyboard
 * was shown or hidden. Delegate flags let a test refuse to begin or end editing, or accept digits
 * only.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/TouchDispatch.h"
#include "support/Harness.h"

using namespace ui;

namespace {

// Its answers follow the flags. Every proposed change is recorded, whether accepted or not.
struct FieldDelegate : TextFieldDelegate {
    bool begin = true;
    bool end = true;
    bool digitsOnly = false;
    int beginAsked = 0;
    int returns = 0;
    std::vector<std::pair<Range, std::string>> changes;

    bool textFieldShouldBeginEditing(TextField&) override {
        ++beginAsked;
        return begin;
    }
    bool textFieldShouldEndEditing(TextField&) override { return end; }
    bool textFieldShouldChangeCharacters(TextField&, Range range,
                                         const std::string& replacement) override {
        changes.push_back({range, replacement});
        // Accepts any replacement unless digitsOnly is set; then only text made entirely of
        // digits. An empty replacement, as a delete sends, passes too.
        return !digitsOnly || replacement.find_first_not_of("0123456789") == std::string::npos;
    }
    bool textFieldShouldReturn(TextField&) override {
        ++returns;
        return true;
    }
};

class TextInputTest : public testing_support::HarnessTest {
  protected:
    std::shared_ptr<View> root = ui::make<View>(Screen::bounds());
    std::shared_ptr<TextField> field = ui::make<TextField>(Rect{20, 100, 200, 30});
    std::shared_ptr<FieldDelegate> delegate = std::make_shared<FieldDelegate>();
    std::vector<std::pair<std::string, double>> keyboard;
    // Kept as fields so the tokens live as long as the fixture.
    core::ObserverToken shows, hides;

    void SetUp() override {
        field->setDelegate(delegate);
        root->addSubview(field);
        auto& center = core::NotificationCenter::defaultCenter();
        shows = center.addObserver(kKeyboardWillShowNotification, [this](const auto& n) {
            // The notification's object holds a KeyboardInfo. any_cast throws if it holds anything
            // else.
            keyboard.push_back({"show", std::any_cast<KeyboardInfo>(n.object).height});
        });
        hides = center.addObserver(kKeyboardWillHideNotification, [this](const auto& n) {
            keyboard.push_back({"hide", std::any_cast<KeyboardInfo>(n.object).height});
        });
    }
};

TEST_F(TextInputTest, BecomingFirstResponderAsksOnceAndShowsTheKeyboardOnce) {
    // A refused begin leaves the field unfocused and the keyboard hidden.
    delegate->begin = false;
    EXPECT_FALSE(field->becomeFirstResponder());
    EXPECT_FALSE(field->isEditing());
    EXPECT_TRUE(keyboard.empty());

    delegate->begin = true;
    TouchDispatch::tap(root, {50, 110});  // a tap focuses the field
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(field->isEditing());
    EXPECT_TRUE(field->becomeFirstResponder());  // already first: nothing happens
    // Two asks: the refused one and the tap. The repeated becomeFirstResponder does not ask again.
    EXPECT_EQ(delegate->beginAsked, 2);
    EXPECT_EQ(keyboard, (std::vector<std::pair<std::string, double>>{{"show", 216}}));
    // A 216-point keyboard on the 667-point screen starts at y 451.
    EXPECT_EQ(Keyboard::shared().frame(), (Rect{0, 667 - 216, 375, 216}));

    // Focus moving to another field does not hide the keyboard in between.
    auto other = ui::make<TextField>(Rect{20, 200, 200, 30});
    root->addSubview(other);
    // The second show has no hide before it, because focus passes straight from field to other.
    EXPECT_TRUE(other->becomeFirstResponder());
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(keyboard.size(), 2u);
    EXPECT_EQ(keyboard.back().first, "show");

    // Refusing to end keeps the focus, unless the editing is ended by force.
    field->becomeFirstResponder();
    delegate->end = false;
    EXPECT_FALSE(field->resignFirstResponder());
    EXPECT_FALSE(root->endEditing(false));
    EXPECT_TRUE(field->isFirstResponder());
    // Forced ending skips the delegate, and the hide notification carries the same 216 height.
    EXPECT_TRUE(root->endEditing(true));
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(keyboard.back(), (std::pair<std::string, double>{"hide", 216}));
    EXPECT_FALSE(Keyboard::shared().isVisible());

    // A focused field that goes away takes the keyboard with it.
    ASSERT_TRUE(other->becomeFirstResponder());
    // Removing the focused field from the tree takes away its focus.
    other->removeFromSuperview();
    EXPECT_FALSE(Keyboard::shared().isVisible());
    auto loose = ui::make<TextField>();
    // A field with no superview can still take the focus. Releasing the test's pointer to it
    // clears the current responder.
    ASSERT_TRUE(loose->becomeFirstResponder());
    loose.reset();
    EXPECT_EQ(Responder::current(), nullptr);
    EXPECT_FALSE(Keyboard::shared().isVisible());
}

TEST_F(TextInputTest, TypingReplacesTheSelectionWhenTheDelegateAgrees) {
    int changed = 0;
    field->addTarget(ControlEvent::EditingChanged, [&](Control&) { ++changed; });
    ASSERT_TRUE(field->becomeFirstResponder());
    delegate->digitsOnly = true;
    // Each character is offered on its own: "1" at {0,0}, then "a" at {1,0}, which is refused,
    // then "2" at {1,0} again. Two accepted changes fire EditingChanged twice.
    EXPECT_TRUE(Keyboard::shared().type("1a2"));
    EXPECT_EQ(field->text(), "12");
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(delegate->changes, (std::vector<std::pair<Range, std::string>>{
                                     {{0, 0}, "1"}, {{1, 0}, "a"}, {{1, 0}, "2"}}));

    // Inserting at location 1 gives "152" and leaves the caret after the new character, at 2.
    field->setSelectedRange({1, 0});
    EXPECT_TRUE(Keyboard::shared().type("5"));
    EXPECT_EQ(field->text(), "152");
    EXPECT_EQ(field->selectedRange(), (Range{2, 0}));
    // A selection of all three characters is replaced by "7".
    field->setSelectedRange({0, 3});
    EXPECT_TRUE(Keyboard::shared().type("7"));
    EXPECT_EQ(field->text(), "7");

    EXPECT_TRUE(Keyboard::shared().pressDelete());
    EXPECT_EQ(field->text(), "");
    // The first delete asked to remove "7", the sixth recorded change. On empty text there is
    // nothing to ask.
    EXPECT_TRUE(Keyboard::shared().pressDelete());  // nothing left: nothing asked
    EXPECT_EQ(delegate->changes.size(), 6u);

    field->setText("螺纹");  // code sets text without asking
    EXPECT_EQ(delegate->changes.size(), 6u);
    // setText puts the caret at the end, counted in characters. The two-character text leaves it
    // at 2, not at its UTF-8 byte length of 6.
    EXPECT_EQ(field->selectedRange(), (Range{2, 0}));
    // Typing a newline asks textFieldShouldReturn once.
    EXPECT_TRUE(Keyboard::shared().type("\n"));
    EXPECT_EQ(delegate->returns, 1);
    field->setSecureTextEntry(true);
    // Secure entry shows one bullet per character, two here.
    EXPECT_EQ(field->displayText(), "\u2022\u2022");
}

TEST_F(TextInputTest, AnInputViewStandsInForTheKeyboardOutsideTheViewTree) {
    auto keypad = ui::make<View>(Rect{0, 0, 375, 250});
    auto key = ui::make<Button>(Rect{0, 0, 100, 60});
    key->setTitle("1");
    keypad->addSubview(key);
    // The key's handler inserts into the field directly, as there are no system keys.
    key->addTarget(ControlEvent::TouchUpInside, [&](Control&) { field->insertText("1"); });
    field->setInputView(keypad);

    ASSERT_TRUE(field->becomeFirstResponder());
    // The notification carries the input view's 250-point height instead of the system 216.
    EXPECT_EQ(keyboard, (std::vector<std::pair<std::string, double>>{{"show", 250}}));
    EXPECT_EQ(Keyboard::shared().inputView(), keypad);
    // The keyboard's own host view holds the keypad, outside root's tree.
    EXPECT_EQ(keypad->rootView(), Keyboard::shared().hostView().get());
    EXPECT_FALSE(keypad->isDescendantOf(root.get()));
    EXPECT_FALSE(Keyboard::shared().type("2"));  // no system keys to type with

    // The keypad lies in front of the screen, where a finger reaches it.
    TouchDispatch::setRootsProvider([this] { return std::vector<std::shared_ptr<View>>{root}; });
    // Although root is the only root given, the keypad still gets the hit. y 667 − 250 + 30 = 447
    // is 30 points into the keypad, on the 60-point key.
    EXPECT_EQ(TouchDispatch::tap({50, 667 - 250 + 30}), key);
    EXPECT_EQ(TouchDispatch::tap({50, 110}), field);
    // Reset so that later tests use the default roots.
    TouchDispatch::setRootsProvider(nullptr);
    EXPECT_EQ(field->text(), "1");

    field->resignFirstResponder();
    // Resigning tears down the host view and detaches the keypad.
    EXPECT_EQ(Keyboard::shared().hostView(), nullptr);
    EXPECT_EQ(keypad->superview(), nullptr);
}

TEST_F(TextInputTest, TextViewFindsTheCharacterAndThePictureUnderAPoint) {
    auto view = ui::make<TextView>(Rect{0, 0, 210, 300});
    view->setEditable(false);
    view->setTextContainerInset({0, 0, 0, 0});
    // 200 points for the text (padding 5 on each side): ten 20-point characters a line.
    TextAttributes plain;
    // Size 20 gives 20-point characters and, per the checks below, 24-point lines.
    plain.font = Font::system(20);
    AttributedString body("一二三四五六七八九十甲乙\n", plain);
    auto picture = std::make_shared<TextAttachment>();
    picture->bounds = {0, 10, 100, 50};
    body.append(AttributedString::withAttachment(picture));
    body.append(AttributedString("ab", plain));
    view->setAttributedText(body);

    // x 35 is 30 points past the padding: 30 / 20 = 1.5, inside character 1.
    EXPECT_EQ(view->characterIndexAtPoint({5 + 30, 10}), 1u);       // 二, first line
    // y 29 is on the second line (24 to 48). x 15 is inside its first character, index 10 after
    // the ten on line one.
    EXPECT_EQ(view->characterIndexAtPoint({5 + 10, 24 + 5}), 10u);  // 甲, second line
    // y 78 lies in the third line (48 to 108), and x 55 is inside the 100-point-wide picture.
    const size_t at = view->characterIndexAtPoint({5 + 50, 48 + 30});
    ASSERT_LT(at, body.length());
    EXPECT_EQ(body.attachmentAt(at), picture);
    // Line two holds only two characters, so x 195 is past its end and gets the length.
    EXPECT_EQ(view->characterIndexAtPoint({5 + 190, 24 + 5}), body.length());  // past the line
    EXPECT_EQ(view->characterIndexAtPoint({5, 500}), body.length());           // below the text
    // Lines of 24, 24 and 60 (the picture and its lift).
    EXPECT_EQ(view->usedRectForTextContainer().height(), 108);
}

}  // namespace
