#include "platform/ui/TextView.h"

#include <algorithm>
#include <cmath>

#include "platform/core/NotificationCenter.h"
#include "platform/core/Text.h"
#include "platform/core/Weak.h"
#include "platform/ui/EditMenu.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/ScreenDescription.h"

namespace ui {

TextView::TextView(Rect frame) : ScrollView(frame) {
    setAlwaysBounceVertical(false);
}

TextView::~TextView() {
    // Going away while focused: nobody may reach this input through the first responder while
    // the keyboard announces that it hides.
    if (isFirstResponder()) {
        Responder::forget(this);
        Keyboard::shared().hide();
    }
}

void TextView::setText(std::string text) {
    text_ = std::move(text);
    attributed_.reset();
    selection_ = {characterCount(text_), 0};
    textChanged();
}

void TextView::setAttributedText(std::optional<AttributedString> text) {
    attributed_ = std::move(text);
    text_ = attributed_ ? attributed_->string() : std::string();
    selection_ = {attributed_ ? attributed_->length() : 0, 0};
    textChanged();
}

void TextView::textChanged() {
    paragraphs_.reset();
    updateContentSize();
}

AttributedString TextView::displayedText() const {
    return ui::displayedText(attributed_, text_, font_, textColor_);
}

void TextView::setFont(const Font& font) {
    font_ = font;
    textChanged();
}

void TextView::setTextAlignment(TextAlignment alignment) {
    alignment_ = alignment;
}

void TextView::setEditable(bool editable) {
    editable_ = editable;
    if (!editable && isFirstResponder()) {
        resignFirstResponder();
    }
}

void TextView::setTextContainerInset(const EdgeInsets& inset) {
    containerInset_ = inset;
    updateContentSize();
}

void TextView::setLineFragmentPadding(double padding) {
    padding_ = padding;
    updateContentSize();
}

double TextView::containerWidth(double viewWidth) const {
    return std::max(viewWidth - containerInset_.left - containerInset_.right - 2 * padding_, 1.0);
}

TextLayout TextView::layout() const {
    return TextLayout(displayedText(), containerWidth(bounds().width()), font_, alignment_);
}

TextView::Paragraphs TextView::measure(double measureWidth) const {
    Paragraphs result;
    if (attributed_) {
        // Attributed text (pictures, fonts, line spacing) is laid out whole and read back as
        // paragraphs; such texts are short.
        const TextLayout whole(*attributed_, measureWidth, font_, alignment_);
        const auto& characters = attributed_->characters();
        const auto& lines = whole.lines();
        size_t first = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            const auto& l = lines[i];
            const bool breaks = l.range.length > 0 && characters[l.range.end() - 1] == U'\n';
            if (!breaks && i + 1 < lines.size()) {
                continue;
            }
            const auto& head = lines[first];
            Paragraph p;
            p.range = {head.range.location, l.range.end() - head.range.location};
            p.y = head.y;
            p.height = l.y + l.height - head.y;
            result.list.push_back(p);
            first = i + 1;
        }
        result.used = whole.usedSize();
        result.length = attributed_->length();
        return result;
    }

