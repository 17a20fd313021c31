#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/View.h"

namespace ui {

// What a control reports to its targets. A bit set: actions are added for several at once.
enum class ControlEvent : std::uint32_t {
    None = 0,
    TouchDown = 1u << 0,
    TouchDownRepeat = 1u << 1,
    TouchDragInside = 1u << 2,
    TouchDragOutside = 1u << 3,
    TouchDragEnter = 1u << 4,
    TouchDragExit = 1u << 5,
    TouchUpInside = 1u << 6,
    TouchUpOutside = 1u << 7,
    TouchCancel = 1u << 8,
    ValueChanged = 1u << 12,
    EditingDidBegin = 1u << 16,
    EditingChanged = 1u << 17,
    EditingDidEnd = 1u << 18,
    EditingDidEndOnExit = 1u << 19,
    AllTouchEvents = 0x0FFFu,
    AllEditingEvents = 0xF0000u,
    AllEvents = 0xFFFFFFFFu,
};

constexpr ControlEvent operator|(ControlEvent a, ControlEvent b) {
    return static_cast<ControlEvent>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr ControlEvent operator&(ControlEvent a, ControlEvent b) {
    return static_cast<ControlEvent>(static_cast<std::uint32_t>(a) & static_cast<std::uint32_t>(b));
}
constexpr bool any(ControlEvent e) {
    return e != ControlEvent::None;
}

// The state a control's looks are chosen by. Highlighted, Disabled and Selected combine.
enum class ControlState : std::uint32_t {
    Normal = 0,
    Highlighted = 1u << 0,
    Disabled = 1u << 1,
    Selected = 1u << 2,
};

constexpr ControlState operator|(ControlState a, ControlState b) {
    return static_cast<ControlState>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr bool has(ControlState state, ControlState flag) {
    return (static_cast<std::uint32_t>(state) & static_cast<std::uint32_t>(flag)) != 0;
}

enum class ContentHorizontalAlignment { Center, Left, Right, Fill };
enum class ContentVerticalAlignment { Center, Top, Bottom, Fill };

// A view that turns touches into events for its targets: buttons, fields, sliders, switches.
// A touch that lands on an enabled control is tracked: TouchDown, drags inside or outside, and
// TouchUpInside or TouchUpOutside at the end (TouchCancel when a recogniser takes it over). A
// disabled control passes its touches on to its superview.
class Control : public View {
  public:
    using Action = std::function<void(Control& sender)>;

  protected:
    explicit Control(Rect frame = {});

  public:
    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    ControlState state() const;

    ContentHorizontalAlignment contentHorizontalAlignment() const { return hAlign_; }
    void setContentHorizontalAlignment(ContentHorizontalAlignment alignment);
    ContentVerticalAlignment contentVerticalAlignment() const { return vAlign_; }
    void setContentVerticalAlignment(ContentVerticalAlignment alignment);

    bool isTracking() const { return tracking_; }
    bool isTouchInside() const { return touchInside_; }

    // Target-actions. An action added with a target runs only while the target lives;
    // removeTarget drops the target's actions for the given events.
    void addTarget(ControlEvent events, Action action);
    void addTarget(std::weak_ptr<const void> target, ControlEvent events, Action action);
    void removeTarget(const void* target, ControlEvent events = ControlEvent::AllEvents);
    // Whether any action listens for one of `events`.
    bool hasActions(ControlEvent events) const;
    // Runs the actions of `events`, in the order they were added.
    void sendActions(ControlEvent events);

    // Tracking hooks for subclasses (a slider follows the finger). Return false to stop
    // tracking.
    virtual bool beginTracking(const Touch& touch);
    virtual bool continueTracking(const Touch& touch);
    virtual void endTracking(const Touch& touch);
    virtual void cancelTracking();

    void touchesBegan(const Touch& touch) override;
    void touchesMoved(const Touch& touch) override;
    void touchesEnded(const Touch& touch) override;
    void touchesCancelled(const Touch& touch) override;
    bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override;
    void describe(ScreenWriter& out, const ScreenPlace& at) const override;

  protected:
    // Called after enabled, selected or highlighted changed, to update the looks.
    virtual void stateDidChange() {}
    // Called after a content alignment changed.
    virtual void contentAlignmentDidChange() {}

  private:
    struct Entry {
        bool hasTarget;
        std::weak_ptr<const void> target;
        const void* key;
        ControlEvent events;
        Action action;
    };

    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    bool tracking_ = false;
    bool touchInside_ = false;
    bool delivering_ = false;  // a touch sequence this control handles, not passes on
    ContentHorizontalAlignment hAlign_ = ContentHorizontalAlignment::Center;
    ContentVerticalAlignment vAlign_ = ContentVerticalAlignment::Center;
    std::vector<Entry> entries_;
};

}  // namespace ui
