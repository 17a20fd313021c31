#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace core {

class Clock;
class ManualClock;

// A serial queue on a thread of its own.
class DispatchQueue {
  public:
    DispatchQueue();
    ~DispatchQueue();  // finishes the tasks already queued, then joins
    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    void async(std::function<void()> task);
    // A process-wide queue for short background work.
    static DispatchQueue& background();

  private:
    void loop();
    std::mutex mutex_;
    std::condition_variable signal_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::thread thread_;
};

// A repeating timer that ticks off the main thread, following Clock::shared(): on the system
// clock a thread of its own wakes every `interval`; on a manual clock the ticks run, in deadline
// order, on the thread that advances the clock. A tick hands UI work to the main run loop.
class BackgroundTimer {
  public:
    BackgroundTimer(double interval, std::function<void()> tick);
    ~BackgroundTimer();  // cancels; no tick runs after it returns
    BackgroundTimer(const BackgroundTimer&) = delete;
    BackgroundTimer& operator=(const BackgroundTimer&) = delete;

    void cancel();

  private:
    struct State;
    std::shared_ptr<State> state_;
    std::thread thread_;
};

}  // namespace core
