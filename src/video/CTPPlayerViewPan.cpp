// The player view's pans: across the video to seek, up and down its right half for the volume
// and its left half for the brightness.

#include "video/CTPPlayerView.h"

#include <cmath>
#include <string>

#include "platform/media/SystemVolume.h"
#include "platform/ui/Application.h"

// Touches starting in the bottom kBottomBarZone points of the view are refused, and so is every
// touch once state_ is Ended, so no pan can start there.
bool CTPPlayerView::gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer&,
                                                        const ui::Touch& touch) {
    const ui::Point point = overlay_->locationIn(touch);
    if (point.y > bounds().height() - kBottomBarZone) {
        return false;
    }
    return state_ != CTPPlayerState::Ended;
}

// The direction is decided once, at Began, from the larger velocity component; each Changed event
// then feeds the current velocity (not the distance moved) to horizontalMoved or verticalMoved.
void CTPPlayerView::panDirection(ui::GestureRecognizer& recognizer) {
    auto& pan = static_cast<ui::PanGestureRecognizer&>(recognizer);
    const ui::Point location = pan.locationInView(this);
    const ui::Point velocity = pan.velocityInView(this);
    using State = ui::GestureRecognizer::State;
    switch (pan.state()) {
        case State::Began: {
            const double vx = std::abs(velocity.x);
            const double vy = std::abs(velocity.y);
            // When both speeds are equal, neither branch runs and panDirection_ keeps whatever the
            // previous pan left in it.
            if (vx > vy) {
                overlay_->horizontalLabel()->setHidden(false);
                panDirection_ = PanDirection::HorizontalMoved;
                // The scrub starts from the whole second reached, or 0 without a player. Pausing
                // and holding the timer keep playerTimerAction from overwriting the labels while
                // the finger moves.
                sumTime_ = static_cast<double>(player_ ? wholeSeconds(player_->currentTime()) : 0);
                pause();
                holdTimer();
            } else if (vx < vy) {
                panDirection_ = PanDirection::VerticalMoved;
                // The right half of the view drives the volume; the left half drives the
                // brightness.
                isVolume_ = location.x > bounds().width() / 2;
            }
            break;
        }
        case State::Changed:
            if (panDirection_ == PanDirection::HorizontalMoved) {
                horizontalMoved(velocity.x);
            } else {
                verticalMoved(velocity.y);
            }
            break;
        case State::Ended:
            if (panDirection_ == PanDirection::HorizontalMoved) {
                // fireTimerNow brings back a timer that holdTimer held at Began. The seek then
                // goes to the accumulated second, and sumTime_ is cleared for the next pan.
                play();
                fireTimerNow();
                hideHorizontalLabelLater();
                seekToTime(wholeSeconds(sumTime_));
                sumTime_ = 0;
            } else {
                isVolume_ = false;
                hideHorizontalLabelLater();
            }
            break;
        default:
            break;
    }
}

void CTPPlayerView::horizontalMoved(double vx) {
    // The arrow follows the velocity's sign; at zero speed it is empty and the label starts with a
    // space.
    const std::string arrow = vx < 0 ? "<<" : vx > 0 ? ">>" : "";
    // Each Changed event adds velocity/200 seconds: at 400 points per second a step moves 2
    // seconds, and at -400 it moves back 2.
    sumTime_ += vx / 200;
    // A duration not known yet clamps at 0 only.
    const double duration = durationSeconds();
    if (item_ && item_->duration() && sumTime_ > duration) {
        sumTime_ = duration;
    }
    if (sumTime_ < 0) {
        sumTime_ = 0;
    }
    overlay_->horizontalLabel()->setText(arrow + " " +
                                         durationStringWithTime(wholeSeconds(sumTime_)) + " / " +
                                         durationStringWithTime(wholeSeconds(duration)));
}

void CTPPlayerView::verticalMoved(double vy) {
    // Upward pans have negative velocity, so -500 points per second gives a step of +0.05. The
    // volume is then read back from the slider, whatever value the slider kept.
    const double step = vy / -10000;
    if (isVolume_) {
        if (volumeSlider_) {
            volumeSlider_->setValue(volumeSlider_->value() + step);
            media::SystemVolume::shared().setVolume(volumeSlider_->value());
        }
    } else {
        auto& application = ui::Application::shared();
        // Brightness takes the same step, added to the current screen brightness.
        application.setScreenBrightness(application.screenBrightness() + step);
    }
}
