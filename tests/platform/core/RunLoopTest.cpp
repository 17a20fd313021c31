/*
 * Exercises the main run loop under a test harness whose manual clock moves only when the harness
 * runs the loop: one-shot, repeating, scoped and real-time timers, work posted from other threads,
 * background jobs that keep the loop busy, descriptor sources, nested runs, and the idle rules
 * that decide when waiting may stop. Tests on the fixture drive time through harness.runFor,
 * runUntil and runUntilIdle, and reset the loop where a test needs a clean state. The
 * SystemRunLoop and death tests bind the loop to the current thread themselves and run in real
 * time.
 */
#include "platform/core/RunLoop.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/Dispatch.h"
#include "support/Harness.h"

using core::RunLoop;
using testing_support::HarnessTest;

using RunLoopTest = HarnessTest;

TEST_F(RunLoopTest, TimersFireInDeadlineOrderAtTheirVirtualTime) {
    auto& loop = RunLoop::main();
    std::vector<std::pair<std::string, double>> fired;
    // note returns a callback that records its label with the virtual time it fired at; what is
    // captured by value so each callback keeps its own label.
    auto note = [&](std::string what) {
        return [&, what] { fired.emplace_back(what, harness.clock().now()); };
    };
    loop.schedule(2.0, note("b"));
    loop.schedule(0.5, note("a"));
    const auto cancelled = loop.schedule(1.0, note("never"));
    loop.schedule(2.0, note("c"));  // same deadline: scheduling order
    // Cancelled before any time passes, so never is absent from every later check.
    loop.cancel(cancelled);

    // At 1.9 only the 0.5 timer is due; the next 0.1 reaches 2.0, where b and c fire in scheduling
    // order and the clock stops exactly on the deadline.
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
    // id is captured by reference because it is assigned only after scheduleRepeating returns. At
    // 0.01 per tick, 144 ticks take 1.44 s, well inside the 5 s run, so a count of exactly 144
    // shows the self-cancel took hold.
    id = loop.scheduleRepeating(0.01, [&] {
        if (++ticks == 144) {
            loop.cancel(id);
        }
    });
    harness.runFor(5);
    EXPECT_EQ(ticks, 144);

    int scoped = 0;
    {
        // The ScopedTimer cancels the id when this block ends, a second before the timer was due.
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
    // The post is queued from the worker thread, but runUntil runs it on this thread and returns
    // true once the predicate holds.
    EXPECT_TRUE(harness.runUntil([&] { return ran.load(); }));
    worker.join();
    EXPECT_EQ(where, std::this_thread::get_id());
    // A manual clock does not move while waiting for other threads.
    EXPECT_DOUBLE_EQ(harness.clock().now(), 0.0);
}

TEST_F(RunLoopTest, BackgroundWorkKeepsTheLoopBusyUntilItsResultIsTakenOnTheLoop) {
    auto& loop = RunLoop::main();
    std::promise<void> release;
    std::thread::id workedOn;
    std::thread::id doneOn;
    int result = 0;
    // The first callable runs off the loop and its result is handed to the second on the loop
    // thread. The shared future makes the work block until the test releases it, so the busy
    // reason can be seen in the meantime.
    core::runInBackground(
        "a sum",
        [&workedOn, released = release.get_future().share()] {
            workedOn = std::this_thread::get_id();
            released.wait();
            return 42;
        },
        [&](int sum) {
            doneOn = std::this_thread::get_id();
            result = sum;
        });
    // The loop goes on while the work waits, and counts as busy for it.
    harness.runFor(1);
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(loop.isIdle());
    EXPECT_EQ(loop.busyReasons(), std::vector<std::string>{"a sum"});
    release.set_value();
    // Releasing the work lets it finish; runUntilIdle then delivers 42 on the loop, and the busy
    // reason ends with it.
    EXPECT_TRUE(harness.runUntilIdle());
    EXPECT_EQ(result, 42);
    EXPECT_NE(workedOn, std::this_thread::get_id());
    EXPECT_EQ(doneOn, std::this_thread::get_id());

    // A result the loop drops (between tests) ends the busy time all the same.
    std::promise<void> posted;
    core::runInBackground(
        "dropped", [] { return 1; }, [](int) { ADD_FAILURE() << "a dropped result is not taken"; });
    core::DispatchQueue::background().async([&posted] { posted.set_value(); });
    posted.get_future().wait();
    // reset drops the job's pending result unhandled, and isIdle shows the busy reason ended
    // anyway.
    loop.reset();
    EXPECT_TRUE(loop.isIdle());
}

TEST_F(RunLoopTest, BackgroundTimerTicksFollowTheManualClockAndStopWhenCancelled) {
    std::vector<double> ticks;  // read on the main loop, as a countdown's button would be
    {
        // The timer ticks off the loop thread, so each tick reads the clock there and posts the
        // value back to the main loop.
        core::BackgroundTimer timer(1.0, [&] {
            const double at = harness.clock().now();
            RunLoop::main().post([&ticks, at] { ticks.push_back(at); });
        });
        // Ticks come at 1, 2 and 3; the run stops at 3.5, before the fourth. Leaving the scope
        // stops the timer, so the next five seconds add none.
        harness.runFor(3.5);
        EXPECT_EQ(ticks, (std::vector<double>{1, 2, 3}));
    }
    harness.runFor(5);
    EXPECT_EQ(ticks.size(), 3u);
    // Wall time has moved 8.5 s in all (3.5 plus 5) from the value the harness starts it at.
    EXPECT_DOUBLE_EQ(harness.clock().wallTime() - 1'800'000'000.0, 8.5);
}

// No harness here: the loop is reset and bound to this thread by hand, and the last argument of
// runUntil limits the wait.
TEST(SystemRunLoop, TimersAndBackgroundTicksRunInRealTime) {
    core::RunLoop::main().reset();
    core::RunLoop::main().bindToCurrentThread();
    std::atomic<int> ticks{0};
    core::BackgroundTimer timer(0.005, [&] { ++ticks; });
    bool fired = false;
    core::RunLoop::main().schedule(0.02, [&] { fired = true; });
    EXPECT_TRUE(core::RunLoop::main().runUntil([&] { return fired && ticks >= 2; }, 10));
}

// A pipe whose read end a test watches.
struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int fds[2];
        // Non-blocking, so take returns an empty string rather than waiting when nothing is
        // buffered; close-on-exec keeps the ends out of child processes.
        EXPECT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
        read = fds[0];
        write = fds[1];
    }
    ~Pipe() {
        ::close(read);
        ::close(write);
    }
    void put(std::string_view bytes) const {
        EXPECT_EQ(::write(write, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    std::string take() const {
        char buffer[256];
        const ssize_t n = ::read(read, buffer, sizeof buffer);
        // A read of zero or less, as on an empty non-blocking pipe or at end of file, gives an
        // empty string.
        return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
    }
};

TEST_F(RunLoopTest, ASourceIsCalledOnTheLoopWhenItsDescriptorIsReadyAndCanRemoveItself) {
    auto& loop = RunLoop::main();
    Pipe pipe;
    std::vector<std::string> got;
    RunLoop::SourceId id = 0;
    // The callback receives the ready events as a bitmask; id is captured by reference so the
    // callback can unwatch itself after the second read.
    id = loop.watch(pipe.read, RunLoop::Readable, [&](unsigned ready) {
        EXPECT_EQ(ready, RunLoop::Readable);
        got.push_back(pipe.take());
        if (got.size() == 2) {
            loop.unwatch(id);
        }
    });
    std::thread writer([&] { pipe.put("first"); });
    EXPECT_TRUE(harness.runUntil([&] { return got.size() == 1; }));
    writer.join();

    // With no events the source stays registered but is not called; "second" waits in the pipe and
    // is read once Readable is set again.
    loop.setEvents(id, 0);  // watches nothing for now
    pipe.put("second");
    EXPECT_TRUE(loop.runUntilQuiet());
    EXPECT_EQ(got.size(), 1u);
    loop.setEvents(id, RunLoop::Readable);
    EXPECT_TRUE(harness.runUntil([&] { return got.size() == 2; }));

    pipe.put("third");  // removed: nobody reads it
    EXPECT_TRUE(loop.runUntilQuiet());
    EXPECT_EQ(got, (std::vector<std::string>{"first", "second"}));
    // Descriptor waits take real time; the manual clock stays at zero throughout.
    EXPECT_DOUBLE_EQ(harness.clock().now(), 0.0);
}

TEST_F(RunLoopTest, RunUntilQuietHandlesWhatIsReadyAndGivesUpOnASourceThatStaysReady) {
    auto& loop = RunLoop::main();
    Pipe pipe;
    std::vector<std::string> got;
    // The ScopedSource unwatches when it goes. The task the callback posts shows runUntilQuiet
    // also drains work queued from a source.
    const core::ScopedSource source(loop.watch(pipe.read, RunLoop::Readable, [&](unsigned) {
        got.push_back(pipe.take());
        loop.post([&] { got.emplace_back("then"); });
    }));
    loop.schedule(1, [&] { got.emplace_back("later"); });
    std::thread writer([&] { pipe.put("sent"); });
    writer.join();
    // Ready sources and posted work run without moving the manual clock, so the timer due at 1 s
    // does not fire.
    EXPECT_TRUE(loop.runUntilQuiet());
    EXPECT_EQ(got, (std::vector<std::string>{"sent", "then"})) << "what is due later waits";
    EXPECT_DOUBLE_EQ(harness.clock().now(), 0.0);

    // A source whose callback leaves its descriptor ready keeps the loop working.
    Pipe stuck;
    const core::ScopedSource stuckSource(
        loop.watch(stuck.read, RunLoop::Readable, [](unsigned) {}));
    stuck.put("never read");
    // The callback never reads, so the descriptor stays ready; runUntilQuiet gives up at its 0.05
    // limit and returns false.
    EXPECT_FALSE(loop.runUntilQuiet(0.05));
}

TEST_F(RunLoopTest, ANestedRunKeepsThePostedOrderAndDoesNotReenterASource) {
    auto& loop = RunLoop::main();
    std::vector<std::string> order;
    // The nested runFor inside a runs the tasks queued before it (b, c), then the one a queued
    // (d), all before a finishes.
    loop.post([&] {
        order.push_back("a");
        loop.post([&] { order.push_back("d"); });
        loop.runFor(0.1);  // as the driver lets time pass inside a command
        order.push_back("a done");
    });
    loop.post([&] { order.push_back("b"); });
    loop.post([&] { order.push_back("c"); });
    // runFor(0) runs what is due now without moving the clock.
    harness.runFor(0);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c", "d", "a done"}));

    // The host runs a command from the source that read it, and the command runs the loop with
    // the next command already waiting in the pipe.
    Pipe pipe;
    pipe.put("x");
    int depth = 0;
    int calls = 0;
    int deepest = 0;
    // The handler runs the loop while its byte is still unread; calls and deepest staying at 1
    // show a source is not called again from inside its own callback.
    const RunLoop::SourceId id = loop.watch(pipe.read, RunLoop::Readable, [&](unsigned) {
        ++calls;
        deepest = std::max(deepest, ++depth);
        harness.runUntil([] { return false; }, 0.05);
        pipe.take();
        --depth;
    });
    EXPECT_TRUE(harness.runUntil([&] { return calls > 0; }));
    // After the handler has read the byte, this run finds nothing ready, so calls stays at one.
    harness.runUntil([] { return false; }, 0.05);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(deepest, 1);
    loop.unwatch(id);
}

TEST_F(RunLoopTest, RealTimeTimersFireWhileTheManualClockStandsStill) {
    auto& loop = RunLoop::main();
    bool real = false;
    bool app = false;
    // The real-time timer counts real seconds; the app timer of the same delay waits on the manual
    // clock, which runUntil does not move.
    loop.scheduleRealTime(0.01, [&] { real = true; });
    loop.schedule(0.01, [&] { app = true; });
    EXPECT_TRUE(harness.runUntil([&] { return real; }));
    EXPECT_FALSE(app);
    EXPECT_DOUBLE_EQ(harness.clock().now(), 0.0);

    // Even a zero-delay real-time timer is only scheduled, not run at once, so it can still be
    // cancelled before runFor(0).
    const auto cancelled = loop.scheduleRealTime(0, [&] { real = false; });
    EXPECT_TRUE(loop.isScheduled(cancelled));
    loop.cancel(cancelled);
    harness.runFor(0);
    EXPECT_TRUE(real);
}

#ifndef NDEBUG
// Each case starts from a reset loop. A one-shot due within kIdleHorizon, a pending animation
// timer of any length and a posted task make the loop busy; repeating timers, ambient ticks and
// later one-shots do not.
TEST_F(RunLoopTest, IdleMeansNoWorkDueSoonNoAnimationAndNoBusyToken) {
    using Kind = RunLoop::TimerKind;
    auto& loop = RunLoop::main();
    const struct {
        const char* what;
        std::function<void()> arrange;
        bool idle;
    } cases[] = {
        {"nothing", [] {}, true},
        {"a one-shot due within the horizon", [&] { loop.schedule(RunLoop::kIdleHorizon, [] {}); },
         false},
        {"a one-shot due later", [&] { loop.schedule(RunLoop::kIdleHorizon + 0.1, [] {}); }, true},
        {"a repeating timer", [&] { loop.scheduleRepeating(0.1, [] {}); }, true},
        {"an ambient tick",
         [&] {
             loop.schedule(
                 0.1, [] {}, Kind::Ambient);
         },
         true},
        {"a long animation",
         [&] {
             loop.schedule(
                 5, [] {}, Kind::Animation);
         },
         false},
        {"a posted task", [&] { loop.post([] {}); }, false},
    };
    for (const auto& c : cases) {
        loop.reset();
        c.arrange();
        EXPECT_EQ(loop.isIdle(), c.idle) << c.what;
    }

    loop.reset();
    // The token keeps the loop busy under its reason until it is reset.
    auto token = loop.beginBusy("a request in flight");
    EXPECT_FALSE(loop.isIdle());
    EXPECT_EQ(loop.busyReasons(), std::vector<std::string>{"a request in flight"});
    token.reset();
    EXPECT_TRUE(loop.isIdle());

    // A cancelled animation no longer counts.
    const auto animation = loop.schedule(
        5, [] {}, Kind::Animation);
    loop.cancel(animation);
    EXPECT_TRUE(loop.isIdle());
}

TEST_F(RunLoopTest, RunUntilIdleLetsDueWorkAndAnimationsFinishAndStopsAtItsLimit) {
    using Kind = RunLoop::TimerKind;
    auto& loop = RunLoop::main();
    std::vector<std::string> fired;
    // An animation whose end starts a short step: both run; the far timer does not.
    loop.schedule(
        1.0, [&] { loop.schedule(0.3, [&] { fired.push_back("step"); }); }, Kind::Animation);
    // The animation ends at 1.0 and schedules a step due 0.3 later, inside the idle horizon, so
    // runUntilIdle runs on to 1.3. The 3.0 timer and the repeating one do not keep it busy, so it
    // stops there.
    loop.schedule(3.0, [&] { fired.push_back("far"); });
    loop.scheduleRepeating(0.25, [] {});
    EXPECT_TRUE(loop.runUntilIdle(10));
    EXPECT_EQ(fired, std::vector<std::string>{"step"});
    EXPECT_DOUBLE_EQ(harness.clock().now(), 1.3);

    // Work that never ends is given up at the limit of app time.
    std::function<void()> spin = [&] { loop.schedule(0.01, spin); };
    // Each spin schedules the next 0.01 later, always within the horizon, so runUntilIdle(2) gives
    // up at its limit with the clock near 1.3 + 2, within one step.
    spin();
    EXPECT_FALSE(loop.runUntilIdle(2));
    EXPECT_NEAR(harness.clock().now(), 3.3, 0.011);
    loop.reset();

    // Work held by a token ends on another thread: the clock waits for it.
    auto token = std::make_shared<RunLoop::BusyToken>(loop.beginBusy("a reply"));
    const double before = harness.clock().now();
    // The token is reset by a task posted from another thread; runUntilIdle waits for it in real
    // time while the manual clock stays put.
    std::thread replier([&] { loop.post([token] { token->reset(); }); });
    EXPECT_TRUE(loop.runUntilIdle(10));
    replier.join();
    EXPECT_DOUBLE_EQ(harness.clock().now(), before);
}

// The threadsafe style re-runs the test binary for each death check, which matters because the
// statement starts a thread. Scheduling or cancelling off the bound thread must trip the
// isLoopThread assertion, which is present only without NDEBUG.
TEST(RunLoopDeathTest, SchedulingOffTheLoopThreadIsCaught) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    core::RunLoop::main().bindToCurrentThread();
    auto offThread = [](auto call) { std::thread(call).join(); };
    EXPECT_DEATH(offThread([] { core::RunLoop::main().schedule(1, [] {}); }), "isLoopThread");
    EXPECT_DEATH(offThread([] { core::RunLoop::main().cancel(1); }), "isLoopThread");
}
#endif
