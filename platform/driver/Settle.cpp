#include <algorithm>
#include <chrono>

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Text.h"
#include "platform/driver/Driver.h"
#include "platform/ui/Text.h"

namespace driver {

bool Driver::settle() const {
    auto& loop = core::RunLoop::main();
    if (!options_.autoWait) {
        loop.runOnce();
        return loop.isIdle();
    }
    return loop.runUntilIdle(options_.settleLimit);
}

bool Driver::waitForCoverToGo(const Refusal& why, double deadline) const {
    if (!why.isCovered() || !options_.autoWait) {
        return false;
    }
    auto& loop = core::RunLoop::main();
    const double next = loop.nextWorkDeadline();
    if (next > deadline) {
        return false;
    }
    loop.runFor(std::max(0.0, next - core::Clock::shared()->now()));
    (void)settle();
    return true;
}

Result Driver::wait(double seconds) {
    if (!(seconds >= 0 && seconds <= kMaximumWait)) {  // NaN fails both
        return Result::failure("wait takes 0 to " + ui::screenNumber(kMaximumWait) +
                               " seconds, not " + ui::screenNumber(seconds));
    }
    auto& loop = core::RunLoop::main();
    auto clock = core::Clock::shared();
    if (!dynamic_cast<core::ManualClock*>(clock.get())) {
        loop.runFor(seconds);
        return Result::success();
    }
    // On a manual clock the time moves timer by timer, and stands still while a hold is held
    // (a movie's reader catching up), up to the real time a settle waits for a reply: a reader
    // on a busy machine may need more than `expect`'s few seconds, a dead one ends the wait.
    const double deadline = clock->now() + seconds;
    const auto realStart = std::chrono::steady_clock::now();
    for (;;) {
        loop.runOnce();
        const double realLeft =
            options_.settleLimit -
            std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart).count();
        if (core::ClockHold::anyHeld() && realLeft > 0) {
            (void)loop.runUntil([] { return !core::ClockHold::anyHeld(); },
                                std::min(realLeft, 0.05));
            continue;
        }
        const double now = clock->now();
        if (now >= deadline) {
            return Result::success();
        }
        loop.runFor(std::min(loop.nextDeadline(), deadline) - now);
    }
}

Result Driver::expect(const std::string& text) {
    if (text.empty()) {
        return Result::failure("expect takes a text");
    }
    auto present = [&] { return screenText().find(text) != std::string::npos; };
    // Retried as the app goes on, until the settle limit of app time has passed (and, on a
    // manual clock, the real time replies may take).
    auto& loop = core::RunLoop::main();
    auto clock = core::Clock::shared();
    auto* manual = dynamic_cast<core::ManualClock*>(clock.get());
    const double deadline = clock->now() + options_.settleLimit;
    const auto realStart = std::chrono::steady_clock::now();
    const double realLimit = manual ? options_.expectTimeout : options_.settleLimit;
    for (;;) {
        if (present()) {
            return Result::success();
        }
        const double left = deadline - clock->now();
        if (left <= 0) {
            break;
        }
        if (!manual) {
            (void)loop.runUntil(present, left);
            continue;
        }
        const double realLeft =
            realLimit -
            std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart).count();
        if (core::ClockHold::anyHeld() && realLeft > 0) {
            // Another thread's work comes first, as in `wait`.
            (void)loop.runUntil([&] { return present() || !core::ClockHold::anyHeld(); },
                                std::min(realLeft, 0.05));
        } else if (loop.nextDeadline() <= deadline) {
            loop.runFor(std::max(0.0, loop.nextDeadline() - clock->now()));
        } else if (realLeft > 0) {
            // Nothing due before the limit: only work from other threads can change the screen.
            (void)loop.runUntil(present, std::min(realLeft, 0.05));
        } else {
            loop.runFor(left);  // the limit passes, as it would in real time
        }
    }
    return Result::failure("expected " + core::quoted(text) + " on screen");
}

}  // namespace driver
