#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/RunLoop.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"

namespace ui {

class TextView;

// What a text view asks and tells its delegate (besides the scrolling). Held weakly.
class TextViewDelegate : public ScrollViewDelegate {
  public:
    virtual bool textViewShouldBeginEditing(TextView&) { return true; }
    virtual void textViewDidBeginEditing(TextView&) {}
    virtual bool textViewShouldEndEditing(TextView&) { return true; }
    virtual void textViewDidEndEditing(TextView&) {}
    // Asked before typed or pasted text replaces the characters of `range`.
    virtual bool textViewShouldChangeText(TextView&, Range, const std::string&) { return true; }
    virtual void textViewDidChange(TextView&) {}
    virtual void textViewDidChangeSelection(TextView&) {}
};

inline constexpr const char* kTextViewTextDidChangeNotification = "ui.TextViewTextDidChange";

// Scrollable text of many lines, plain or attributed (with pictures in the flow). The text sits
// in a text container inset from the view's edges (textContainerInset, 8 points top and bottom
// by default); lines start lineFragmentPadding (5) points into the container. The layout is
// TextLayout's, so the character at a point and the text's height are deterministic.
//
// Only the paragraphs in sight are laid out (when the screen is read, when a finger lands): a
// plain text is measured paragraph by paragraph without building its lines, so a long text (a
// program of a million lines) costs one pass over its characters when it is set, and beside the
// text itself a few bytes for each of its lines; reading the screen, a long press and a copy then
// cost what is in sight and selected, not the text's length.
//
// Editable text is edited as a field's is: a long press (kLongPressDuration without moving) takes
// the focus and shows the shared edit menu with the items of editable text (TextInput), and a
// paste goes through the delegate's check as typing does. Read-only selectable text can be
// selected by a person: a long press selects the word under the finger and shows the menu over
// it, offering copy and select-all (titled in the app's language) and the app's own items that a
// responder along the chain (the screen) handles. A tap elsewhere in the text takes the
// selection and the menu away.
class TextView : public ScrollView, public TextInput {
  protected:
    explicit TextView(Rect frame = {});

  public:
    ~TextView() override;

    const std::string& text() const { return text_; }
    // Replaces the text (plain, in the view's font and colour) without asking anyone.
    void setText(std::string text);
    const std::optional<AttributedString>& attributedText() const { return attributed_; }
    void setAttributedText(std::optional<AttributedString> text);
    // What is shown, as an attributed text either way.
    AttributedString displayedText() const;

    const Font& font() const { return font_; }
    void setFont(const Font& font);
    const Color& textColor() const { return textColor_; }
    void setTextColor(const Color& color) { textColor_ = color; }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment);
    bool isEditable() const { return editable_; }
    void setEditable(bool editable);
    bool isSelectable() const { return selectable_; }
    void setSelectable(bool selectable) { selectable_ = selectable; }
    const EdgeInsets& textContainerInset() const { return containerInset_; }
    void setTextContainerInset(const EdgeInsets& inset);
    double lineFragmentPadding() const { return padding_; }
    void setLineFragmentPadding(double padding);

    // The whole text laid out in the container, in container coordinates (every line: for
    // measuring, not for each reading of the screen).
    TextLayout layout() const;
    // The rectangle the text takes in the container (the platform's used rect).
    Rect usedRectForTextContainer() const;
    // The character at `point` in the text container's coordinates (a point in the view less
    // the container insets), or the text's length when no character is there.
    size_t characterIndexAtPoint(Point point) const;
    // The size that shows all the text at the given width.
    Size sizeThatFits(Size size) const;

