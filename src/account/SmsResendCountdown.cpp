#include "account/SmsResendCountdown.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/Dispatch.h"
#include "platform/core/RunLoop.h"
#include "platform/core/ServiceSlot.h"

namespace {

// What the timer's thread reads and lowers.
struct Counter {
    std::mutex mutex;
    int value = SmsResendCountdown::kSeconds;
    bool finished = false;
};

// One countdown, owned on the main thread by the list of running ones.
struct Run {
    std::shared_ptr<ui::Button> button;
    std::shared_ptr<Counter> counter;
    std::unique_ptr<core::BackgroundTimer> timer;
};

}  // namespace

class SmsResendCountdown::Running {
  public:
    std::vector<std::shared_ptr<Run>> runs;
};

namespace {

std::vector<std::shared_ptr<Run>>& running() {
    return core::serviceSlot<SmsResendCountdown::Running>
        .get("SmsResendCountdown", [] { return std::make_shared<SmsResendCountdown::Running>(); })
        .runs;
}

// The button's title for a counter of 1 or more: the counter modulo 60 in two digits, "00" being
// "60", and "S".
std::string secondsTitle(int value) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%.2d", value % SmsResendCountdown::kSeconds);
    const std::string text = std::string(digits) == "00" ? "60" : digits;
    return text + "S";
}

void showSeconds(ui::Button& button, const std::string& title) {
    button.setTitle(title);
    button.setEnabled(false);
}

void finish(const std::weak_ptr<Run>& weak) {
    auto run = weak.lock();
    if (!run) {
        return;
    }
    run->button->setTitle(SmsResendCountdown::kIdleTitle);
    run->button->setEnabled(true);
    auto& runs = running();
    runs.erase(std::remove(runs.begin(), runs.end(), run), runs.end());
}

// One firing of the timer: the next title, or the end. Runs on the timer's thread (the first one
// on the main thread, when the countdown starts).
void fire(const std::shared_ptr<Counter>& counter, const std::weak_ptr<Run>& run) {
    std::string title;
    {
        std::lock_guard lock(counter->mutex);
        if (counter->finished) {
            return;
        }
        if (counter->value <= 0) {
            counter->finished = true;
        } else {
            title = secondsTitle(counter->value);
            --counter->value;
        }
    }
    if (title.empty()) {
        core::RunLoop::main().post([run] { finish(run); });
        return;
    }
    core::RunLoop::main().post([run, title] {
        if (auto shown = run.lock()) {
            showSeconds(*shown->button, title);
        }
    });
}

}  // namespace

void SmsResendCountdown::start(const std::shared_ptr<ui::Button>& button) {
    if (!button || isRunning(*button)) {
        return;
    }
    auto run = std::make_shared<Run>();
    run->button = button;
    run->counter = std::make_shared<Counter>();
    running().push_back(run);

    // The first firing happens at once: the button is disabled before the tap's handler returns.
    {
        std::lock_guard lock(run->counter->mutex);
        showSeconds(*button, secondsTitle(run->counter->value));
        --run->counter->value;
    }
    std::weak_ptr<Run> weak = run;
    run->timer = std::make_unique<core::BackgroundTimer>(
        1.0, [counter = run->counter, weak] { fire(counter, weak); });
}

bool SmsResendCountdown::isRunning(const ui::Button& button) {
    const auto& runs = running();
    return std::any_of(runs.begin(), runs.end(),
                       [&button](const auto& run) { return run->button.get() == &button; });
}

std::size_t SmsResendCountdown::runningCount() {
    return running().size();
}
