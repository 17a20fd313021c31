#pragma once

#include <optional>
#include <string>

#include "platform/ui/Text.h"
#include "platform/ui/View.h"

namespace ui {

// Shows a text: plain (one font, colour and alignment) or attributed (ranges with their own
// fonts, colours and inline pictures). Setting one replaces the other; text() always gives the
// characters shown. Takes no touches unless told to (setUserInteractionEnabled).
class Label : public View {
  protected:
    explicit Label(Rect frame = {});
    Label(Rect frame, std::string text);

  public:
    const std::string& text() const { return text_; }
    void setText(std::string text);
    // The attributed text, or none when the label shows plain text.
    const std::optional<AttributedString>& attributedText() const { return attributed_; }
    void setAttributedText(std::optional<AttributedString> text);
    // What is shown, as an attributed text either way.
    AttributedString displayedText() const;

    const Font& font() const { return font_; }
    void setFont(const Font& font);
    const Color& textColor() const { return textColor_; }
    void setTextColor(const Color& color) { textColor_ = color; }
    std::optional<Color> highlightedTextColor() const { return highlightedTextColor_; }
    void setHighlightedTextColor(std::optional<Color> color) { highlightedTextColor_ = color; }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment) { alignment_ = alignment; }
    // 0 for as many lines as the text needs; 1 by default.
    int numberOfLines() const { return lines_; }
    void setNumberOfLines(int lines) { lines_ = lines < 0 ? 0 : lines; }
    LineBreakMode lineBreakMode() const { return lineBreak_; }
    void setLineBreakMode(LineBreakMode mode) { lineBreak_ = mode; }
    bool adjustsFontSizeToFitWidth() const { return adjustsFont_; }
    void setAdjustsFontSizeToFitWidth(bool adjusts) { adjustsFont_ = adjusts; }
    double minimumScaleFactor() const { return minimumScale_; }
    void setMinimumScaleFactor(double factor) { minimumScale_ = factor; }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted) { highlighted_ = highlighted; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }

    // The size the text needs within `size` (width 0: unlimited), and resizing to it.
    Size sizeThatFits(Size size) const;
    void sizeToFit();
    // The laid-out text in the label's bounds (one layout for the lines the label shows).
    TextLayout layout() const;

    std::string accessibilityLabel() const override;
    void describe(ScreenWriter& out, const ScreenPlace& at) const override;

  private:
    void textDidChange();

    std::string text_;
    std::optional<AttributedString> attributed_;
    Font font_ = Font::system(17);
    Color textColor_ = Color::black();
    std::optional<Color> highlightedTextColor_;
    TextAlignment alignment_ = TextAlignment::Natural;
    int lines_ = 1;
    LineBreakMode lineBreak_ = LineBreakMode::TruncateTail;
    bool adjustsFont_ = false;
    double minimumScale_ = 0;
    bool highlighted_ = false;
    bool enabled_ = true;
};

}  // namespace ui
