#pragma once

#include <map>
#include <memory>
#include <optional>

#include "platform/ui/Control.h"
#include "platform/ui/Image.h"

namespace ui {

// A value between a minimum and a maximum, dragged with the finger: the value follows the
// finger's sideways movement across the track (the whole width is the whole range). While a
// finger drags it, the slider keeps the touch from its ancestors' recognisers.
class Slider : public Control {
  protected:
    explicit Slider(Rect frame = {});

  public:
    double value() const { return value_; }
    // Clamped to the range; sends nothing.
    void setValue(double value, bool animated = false);
    double minimumValue() const { return minimum_; }
    void setMinimumValue(double value);
    double maximumValue() const { return maximum_; }
    void setMaximumValue(double value);
    // Continuous: ValueChanged on every move, else once when the finger lifts.
    bool isContinuous() const { return continuous_; }
    void setContinuous(bool continuous) { continuous_ = continuous; }

    const std::optional<Color>& minimumTrackTintColor() const { return minimumTint_; }
    void setMinimumTrackTintColor(std::optional<Color> color) { minimumTint_ = color; }
    const std::optional<Color>& maximumTrackTintColor() const { return maximumTint_; }
    void setMaximumTrackTintColor(std::optional<Color> color) { maximumTint_ = color; }
    const std::optional<Color>& thumbTintColor() const { return thumbTint_; }
    void setThumbTintColor(std::optional<Color> color) { thumbTint_ = color; }
    void setThumbImage(std::shared_ptr<Image> image, ControlState state = ControlState::Normal);
    std::shared_ptr<Image> thumbImageForState(ControlState state) const;
    std::shared_ptr<Image> currentThumbImage() const { return thumbImageForState(state()); }

    bool beginTracking(const Touch& touch) override;
    bool continueTracking(const Touch& touch) override;
    void endTracking(const Touch& touch) override;
    bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override;
    void describe(ScreenWriter& out, const ScreenPlace& at) const override;

  private:
    double value_ = 0;
    double minimum_ = 0;
    double maximum_ = 1;
    bool continuous_ = true;
    std::optional<Color> minimumTint_;
    std::optional<Color> maximumTint_;
    std::optional<Color> thumbTint_;
    std::map<std::uint32_t, std::shared_ptr<Image>> thumbs_;
    double startValue_ = 0;
    double startX_ = 0;
    bool changedWhileTracking_ = false;
};

}  // namespace ui
