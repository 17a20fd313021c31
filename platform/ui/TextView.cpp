/*
 * Implements a scrollable text view that holds its text as UTF-8 or as an attributed string and
 * measures it lazily, one paragraph at a time. textChanged recounts the characters and drops the
 * cached Paragraphs. paragraphs() re-measures at the current container width and keeps a Mark
 * every kParagraphsPerMark paragraphs, so paragraphsFrom can resume near any height and lay out
 * only what it visits. Edits go through edit, which asks the delegate, replaces the text, moves
 * the caret and posts a notification. Touches drive a long-press timer that either focuses the
 * view for editing or selects a word, and describe writes the visible paragraphs with their first
 * words and pictures.
 */
#include "platform/ui/TextView.h"

#include <algorithm>
#include <cmath>

#include "platform/core/NotificationCenter.h"
#include "platform/core/Text.h"
#include "platform/core/Weak.h"
#include "platform/ui/GestureRecognizer.h"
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
    textChanged();
    // The caret is set after textChanged has recomputed length_, so it lands at the new end of the
    // text.
    selection_ = {length_, 0};
}

void TextView::setAttributedText(std::optional<AttributedString> text) {
    attributed_ = std::move(text);
    // text_ mirrors the attributed string, so text(), hasText and the accessibility label read the
    // same characters; nullopt leaves both empty.
    text_ = attributed_ ? attributed_->string() : std::string();
    textChanged();
    selection_ = {length_, 0};
}

void TextView::textChanged() {
    // Counts decoded characters, not bytes, since selections and ranges are in characters. Any
    // text or font change makes the cached paragraphs stale.
    length_ = attributed_ ? attributed_->length() : characterCount(text_);
    paragraphs_.reset();
    updateContentSize();
}

AttributedString TextView::displayedText() const {
    return ui::displayedText(attributed_, text_, font_, textColor_);
}

void TextView::setFont(const Font& font) {
    font_ = font;
    // A new font changes every advance and line height, so the text is measured again.
    textChanged();
}

void TextView::setTextAlignment(TextAlignment alignment) {
    // Unlike setFont, this neither drops the cached paragraphs nor updates the content size.
    alignment_ = alignment;
}

void TextView::setEditable(bool editable) {
    editable_ = editable;
    // Turning editing off gives up the focus, though resignFirstResponder still asks
    // textViewShouldEndEditing.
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
    // The floor of 1 keeps a zero or narrow frame from giving a zero or negative wrapping width. A
    // 20-point view with 0 side insets and padding 5 gives 20 - 10 = 10.
    return std::max(viewWidth - containerInset_.left - containerInset_.right - 2 * padding_, 1.0);
}

TextLayout TextView::layout() const {
    return TextLayout(displayedText(), containerWidth(bounds().width()), font_, alignment_);
}

TextView::Paragraphs TextView::measure(double width) const {
    Paragraphs result;
    Mark at;
    // Each paragraph starts where the one before it ends (next()), so the loop stops once the
    // character reaches length_. Empty text leaves marks empty and the size zero.
    for (size_t count = 0; at.character < length_; ++count) {
        if (count % kParagraphsPerMark == 0) {
            // Marks are taken at paragraphs 0, 32, 64 and so on, so a text of 100 paragraphs keeps
            // 4 marks.
            result.marks.push_back(at);
        }
        const Paragraph p = measureParagraph(at, width);
        result.used.width = std::max(result.used.width, p.width);
        // Paragraphs come in order, so the last bottom is the total height.
        result.used.height = p.bottom();
        at = p.next();
    }
    // The marks live as long as the text and width stay unchanged, so spare capacity is released.
    result.marks.shrink_to_fit();
    return result;
}

