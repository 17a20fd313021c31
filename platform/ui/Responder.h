#pragma once

#include <memory>
#include <string>

namespace ui {

// The chain that actions, edit-menu items and the focus travel along: a view, then its view
// controller (when it is a controller's root view), then its superview, ... up to the window.
class Responder {
  public:
    virtual ~Responder() = default;

    virtual Responder* nextResponder() const { return nullptr; }

    // Whether this responder handles the named action (edit-menu items ask this along the chain).
    virtual bool canPerformAction(const std::string&) const { return false; }
    virtual void performAction(const std::string&) {}

    virtual bool canBecomeFirstResponder() const { return false; }
    // Becomes the app's one first responder; the previous one resigns first. Calling it on the
    // responder that already is first does nothing.
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const { return current() == this; }

    // The current first responder, or none.
    static Responder* current();

  protected:
    // Hooks for subclasses (a text field shows its keyboard or input view).
    virtual void didBecomeFirstResponder() {}
    virtual void didResignFirstResponder() {}
    // Clears the first responder without hooks when it is destroyed.
    static void forget(Responder* responder);
};

}  // namespace ui
