#pragma once

#include <memory>
#include <optional>

#include "platform/core/NotificationCenter.h"
#include "platform/ui/Geometry.h"

namespace ui {
class TapGestureRecognizer;
class View;
struct KeyboardInfo;
}  // namespace ui

namespace svc {

// Keeps the focused text input above the keyboard. While enabled, when the keyboard is about to
// show (also for focus moving to another field with it up), a field in a scrolling form is
// scrolled into sight by the form's own scroll view (the nearest that scrolls vertically and
// does not page); when the field is still covered, the screen holding the field (the window's
// subview it lies in: the root screen's view or a presented screen's) moves up just enough to leave
// keyboardDistanceFromTextField points between them, never so far that the field's top leaves the
// screen; it moves back when the keyboard hides or the manager is switched off. With
// shouldResignOnTouchOutside a tap in the window outside any control ends the editing.
//
// The toolbar settings are kept for the app to read; no toolbar is drawn over the keyboard.
// Switched off until the app enables it.
class KeyboardManager {
  public:
    static constexpr double kDefaultDistance = 10;

    static KeyboardManager& shared();

    bool isEnabled() const { return enabled_; }
    void setEnable(bool enabled);
    bool shouldResignOnTouchOutside() const { return resignOnTouchOutside_; }
    void setShouldResignOnTouchOutside(bool resign);
    bool enableAutoToolbar() const { return autoToolbar_; }
    void setEnableAutoToolbar(bool enable) { autoToolbar_ = enable; }
    bool shouldToolbarUsesTextFieldTintColor() const { return toolbarUsesFieldTint_; }
    void setShouldToolbarUsesTextFieldTintColor(bool uses) { toolbarUsesFieldTint_ = uses; }
    const std::optional<ui::Color>& toolbarTintColor() const { return toolbarTint_; }
    void setToolbarTintColor(std::optional<ui::Color> color) { toolbarTint_ = color; }
    double keyboardDistanceFromTextField() const { return distance_; }
    void setKeyboardDistanceFromTextField(double distance) { distance_ = distance; }

    // The view moved up now and by how much (none and 0 when nothing is lifted).
    std::shared_ptr<ui::View> liftedView() const { return lifted_.lock(); }
    double liftDistance() const { return liftedView() ? lift_ : 0; }

    // Puts back what it lifted and takes its tap off the window.
    ~KeyboardManager();
    KeyboardManager(const KeyboardManager&) = delete;
    KeyboardManager& operator=(const KeyboardManager&) = delete;

  private:
    KeyboardManager();
    void keyboardWillShow(const ui::KeyboardInfo& info);
    void keyboardWillHide();
    void lift(const ui::KeyboardInfo& info);
    void restore();
    void installOutsideTap();
    void removeOutsideTap();

    bool enabled_ = false;
    bool resignOnTouchOutside_ = false;
    bool autoToolbar_ = true;
    bool toolbarUsesFieldTint_ = false;
    std::optional<ui::Color> toolbarTint_;
    double distance_ = kDefaultDistance;

    std::weak_ptr<ui::View> lifted_;
    double lift_ = 0;
    double liftedY_ = 0;  // the lifted view's y while lifted

    std::shared_ptr<ui::TapGestureRecognizer> outsideTap_;
    std::weak_ptr<ui::View> tapWindow_;

    core::ObserverToken willShow_;
    core::ObserverToken willHide_;
};

}  // namespace svc
