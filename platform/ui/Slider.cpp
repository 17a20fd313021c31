/*
 * Holds a value clamped to the range from minimum to maximum and moves it by dragging.
 * beginTracking records the starting value and finger x. Each continueTracking then sets the value
 * from the finger's total offset since that start, so the whole bounds width spans the whole
 * range. Continuous sliders send ValueChanged on each change during the drag; others send it once
 * in endTracking if anything changed. Thumb images are stored per control state, with Normal as
 * the fallback.
 */
#include "platform/ui/Slider.h"

#include <algorithm>

#include "platform/core/Text.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ScreenDescription.h"

namespace ui {

Slider::Slider(Rect frame) : Control(frame) {}

void Slider::setValue(double value, bool) {
    // The upper bound uses max so std::clamp never receives a high bound below the low one.
    value_ = std::clamp(value, minimum_, std::max(minimum_, maximum_));
}

void Slider::setMinimumValue(double value) {
    minimum_ = value;
    // Raising the minimum past the maximum drags the maximum up with it, then re-clamps the value:
    // with range 0..1 and value 0.5, setting the minimum to 2 gives range 2..2 and value 2.
    maximum_ = std::max(maximum_, minimum_);
    setValue(value_);
}

void Slider::setMaximumValue(double value) {
    maximum_ = value;
    minimum_ = std::min(minimum_, maximum_);
    setValue(value_);
}

void Slider::setThumbImage(std::shared_ptr<Image> image, ControlState state) {
    // Images are keyed by the state's numeric value, so a lookup finds an image only for that
    // exact state.
    thumbs_[static_cast<std::uint32_t>(state)] = std::move(image);
}

std::shared_ptr<Image> Slider::thumbImageForState(ControlState state) const {
    if (auto it = thumbs_.find(static_cast<std::uint32_t>(state)); it != thumbs_.end()) {
        return it->second;
    }
    // With no image for the exact state, the Normal image is used, and null when there is none.
    auto it = thumbs_.find(static_cast<std::uint32_t>(ControlState::Normal));
    return it == thumbs_.end() ? nullptr : it->second;
}

bool Slider::beginTracking(const Touch& touch) {
    startValue_ = value_;
    startX_ = locationIn(touch).x;
    changedWhileTracking_ = false;
    return true;
}

bool Slider::continueTracking(const Touch& touch) {
    const double width = bounds().width();
    if (width <= 0) {
        return true;
    }
    const double before = value_;
    // The value is measured from the drag's start, not from the previous move: width 200, range
    // 0..10, start value 4 and a finger moved 30 points right give 4 + 30/200*10 = 5.5.
    setValue(startValue_ + (locationIn(touch).x - startX_) / width * (maximum_ - minimum_));
    if (value_ != before) {
        changedWhileTracking_ = true;
        if (continuous_) {
            sendActions(ControlEvent::ValueChanged);
        }
    }
    return true;
}

void Slider::endTracking(const Touch&) {
    // Once any move has changed the value, the flag stays set, so a drag that returns to its start
    // value still reports once here.
    if (!continuous_ && changedWhileTracking_) {
        sendActions(ControlEvent::ValueChanged);
    }
}

bool Slider::gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
    // While this slider tracks a touch, recognisers belonging to other views are refused so they
    // cannot take over the drag.
    if (isTracking() && recognizer.viewPointer() != this) {
        return false;
    }
    return Control::gestureRecognizerShouldBegin(recognizer);
}

void Slider::describe(ScreenWriter& out, const ScreenPlace& at) const {
    if (at.onScreen()) {
        std::string line = kindLine("slider", *this) + " " + screenNumber(value());
        appendFlag(line, !isEnabled(), "disabled");
        out.line(*this, at, std::move(line));
    }
}

}  // namespace ui
