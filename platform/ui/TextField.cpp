/*
 * Implements a one-line editable field: its text, its character-based selection, the views at its
 * ends, focus changes, keyboard edits and touch tracking. A tap released inside the field, or a
 * long press, calls becomeFirstResponder. When that succeeds, didBecomeFirstResponder sets
 * editing_, places the side views, notifies listeners and shows the keyboard. Keyboard input and
 * the clear button both go through edit or clear, which ask the delegate, change text_ and
 * selection_, send EditingChanged and post the change notification; setText skips all of that.
 * Because editing_ decides which side views appear, layoutSideViews runs again on each focus
 * change, mode change and frame change.
 */
#include "platform/ui/TextField.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/core/NotificationCenter.h"
#include "platform/core/Text.h"
#include "platform/core/Weak.h"
#include "platform/ui/ScreenDescription.h"

namespace ui {

namespace {

// Whether a side view appears for `mode` in the current editing state; the final return covers a
// value outside the enum.
bool shows(TextFieldViewMode mode, bool editing) {
    switch (mode) {
        case TextFieldViewMode::Never:
            return false;
        case TextFieldViewMode::WhileEditing:
            return editing;
        case TextFieldViewMode::UnlessEditing:
            return !editing;
        case TextFieldViewMode::Always:
            return true;
    }
    return false;
}

}  // namespace

TextField::TextField(Rect frame) : Control(frame) {
    setContentVerticalAlignment(ContentVerticalAlignment::Center);
}

TextField::~TextField() {
    // Going away while focused: nobody may reach this input through the first responder while
    // the keyboard announces that it hides.
    if (isFirstResponder()) {
        Responder::forget(this);
        Keyboard::shared().hide();
    }
}

void TextField::setText(std::string text) {
    text_ = std::move(text);
    // The caret is counted in characters, not bytes: "你好" is 6 bytes, so n is 2 and the selection
    // becomes {2, 0}.
    const size_t n = characterCount(text_);
    selection_ = {n, 0};
}

std::string TextField::displayText() const {
    if (!secure_) {
        return text_;
    }
    std::string dots;
    // One bullet per character, so a secure "你好a" shows three dots.
    for (size_t i = 0, n = characterCount(text_); i < n; ++i) {
        dots += "\u2022";
    }
    return dots;
}

void TextField::setAttributedPlaceholder(const AttributedString& placeholder) {
    placeholder_ = placeholder.string();
    // Only the first character's foreground colour is read. An empty placeholder, or one without a
    // colour, keeps the previous placeholderColor_.
    if (!placeholder.empty()) {
        if (auto color = placeholder.attributesAt(0).foregroundColor) {
            placeholderColor_ = *color;
        }
    }
}

void TextField::setLeftView(std::shared_ptr<View> view) {
    // The old view is detached first so it does not stay a subview after it is replaced.
    if (leftView_) {
        leftView_->removeFromSuperview();
    }
    leftView_ = std::move(view);
    layoutSideViews();
}

void TextField::setLeftViewMode(TextFieldViewMode mode) {
    leftViewMode_ = mode;
    layoutSideViews();
}

void TextField::setRightView(std::shared_ptr<View> view) {
    if (rightView_) {
        rightView_->removeFromSuperview();
    }
    rightView_ = std::move(view);
    layoutSideViews();
}

void TextField::setRightViewMode(TextFieldViewMode mode) {
    rightViewMode_ = mode;
    layoutSideViews();
}

void TextField::layoutSideViews() {
    // Each view keeps its own size and is centred vertically. On a 200×44 field, a 30×30 right
    // view lands at x 170, y 7. A view whose mode hides it is detached rather than hidden.
    auto place = [&](const std::shared_ptr<View>& v, TextFieldViewMode mode, bool left) {
        if (!v) {
            return;
        }
        if (!shows(mode, editing_)) {
            v->removeFromSuperview();
            return;
        }
        const Size s = v->frame().size;
        const double x = left ? 0 : bounds().width() - s.width;
        v->setFrame({x, (bounds().height() - s.height) / 2, s.width, s.height});
        // Skipping views already attached keeps repeated layouts from adding them again.
        if (v->superviewPointer() != this) {
            addSubview(v);
        }
    };
    place(leftView_, leftViewMode_, true);
    place(rightView_, rightViewMode_, false);
}

void TextField::setFrame(const Rect& frame) {
    // The right view's x and the vertical centring of both views depend on bounds, so they are
    // placed again.
    Control::setFrame(frame);
    layoutSideViews();
}

void TextField::setSelectedRange(Range range) {
    selection_ = clampedRange(text_, range);
}

bool TextField::canBecomeFirstResponder() const {
    return isEnabled();
}

bool TextField::becomeFirstResponder() {
    return becomeTextInputFirstResponder(*this, [this] {
        auto d = delegate();
        // With no delegate the field may always begin editing.
        return !d || d->textFieldShouldBeginEditing(*this);
    });
}

bool TextField::resignFirstResponder() {
    return resignTextInputFirstResponder(*this, [this] {
        auto d = delegate();
        return !d || d->textFieldShouldEndEditing(*this);
    });
}

void TextField::didBecomeFirstResponder() {
    editing_ = true;
    // The text is cleared before the caret is placed, so it ends at {0, 0}.
    if (clearsOnBegin_) {
        text_.clear();
    }
    selection_ = {characterCount(text_), 0};
    layoutSideViews();
    sendActions(ControlEvent::EditingDidBegin);
    if (auto d = delegate()) {
        d->textFieldDidBeginEditing(*this);
    }
    core::NotificationCenter::defaultCenter().post(kTextFieldTextDidBeginEditingNotification, this,
                                                   this);
    // Delegate, actions or observers may have resigned the field meanwhile; the keyboard shows
    // only if it is still first responder.
    if (isFirstResponder()) {
        Keyboard::shared().show(inputView_);
    }
}

void TextField::didResignFirstResponder() {
    editing_ = false;
    hideEditMenu();
    layoutSideViews();
    sendActions(ControlEvent::EditingDidEnd);
    if (auto d = delegate()) {
        d->textFieldDidEndEditing(*this);
    }
    core::NotificationCenter::defaultCenter().post(kTextFieldTextDidEndEditingNotification, this,
                                                   this);
    Keyboard::shared().hide();
}

bool TextField::edit(Range range, const std::string& replacement) {
    // Keeps the field alive while the delegate, actions and observers run, when a shared_ptr owns
    // it.
    auto self = weak_from_this().lock();
    const size_t n = characterCount(text_);
    // The delegate sees the clamped range: on a 5-character text, {7, 3} becomes {5, 0} and {3,
    // 10} becomes {3, 2}.
    range.location = std::min(range.location, n);
    range.length = std::min(range.length, n - range.location);
    if (auto d = delegate(); d && !d->textFieldShouldChangeCharacters(*this, range, replacement)) {
        return false;
    }
    text_ = replacingCharacters(text_, range, replacement);
    // The caret goes after the inserted text: replacing {1, 2} with "好" leaves it at {2, 0}.
    selection_ = {range.location + characterCount(replacement), 0};
    hideEditMenu();
    sendActions(ControlEvent::EditingChanged);
    core::NotificationCenter::defaultCenter().post(kTextFieldTextDidChangeNotification, this, this);
    return true;
}

void TextField::insertText(const std::string& text) {
    edit(selection_, text);
}

void TextField::deleteBackward() {
    if (selection_.length > 0) {
        edit(selection_, "");
    } else if (selection_.location > 0) {
        // At caret 0 with no selection nothing is deleted and the delegate is not asked.
        edit({selection_.location - 1, 1}, "");
    }
}

void TextField::returnKey() {
    auto self = weak_from_this().lock();
    auto d = delegate();
    if (!d || d->textFieldShouldReturn(*this)) {
        // This only sends the action; the field stays first responder.
        sendActions(ControlEvent::EditingDidEndOnExit);
    }
}

void TextField::clear() {
    auto self = weak_from_this().lock();
    // The delegate is asked even when there is nothing to clear.
    if (auto d = delegate(); d && !d->textFieldShouldClear(*this)) {
        return;
    }
    if (text_.empty()) {
        return;
    }
    text_.clear();
    selection_ = {};
    sendActions(ControlEvent::EditingChanged);
    core::NotificationCenter::defaultCenter().post(kTextFieldTextDidChangeNotification, this, this);
}

bool TextField::beginTracking(const Touch& touch) {
    longPressed_ = false;
    pressPoint_ = locationIn(touch);
    // weakCallback keeps the timer from calling into a field that is already gone.
    longPress_ = core::ScopedTimer(core::RunLoop::main().schedule(
        kTextLongPressDuration, core::weakCallback(this, &TextField::pressedLong)));
    return Control::beginTracking(touch);
}

bool TextField::continueTracking(const Touch& touch) {
    const Point p = locationIn(touch);
    // Moving more than 10 points cancels the long press; a move of (6, 8) is exactly 10 and keeps
    // it.
    if (std::hypot(p.x - pressPoint_.x, p.y - pressPoint_.y) > 10) {
        longPress_.cancel();
    }
    return Control::continueTracking(touch);
}

void TextField::endTracking(const Touch& touch) {
    longPress_.cancel();
    // A long press already started editing, so its release does nothing more; exchange also resets
    // the flag.
    if (std::exchange(longPressed_, false)) {
        return;
    }
    if (pointInside(locationIn(touch))) {
        becomeFirstResponder();
    }
}

void TextField::cancelTracking() {
    longPress_.cancel();
    longPressed_ = false;
}

void TextField::pressedLong() {
    // The flag is set first so the release that follows is not taken as a tap.
    longPressed_ = true;
    pressedLongToEdit();
}

std::string TextField::accessibilityLabel() const {
    auto own = View::accessibilityLabel();
    if (!own.empty()) {
        return own;
    }
    // An empty field reads as its placeholder; a secure one reads as its dots.
    return text_.empty() ? placeholder_ : displayText();
}

void TextField::describe(ScreenWriter& out, const ScreenPlace& at) const {
    if (at.onScreen()) {
        std::string line = kindLine("field", *this);
        if (text().empty() && !placeholder().empty()) {
            line += " placeholder " + core::quoted(placeholder());
        } else {
            line += " " + core::quoted(displayText());
        }
        appendFlag(line, isFirstResponder(), "focused");
        appendFlag(line, !isEnabled(), "disabled");
        // A secure field offers no text to aim by, only its placeholder and label.
        ScreenWriter::aim(
            out.line(*this, at, std::move(line)), *this, at.visible,
            {isSecureTextEntry() ? std::string() : text(), placeholder(), explicitLabel(*this)},
            true, isEnabled());
    } else {
        out.node(*this, at);
    }
    // Subviews, such as the side views, are visited whether or not the field itself is on screen.
    out.visitSubviews(*this, at.inner(), at.clip);
}

}  // namespace ui