TextView::Paragraph TextView::measureParagraph(const Mark& at, double width) const {
    Paragraph p;
    p.byte = at.byte;
    p.range.location = at.character;
    p.y = at.top;
    if (attributed_) {
        // Attributed text (pictures, fonts, line spacing) is laid out paragraph by paragraph, as
        // the whole layout would: a line break starts a line afresh, and the line spacing before
        // a paragraph is its own style's.
        const auto& characters = attributed_->characters();
        size_t end = at.character;
        // The post-increment leaves end one past the line break, so the paragraph includes its
        // break; without a break it runs to the end of the text.
        while (end < characters.size() && characters[end++] != U'\n') {
        }
        p.range.length = end - at.character;
        // Line spacing goes above every paragraph but the first and is taken from the style at its
        // first character.
        if (at.character > 0) {
            const auto style = attributed_->attributesAt(at.character).paragraphStyle;
            p.y += style ? style->lineSpacing : 0;
        }
        // Laid out on its own, so height and width exclude the spacing already added to y.
        const TextLayout local(paragraphText(p), width, font_, alignment_);
        p.height = local.usedSize().height;
        p.width = local.usedSize().width;
        return p;
    }

    // Plain text in one font: every line is one line height; a paragraph that fits the width is
    // one line and is only summed, a wider one is wrapped to count its lines.
    const std::string_view text = text_;
    size_t i = at.byte;
    double lineWidth = 0;  // every character's advance
    double trailing = 0;   // of the blanks that end it (without a line break)
    bool breaks = false;
    while (i < text.size() && !breaks) {
        // decodeCharacter moves i past one UTF-8 character, so range.length counts characters
        // while i counts bytes.
        const char32_t c = decodeCharacter(text, i);
        ++p.range.length;
        const double advance = TextLayout::advance(c, font_);
        lineWidth += advance;
        if (c == U'\n') {
            breaks = true;
            trailing = 0;
        } else if (c == U' ' || c == U'\t' || c == 0x3000) {
            trailing += advance;
        } else {
            trailing = 0;
        }
    }
    p.bytes = i - at.byte;
    p.width = lineWidth - trailing;
    // Only a paragraph wider than the line can wrap (TextLayout breaks a line when the next
    // character passes the width).
    int lines = 1;
    // The 1e-9 tolerance stops a paragraph exactly as wide as the container from being wrapped
    // because of rounding in the summed advances.
    if (lineWidth > width + 1e-9) {
        // Decoded within the whole text, as paragraphText reads it.
        std::u32string characters;
        characters.reserve(p.range.length);
        for (size_t k = at.byte; k < i;) {
            characters.push_back(decodeCharacter(text, k));
        }
        // wrap supplies the line count and the widest wrapped line, which replaces the unwrapped
        // width.
        const auto wrapped = TextLayout::wrap(characters, font_, width);
        lines = wrapped.lines;
        p.width = wrapped.size.width;
    }
    // Line by line, as the whole layout adds them up.
    const double lineHeight = TextLayout::lineHeight(font_);
    double y = p.y;
    for (int line = 0; line < lines; ++line) {
        y += lineHeight;
    }
    // The difference is taken so the height equals what repeated addition gives, which can differ
    // in the last bits from lines * lineHeight.
    p.height = y - p.y;
    return p;
}

template <typename Visit>
void TextView::paragraphsFrom(double top, Visit visit) const {
    const auto& marks = paragraphs().marks;
    // Empty text has no marks and nothing to visit.
    if (marks.empty()) {
        return;
    }
    // From the last mark at or above `top`: at most a mark's paragraphs end above it.
    auto it = std::upper_bound(marks.begin(), marks.end(), top,
                               [](double y, const Mark& m) { return y < m.top; });
    const double width = containerWidth(bounds().width());
    // upper_bound finds the first mark below top, and the walk starts at the mark before it. With
    // marks at 0, 400 and 800 and top 500, it begins at 400; a top above every mark starts at the
    // first.
    for (Mark at = it == marks.begin() ? marks.front() : *std::prev(it); at.character < length_;) {
        const Paragraph p = measureParagraph(at, width);
        // Paragraphs ending at or above top are measured only to reach the next one. A false from
        // visit ends the walk.
        if (p.bottom() > top && !visit(p)) {
            return;
        }
        at = p.next();
    }
}

Rect TextView::usedRectForTextContainer() const {
    const Size used = paragraphs().used;
    // x is the padding because lines start that far into the container. y is 0 because the insets
    // lie outside the container.
    return {padding_, 0, used.width, used.height};
}

std::optional<std::pair<TextView::Paragraph, size_t>> TextView::characterAt(Point point) const {
    std::optional<std::pair<Paragraph, size_t>> found;
    // The paragraph whose lines take that height.
    paragraphsFrom(point.y, [&](const Paragraph& p) {
        // The lambda always returns false, so only the first paragraph ending below the point is
        // examined. A point in the line spacing above that paragraph finds nothing.
        if (point.y >= p.y) {
            const TextLayout local = layoutParagraph(p);
            // x drops the padding, and y becomes relative to the paragraph's own layout, which
            // starts at 0.
            const size_t index = local.characterIndexAt({point.x - padding_, point.y - p.y});
            // An index at or past the paragraph's length means there is no character at the point.
            if (index < p.range.length) {
                found.emplace(p, index);
            }
        }
        return false;
    });
    return found;
}

