/*
 * Runs posted tasks on a pool of worker threads. A ready deque and a time-keyed container of
 * delayed tasks are shared under one mutex and condition variable. Workers move due delayed tasks
 * to the front of the ready deque, run ready tasks with the lock released, and otherwise sleep
 * until a post or the earliest due time. close stops new queuing, turns every delayed task into a
 * ready one, and joins the workers once they have drained the deque. Any later post runs on the
 * caller's thread.
 */
#include "devserver/WorkQueue.h"

#include <algorithm>

namespace devserver {

WorkQueue::WorkQueue(std::size_t threads) {
    // At least one worker is started, even when threads is 0.
    for (std::size_t i = 0; i < std::max<std::size_t>(threads, 1); ++i) {
        threads_.emplace_back([this] { work(); });
    }
}

WorkQueue::~WorkQueue() {
    close();
}

void WorkQueue::post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        if (!closing_) {
            ready_.push_back(std::move(task));
            changed_.notify_one();
            return;
        }
    }
    // Once closing, the task runs right away on the posting thread, outside the lock.
    task();
}

void WorkQueue::postAt(Clock::time_point when, std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        if (!closing_) {
            later_.emplace(when, std::move(task));
            changed_.notify_one();
            return;
        }
    }
    task();
}

void WorkQueue::close() {
    {
        std::lock_guard lock(mutex_);
        if (closing_) {
            return;
        }
        closing_ = true;
        // Delayed tasks run early during shutdown instead of waiting for their time.
        for (auto& [when, task] : later_) {
            ready_.push_back(std::move(task));
        }
        later_.clear();
        changed_.notify_all();
    }
    // Joining happens outside the lock, because the workers need it to drain the deque.
    for (auto& thread : threads_) {
        thread.join();
    }
    threads_.clear();
}

void WorkQueue::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // What is due goes first: it is short (a paused reply going on) and late already.
        while (!later_.empty() && later_.begin()->first <= Clock::now()) {
            // Pushing to the front reverses due tasks found together: with two due at t1 and t2,
            // the t2 task runs first.
            ready_.push_front(std::move(later_.begin()->second));
            later_.erase(later_.begin());
        }
        if (!ready_.empty()) {
            auto task = std::move(ready_.front());
            ready_.pop_front();
            lock.unlock();
            task();
            lock.lock();
            continue;
        }
        // closing_ is checked only once the deque is empty, so every queued task runs before a
        // worker returns.
        if (closing_) {
            return;
        }
        if (later_.empty()) {
            // A spurious wakeup is harmless, since the loop rechecks everything.
            changed_.wait(lock);
        } else {
            const auto due = later_.begin()->first;  // the node may go while this waits
            changed_.wait_until(lock, due);
        }
    }
}

}  // namespace devserver
