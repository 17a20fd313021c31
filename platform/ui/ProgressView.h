/*
 * Declares a progress view that keeps a style, a progress value and two optional tint colours, and
 * reads itself into the screen description through its describe override.
 */
#pragma once

#include <optional>

#include "platform/ui/View.h"

namespace ui {

enum class ProgressViewStyle { Default, Bar };

// A bar that shows how much of something is done, 0...1.
class ProgressView : public View {
  protected:
    // Protected, so only subclasses and friends can construct it directly.
    explicit ProgressView(Rect frame = {}, ProgressViewStyle style = ProgressViewStyle::Default)
        : View(frame), style_(style) {}

  public:
    ProgressViewStyle progressViewStyle() const { return style_; }
    void setProgressViewStyle(ProgressViewStyle style) { style_ = style; }
    double progress() const { return progress_; }
    void setProgress(double progress, bool animated = false);
    const std::optional<Color>& progressTintColor() const { return progressTint_; }
    void setProgressTintColor(std::optional<Color> color) { progressTint_ = color; }
    const std::optional<Color>& trackTintColor() const { return trackTint_; }
    void setTrackTintColor(std::optional<Color> color) { trackTint_ = color; }
    void describe(ScreenWriter& out, const ScreenPlace& at) const override;

  private:
    ProgressViewStyle style_;
    // Starts at 0. setProgress is the only setter, and its handling of the value is in its
    // definition.
    double progress_ = 0;
    // Empty until a colour is set. The getters return the optional as it is, so callers must check
    // it before using it.
    std::optional<Color> progressTint_;
    std::optional<Color> trackTint_;
};

}  // namespace ui
