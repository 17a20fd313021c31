#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/core/RunLoop.h"
#include "platform/ui/Control.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Text.h"

namespace ui {

class TextField;

// Posted on core::NotificationCenter::defaultCenter() with the field as the sender and as the
// object (a TextField*).
inline constexpr const char* kTextFieldTextDidBeginEditingNotification =
    "ui.TextFieldTextDidBeginEditing";
inline constexpr const char* kTextFieldTextDidChangeNotification = "ui.TextFieldTextDidChange";
inline constexpr const char* kTextFieldTextDidEndEditingNotification =
    "ui.TextFieldTextDidEndEditing";

// What a text field asks and tells its delegate. Held weakly; every method is optional.
class TextFieldDelegate {
  public:
    virtual ~TextFieldDelegate() = default;
    // Asked before the field becomes first responder (an input view may be set here).
    virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
    virtual void textFieldDidBeginEditing(TextField&) {}
    virtual bool textFieldShouldEndEditing(TextField&) { return true; }
    virtual void textFieldDidEndEditing(TextField&) {}
    // Asked before typed or pasted text replaces the characters of `range`; false keeps the
    // text as it is. Text set by code is not asked about.
    virtual bool textFieldShouldChangeCharacters(TextField&, Range, const std::string&) {
        return true;
    }
    virtual bool textFieldShouldClear(TextField&) { return true; }
    virtual bool textFieldShouldReturn(TextField&) { return true; }
};

enum class TextBorderStyle { None, Line, Bezel, RoundedRect };
enum class TextFieldViewMode { Never, WhileEditing, UnlessEditing, Always };
enum class KeyboardType {
    Default,
    ASCIICapable,
    NumbersAndPunctuation,
    URL,
    NumberPad,
    PhonePad,
    NamePhonePad,
    EmailAddress,
    DecimalPad,
};
enum class ReturnKeyType { Default, Go, Next, Done, Search, Send, Join, Route };

// One line of editable text. A tap (or becomeFirstResponder) starts editing: the field becomes
// first responder and the keyboard shows, or the field's own input view in its place. Typing
// replaces the selection (selectedRange, in characters; a caret is an empty range) after asking
// the delegate, sends EditingChanged and posts kTextFieldTextDidChangeNotification.
//
// A long press (kTextLongPressDuration without moving) starts editing too and shows the shared
// edit menu over the field, with the items of editable text (TextInput; none of a secure field's
// text leaves it). A paste replaces the selection as typing does, asking the delegate first.
class TextField : public Control, public TextInput {
  protected:
    explicit TextField(Rect frame = {});

  public:
    ~TextField() override;

    const std::string& text() const { return text_; }
    // Replaces the text without asking anyone; the caret goes to the end.
    void setText(std::string text);
    // What is shown: the text (dots for secure entry), or empty.
    std::string displayText() const;

    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string placeholder) { placeholder_ = std::move(placeholder); }
    const Color& placeholderColor() const { return placeholderColor_; }
    void setPlaceholderColor(const Color& color) { placeholderColor_ = color; }
    // Sets the placeholder and, when the text gives one, its colour.
    void setAttributedPlaceholder(const AttributedString& placeholder);

