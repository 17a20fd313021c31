#pragma once

#include <memory>
#include <optional>
#include <string>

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
// program of many thousand lines) costs one pass over its characters when it is set.
//
// Selectable text can be selected by a person: a long press (kLongPressDuration without moving)
// selects the word under the finger and shows the shared edit menu over it, offering copy and
// select-all (titled in the app's language) and the app's own items that a responder along the
// chain (the screen) handles. A tap elsewhere in the text takes the selection and the menu away.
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

    Range selectedRange() const { return selection_; }
    void setSelectedRange(Range range);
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
    // "copy" (a selection to copy) and "selectAll" (text not all selected yet), for selectable
    // text.
    bool canPerformAction(const std::string& action) const override;
    void performAction(const std::string& action) override;

    static constexpr double kLongPressDuration = kTextLongPressDuration;

    void setFrame(const Rect& frame) override;
    void touchesBegan(const Touch& touch) override;
    void touchesMoved(const Touch& touch) override;
    void touchesEnded(const Touch& touch) override;
    void touchesCancelled(const Touch& touch) override;
    std::string accessibilityLabel() const override;
    void describe(ScreenWriter& out, const ScreenPlace& at) const override;

  protected:
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;

  private:
    // One paragraph of the shown text (its characters up to and with its line break) and where
    // its lines stand in the container.
    struct Paragraph {
        Range range;       // in characters
        size_t byte = 0;   // where it starts in text_ (plain text)
        size_t bytes = 0;  // its length in text_ (plain text)
        double y = 0;
        double height = 0;
    };
    struct Paragraphs {
        std::vector<Paragraph> list;
        Size used;
        size_t length = 0;  // characters of the whole text
    };
    // The paragraphs at the container's present width, measured once per text, font and width.
    const Paragraphs& paragraphs() const;
    Paragraphs measure(double width) const;
    // One paragraph laid out on its own (its lines as the whole layout has them, from y 0).
    TextLayout layoutParagraph(const Paragraph& paragraph) const;
    AttributedString paragraphText(const Paragraph& paragraph) const;
    double containerWidth(double viewWidth) const;
    void textChanged();

    bool edit(Range range, const std::string& replacement);
    void updateContentSize();
    // A long press: selects the word under the finger and shows the edit menu.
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
    Range selection_;
    mutable std::optional<Paragraphs> paragraphs_;
    mutable double measuredWidth_ = -1;
    // The long press in progress: where the finger came down (view coordinates).
    core::ScopedTimer longPress_;
    Point pressPoint_;
    bool longPressed_ = false;
};

}  // namespace ui
