#include "platform/core/RunLoop.h"

#include <chrono>
#include <limits>

#include "platform/core/Clock.h"

namespace core {

namespace {
constexpr double kForever = std::numeric_limits<double>::infinity();
constexpr double kSpinSeconds = 100e-6;

double realNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

RunLoop& RunLoop::main() {
    static RunLoop loop;
    return loop;
}

RunLoop::RunLoop() : thread_(std::this_thread::get_id()) {}

void RunLoop::post(Task task) {
    {
        std::lock_guard lock(postMutex_);
        posted_.push_back(std::move(task));
        hasPosted_.store(true, std::memory_order_release);
    }
    postSignal_.notify_all();
}

RunLoop::TimerId RunLoop::schedule(double delay, Task task) {
    const TimerId id = nextId_++;
    const Key key{Clock::shared()->now() + (delay > 0 ? delay : 0), id};
    timers_.emplace(key, Timer{0.0, std::move(task)});
    timerKeys_.emplace(id, key);
    return id;
}

RunLoop::TimerId RunLoop::scheduleRepeating(double interval, Task task) {
    const TimerId id = schedule(interval, std::move(task));
    timers_.at(timerKeys_.at(id)).interval = interval > 1e-6 ? interval : 1e-6;
    return id;
}

void RunLoop::cancel(TimerId id) {
    const auto it = timerKeys_.find(id);
    if (it == timerKeys_.end()) {
        return;
    }
    timers_.erase(it->second);
    timerKeys_.erase(it);
}

bool RunLoop::isScheduled(TimerId id) const {
    return timerKeys_.count(id) != 0;
}

bool RunLoop::drainPosted() {
    std::deque<Task> batch;
    {
        std::lock_guard lock(postMutex_);
        batch.swap(posted_);
        hasPosted_.store(false, std::memory_order_relaxed);
    }
    for (auto& task : batch) {
        task();
    }
    return !batch.empty();
}

bool RunLoop::fireOneDueTimer() {
    if (timers_.empty()) {
        return false;
    }
    auto it = timers_.begin();
    const double now = Clock::shared()->now();
    if (it->first.first > now) {
        return false;
    }
    const TimerId id = it->first.second;
    Timer timer = std::move(it->second);
    timers_.erase(it);
    timerKeys_.erase(id);
    if (timer.interval > 0) {
        // Re-armed before it runs, so the task may cancel itself.
        const Key key{now + timer.interval, id};
        timers_.emplace(key, Timer{timer.interval, timer.task});
        timerKeys_.emplace(id, key);
    }
    timer.task();
    return true;
}

double RunLoop::nextTimerDeadline() const {
    return timers_.empty() ? kForever : timers_.begin()->first.first;
}

void RunLoop::runOnce() {
    bool worked = true;
    while (worked) {
        worked = drainPosted();
        worked = fireOneDueTimer() || worked;
    }
}

void RunLoop::waitForPost(double realSeconds) {
    // A reply often follows within microseconds (loopback, a worker finishing): look for it
    // briefly before paying for a sleep and a wake-up.
    const double spinUntil = realNow() + std::min(realSeconds, kSpinSeconds);
    while (realNow() < spinUntil) {
        if (hasPosted_.load(std::memory_order_acquire)) {
            return;
        }
        std::this_thread::yield();
    }
    std::unique_lock lock(postMutex_);
    if (!posted_.empty() || stopRequested_ || realSeconds <= 0) {
        return;
    }
    if (realSeconds == kForever) {
        postSignal_.wait(lock, [&] { return !posted_.empty() || stopRequested_; });
    } else {
        postSignal_.wait_for(lock, std::chrono::duration<double>(realSeconds),
                             [&] { return !posted_.empty() || stopRequested_; });
    }
}

void RunLoop::runFor(double seconds) {
    auto clock = Clock::shared();
    const double deadline = clock->now() + seconds;
    auto* manual = dynamic_cast<ManualClock*>(clock.get());
    for (;;) {
        runOnce();
        const double now = clock->now();
        if (now >= deadline) {
            return;
        }
        double next = std::min(nextTimerDeadline(), deadline);
        if (manual) {
            manual->advanceTo(std::min(next, manual->nextTick()));
        } else {
            waitForPost(next - now);
        }
    }
}

bool RunLoop::runUntil(const std::function<bool()>& done, double timeoutSeconds) {
    auto clock = Clock::shared();
    const bool manual = dynamic_cast<ManualClock*>(clock.get()) != nullptr;
    const double realDeadline = realNow() + timeoutSeconds;
    for (;;) {
        runOnce();
        if (done()) {
            return true;
        }
        const double realLeft = realDeadline - realNow();
        if (realLeft <= 0) {
            return false;
        }
        double wait = realLeft;
        if (!manual) {
            wait = std::min(wait, std::max(0.0, nextTimerDeadline() - clock->now()));
        }
        waitForPost(wait);
    }
}

void RunLoop::run() {
    {
        std::lock_guard lock(postMutex_);
        stopRequested_ = false;
    }
    auto clock = Clock::shared();
    for (;;) {
        runOnce();
        {
            std::lock_guard lock(postMutex_);
            if (stopRequested_) {
                stopRequested_ = false;
                return;
            }
        }
        const double next = nextTimerDeadline();
        waitForPost(next == kForever ? kForever : std::max(0.0, next - clock->now()));
    }
}

void RunLoop::stop() {
    {
        std::lock_guard lock(postMutex_);
        stopRequested_ = true;
    }
    postSignal_.notify_all();
}

void RunLoop::reset() {
    std::deque<Task> dropped;  // destroyed outside the lock: captures may post
    {
        std::lock_guard lock(postMutex_);
        dropped.swap(posted_);
        hasPosted_.store(false, std::memory_order_relaxed);
        stopRequested_ = false;
    }
    timers_.clear();
    timerKeys_.clear();
}

ScopedTimer& ScopedTimer::operator=(ScopedTimer&& other) noexcept {
    if (this != &other) {
        cancel();
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void ScopedTimer::cancel() {
    if (id_ != 0) {
        RunLoop::main().cancel(id_);
        id_ = 0;
    }
}

bool ScopedTimer::isActive() const {
    return id_ != 0 && RunLoop::main().isScheduled(id_);
}

}  // namespace core