    const Font& font() const { return font_; }
    void setFont(const Font& font) { font_ = font; }
    const Color& textColor() const { return textColor_; }
    void setTextColor(const Color& color) { textColor_ = color; }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment) { alignment_ = alignment; }
    bool isSecureTextEntry() const { return secure_; }
    void setSecureTextEntry(bool secure) { secure_ = secure; }
    KeyboardType keyboardType() const { return keyboardType_; }
    void setKeyboardType(KeyboardType type) { keyboardType_ = type; }
    ReturnKeyType returnKeyType() const { return returnKeyType_; }
    void setReturnKeyType(ReturnKeyType type) { returnKeyType_ = type; }
    TextBorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(TextBorderStyle style) { borderStyle_ = style; }
    TextFieldViewMode clearButtonMode() const { return clearButtonMode_; }
    void setClearButtonMode(TextFieldViewMode mode) { clearButtonMode_ = mode; }
    bool clearsOnBeginEditing() const { return clearsOnBegin_; }
    void setClearsOnBeginEditing(bool clears) { clearsOnBegin_ = clears; }
    const std::optional<Color>& tintColor() const { return tint_; }
    void setTintColor(std::optional<Color> color) { tint_ = color; }

    // Views at the ends of the field, shown by their modes.
    const std::shared_ptr<View>& leftView() const { return leftView_; }
    void setLeftView(std::shared_ptr<View> view);
    TextFieldViewMode leftViewMode() const { return leftViewMode_; }
    void setLeftViewMode(TextFieldViewMode mode);
    const std::shared_ptr<View>& rightView() const { return rightView_; }
    void setRightView(std::shared_ptr<View> view);
    TextFieldViewMode rightViewMode() const { return rightViewMode_; }
    void setRightViewMode(TextFieldViewMode mode);

    // The view shown in place of the keyboard while editing (the app's keypad), or none.
    std::shared_ptr<View> inputView() const override { return inputView_; }
    void setInputView(std::shared_ptr<View> view) { inputView_ = std::move(view); }
    const std::shared_ptr<View>& inputAccessoryView() const { return accessoryView_; }
    void setInputAccessoryView(std::shared_ptr<View> view) { accessoryView_ = std::move(view); }

    std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<TextFieldDelegate> delegate) { delegate_ = std::move(delegate); }

    bool isEditing() const { return editing_; }
    // The selection in characters, clamped to the text; the caret when empty.
    Range selectedRange() const override { return selection_; }
    void setSelectedRange(Range range) override;
    size_t caretPosition() const { return selection_.location; }

    // Editing. becomeFirstResponder on the field that already is first responder does nothing
    // (the delegate is not asked again). resignFirstResponder asks the delegate unless forced
    // by View::endEditing(true).
    bool canBecomeFirstResponder() const override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    // TextInput: what the keyboard does.
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    bool hasText() const override { return !text_.empty(); }
    std::string inputText() const override { return displayText(); }
    void returnKey() override;
    // The clear button.
    void clear();

    // The edit menu's actions over editable text (TextInput).
    bool canPerformAction(const std::string& action) const override {
        return canPerformEditAction(action);
    }
    void performAction(const std::string& action) override { performEditAction(action); }

    bool beginTracking(const Touch& touch) override;
    bool continueTracking(const Touch& touch) override;
    void endTracking(const Touch& touch) override;
    void cancelTracking() override;
    void setFrame(const Rect& frame) override;
    std::string accessibilityLabel() const override;
    void describe(ScreenWriter& out, const ScreenPlace& at) const override;

  protected:
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;
    bool takesEdits() const override { return isEnabled(); }
    bool copiesText() const override { return !secure_; }
    size_t characterLength() const override { return characterCount(text_); }
    std::string charactersIn(Range range) const override { return substringOf(text_, range); }
    std::optional<Range> wordAround(size_t index) const override { return wordAt(text_, index); }

  private:
    // Replaces `range` with `replacement` when the delegate agrees, as typing does.
    bool edit(Range range, const std::string& replacement);
    void layoutSideViews();
    // A finger rested long enough: editing starts and the edit menu shows.
    void pressedLong();

    std::string text_;
    std::string placeholder_;
    Color placeholderColor_ = Color::rgb(199, 199, 205);
    Font font_ = Font::system(17);
    Color textColor_ = Color::black();
    TextAlignment alignment_ = TextAlignment::Natural;
    bool secure_ = false;
    KeyboardType keyboardType_ = KeyboardType::Default;
    ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
    TextBorderStyle borderStyle_ = TextBorderStyle::None;
    TextFieldViewMode clearButtonMode_ = TextFieldViewMode::Never;
    bool clearsOnBegin_ = false;
    std::optional<Color> tint_;
    std::shared_ptr<View> leftView_;
    std::shared_ptr<View> rightView_;
    TextFieldViewMode leftViewMode_ = TextFieldViewMode::Never;
    TextFieldViewMode rightViewMode_ = TextFieldViewMode::Never;
    std::shared_ptr<View> inputView_;
    std::shared_ptr<View> accessoryView_;
    std::weak_ptr<TextFieldDelegate> delegate_;
    bool editing_ = false;
    Range selection_;
    // The long press in progress: where the finger came down (view coordinates).
    core::ScopedTimer longPress_;
    Point pressPoint_;
    bool longPressed_ = false;
};

}  // namespace ui
