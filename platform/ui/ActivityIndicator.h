/*
 * Declares a spinner view that keeps its style, an optional colour and whether it is animating;
 * the style and colour setters only store the value, while changing hidesWhenStopped, starting,
 * stopping and describing the spinner to a ScreenWriter go through out-of-line methods.
 */
#pragma once

#include <optional>

#include "platform/ui/View.h"

namespace ui {

enum class ActivityIndicatorStyle { WhiteLarge, White, Gray };

// A spinner. Stopped it hides itself (hidesWhenStopped, on by default).
class ActivityIndicator : public View {
  protected:
    // Protected, so only View subclasses can construct one directly; the style defaults to White
    // and the frame to an empty Rect.
    explicit ActivityIndicator(ActivityIndicatorStyle style = ActivityIndicatorStyle::White,
                               Rect frame = {});

  public:
    ActivityIndicatorStyle style() const { return style_; }
    void setStyle(ActivityIndicatorStyle style) { style_ = style; }
    const std::optional<Color>& color() const { return color_; }
    void setColor(std::optional<Color> color) { color_ = color; }
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides);
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    void describe(ScreenWriter& out, const ScreenPlace& at) const override;

  private:
    ActivityIndicatorStyle style_;
    std::optional<Color> color_;
    bool hidesWhenStopped_ = true;
    bool animating_ = false;
};

}  // namespace ui
