#pragma once

#include <functional>

#include "platform/core/RunLoop.h"

namespace ui {

// The end of a screen transition: the steps that run when its animation is over (the
// did-appear and did-disappear calls, the caller's completion). Views already hold their final
// state; only these steps wait for the animation's duration on the main run loop. Starting a new
// transition while one runs ends the running one first, so the calls never interleave.
class PendingTransition {
  public:
    PendingTransition() = default;
    PendingTransition(const PendingTransition&) = delete;
    PendingTransition& operator=(const PendingTransition&) = delete;

    // Runs `finish` after `duration` seconds, or at once when the duration is 0.
    void start(double duration, std::function<void()> finish) {
        finishNow();
        if (duration <= 0) {
            if (finish) {
                finish();
            }
            return;
        }
        finish_ = std::move(finish);
        timer_ = core::ScopedTimer(core::RunLoop::main().schedule(
            duration,
            [this] {
                timer_ = core::ScopedTimer();
                run();
            },
            core::RunLoop::TimerKind::Animation));
    }

    // Ends a running transition at once (its steps run now).
    void finishNow() {
        if (!finish_) {
            return;
        }
        timer_.cancel();
        run();
    }

    bool isRunning() const { return static_cast<bool>(finish_); }

  private:
    void run() {
        auto finish = std::move(finish_);
        finish_ = nullptr;
        if (finish) {
            finish();
        }
    }

    std::function<void()> finish_;
    core::ScopedTimer timer_;
};

}  // namespace ui
