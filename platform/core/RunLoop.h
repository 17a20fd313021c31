#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

namespace core {

class Clock;

// The main thread's event loop. Screens, notifications, request callbacks, timers and animation
// completions all run here; other threads hand work over with post(). Time is Clock::shared().
class RunLoop {
  public:
    using TimerId = std::uint64_t;
    using Task = std::function<void()>;

    static RunLoop& main();

    // Any thread. Runs the task on the loop's thread, after the tasks posted before it.
    void post(Task task);

    // Loop thread only. A one-shot timer after `delay` seconds, or a repeating one every
    // `interval` seconds (interval > 0). Returns an id for cancel(); ids are never 0.
    TimerId schedule(double delay, Task task);
    TimerId scheduleRepeating(double interval, Task task);
    void cancel(TimerId id);
    bool isScheduled(TimerId id) const;

    // Runs posted tasks and due timers without waiting.
    void runOnce();
    // Lets `seconds` of clock time pass. On a manual clock the time is advanced timer by timer
    // (and background ticks by their deadlines), so this returns at once; on the system clock it
    // waits in real time.
    void runFor(double seconds);
    // Runs until done() holds or `timeoutSeconds` of real time have passed, waiting for work
    // posted from other threads (network replies). A manual clock is not advanced: only timers
    // already due fire. Returns done().
    bool runUntil(const std::function<bool()>& done, double timeoutSeconds = 10.0);
    // Runs until stop() (the host program's loop).
    void run();
    void stop();

    bool isLoopThread() const { return std::this_thread::get_id() == thread_; }
    // Makes the calling thread the loop's thread (tests and the host call it at start).
    void bindToCurrentThread() { thread_ = std::this_thread::get_id(); }
    // Drops every pending task and timer (between tests).
    void reset();

  private:
    RunLoop();
    struct Timer {
        double interval;  // 0 for one-shot
        Task task;
    };
    using Key = std::pair<double, TimerId>;

    bool drainPosted();
    // Fires the earliest timer due at the clock's current time; false when none is due.
    bool fireOneDueTimer();
    double nextTimerDeadline() const;
    void waitForPost(double realSeconds);

    std::thread::id thread_;
    mutable std::mutex postMutex_;
    std::condition_variable postSignal_;
    std::deque<Task> posted_;
    std::atomic<bool> hasPosted_{false};  // read without the lock while spinning
    bool stopRequested_ = false;

    std::map<Key, Timer> timers_;
    std::unordered_map<TimerId, Key> timerKeys_;
    TimerId nextId_ = 1;
};

// Owns a run-loop timer and cancels it when it goes away, so a timer dies with its owner.
class ScopedTimer {
  public:
    ScopedTimer() = default;
    explicit ScopedTimer(RunLoop::TimerId id) : id_(id) {}
    ScopedTimer(ScopedTimer&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
    ScopedTimer& operator=(ScopedTimer&& other) noexcept;
    ScopedTimer(const ScopedTimer&) = delete;
    ScopedTimer& operator=(const ScopedTimer&) = delete;
    ~ScopedTimer() { cancel(); }

    void cancel();
    bool isActive() const;
    RunLoop::TimerId id() const { return id_; }

  private:
    RunLoop::TimerId id_ = 0;
};

}  // namespace core