size_t TextView::characterIndexAtPoint(Point point) const {
    const auto found = characterAt(point);
    // Turns the index within the paragraph into one in the whole text: index 3 in a paragraph
    // starting at 120 gives 123.
    return found ? found->first.range.location + found->second : length_;
}

Size TextView::sizeThatFits(Size size) const {
    // Measures at the requested width without touching the cache, which holds only the view's own
    // width.
    const Size used = measure(containerWidth(size.width)).used;
    // Rounded up so a fractional height never clips the last line; the width passes through
    // unchanged.
    return {size.width, std::ceil(used.height + containerInset_.top + containerInset_.bottom)};
}

const TextView::Paragraphs& TextView::paragraphs() const {
    const double width = containerWidth(bounds().width());
    // Measures again after a text change (which resets the cache) or a width change. The first
    // call always measures, since measuredWidth_ starts at -1 and the width is at least 1.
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
    // Plain text is cut by byte offsets, with no decoding from the start of the text.
    return AttributedString(textBetween(text_, paragraph.byte, paragraph.byte + paragraph.bytes),
                            attributes);
}

std::string TextView::textOf(Range range) const {
    const size_t location = std::min(range.location, length_);
    // A range past the end is trimmed: {8, 10} in 12 characters reads {8, 4}.
    const size_t length = std::min(range.length, length_ - location);
    if (attributed_) {
        return toUtf8(std::u32string_view(attributed_->characters()).substr(location, length));
    }
    // Counted from the last paragraph mark before it, when the text is measured.
    Mark from;
    // With no cached measurement, from stays at the start and the byte walk begins at byte 0.
    if (paragraphs_) {
        const auto& marks = paragraphs_->marks;
        // Finds the last mark at or before location, so only the characters after that mark are
        // walked to reach the byte offset.
        const auto it = std::upper_bound(marks.begin(), marks.end(), location,
                                         [](size_t c, const Mark& m) { return c < m.character; });
        if (it != marks.begin()) {
            from = *std::prev(it);
        }
    }
    const size_t start = byteOffsetAfter(text_, from.byte, location - from.character);
    return textBetween(text_, start, byteOffsetAfter(text_, start, length));
}

TextLayout TextView::layoutParagraph(const Paragraph& paragraph) const {
    return TextLayout(paragraphText(paragraph), containerWidth(bounds().width()), font_,
                      alignment_);
}

void TextView::updateContentSize() {
    // Measuring now would run at containerWidth's 1-point floor; setFrame calls this again once
    // the view has a width.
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
    // The scroll view base gets the same delegate, locked and turned back into a weak pointer. A
    // delegate that is already gone leaves it empty.
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
}

void TextView::setSelectedRange(Range range) {
    const size_t start = std::min(range.location, length_);
    // Clamped to the text: {15, 10} in 12 characters becomes {12, 0}.
    selection_ = {start, std::min(range.length, length_ - start)};
    if (auto d = textViewDelegate()) {
        d->textViewDidChangeSelection(*this);
    }
}

