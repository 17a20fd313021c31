/*
 * Implements a serial queue whose one worker thread drains a deque under a mutex and condition
 * variable, and a repeating timer that either registers a ticker with a ManualClock or runs its
 * own thread against steady_clock. The timer's State is shared with that thread or ticker, so it
 * lives as long as either needs it.
 */
#include "platform/core/Dispatch.h"

#include <chrono>

#include "platform/core/Clock.h"

namespace core {

// thread_ is the last member, so the mutex, signal and task list already exist when loop() starts.
DispatchQueue::DispatchQueue() : thread_([this] { loop(); }) {}

DispatchQueue::~DispatchQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    signal_.notify_all();
    thread_.join();
}

void DispatchQueue::async(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    signal_.notify_all();
}

DispatchQueue& DispatchQueue::background() {
    static DispatchQueue queue;
    return queue;
}

void DispatchQueue::loop() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            signal_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
            // A stop only ends the loop once the queue is empty, so queued tasks still run before
            // the join.
            if (tasks_.empty()) {
                return;
            }
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        // Runs outside the lock, so a task may queue more tasks.
        task();
    }
}

struct BackgroundTimer::State {
    std::mutex mutex;
    std::condition_variable signal;
    bool cancelled = false;
    std::shared_ptr<ManualClock::Ticker> ticker;  // on a manual clock
};

BackgroundTimer::BackgroundTimer(double interval, std::function<void()> tick)
    : state_(std::make_shared<State>()) {
    auto clock = Clock::shared();
    if (auto* manual = dynamic_cast<ManualClock*>(clock.get())) {
        // The ticker holds the state weakly, so the clock's ticker list does not keep it alive;
        // once the timer is gone its ticks do nothing.
        std::weak_ptr<State> weak = state_;
        state_->ticker = std::make_shared<ManualClock::Ticker>();
        state_->ticker->next = manual->now() + interval;
        state_->ticker->interval = interval;
        state_->ticker->tick = [weak, tick = std::move(tick)] {
            const auto state = weak.lock();
            if (state && !state->ticker->cancelled) {
                tick();
            }
        };
        manual->addTicker(state_->ticker);
        return;
    }
    thread_ = std::thread([state = state_, interval, tick = std::move(tick)] {
        using namespace std::chrono;
        // Deadlines are counted from the start, not from each tick's end: with interval 1 the
        // ticks fall at 1, 2, 3 s even when a tick takes 0.3 s.
        auto next =
            steady_clock::now() + duration_cast<steady_clock::duration>(duration<double>(interval));
        for (;;) {
            {
                std::unique_lock lock(state->mutex);
                // True means cancelled, which ends the thread; a timeout means the deadline
                // passed, so it ticks.
                if (state->signal.wait_until(lock, next, [&] { return state->cancelled; })) {
                    return;
                }
            }
            tick();
            next += duration_cast<steady_clock::duration>(duration<double>(interval));
        }
    });
}

BackgroundTimer::~BackgroundTimer() {
    cancel();
    if (thread_.joinable()) {
        // Joining its own thread would deadlock; the detached thread keeps its own copy of the
        // state.
        if (thread_.get_id() == std::this_thread::get_id()) {
            thread_.detach();  // destroyed from its own tick
        } else {
            thread_.join();
        }
    }
}

void BackgroundTimer::cancel() {
    {
        std::lock_guard lock(state_->mutex);
        // Set under the mutex so the waiting thread cannot check the flag and then miss the
        // notify.
        state_->cancelled = true;
    }
    state_->signal.notify_all();
    if (state_->ticker) {
        // The ticker's flag makes its closure skip and advanceTo drop it.
        state_->ticker->cancelled = true;
    }
}

}  // namespace core
