#include "platform/core/RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/core/Clock.h"
#include "platform/core/Dispatch.h"
#include "support/Harness.h"

using core::RunLoop;
using testing_support::HarnessTest;

using RunLoopTest = HarnessTest;

TEST_F(RunLoopTest, TimersFireInDeadlineOrderAtTheirVirtualTime) {
    auto& loop = RunLoop::main();
    std::vector<std::pair<std::string, double>> fired;
    auto note = [&](std::string what) {
        return [&, what] { fired.emplace_back(what, harness.clock().now()); };
    };
    loop.schedule(2.0, note("b"));
    loop.schedule(0.5, note("a"));
    const auto cancelled = loop.schedule(1.0, note("never"));
    loop.schedule(2.0, note("c"));  // same deadline: scheduling order
    loop.cancel(cancelled);

    harness.runFor(1.9);
    EXPECT_EQ(fired, (std::vector<std::pair<std::string, double>>{{"a", 0.5}}));
    harness.runFor(0.1);
    EXPECT_EQ(fired.size(), 3u);
    EXPECT_EQ(fired[1], (std::pair<std::string, double>{"b", 2.0}));
    EXPECT_EQ(fired[2].first, "c");
    EXPECT_DOUBLE_EQ(harness.clock().now(), 2.0);
}

TEST_F(RunLoopTest, RepeatingTimerCanCancelItselfAndScopedTimerCancelsOnDestruction) {
    auto& loop = RunLoop::main();
    int ticks = 0;
    RunLoop::TimerId id = 0;
    id = loop.scheduleRepeating(0.01, [&] {
        if (++ticks == 144) {
            loop.cancel(id);
        }
    });
    harness.runFor(5);
    EXPECT_EQ(ticks, 144);

    int scoped = 0;
    {
        core::ScopedTimer timer(loop.schedule(1, [&] { ++scoped; }));
        EXPECT_TRUE(timer.isActive());
    }
    harness.runFor(2);
    EXPECT_EQ(scoped, 0);
}

TEST_F(RunLoopTest, WorkPostedFromAnotherThreadRunsOnTheLoopThread) {
    std::atomic<bool> ran{false};
    std::thread::id where;
    std::thread worker([&] {
        RunLoop::main().post([&] {
            where = std::this_thread::get_id();
            ran = true;
        });
    });
    EXPECT_TRUE(harness.runUntil([&] { return ran.load(); }));
    worker.join();
    EXPECT_EQ(where, std::this_thread::get_id());
    // A manual clock does not move while waiting for other threads.
    EXPECT_DOUBLE_EQ(harness.clock().now(), 0.0);
}

TEST_F(RunLoopTest, BackgroundTimerTicksFollowTheManualClockAndStopWhenCancelled) {
    std::vector<double> ticks;  // read on the main loop, as a countdown's button would be
    {
        core::BackgroundTimer timer(1.0, [&] {
            const double at = harness.clock().now();
            RunLoop::main().post([&ticks, at] { ticks.push_back(at); });
        });
        harness.runFor(3.5);
        EXPECT_EQ(ticks, (std::vector<double>{1, 2, 3}));
    }
    harness.runFor(5);
    EXPECT_EQ(ticks.size(), 3u);
    EXPECT_DOUBLE_EQ(harness.clock().wallTime() - 1'800'000'000.0, 8.5);
}

TEST(SystemRunLoop, TimersAndBackgroundTicksRunInRealTime) {
    core::RunLoop::main().reset();
    core::RunLoop::main().bindToCurrentThread();
    std::atomic<int> ticks{0};
    core::BackgroundTimer timer(0.005, [&] { ++ticks; });
    bool fired = false;
    core::RunLoop::main().schedule(0.02, [&] { fired = true; });
    EXPECT_TRUE(core::RunLoop::main().runUntil([&] { return fired && ticks >= 2; }, 10));
}
