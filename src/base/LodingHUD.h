#pragma once

#include <memory>
#include <string>

#include "platform/core/RunLoop.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// The blocking "请稍后" overlay: a transparent view the size of what it covers, which takes every
// touch that falls on it, with a dark box in its middle holding a spinning picture and the
// caption. It spins from the moment it is made, in 0.01-second steps on the main run loop; hide
// lets the current step finish, fades the box out over 0.5 seconds and then takes the overlay off
// its superview. The caller adds it to a view itself. Main thread only.
class LodingHUD : public ui::View {
  public:
    static constexpr double kStepSeconds = 0.01;
    static constexpr double kAngleStep = 5;  // half degrees per step: 2.5 degrees
    static constexpr double kFadeSeconds = 0.5;

  protected:
    // initWithFrame: builds the box, the picture and the caption and starts spinning.
    explicit LodingHUD(ui::Rect frame);
    // initWithView: an overlay with the view's frame.
    explicit LodingHUD(const ui::View& view) : LodingHUD(view.frame()) {}

  public:
    // Makes the request layer cover the window with an overlay for each request that asks for
    // one, hidden (hide(true)) when the request has called back. Run once at launch.
    static void coverRequests();

    // One rotation step: turns the picture to angle × π/360 radians; endAnimation follows when
    // the step is over.
    void startAnimation();
    // The next step, or, once hide(true) was called, the fade and the removal.
    void endAnimation();

    // Marks the overlay to stop at the end of the current step (true), or clears the mark before
    // the fade has started (false).
    void hide(bool hide);
    // hide(hide) after `afterDelay` seconds on the main run loop. The overlay is not kept alive for
    // it: one that is gone by then has nothing left to hide.
    void hide(bool hide, double afterDelay);
    void hideDelayed(bool hide) { this->hide(hide); }

    std::string coverName() const override { return "the loading overlay"; }

    bool stopAnimation() const { return stopAnimation_; }
    const std::shared_ptr<ui::View>& contentView() const { return contentView_; }
    const std::shared_ptr<ui::Label>& lodingLabel() const { return lodingLabel_; }
    double angle() const { return angle_; }
    const std::shared_ptr<ui::ImageView>& animationImg() const { return animationImg_; }

  private:
    void initLoingAnimation();

    bool stopAnimation_ = false;
    std::shared_ptr<ui::View> contentView_;
    std::shared_ptr<ui::Label> lodingLabel_;
    double angle_ = 0;
    std::shared_ptr<ui::ImageView> animationImg_;
    // The pending step end; cancelled when the overlay goes away.
    core::ScopedTimer timer_;
};