    std::shared_ptr<TextViewDelegate> textViewDelegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<TextViewDelegate> delegate);

    Range selectedRange() const override { return selection_; }
    void setSelectedRange(Range range) override;
    bool isEditing() const { return isFirstResponder(); }

    std::shared_ptr<View> inputView() const override { return inputView_; }
    void setInputView(std::shared_ptr<View> view) { inputView_ = std::move(view); }

    bool canBecomeFirstResponder() const override { return editable_; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    void insertText(const std::string& text) override;
    void deleteBackward() override;
    bool hasText() const override { return !text_.empty(); }
    std::string inputText() const override { return text_; }

    // A person selects `range` (a long press, then the handles): the selection changes and the
    // shared edit menu shows over the text, unless the range is empty or the text is not
    // selectable.
    void selectShowingMenu(Range range);
    // Editable text: the actions of editable text (TextInput). Read-only: "copy" (a selection to
    // copy) and "selectAll" (text not all selected yet), for selectable text.
    bool canPerformAction(const std::string& action) const override;
    void performAction(const std::string& action) override;

    static constexpr double kLongPressDuration = kTextLongPressDuration;

    void setFrame(const Rect& frame) override;
    void touchesBegan(const Touch& touch) override;
    void touchesMoved(const Touch& touch) override;
    void touchesEnded(const Touch& touch) override;
    void touchesCancelled(const Touch& touch) override;
    // Editable text keeps its taps and long presses from an ancestor's single tap (a keyboard
    // manager's tap outside), as a field does.
    bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override;
    std::string accessibilityLabel() const override;
    void describe(ScreenWriter& out, const ScreenPlace& at) const override;

  protected:
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;
    bool takesEdits() const override { return editable_; }
    size_t characterLength() const override { return length_; }
    std::string charactersIn(Range range) const override { return textOf(range); }
    std::optional<Range> wordAround(size_t index) const override;

  private:
    // Where a paragraph of the shown text starts (its characters up to and with its line break):
    // enough to measure it, and the ones after it, again.
    struct Mark {
        size_t byte = 0;       // in text_ (plain text)
        size_t character = 0;  // of the whole text
        double top = 0;        // the bottom of the paragraph before it
    };
    // One paragraph measured at a width: where its lines stand in the container.
    struct Paragraph {
        Range range;       // in characters
        size_t byte = 0;   // where it starts in text_ (plain text)
        size_t bytes = 0;  // its length in text_ (plain text)
        double y = 0;      // its first line's top (below the line spacing before it)
        double height = 0;
        double width = 0;  // of its widest line, without the blanks that end a line
        double bottom() const { return y + height; }
        Mark next() const { return {byte + bytes, range.end(), bottom()}; }
    };
    // The text at one width: a mark every kParagraphsPerMark paragraphs, and the size it takes.
    struct Paragraphs {
        std::vector<Mark> marks;
        Size used;
    };
    static constexpr size_t kParagraphsPerMark = 32;
    // The paragraphs at the container's present width, measured once per text, font and width.
    const Paragraphs& paragraphs() const;
    Paragraphs measure(double width) const;
    // The paragraph that starts at `at`, measured at `width`.
    Paragraph measureParagraph(const Mark& at, double width) const;
    // Calls `visit` with every paragraph whose lines end below `top` (container coordinates), in
    // order from the first, until it returns false.
    template <typename Visit>
    void paragraphsFrom(double top, Visit visit) const;
    // The paragraph under `point` (container coordinates) and the index in it of the character
    // there; none where no character is.
    std::optional<std::pair<Paragraph, size_t>> characterAt(Point point) const;
    // One paragraph laid out on its own (its lines as the whole layout has them, from y 0).
    TextLayout layoutParagraph(const Paragraph& paragraph) const;
    AttributedString paragraphText(const Paragraph& paragraph) const;
    // The characters of `range` (within the text).
    std::string textOf(Range range) const;
    double containerWidth(double viewWidth) const;
    void textChanged();

    bool edit(Range range, const std::string& replacement);
    void updateContentSize();
    // A long press: editable text takes the focus and shows the edit menu; read-only text
    // selects the word under the finger and shows the menu over it.
    void pressedLong();
    void selectWordUnderFinger();

    std::string text_;
    std::optional<AttributedString> attributed_;
    Font font_ = Font::system(12);
    Color textColor_ = Color::black();
    TextAlignment alignment_ = TextAlignment::Natural;
    bool editable_ = true;
    bool selectable_ = true;
    EdgeInsets containerInset_{8, 0, 8, 0};
    double padding_ = 5;
    std::weak_ptr<TextViewDelegate> delegate_;
    std::shared_ptr<View> inputView_;
    size_t length_ = 0;  // the text's characters
    Range selection_;
    mutable std::optional<Paragraphs> paragraphs_;
    mutable double measuredWidth_ = -1;
    // The long press in progress: where the finger came down (view coordinates).
    core::ScopedTimer longPress_;
    Point pressPoint_;
    bool longPressed_ = false;
};

}  // namespace ui