bool TextView::becomeFirstResponder() {
    return becomeTextInputFirstResponder(*this, [this] {
        auto d = textViewDelegate();
        // With no delegate, the focus is allowed.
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
    // Checked again because textViewDidBeginEditing runs delegate code that may already have given
    // up the focus.
    if (isFirstResponder()) {
        Keyboard::shared().show(inputView_);
    }
}

void TextView::didResignFirstResponder() {
    // The menu is hidden before the delegate hears of it, so a menu over this view does not
    // outlast the focus.
    hideEditMenu();
    if (auto d = textViewDelegate()) {
        d->textViewDidEndEditing(*this);
    }
    Keyboard::shared().hide();
}

bool TextView::edit(Range range, const std::string& replacement) {
    // Keeps the view alive through delegate and notification callbacks.
    auto self = weak_from_this().lock();
    range.location = std::min(range.location, length_);
    range.length = std::min(range.length, length_ - range.location);
    // The delegate sees the clamped range. If it refuses, nothing changes and false is returned.
    if (auto d = textViewDelegate(); d && !d->textViewShouldChangeText(*this, range, replacement)) {
        return false;
    }
    if (attributed_) {
        attributed_->replaceCharacters(range, replacement);
        text_ = attributed_->string();
    } else {
        text_ = replacingCharacters(text_, range, replacement);
    }
    // The caret lands after the inserted text: replacing {4,2} with "xyz" leaves it at 7.
    selection_ = {range.location + characterCount(replacement), 0};
    hideEditMenu();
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
    // With no selection, this deletes the one character before the caret, and at the start of the
    // text it does nothing.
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
    // An empty range still moves the caret but shows no menu.
    if (selection_.length > 0) {
        showEditMenu();
    }
}

std::optional<Range> TextView::wordAround(size_t index) const {
    // Words are found in decoded characters for attributed text and in the UTF-8 string for plain
    // text.
    return attributed_ ? wordAt(attributed_->characters(), index) : wordAt(text_, index);
}

bool TextView::canPerformAction(const std::string& action) const {
    // Editable text follows TextInput's rules. Read-only text offers only copy and select-all, and
    // only when it is selectable.
    if (editable_) {
        return canPerformEditAction(action);
    }
    if (!selectable_) {
        return false;
    }
    if (action == "copy") {
        return selection_.length > 0;
    }
    if (action == "selectAll") {
        return selection_.length < length_;
    }
    return false;
}

void TextView::performAction(const std::string& action) {
    if (editable_) {
        performEditAction(action);
    } else if (action == "copy") {
        // textOf reads from the nearest paragraph mark rather than from the start of the whole
        // text.
        Pasteboard::general().setString(textOf(selection_));
    } else if (action == "selectAll") {
        selectShowingMenu({0, length_});
    }
}

void TextView::touchesBegan(const Touch& touch) {
    ScrollView::touchesBegan(touch);
    // Each new touch clears the long-press state and cancels a timer still pending from the last
    // touch.
    longPressed_ = false;
    longPress_.cancel();
    if (!selectable_ && !editable_) {
        return;
    }
    pressPoint_ = locationIn(touch);
    // weakCallback keeps a timer that fires after the view is gone from calling into it.
    longPress_ = core::ScopedTimer(core::RunLoop::main().schedule(
        kLongPressDuration, core::weakCallback(this, &TextView::pressedLong)));
}

void TextView::pressedLong() {
    longPressed_ = true;
    if (editable_) {
        pressedLongToEdit();
    } else {
        selectWordUnderFinger();
    }
}

void TextView::selectWordUnderFinger() {
    // The word under the finger, within its paragraph (a line break is a blank): only the
    // paragraph is read, however long the text.
    const auto found =
        characterAt({pressPoint_.x - containerInset_.left, pressPoint_.y - containerInset_.top});
    if (!found) {
        return;
    }
    const auto& [paragraph, index] = *found;
    // Word boundaries come from the paragraph's own characters, and the word's location is shifted
    // back into the whole text.
    if (const auto word = wordAt(paragraphText(paragraph).characters(), index)) {
        selectShowingMenu({paragraph.range.location + word->location, word->length});
    }
}

void TextView::touchesMoved(const Touch& touch) {
    const Point p = locationIn(touch);
    // A move of more than 10 points cancels the long press. A move of (6, 8) is exactly 10, so the
    // press still counts.
    if (std::hypot(p.x - pressPoint_.x, p.y - pressPoint_.y) > 10) {
        longPress_.cancel();
    }
    ScrollView::touchesMoved(touch);
}

void TextView::touchesEnded(const Touch& touch) {
    longPress_.cancel();
    ScrollView::touchesEnded(touch);
    // The touch that ended a long press is swallowed, so it neither clears the selection it made
    // nor takes the focus again.
    if (longPressed_) {
        longPressed_ = false;
        return;
    }
    // A tap takes a selection (and its menu) away.
    if (selection_.length > 0 && !editable_) {
        hideEditMenu();
        setSelectedRange({selection_.location, 0});
    }
    if (editable_ && isUserInteractionEnabled()) {
        // An editable view takes the focus on a plain tap, and the delegate may still refuse it.
        becomeFirstResponder();
    }
}

void TextView::touchesCancelled(const Touch& touch) {
    longPress_.cancel();
    longPressed_ = false;
    ScrollView::touchesCancelled(touch);
}

bool TextView::gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
    // Refusing an ancestor's single-tap recognizer lets this view's own taps reach touchesEnded.
    if (editable_ && isAncestorsSingleTap(recognizer, *this)) {
        return false;
    }
    return ScrollView::gestureRecognizerShouldBegin(recognizer);
}

std::string TextView::accessibilityLabel() const {
    auto own = View::accessibilityLabel();
    // With no label set, the text itself is the label.
    return own.empty() ? text_ : own;
}

void TextView::describe(ScreenWriter& out, const ScreenPlace& at) const {
    // Off screen, only a tappable node is written and the subviews visited; no paragraphs are laid
    // out.
    if (!at.onScreen()) {
        out.node(*this, at).respondsToTap = true;
        return out.visitSubviews(*this, at.inner(), at.clip);
    }
    std::string line = kindLine("textview", *this);
    appendFlag(line, isFirstResponder(), "focused");
    appendFlag(line, isEditable(), "editable");
    out.line(*this, at, std::move(line)).respondsToTap = true;

    // The paragraphs with a line in sight, whole, each laid out on its own. A finger aims at a
    // paragraph's first word. Its lines show within the view's bounds whatever the place says (the
    // names of a view read as if in full sight are those of the lines it shows).
    const Rect box = convertRect(bounds(), nullptr);
    // box is the view's bounds in window coordinates, and visible clips it to what the place
    // shows.
    const Rect visible = at.visible.intersection(box);
    // origin maps container coordinates to window coordinates: it removes the scroll offset and
    // adds the inset and padding.
    const Point origin{box.x() - contentOffset().x + containerInset_.left + padding_,
                       box.y() - contentOffset().y + containerInset_.top};
    // Passing the visible top in container coordinates lets paragraphsFrom skip everything
    // scrolled above the view.
    paragraphsFrom(visible.minY() - origin.y, [&](const Paragraph& p) {
        // The walk stops at the first paragraph starting at or below the visible bottom, or at
        // once when nothing is visible.
        if (visible.isEmpty() || origin.y + p.y >= visible.maxY()) {
            return false;
        }
        const Rect rect =
            Rect{box.x(), origin.y + p.y, box.width(), p.height}.intersection(visible);
        if (rect.isEmpty()) {
            // A paragraph that is clipped entirely is skipped, but the walk goes on.
            return true;
        }
        const AttributedString text = paragraphText(p);
        const auto& characters = text.characters();
        // The trailing line break is left out of the shown text, while characters keeps it for
        // indexing.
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
            return true;
        }
        const auto& head = local.lines().front();
        size_t a = 0;
        const size_t lineEnd = head.range.end();
        // Leading blanks are skipped first, then b runs to the next blank or line break, both
        // within the first line.
        while (a < lineEnd && (characters[a] == U' ' || characters[a] == U'\t')) {
            ++a;
        }
        size_t b = a;
        while (b < lineEnd && characters[b] != U' ' && characters[b] != U'\t' &&
               characters[b] != U'\n') {
            ++b;
        }
        if (b > a) {
            // The first line starts at character 0, so a and b index its edges directly; edges[b]
            // - edges[a] is the word's width.
            const double x0 = head.edges[a];
            const double x1 = head.edges[b];
            const Rect word =
                Rect{origin.x + head.x + x0, origin.y + p.y + head.y, x1 - x0, head.height}
                    .intersection(rect);
            // If the word is clipped away, the whole line rect is used instead. The aim carries
            // the paragraph's full shown text.
            ScreenWriter::aim(node, *this, word.isEmpty() ? rect : word, {paragraph.string()});
        }
        // Each picture in the paragraph answers to its name where it stands.
        for (const auto& l : local.lines()) {
            // Bounded by the characters as well as by the line's range.
            for (size_t i = l.range.location; i < l.range.end() && i < characters.size(); ++i) {
                if (characters[i] != kAttachmentCharacter) {
                    continue;
                }
                const std::string name = attachmentName(text.attachmentAt(i).get());
                // Each line's edges are indexed from that line's start, hence k.
                const size_t k = i - l.range.location;
                const Rect shownPicture = Rect{origin.x + l.x + l.edges[k], origin.y + p.y + l.y,
                                               l.edges[k + 1] - l.edges[k], l.height}
                                              .intersection(rect);
                // A picture with no name, or one clipped out of sight, gets no aim.
                if (!name.empty() && !shownPicture.isEmpty()) {
                    ScreenWriter::aim(node, *this, shownPicture, {name});
                }
            }
        }
        return true;
    });
    // Subviews are written after the paragraphs.
    out.visitSubviews(*this, at.inner(), at.clip);
}

}  // namespace ui