    // Plain text in one font: every line is one line height; a paragraph that fits the width is
    // one line and is only summed, a wider one is laid out to count its lines.
    const double lineHeight = TextLayout::lineHeight(font_);
    const std::string_view text = text_;
    size_t i = 0;
    size_t characters = 0;
    double y = 0;
    while (i < text.size()) {
        Paragraph p;
        p.byte = i;
        p.range.location = characters;
        p.y = y;
        double width = 0;     // every character's advance
        double trailing = 0;  // of the blanks that end it (without a line break)
        bool breaks = false;
        while (i < text.size() && !breaks) {
            // One character, decoded as toUtf32 does (a bad byte is one U+FFFD).
            const auto b = static_cast<unsigned char>(text[i]);
            const size_t extra = b < 0x80             ? 0
                                 : (b & 0xE0) == 0xC0 ? 1
                                 : (b & 0xF0) == 0xE0 ? 2
                                 : (b & 0xF8) == 0xF0 ? 3
                                                      : 0;
            char32_t c = b < 0x80 ? b : 0xFFFD;
            size_t used = 1;
            if (extra > 0 && i + extra < text.size()) {
                char32_t decoded = b & (0x3F >> extra);
                bool valid = true;
                for (size_t k = 1; k <= extra && valid; ++k) {
                    const auto cb = static_cast<unsigned char>(text[i + k]);
                    valid = (cb & 0xC0) == 0x80;
                    decoded = (decoded << 6) | (cb & 0x3F);
                }
                if (valid) {
                    c = decoded;
                    used = extra + 1;
                }
            } else if (extra > 0) {
                used = text.size() - i;  // cut short at the end: one replacement character
            }
            i += used;
            ++characters;
            const double advance = TextLayout::advance(c, font_);
            width += advance;
            if (c == U'\n') {
                breaks = true;
                trailing = 0;
            } else if (c == U' ' || c == U'\t' || c == 0x3000) {
                trailing += advance;
            } else {
                trailing = 0;
            }
        }
        p.bytes = i - p.byte;
        p.range.length = characters - p.range.location;
        // Only a paragraph wider than the line can wrap (TextLayout breaks a line when the next
        // character passes the width).
        double visible = width - trailing;
        int lines = 1;
        if (width > measureWidth + 1e-9) {
            const TextLayout wrapped(paragraphText(p), measureWidth, font_, alignment_);
            lines = static_cast<int>(wrapped.lines().size());
            visible = wrapped.usedSize().width;
        }
        // Line by line, as the whole layout adds them up.
        for (int line = 0; line < lines; ++line) {
            y += lineHeight;
        }
        p.height = y - p.y;
        result.used.width = std::max(result.used.width, visible);
        result.list.push_back(p);
    }
    result.used.height = y;
    result.length = characters;
    return result;
}

Rect TextView::usedRectForTextContainer() const {
    const Size used = paragraphs().used;
    return {padding_, 0, used.width, used.height};
}

size_t TextView::characterIndexAtPoint(Point point) const {
    const auto& all = paragraphs();
    const auto& list = all.list;
    // The paragraph whose lines take that height.
    const auto it =
        std::upper_bound(list.begin(), list.end(), point.y,
                         [](double y, const Paragraph& p) { return y < p.y + p.height; });
    if (it == list.end() || point.y < it->y) {
        return all.length;
    }
    const TextLayout local = layoutParagraph(*it);
    const size_t index = local.characterIndexAt({point.x - padding_, point.y - it->y});
    return index < it->range.length ? it->range.location + index : all.length;
}

Size TextView::sizeThatFits(Size size) const {
    const Size used = measure(containerWidth(size.width)).used;
    return {size.width, std::ceil(used.height + containerInset_.top + containerInset_.bottom)};
}

const TextView::Paragraphs& TextView::paragraphs() const {
    const double width = containerWidth(bounds().width());
    if (!paragraphs_ || measuredWidth_ != width) {
        paragraphs_ = measure(width);
        measuredWidth_ = width;
    }
    return *paragraphs_;
}

AttributedString TextView::paragraphText(const Paragraph& paragraph) const {
    if (attributed_) {
        return attributed_->substring(paragraph.range);
    }
    TextAttributes attributes;
    attributes.font = font_;
    attributes.foregroundColor = textColor_;
    return AttributedString(std::string_view(text_).substr(paragraph.byte, paragraph.bytes),
                            attributes);
}

TextLayout TextView::layoutParagraph(const Paragraph& paragraph) const {
    return TextLayout(paragraphText(paragraph), containerWidth(bounds().width()), font_,
                      alignment_);
}

void TextView::updateContentSize() {
    if (bounds().width() <= 0) {
        // Not sized yet: measured once it has its frame.
        setContentSize({0, containerInset_.top + containerInset_.bottom});
        return;
    }
    const Rect used = usedRectForTextContainer();
    setContentSize({bounds().width(),
                    std::ceil(used.height() + containerInset_.top + containerInset_.bottom)});
}

void TextView::setFrame(const Rect& frame) {
    ScrollView::setFrame(frame);
    updateContentSize();
}

void TextView::setDelegate(std::weak_ptr<TextViewDelegate> delegate) {
    delegate_ = delegate;
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
}

