/*
 * Implements a label whose plain and attributed text stay in step: setting either updates text_,
 * and each text or font change asks the superview to lay out again. Sizing, layout and the screen
 * description all work from displayedText(), which combines the attributed text, or else the plain
 * text, with the label's font and colour.
 */
#include "platform/ui/Label.h"

#include <cmath>

#include "platform/core/Text.h"
#include "platform/ui/ScreenDescription.h"

namespace ui {

Label::Label(Rect frame) : View(frame) {
    setUserInteractionEnabled(false);
}

Label::Label(Rect frame, std::string text) : Label(frame) {
    setText(std::move(text));
}

void Label::setText(std::string text) {
    text_ = std::move(text);
    attributed_.reset();
    textDidChange();
}

void Label::setAttributedText(std::optional<AttributedString> text) {
    attributed_ = std::move(text);
    // Clearing the attributed text also empties the plain text.
    text_ = attributed_ ? attributed_->string() : std::string();
    textDidChange();
}

void Label::textDidChange() {
    // A container that sizes itself by the text (a button) lays out again.
    if (auto* parent = superviewPointer()) {
        parent->setNeedsLayout();
    }
}

AttributedString Label::displayedText() const {
    return ui::displayedText(attributed_, text_, font_, textColor_);
}

void Label::setFont(const Font& font) {
    font_ = font;
    textDidChange();
}

Size Label::sizeThatFits(Size size) const {
    const TextLayout l(displayedText(), size.width, font_, alignment_, lines_);
    Size used = l.usedSize();
    // An empty label with no attributed text measures zero whatever the layout reports; sizes
    // round up to whole points, so 41.2 x 20.3 becomes 42 x 21.
    if (text_.empty() && !attributed_) {
        used = {0, 0};
    }
    return {std::ceil(used.width), std::ceil(used.height)};
}

void Label::sizeToFit() {
    // A one-line label measures at unlimited width; a multi-line one keeps its current width and
    // takes the height its text needs.
    const Size fit = sizeThatFits({lines_ == 1 ? 0 : frame().width(), 0});
    setFrame({frame().origin, fit});
}

TextLayout Label::layout() const {
    return TextLayout(displayedText(), bounds().width(), font_, alignment_, lines_);
}

std::string Label::accessibilityLabel() const {
    auto own = View::accessibilityLabel();
    return own.empty() ? text_ : own;
}

void Label::describe(ScreenWriter& out, const ScreenPlace& at) const {
    const std::string shown = shownText(displayedText());
    if (shown.empty()) {
        return out.container(*this, at);
    }
    out.text(*this, at, "label", core::quoted(shown), {text(), explicitLabel(*this)});
}

}  // namespace ui
