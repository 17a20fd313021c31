/*
 * Holds the process-wide clock behind a mutex, counts held ClockHolds, and implements the system
 * and manual clocks. A ManualClock moves its monotonic and wall time together, and as it advances
 * it runs its tickers one at a time, earliest deadline first.
 */
#include "platform/core/Clock.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace core {

namespace {
// A plain int with no lock, which is why holds are main-thread only.
int holdsHeld = 0;  // main thread only
std::mutex sharedMutex;
std::shared_ptr<Clock>& sharedSlot() {
    static std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}
}  // namespace

std::shared_ptr<Clock> Clock::shared() {
    std::lock_guard lock(sharedMutex);
    return sharedSlot();
}

void Clock::setShared(std::shared_ptr<Clock> clock) {
    std::lock_guard lock(sharedMutex);
    // A null clock installs a fresh SystemClock, so shared() never returns null.
    sharedSlot() = clock ? std::move(clock) : std::make_shared<SystemClock>();
}

void ClockHold::hold() {
    // Each object counts once however often it is held, so the count is of objects, not calls.
    if (!held_) {
        held_ = true;
        ++holdsHeld;
    }
}

void ClockHold::release() {
    if (held_) {
        held_ = false;
        --holdsHeld;
    }
}

bool ClockHold::anyHeld() {
    return holdsHeld > 0;
}

double SystemClock::now() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double SystemClock::wallTime() const {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

double ManualClock::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

double ManualClock::wallTime() const {
    std::lock_guard lock(mutex_);
    return wall_;
}

void ManualClock::setWallTime(double wall) {
    std::lock_guard lock(mutex_);
    wall_ = wall;
}

void ManualClock::addTicker(std::shared_ptr<Ticker> ticker) {
    std::lock_guard lock(mutex_);
    tickers_.push_back(std::move(ticker));
}

double ManualClock::nextTick() const {
    std::lock_guard lock(mutex_);
    double next = std::numeric_limits<double>::infinity();
    for (const auto& t : tickers_) {
        if (!t->cancelled) {
            next = std::min(next, t->next);
        }
    }
    return next;
}

void ManualClock::advanceTo(double time) {
    std::unique_lock lock(mutex_);
    for (;;) {
        // Cancelled tickers are dropped on every pass, including any cancelled by the tick just
        // run.
        std::erase_if(tickers_, [](const auto& t) { return t->cancelled.load(); });
        auto due = std::min_element(tickers_.begin(), tickers_.end(),
                                    [](const auto& a, const auto& b) { return a->next < b->next; });
        if (due == tickers_.end() || (*due)->next > time) {
            break;
        }
        auto ticker = *due;
        // Both times move to the tick's deadline. With now 10 and a ticker at 12 every 5,
        // advanceTo(20) ticks at 12 and 17, stops at 22 > 20, then moves to 20.
        wall_ += ticker->next - now_;
        now_ = std::max(now_, ticker->next);
        ticker->next += ticker->interval;
        auto tick = ticker->tick;
        // The tick runs without the lock so it can read the clock or add tickers, and the earliest
        // is searched for again afterwards.
        lock.unlock();
        tick();
        lock.lock();
    }
    // Moves the rest of the way after the last due tick.
    if (time > now_) {
        wall_ += time - now_;
        now_ = time;
    }
}

}  // namespace core