void TextView::setSelectedRange(Range range) {
    selection_ = clampedRange(text_, range);
    if (auto d = textViewDelegate()) {
        d->textViewDidChangeSelection(*this);
    }
}

bool TextView::becomeFirstResponder() {
    return becomeTextInputFirstResponder(*this, [this] {
        auto d = textViewDelegate();
        return !d || d->textViewShouldBeginEditing(*this);
    });
}

bool TextView::resignFirstResponder() {
    return resignTextInputFirstResponder(*this, [this] {
        auto d = textViewDelegate();
        return !d || d->textViewShouldEndEditing(*this);
    });
}

void TextView::didBecomeFirstResponder() {
    if (auto d = textViewDelegate()) {
        d->textViewDidBeginEditing(*this);
    }
    if (isFirstResponder()) {
        Keyboard::shared().show(inputView_);
    }
}

void TextView::didResignFirstResponder() {
    if (auto d = textViewDelegate()) {
        d->textViewDidEndEditing(*this);
    }
    Keyboard::shared().hide();
}

bool TextView::edit(Range range, const std::string& replacement) {
    auto self = weak_from_this().lock();
    const size_t n = characterCount(text_);
    range.location = std::min(range.location, n);
    range.length = std::min(range.length, n - range.location);
    if (auto d = textViewDelegate(); d && !d->textViewShouldChangeText(*this, range, replacement)) {
        return false;
    }
    if (attributed_) {
        attributed_->replaceCharacters(range, replacement);
        text_ = attributed_->string();
    } else {
        text_ = replacingCharacters(text_, range, replacement);
    }
    selection_ = {range.location + characterCount(replacement), 0};
    textChanged();
    if (auto d = textViewDelegate()) {
        d->textViewDidChange(*this);
    }
    core::NotificationCenter::defaultCenter().post(kTextViewTextDidChangeNotification, this, this);
    return true;
}

void TextView::insertText(const std::string& text) {
    edit(selection_, text);
}

void TextView::deleteBackward() {
    if (selection_.length > 0) {
        edit(selection_, "");
    } else if (selection_.location > 0) {
        edit({selection_.location - 1, 1}, "");
    }
}

void TextView::selectShowingMenu(Range range) {
    if (!selectable_) {
        return;
    }
    setSelectedRange(range);
    if (selection_.length > 0) {
        EditMenu::shared().showMenu(bounds(), shared_from_this());
    }
}

bool TextView::canPerformAction(const std::string& action) const {
    if (!selectable_) {
        return false;
    }
    if (action == "copy") {
        return selection_.length > 0;
    }
    if (action == "selectAll") {
        return selection_.length < characterCount(text_);
    }
    return false;
}

void TextView::performAction(const std::string& action) {
    if (action == "copy") {
        Pasteboard::general().setString(substringOf(text_, selection_));
    } else if (action == "selectAll") {
        selectShowingMenu({0, characterCount(text_)});
    }
}

void TextView::touchesBegan(const Touch& touch) {
    ScrollView::touchesBegan(touch);
    longPressed_ = false;
    longPress_.cancel();
    if (!selectable_) {
        return;
    }
    pressPoint_ = locationIn(touch);
    longPress_ = core::ScopedTimer(core::RunLoop::main().schedule(
        kLongPressDuration, core::weakCallback(this, &TextView::selectWordUnderFinger)));
}

void TextView::selectWordUnderFinger() {
    longPressed_ = true;
    // The word under the finger: the run of characters between blanks.
    const size_t index = characterIndexAtPoint(
        {pressPoint_.x - containerInset_.left, pressPoint_.y - containerInset_.top});
    if (const auto word = wordAt(text_, index)) {
        selectShowingMenu(*word);
    }
}

void TextView::touchesMoved(const Touch& touch) {
    const Point p = locationIn(touch);
    if (std::hypot(p.x - pressPoint_.x, p.y - pressPoint_.y) > 10) {
        longPress_.cancel();
    }
    ScrollView::touchesMoved(touch);
}

