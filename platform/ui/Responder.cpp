/*
 * Keeps the app's single first responder in a file-level pointer. Becoming first makes the
 * previous responder resign, resigning clears the pointer, and forget clears it without running
 * hooks.
 */
#include "platform/ui/Responder.h"

namespace ui {

namespace {
Responder* firstResponder = nullptr;
}  // namespace

Responder* Responder::current() {
    return firstResponder;
}

bool Responder::becomeFirstResponder() {
    if (firstResponder == this) {
        return true;
    }
    if (!canBecomeFirstResponder()) {
        return false;
    }
    // A current responder whose resignFirstResponder override returns false blocks the change, and
    // this responder stays out.
    if (firstResponder && !firstResponder->resignFirstResponder()) {
        return false;
    }
    firstResponder = this;
    didBecomeFirstResponder();
    return true;
}

bool Responder::resignFirstResponder() {
    if (firstResponder != this) {
        return true;
    }
    firstResponder = nullptr;
    didResignFirstResponder();
    return true;
}

void Responder::forget(Responder* responder) {
    if (firstResponder == responder) {
        firstResponder = nullptr;
    }
}

}  // namespace ui
