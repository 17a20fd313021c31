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
    updateContentSize();
}

void TextView::setAttributedText(std::optional<AttributedString> text) {
    attributed_ = std::move(text);
    text_ = attributed_ ? attributed_->string() : std::string();
    selection_ = {characterCount(text_), 0};
    updateContentSize();
}

AttributedString TextView::displayedText() const {
    return ui::displayedText(attributed_, text_, font_, textColor_);
}

void TextView::setFont(const Font& font) {
    font_ = font;
    updateContentSize();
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

TextLayout TextView::layout() const {
    const double width =
        bounds().width() - containerInset_.left - containerInset_.right - 2 * padding_;
    return TextLayout(displayedText(), std::max(width, 1.0), font_, alignment_);
}

Rect TextView::usedRectForTextContainer() const {
    const Size used = layout().usedSize();
    return {padding_, 0, used.width, used.height};
}

size_t TextView::characterIndexAtPoint(Point point) const {
    return layout().characterIndexAt({point.x - padding_, point.y});
}

Size TextView::sizeThatFits(Size size) const {
    const double width = size.width - containerInset_.left - containerInset_.right - 2 * padding_;
    const Size used =
        TextLayout(displayedText(), std::max(width, 1.0), font_, alignment_).usedSize();
    return {size.width, std::ceil(used.height + containerInset_.top + containerInset_.bottom)};
}

void TextView::updateContentSize() {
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
    updateContentSize();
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

namespace {
bool isBlank(char32_t c) {
    return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == 0x3000;
}
}  // namespace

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
    const std::u32string characters = toUtf32(text_);
    if (index >= characters.size() || isBlank(characters[index])) {
        return;
    }
    size_t start = index;
    size_t end = index + 1;
    while (start > 0 && !isBlank(characters[start - 1])) {
        --start;
    }
    while (end < characters.size() && !isBlank(characters[end])) {
        ++end;
    }
    selectShowingMenu({start, end - start});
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

    // The paragraphs with a line in sight, whole. A finger aims at a paragraph's first word.
    const auto text = displayedText();
    const auto& characters = text.characters();
    const auto laidOut = layout();
    const Rect box = convertRect(bounds(), nullptr);
    const Point origin{box.x() - contentOffset().x + containerInset_.left + padding_,
                       box.y() - contentOffset().y + containerInset_.top};
    const auto& lines = laidOut.lines();
    size_t first = 0;  // the paragraph's first line
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto& l = lines[i];
        const bool breaks = l.range.length > 0 && characters[l.range.end() - 1] == U'\n';
        if (!breaks && i + 1 < lines.size()) {
            continue;
        }
        const auto& head = lines[first];
        const size_t start = head.range.location;
        first = i + 1;
        const Rect rect =
            Rect{box.x(), origin.y + head.y, box.width(), l.y + l.height - head.y}.intersection(
                at.visible);
        if (rect.isEmpty()) {
            continue;
        }
        const size_t end = breaks ? l.range.end() - 1 : l.range.end();
        const auto paragraph = text.substring({start, end - start});
        const std::string shown = shownText(paragraph);
        // A paragraph's line belongs to the text view but answers to no tag.
        auto& node =
            out.line(*this, {at.inner(), rect, at.clip}, shown.empty() ? "|" : "| " + shown);
        node.tag = 0;
        // The first word of the paragraph's first line.
        size_t a = start;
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
            const double x0 = head.edges[a - start];
            const double x1 = head.edges[b - start];
            const Rect word =
                Rect{origin.x + head.x + x0, origin.y + head.y, x1 - x0, head.height}.intersection(
                    rect);
            ScreenWriter::aim(node, *this, word.isEmpty() ? rect : word, {paragraph.string()});
        }
    }
    out.visitSubviews(*this, at.inner(), at.clip);
}

}  // namespace ui