void TextView::touchesEnded(const Touch& touch) {
    longPress_.cancel();
    ScrollView::touchesEnded(touch);
    if (longPressed_) {
        longPressed_ = false;
        return;
    }
    // A tap takes a selection (and its menu) away.
    if (selection_.length > 0 && !editable_) {
        auto& menu = EditMenu::shared();
        if (menu.isMenuVisible() && menu.targetView().get() == this) {
            menu.hideMenu();
        }
        setSelectedRange({selection_.location, 0});
    }
    if (editable_ && isUserInteractionEnabled()) {
        becomeFirstResponder();
    }
}

void TextView::touchesCancelled(const Touch& touch) {
    longPress_.cancel();
    longPressed_ = false;
    ScrollView::touchesCancelled(touch);
}

std::string TextView::accessibilityLabel() const {
    auto own = View::accessibilityLabel();
    return own.empty() ? text_ : own;
}

void TextView::describe(ScreenWriter& out, const ScreenPlace& at) const {
    if (!at.onScreen()) {
        out.node(*this, at).respondsToTap = true;
        return out.visitSubviews(*this, at.inner(), at.clip);
    }
    std::string line = kindLine("textview", *this);
    appendFlag(line, isFirstResponder(), "focused");
    appendFlag(line, isEditable(), "editable");
    out.line(*this, at, std::move(line)).respondsToTap = true;

    // The paragraphs with a line in sight, whole, each laid out on its own. A finger aims at a
    // paragraph's first word.
    const Rect box = convertRect(bounds(), nullptr);
    const Point origin{box.x() - contentOffset().x + containerInset_.left + padding_,
                       box.y() - contentOffset().y + containerInset_.top};
    const auto& list = paragraphs().list;
    const double top = at.visible.minY() - origin.y;
    auto it = std::upper_bound(list.begin(), list.end(), top,
                               [](double y, const Paragraph& p) { return y < p.y + p.height; });
    for (; it != list.end() && origin.y + it->y < at.visible.maxY(); ++it) {
        const Rect rect =
            Rect{box.x(), origin.y + it->y, box.width(), it->height}.intersection(at.visible);
        if (rect.isEmpty()) {
            continue;
        }
        const AttributedString text = paragraphText(*it);
        const auto& characters = text.characters();
        const bool breaks = !characters.empty() && characters.back() == U'\n';
        const auto paragraph =
            breaks ? text.substring({0, characters.size() - 1}) : AttributedString(text);
        const std::string shown = shownText(paragraph);
        // A paragraph's line belongs to the text view but answers to no tag.
        auto& node =
            out.line(*this, {at.inner(), rect, at.clip}, shown.empty() ? "|" : "| " + shown);
        node.tag = 0;
        // The first word of the paragraph's first line.
        const TextLayout local(text, containerWidth(bounds().width()), font_, alignment_);
        if (local.lines().empty()) {
            continue;
        }
        const auto& head = local.lines().front();
        size_t a = 0;
        const size_t lineEnd = head.range.end();
        while (a < lineEnd && (characters[a] == U' ' || characters[a] == U'\t')) {
            ++a;
        }
        size_t b = a;
        while (b < lineEnd && characters[b] != U' ' && characters[b] != U'\t' &&
               characters[b] != U'\n') {
            ++b;
        }
        if (b > a) {
            const double x0 = head.edges[a];
            const double x1 = head.edges[b];
            const Rect word =
                Rect{origin.x + head.x + x0, origin.y + it->y + head.y, x1 - x0, head.height}
                    .intersection(rect);
            ScreenWriter::aim(node, *this, word.isEmpty() ? rect : word, {paragraph.string()});
        }
        // Each picture in the paragraph answers to its name where it stands.
        for (const auto& l : local.lines()) {
            for (size_t i = l.range.location; i < l.range.end() && i < characters.size(); ++i) {
                if (characters[i] != kAttachmentCharacter) {
                    continue;
                }
                const std::string name = attachmentName(text.attachmentAt(i).get());
                const size_t k = i - l.range.location;
                const Rect shownPicture = Rect{origin.x + l.x + l.edges[k], origin.y + it->y + l.y,
                                               l.edges[k + 1] - l.edges[k], l.height}
                                              .intersection(rect);
                if (!name.empty() && !shownPicture.isEmpty()) {
                    ScreenWriter::aim(node, *this, shownPicture, {name});
                }
            }
        }
    }
    out.visitSubviews(*this, at.inner(), at.clip);
}

}  // namespace ui
