#pragma once

#include <cstddef>
#include <memory>

#include "platform/ui/Button.h"

// The 60-second resend countdown on the SMS-code button of the registration, password and
// phone-number screens. Started on a tap, it disables the button and titles it "60S" at once (so
// a second tap cannot send a second request), then a background timer ticks every second:
// "59S" ... "01S", and after 60 seconds "获取" with the button enabled again. It holds the button
// until it ends and goes on when the screen is left; a refused or failed code request does not
// stop it. Start and read on the main thread; the counter is kept by the timer.
class SmsResendCountdown {
  public:
    static constexpr int kSeconds = 60;
    static constexpr const char* kIdleTitle = "获取";

    // Starts a countdown on the button; nothing when one runs on it already.
    static void start(const std::shared_ptr<ui::Button>& button);
    static bool isRunning(const ui::Button& button);
    // Countdowns running now.
    static std::size_t runningCount();

    // The countdowns that run, which the app context owns: they end with it.
    class Running;

    SmsResendCountdown() = delete;
};
