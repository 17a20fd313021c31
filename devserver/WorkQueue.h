#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace devserver {

// Threads that run tasks in the order they come, and tasks due at a time of their own. Once
// closed, a task runs at once on the thread that posts it, so nothing posted is ever dropped.
class WorkQueue {
  public:
    using Clock = std::chrono::steady_clock;

    explicit WorkQueue(std::size_t threads);
    ~WorkQueue();
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    void post(std::function<void()> task);
    void postAt(Clock::time_point when, std::function<void()> task);

    // Runs the waiting tasks (those due later at once), waits for them and ends the threads.
    void close();

  private:
    void work();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> ready_;
    std::multimap<Clock::time_point, std::function<void()>> later_;
    bool closing_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace devserver
