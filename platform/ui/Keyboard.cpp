/*
 * Drives the one shared on-screen keyboard: typing into whichever text input is the current
 * responder, showing and hiding with will and did notifications, and holding back a hide that
 * arrives while focus moves. becomeTextInputFirstResponder wraps the responder change in
 * beginFocusChange and endFocusChange, so a hide during the change is held, and a show for the new
 * input clears it, so the keyboard does not hide in between.
 */
#include "platform/ui/Keyboard.h"

#include "platform/core/NotificationCenter.h"
#include "platform/core/ServiceSlot.h"
#include "platform/ui/Responder.h"
#include "platform/ui/Text.h"

namespace ui {

Keyboard& Keyboard::shared() {
    return core::serviceSlot<Keyboard>.get("Keyboard",
                                           [] { return std::shared_ptr<Keyboard>(new Keyboard); });
}

namespace {
TextInput* currentInput() {
    return dynamic_cast<TextInput*>(Responder::current());
}
}  // namespace

bool Keyboard::type(const std::string& text) {
    // The checks run again for each character, since inserting one may change the responder or the
    // keyboard; typing stops with false at the first character that finds no input, after the
    // earlier ones were typed.
    for (char32_t c : toUtf32(text)) {
        auto* input = currentInput();
        if (!visible_ || inputView_ || !input) {
            return false;
        }
        if (c == U'\n') {
            input->returnKey();
        } else {
            input->insertText(toUtf8(std::u32string(1, c)));
        }
    }
    return true;
}

bool Keyboard::pressReturn() {
    auto* input = currentInput();
    if (!visible_ || inputView_ || !input) {
        return false;
    }
    input->returnKey();
    return true;
}

bool Keyboard::pressDelete() {
    auto* input = currentInput();
    if (!visible_ || inputView_ || !input) {
        return false;
    }
    input->deleteBackward();
    return true;
}

void Keyboard::post(const char* name, const KeyboardInfo& info) {
    core::NotificationCenter::defaultCenter().post(name, info, this);
}

void Keyboard::show(std::shared_ptr<View> inputView) {
    hideDeferred_ = false;
    const Size screen = Screen::size();
    // Example: an input view 260 points high on a 568-point screen gives a frame at y 308; an
    // input view with no height gets the system 216.
    double h = kSystemKeyboardHeight;
    if (inputView && inputView->frame().height() > 0) {
        h = inputView->frame().height();
    }
    // A different input view that was showing leaves the host; the same one stays and is only
    // framed again.
    if (inputView_ && inputView_ != inputView) {
        inputView_->removeFromSuperview();
    }
    inputView_ = std::move(inputView);
    frame_ = {0, screen.height - h, screen.width, h};
    if (!host_) {
        host_ = ui::make<View>();
    }
    host_->setFrame(frame_);
    if (inputView_) {
        inputView_->setFrame({0, 0, screen.width, h});
        host_->addSubview(inputView_);
    }
    visible_ = true;
    const KeyboardInfo info{h, frame_, 0.25};
    post(kKeyboardWillShowNotification, info);
    post(kKeyboardDidShowNotification, info);
}

void Keyboard::hide() {
    if (!visible_) {
        return;
    }
    // While a focus change is open the hide is held; endFocusChange performs it unless a show in
    // between cleared hideDeferred_.
    if (focusChanges_ > 0) {
        hideDeferred_ = true;
        return;
    }
    visible_ = false;
    if (inputView_) {
        inputView_->removeFromSuperview();
        inputView_.reset();
    }
    const KeyboardInfo info{
        frame_.height(), {0, Screen::size().height, frame_.width(), frame_.height()}, 0.25};
    post(kKeyboardWillHideNotification, info);
    post(kKeyboardDidHideNotification, info);
}

void Keyboard::beginFocusChange() {
    ++focusChanges_;
}

void Keyboard::endFocusChange() {
    // An unmatched end is ignored, so the count never goes below zero; only the outermost end
    // performs a held hide.
    if (focusChanges_ > 0 && --focusChanges_ == 0 && hideDeferred_) {
        hideDeferred_ = false;
        hide();
    }
}

bool becomeTextInputFirstResponder(View& view, const std::function<bool()>& shouldBegin) {
    if (view.isFirstResponder()) {
        return true;
    }
    if (!view.canBecomeFirstResponder()) {
        return false;
    }
    // A strong reference keeps the view alive through the delegate call and the responder change,
    // even if they drop it.
    auto self = view.weak_from_this().lock();
    if (!shouldBegin()) {
        return false;
    }
    Keyboard::shared().beginFocusChange();
    const bool became = view.Responder::becomeFirstResponder();
    Keyboard::shared().endFocusChange();
    return became;
}

bool resignTextInputFirstResponder(View& view, const std::function<bool()>& shouldEnd) {
    if (!view.isFirstResponder()) {
        return true;
    }
    auto self = view.weak_from_this().lock();
    if (!View::isForcingEndEditing() && !shouldEnd()) {
        return false;
    }
    return view.Responder::resignFirstResponder();
}

}  // namespace ui
