#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "platform/core/RunLoop.h"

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

// Runs `work` on DispatchQueue::background(), then `done` with its result on the main run loop.
// Until `done` has run the loop counts as busy (`what` names it), so the driver's settle and the
// tests' runUntilIdle wait for the result as a person waits to see it. For work too long for the
// loop (a picture's blur): the loop only starts it and takes its result. Call it on the loop's
// thread; `done` may outlive its screen, so it holds the screen weakly.
template <class Work, class Done>
void runInBackground(std::string what, Work work, Done done) {
    auto busy = std::make_shared<RunLoop::BusyToken>(RunLoop::main().beginBusy(std::move(what)));
    DispatchQueue::background().async(
        [busy = std::move(busy), work = std::move(work), done = std::move(done)]() mutable {
            auto result = work();
            // Everything the loop must release goes to it: the token is the loop thread's.
            RunLoop::main().post([busy = std::move(busy), done = std::move(done),
                                  result = std::move(result)]() mutable {
                done(std::move(result));
                busy->reset();
            });
        });
}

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
