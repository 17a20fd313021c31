// The player view's progress: the one-second timer that moves the slider and the two times,
// held while a finger is on the slider, and the slider itself, dragged or tapped to seek.

#include "video/CTPPlayerView.h"

#include <cmath>
#include <cstdio>

#include "platform/core/Weak.h"

// Creates the repeating timer on the main run loop, every kTimerInterval, through a weak callback
// on this view. It also clears timerHeld_, because a fresh timer is not held.
void CTPPlayerView::createTimer() {
    timerHeld_ = false;
    timer_ = core::ScopedTimer(core::RunLoop::main().scheduleRepeating(
        kTimerInterval, core::weakCallback(this, &CTPPlayerView::playerTimerAction)));
}

// Clearing timerHeld_ as well as cancelling means a later fireTimerNow finds nothing to restart.
void CTPPlayerView::invalidateTimer() {
    timer_.cancel();
    timerHeld_ = false;
}

// Only an active timer is held. The flag lets fireTimerNow restart it, and tells a held timer
// apart from an invalidated one.
void CTPPlayerView::holdTimer() {
    if (timer_.isActive()) {
        timer_.cancel();
        timerHeld_ = true;
    }
}

// Replaces the timer with a one-shot at zero delay. That shot creates a fresh repeating timer and
// runs one update at once, so the slider and labels catch up without waiting a whole interval.
void CTPPlayerView::fireTimerNow() {
    if (!timer_.isActive() && !timerHeld_) {
        return;  // invalidated: nothing to fire
    }
    timerHeld_ = false;
    timer_ = core::ScopedTimer(
        core::RunLoop::main().schedule(0, core::weakCallback(this, [](CTPPlayerView& view) {
                                           view.createTimer();
                                           view.playerTimerAction();
                                       })));
}

// Without an item, or before its duration is known, the slider and labels stay as they are.
void CTPPlayerView::playerTimerAction() {
    if (!item_ || !item_->duration()) {
        return;
    }
    const long total = wholeSeconds(*item_->duration());
    const long current = wholeSeconds(item_->currentTime());
    // A movie shorter than a second has no whole second to divide by.
    overlay_->videoSlider()->setValue(total > 0 ? item_->currentTime() / static_cast<double>(total)
                                                : 0);
    overlay_->currentTimeLabel()->setText(durationStringWithTime(current));
    overlay_->totalTimeLabel()->setText(durationStringWithTime(total));
}

std::string CTPPlayerView::durationStringWithTime(long seconds) {
    char text[32];
    // Minutes and seconds, at least two digits each, with minutes not capped: 75 gives "01:15" and
    // 3725 gives "62:05".
    std::snprintf(text, sizeof text, "%02ld:%02ld", seconds / 60, seconds % 60);
    return text;
}

// ---- the slider ----

void CTPPlayerView::progressSliderTouchBegan(ui::Slider&) {
    // Cancelling the fade-out keeps the control bar up while the finger is on the slider.
    fadeOut_.cancel();
    if (itemIsReady()) {
        holdTimer();
    }
}

void CTPPlayerView::progressSliderValueChanged(ui::Slider& slider) {
    if (!itemIsReady()) {
        slider.setValue(0);
        return;
    }
    const double value = slider.value();
    // The arrow shows the drag's direction against the previous value; no change gives no arrow.
    const std::string arrow = value > sliderLastValue_   ? ">>"
                              : value < sliderLastValue_ ? "<<"
                                                         : "";
    sliderLastValue_ = value;
    pause();
    const double duration = durationSeconds();
    // For example, a 200-second video at value 0.37 gives floor(74.0), so second 74, shown as
    // "01:14".
    const long dragged = wholeSeconds(std::floor(duration * value));
    if (duration > 0) {
        const std::string time = durationStringWithTime(dragged);
        overlay_->currentTimeLabel()->setText(time);
        overlay_->horizontalLabel()->setHidden(false);
        overlay_->horizontalLabel()->setText(arrow + " " + time + " / " +
                                             durationStringWithTime(wholeSeconds(duration)));
    } else {
        // Until a duration is known, the slider snaps back to 0.
        slider.setValue(0);
    }
}

void CTPPlayerView::progressSliderTouchEnded(ui::Slider& slider) {
    if (!itemIsReady()) {
        return;
    }
    // The timer is restarted and the label hidden before the seek is asked for; the seek itself
    // goes to the second the slider ends on.
    fireTimerNow();
    hideHorizontalLabelLater();
    on(CTPPlayerEvent::Play);  // the seek's completion starts it
    autoFadeOutControlBar();
    seekToTime(wholeSeconds(std::floor(durationSeconds() * slider.value())));
}

// share is the tapped fraction of the duration. Play resumes only if the seek finished and the
// view still exists, and the weak pointer keeps the callback from holding the view alive.
void CTPPlayerView::sliderTapped(double share) {
    pause();
    std::weak_ptr<ui::View> weak = weak_from_this();
    seekToTime(wholeSeconds(std::floor(durationSeconds() * share)), [weak](bool finished) {
        auto self = std::static_pointer_cast<CTPPlayerView>(weak.lock());
        if (self && finished) {
            self->play();
        }
    });
}
