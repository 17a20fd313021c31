/*
 * Extends a label so that parts of its text, given as UTF-16 ranges, can be tapped. A touch-down
 * records the range under the finger. On lift, the handler is called only if the finger is still
 * on that same range. Touches that start outside every range go to the plain label. When the
 * screen is described, each range is given an aim target over the visible part of its first line.
 */
#include "platform/services/TappableLabel.h"

#include <algorithm>

#include "platform/core/Text.h"
#include "platform/ui/ScreenDescription.h"

namespace svc {

// Turns on user interaction, which the touch overrides below depend on.
TappableLabel::TappableLabel(ui::Rect frame) : ui::Label(frame) {
    setUserInteractionEnabled(true);
}

// Text is centred vertically: with a height of 40 and 20 used, the top is 10. Text taller than the
// view is clamped to 0.
double TappableLabel::textTop(const ui::TextLayout& layout) const {
    return std::max(0.0, (bounds().height() - layout.usedSize().height) / 2);
}

// Widens the box character by character until one sits on another line, so a range that wraps only
// covers its first line. The box is then moved down by textTop into view coordinates.
ui::Rect TappableLabel::firstLineRect(const ui::TextLayout& layout, ui::Range characters) const {
    const ui::Rect first = layout.rectForCharacter(characters.location);
    ui::Rect box = first;
    for (size_t i = characters.location + 1; i < characters.end(); ++i) {
        const ui::Rect next = layout.rectForCharacter(i);
        if (next.y() != first.y()) {
            break;
        }
        box = {box.x(), box.y(), next.maxX() - box.x(), box.height()};
    }
    return {box.x(), box.y() + textTop(layout), box.width(), box.height()};
}

std::string TappableLabel::textOf(ui::Range utf16Range) const {
    const std::string shown = displayedText().string();
    return ui::substringOf(shown, ui::characterRangeOfUtf16(shown, utf16Range));
}

// The point is shifted into layout coordinates. A hit past the last character matches nothing. The
// character index is turned into a UTF-16 offset to compare with the ranges, and the first
// non-empty range containing it wins.
std::optional<ui::Range> TappableLabel::tapRangeAt(ui::Point point) const {
    const auto layout = this->layout();
    const size_t index = layout.characterIndexAt({point.x, point.y - textTop(layout)});
    const std::string shown = displayedText().string();
    if (index >= ui::characterCount(shown)) {
        return std::nullopt;
    }
    const size_t unit = ui::utf16Offset(shown, index);
    for (const auto& range : ranges_) {
        if (range.length > 0 && range.contains(unit)) {
            return range;
        }
    }
    return std::nullopt;
}

void TappableLabel::touchesBegan(const ui::Touch& touch) {
    pressed_ = tapRangeAt(locationIn(touch));
    if (!pressed_) {
        ui::Label::touchesBegan(touch);
    }
}

void TappableLabel::touchesMoved(const ui::Touch& touch) {
    if (!pressed_) {
        ui::Label::touchesMoved(touch);
    }
}

void TappableLabel::touchesEnded(const ui::Touch& touch) {
    if (!pressed_) {
        return ui::Label::touchesEnded(touch);
    }
    // The pressed state is cleared before the handler runs, so a new touch starts fresh even if
    // the handler throws or touches the label.
    const auto pressed = *pressed_;
    pressed_.reset();
    // Only a finger that lifts on the range it came down on taps it.
    if (tapRangeAt(locationIn(touch)) == pressed && handler_) {
        // The handler may refill or remove this label: it works on its own copies.
        const auto handler = handler_;
        handler(textOf(pressed), pressed);
    }
}

void TappableLabel::touchesCancelled(const ui::Touch& touch) {
    if (!pressed_) {
        return ui::Label::touchesCancelled(touch);
    }
    pressed_.reset();
}

// Falls back to the plain label when the text is empty or the label is off screen. Ranges that
// come out empty in characters are skipped, and box is in window coordinates, clipped to the
// visible area.
void TappableLabel::describe(ui::ScreenWriter& out, const ui::ScreenPlace& at) const {
    const std::string shown = ui::shownText(displayedText());
    if (shown.empty() || !at.onScreen()) {
        return ui::Label::describe(out, at);
    }
    auto& node = out.line(*this, at, ui::kindLine("label", *this) + " " + core::quoted(shown));
    const auto layout = this->layout();
    const std::string text = displayedText().string();
    for (const auto& range : ranges_) {
        const auto characters = ui::characterRangeOfUtf16(text, range);
        if (characters.length == 0) {
            continue;
        }
        const ui::Rect box =
            convertRect(firstLineRect(layout, characters), nullptr).intersection(at.visible);
        if (!box.isEmpty()) {
            ui::ScreenWriter::aim(node, *this, box, {ui::substringOf(text, characters)}, true);
        }
    }
    out.visitSubviews(*this, at.inner(), at.clip);
}

}  // namespace svc
