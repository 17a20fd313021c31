// The player view's taps and bars: a tap shows or hides the bars, a double tap plays or pauses,
// and the bars (with the back button over a movie) fade by themselves seven seconds after they
// show.

#include "video/CTPPlayerView.h"

#include "platform/core/Weak.h"
#include "platform/ui/Application.h"

void CTPPlayerView::createGesture() {
    // A new build replaces the recognisers of the last one, so that one tap acts once.
    if (singleTap_) {
        removeGestureRecognizer(singleTap_.get());
    }
    if (doubleTap_) {
        removeGestureRecognizer(doubleTap_.get());
    }
    singleTap_ = ui::make<ui::TapGestureRecognizer>();
    singleTap_->addTarget(weak_from_this(), core::weakCallback(this, &CTPPlayerView::tapAction));
    doubleTap_ = ui::make<ui::TapGestureRecognizer>();
    doubleTap_->setNumberOfTapsRequired(2);
    doubleTap_->addTarget(weak_from_this(),
                          core::weakCallback(this, &CTPPlayerView::doubleTapAction));
    singleTap_->requireGestureRecognizerToFail(doubleTap_);
    addGestureRecognizer(singleTap_);
    addGestureRecognizer(doubleTap_);
}

void CTPPlayerView::tapAction(ui::GestureRecognizer& recognizer) {
    if (recognizer.state() != ui::GestureRecognizer::State::Recognized) {
        return;
    }
    if (isMaskShowing_) {
        hidecontrollerView();
    } else {
        animateShow();
    }
}

void CTPPlayerView::doubleTapAction(ui::GestureRecognizer&) {
    animateShow();
    startAction(overlay_->startBtn());
}

void CTPPlayerView::animateShow() {
    if (isMaskShowing_) {
        return;
    }
    ui::View::animate(
        kAnimationDuration,
        [this] {
            overlay_->backBtn()->setAlpha(1);
            if (state_ == CTPPlayerState::Ended) {
                overlay_->hideControlView();
            } else {
                overlay_->showControlView();
            }
            ui::Application::shared().setStatusBarHidden(false, true);
        },
        core::weakCallback(this, [](CTPPlayerView& view, bool) {
            view.isMaskShowing_ = true;
            view.autoFadeOutControlBar();
        }));
}

void CTPPlayerView::hidecontrollerView() {
    if (!isMaskShowing_) {
        return;
    }
    ui::View::animate(
        kAnimationDuration,
        [this] {
            overlay_->hideControlView();
            if (showsMovie(state_)) {
                overlay_->backBtn()->setAlpha(0);
            }
            if (isFullScreen()) {
                ui::Application::shared().setStatusBarHidden(true, true);
            }
        },
        core::weakCallback(this, [](CTPPlayerView& view, bool) { view.isMaskShowing_ = false; }));
}

void CTPPlayerView::autoFadeOutControlBar() {
    if (!isMaskShowing_) {
        return;
    }
    fadeOut_ = core::ScopedTimer(core::RunLoop::main().schedule(
        kFadeOutDelay, core::weakCallback(this, &CTPPlayerView::hidecontrollerView)));
}

void CTPPlayerView::cancelAutoFadeOutControlBar() {
    invalidateTimer();
    fadeOut_.cancel();
}
