#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Geometry.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/View.h"

namespace ui {

// Posted on core::NotificationCenter::defaultCenter() with a KeyboardInfo as the object.
inline constexpr const char* kKeyboardWillShowNotification = "ui.KeyboardWillShow";
inline constexpr const char* kKeyboardDidShowNotification = "ui.KeyboardDidShow";
inline constexpr const char* kKeyboardWillHideNotification = "ui.KeyboardWillHide";
inline constexpr const char* kKeyboardDidHideNotification = "ui.KeyboardDidHide";

struct KeyboardInfo {
    double height = 0;
    Rect frame;  // in screen coordinates; below the screen when hiding
    double animationDuration = 0.25;
};

// First-responder changes of an editable text view (a field or a text view), for their
// becomeFirstResponder and resignFirstResponder. Taking focus asks the delegate (shouldBegin)
// once the view can take it and changes focus as one keyboard focus change; giving it up asks
// the delegate (shouldEnd) unless editing is being forced to end.
bool becomeTextInputFirstResponder(View& view, const std::function<bool()>& shouldBegin);
bool resignTextInputFirstResponder(View& view, const std::function<bool()>& shouldEnd);

// The one on-screen keyboard. When a text input becomes first responder the keyboard shows: the
// system keyboard (216 points high), or the input's own input view. Either is hosted in a root
// of its own at the bottom of the screen, outside the screens' view trees; the touch dispatch
// puts that root in front while it shows, so a finger can tap the keys of a custom input view.
class Keyboard {
  public:
    static constexpr double kSystemKeyboardHeight = 216;

    static Keyboard& shared();

    bool isVisible() const { return visible_; }
    double height() const { return visible_ ? frame_.height() : 0; }
    // Screen coordinates.
    Rect frame() const { return frame_; }
    // The custom input view shown now, or none (system keyboard or hidden).
    const std::shared_ptr<View>& inputView() const { return inputView_; }
    // The root that holds what the keyboard shows, while it shows.
    std::shared_ptr<View> hostView() const { return visible_ ? host_ : nullptr; }

    // The system keyboard's keys. They type into the first responder and fail (false) when no
    // text input is first responder or a custom input view stands in for the keyboard. A line
    // break in `text` presses return.
    [[nodiscard]] bool type(const std::string& text);
    bool pressReturn();
    [[nodiscard]] bool pressDelete();

    // For text inputs: show for the input that just became first responder, hide when it
    // resigned. Focus moving from one input to another shows the keyboard again without
    // hiding it in between.
    void show(std::shared_ptr<View> inputView);
    void hide();
    void beginFocusChange();
    void endFocusChange();

  private:
    Keyboard() = default;
    void post(const char* name, const KeyboardInfo& info);

    bool visible_ = false;
    Rect frame_;
    std::shared_ptr<View> inputView_;
    std::shared_ptr<View> host_;
    int focusChanges_ = 0;
    bool hideDeferred_ = false;
};

}  // namespace ui
