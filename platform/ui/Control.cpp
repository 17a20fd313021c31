/*
 * Implements a control's state flags, its list of target-actions and the touch tracking that feeds
 * them. The enabled, selected and highlighted setters call stateDidChange only on a real change,
 * and state() folds the three flags into one ControlState bit set. A touch sequence that begins
 * while the control is enabled sets delivering_. Each later touch step then updates touchInside_
 * and the highlight, runs the tracking hooks while tracking_ holds, and sends the matching
 * ControlEvent through sendActions. A sequence that begins while disabled goes to View's handling
 * throughout. Entries whose target has expired are erased after each send.
 */
#include "platform/ui/Control.h"

#include "platform/core/Text.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ScreenDescription.h"

namespace ui {

Control::Control(Rect frame) : View(frame) {}

void Control::setEnabled(bool enabled) {
    // Equal values are skipped, so stateDidChange does not run for repeated calls such as
    // setHighlighted(true) on every move while the finger stays inside.
    if (enabled_ != enabled) {
        enabled_ = enabled;
        stateDidChange();
    }
}

void Control::setSelected(bool selected) {
    if (selected_ != selected) {
        selected_ = selected;
        stateDidChange();
    }
}

void Control::setHighlighted(bool highlighted) {
    if (highlighted_ != highlighted) {
        highlighted_ = highlighted;
        stateDidChange();
    }
}

ControlState Control::state() const {
    // Normal is 0, so an enabled, unselected control that is not highlighted reports exactly
    // Normal. A disabled, selected one gives Disabled|Selected (bits 0b110).
    ControlState s = ControlState::Normal;
    if (highlighted_) {
        s = s | ControlState::Highlighted;
    }
    if (!enabled_) {
        s = s | ControlState::Disabled;
    }
    if (selected_) {
        s = s | ControlState::Selected;
    }
    return s;
}

void Control::setContentHorizontalAlignment(ContentHorizontalAlignment alignment) {
    hAlign_ = alignment;
    setNeedsLayout();
    contentAlignmentDidChange();
}

void Control::setContentVerticalAlignment(ContentVerticalAlignment alignment) {
    vAlign_ = alignment;
    setNeedsLayout();
    contentAlignmentDidChange();
}

void Control::addTarget(ControlEvent events, Action action) {
    // With no target, hasTarget is false and key is null, so removeTarget never matches this
    // entry, and the expiry checks never drop it.
    entries_.push_back({false, {}, nullptr, events, std::move(action)});
}

void Control::addTarget(std::weak_ptr<const void> target, ControlEvent events, Action action) {
    // The key is the target's address taken at this moment. A target already gone gives a null
    // key; sendActions then skips the entry and erases it after its next send.
    const void* key = target.lock().get();
    entries_.push_back({true, std::move(target), key, events, std::move(action)});
}

void Control::removeTarget(const void* target, ControlEvent events) {
    for (auto& e : entries_) {
        if (e.hasTarget && e.key == target) {
            // Only the given bits are cleared from each matching entry. For example,
            // TouchDown|TouchUpInside with TouchDown removed leaves TouchUpInside.
            e.events = static_cast<ControlEvent>(static_cast<std::uint32_t>(e.events) &
                                                 ~static_cast<std::uint32_t>(events));
        }
    }
    // Entries left with no events are erased, so the default AllEvents removes all of a target's
    // entries.
    std::erase_if(entries_, [](const Entry& e) { return !any(e.events); });
}

bool Control::hasActions(ControlEvent events) const {
    for (const auto& e : entries_) {
        // An entry whose target has expired does not count, even though it stays in entries_ until
        // the next sendActions.
        if (any(e.events & events) && !(e.hasTarget && e.target.expired())) {
            return true;
        }
    }
    return false;
}

void Control::sendActions(ControlEvent events) {
    // The strong reference keeps *this alive until the loop ends, even if an action releases the
    // control's last owner.
    auto self = weak_from_this().lock();  // an action may drop the last owner
    // Looping over a copy lets actions add or remove targets on this control during the send. An
    // entry removed mid-send still runs this time; one added mid-send waits for the next send.
    const auto entries = entries_;
    for (const auto& e : entries) {
        if (!any(e.events & events) || (e.hasTarget && e.target.expired()) || !e.action) {
            continue;
        }
        e.action(*this);
    }
    std::erase_if(entries_, [](const Entry& e) { return e.hasTarget && e.target.expired(); });
}

bool Control::beginTracking(const Touch&) {
    return true;
}

bool Control::continueTracking(const Touch&) {
    return true;
}

void Control::endTracking(const Touch&) {}

void Control::cancelTracking() {}

void Control::touchesBegan(const Touch& touch) {
    // The start of the sequence decides: with delivering_ false, the moved, ended and cancelled
    // calls also go to View, even if the control becomes enabled mid-sequence.
    if (!enabled_) {
        delivering_ = false;
        View::touchesBegan(touch);
        return;
    }
    auto self = weak_from_this().lock();
    delivering_ = true;
    touchInside_ = true;
    // Only tracking_ depends on this result. Highlighting and events go out either way, and
    // continueTracking and endTracking run only while it stays true.
    tracking_ = beginTracking(touch);
    setHighlighted(true);
    // A tap count above 1 adds TouchDownRepeat in the same send. The second tap of a double tap,
    // for example, sends TouchDown|TouchDownRepeat once.
    sendActions(touch.tapCount > 1 ? ControlEvent::TouchDown | ControlEvent::TouchDownRepeat
                                   : ControlEvent::TouchDown);
}

void Control::touchesMoved(const Touch& touch) {
    if (!delivering_) {
        View::touchesMoved(touch);
        return;
    }
    auto self = weak_from_this().lock();
    const bool wasInside = touchInside_;
    touchInside_ = pointInside(locationIn(touch));
    setHighlighted(touchInside_);
    if (tracking_) {
        tracking_ = continueTracking(touch);
    }
    // Every move sends DragInside or DragOutside. Crossing the edge adds Enter or Exit to the same
    // send, so leaving sends TouchDragOutside|TouchDragExit.
    ControlEvent events =
        touchInside_ ? ControlEvent::TouchDragInside : ControlEvent::TouchDragOutside;
    if (wasInside != touchInside_) {
        events =
            events | (touchInside_ ? ControlEvent::TouchDragEnter : ControlEvent::TouchDragExit);
    }
    sendActions(events);
}

void Control::touchesEnded(const Touch& touch) {
    if (!delivering_) {
        View::touchesEnded(touch);
        return;
    }
    auto self = weak_from_this().lock();
    delivering_ = false;
    touchInside_ = pointInside(locationIn(touch));
    if (tracking_) {
        endTracking(touch);
    }
    tracking_ = false;
    setHighlighted(false);
    // touchInside_ is reset only after sending, so actions read isTouchInside() as where the
    // finger lifted.
    sendActions(touchInside_ ? ControlEvent::TouchUpInside : ControlEvent::TouchUpOutside);
    touchInside_ = false;
}

void Control::touchesCancelled(const Touch& touch) {
    if (!delivering_) {
        View::touchesCancelled(touch);
        return;
    }
    auto self = weak_from_this().lock();
    delivering_ = false;
    if (tracking_) {
        cancelTracking();
    }
    tracking_ = false;
    touchInside_ = false;
    setHighlighted(false);
    sendActions(ControlEvent::TouchCancel);
}

bool Control::gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
    // An ancestor's single tap yields to the control's own tap.
    return !(enabled_ && isAncestorsSingleTap(recognizer, *this));
}

void Control::describe(ScreenWriter& out, const ScreenPlace& at) const {
    // A control of the app's own kind: named by its accessibility label.
    const std::string name = accessibilityLabel();
    // Off screen or without a label, the control is written as a plain node and its subviews at
    // the same depth. Otherwise it gets one line with its kind, quoted label and flags, and its
    // subviews go one level in.
    if (!at.onScreen() || name.empty()) {
        out.node(*this, at);
        return out.visitSubviews(*this, at.depth, at.clip);
    }
    std::string line = kindLine("control", *this) + " " + core::quoted(name);
    appendFlag(line, isSelected(), "selected");
    appendFlag(line, !isEnabled(), "disabled");
    ScreenWriter::aim(out.line(*this, at, std::move(line)), *this, at.visible, {name}, true,
                      isEnabled());
    out.visitSubviews(*this, at.inner(), at.clip);
}

}  // namespace ui
