#pragma once

#include <poll.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace core {

class Clock;

// The main thread's event loop. Screens, notifications, request callbacks, timers, animation
// completions and file-descriptor sources all run here; other threads hand work over with post().
// Timers follow Clock::shared(), except real-time timers (scheduleRealTime), which follow the
// steady clock whatever the app's clock is.
//
// The loop sleeps in poll(2) on its sources, a wake-up descriptor (post(), wakeUp(), stop()) and
// the next deadline; on a manual clock (tests) only real-time deadlines bound the sleep, and
// runFor() moves the clock instead of sleeping.
//
// Re-entrant runs: code running on the loop may run the loop itself (runOnce, runFor, runUntil):
// the driver lets time pass inside a command, and the host runs commands from a source's
// callback. A nested run goes on where the outer one stands:
//   - posted tasks still run one at a time in the order they were posted, whichever run takes
//     them; a task is never run twice;
//   - a timer fires once per deadline; a repeating timer is re-armed before its task runs;
//   - a source is not re-entered: while its callback runs, nested runs leave its descriptor out
//     of their polls (its readiness waits for the callback to return), and readiness seen by an
//     outer run is dropped if a nested run has called the source since;
//   - sources, timers and tasks may be added and removed from any callback, nested or not.
// Only run() (the host's) answers stop(). Nested runs must not call run() or reset().
class RunLoop {
  public:
    using TimerId = std::uint64_t;
    using SourceId = std::uint64_t;
    using Task = std::function<void()>;

    // What a source waits for (a mask of Readable and Writable), and what its callback is told:
    // the asked-for events that are ready, with Hangup added on an error or a hang-up (then the
    // asked-for events are reported too, so that the next read or write sees the condition).
    enum Io : unsigned { Readable = 1u << 0, Writable = 1u << 1, Hangup = 1u << 2 };
    using IoCallback = std::function<void(unsigned ready)>;

    static RunLoop& main();
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // Any thread. Runs the task on the loop's thread, after the tasks posted before it.
    void post(Task task);
    // Any thread. Wakes a waiting loop so that it looks at its conditions again (a runUntil
    // whose done() reads state that another thread changes without posting).
    void wakeUp();

    // What a one-shot timer means for idleness (see isIdle()).
    enum class TimerKind {
        Work,       // busy once it is due within kIdleHorizon
        Animation,  // an animation or transition: busy until it fires (or is cancelled)
        Ambient,    // a tick of a clock or a media stream: never busy
    };

    // Loop thread only. A one-shot timer after `delay` seconds, or a repeating one every
    // `interval` seconds (interval > 0). Returns an id for cancel(); ids are never 0.
    TimerId schedule(double delay, Task task, TimerKind kind = TimerKind::Work);
    // A repeating timer is never busy unless it is an Animation's steps (a scroll running).
    TimerId scheduleRepeating(double interval, Task task, TimerKind kind = TimerKind::Ambient);
    // Loop thread only. A one-shot timer after `delay` seconds of real (steady) time, whatever
    // the app's clock: for the time-outs of I/O libraries (libcurl's own timer), which must run
    // while a test's manual clock stands still. runOnce() fires it once due; runUntil() and
    // run() wait for it.
    TimerId scheduleRealTime(double delay, Task task);
    void cancel(TimerId id);
    bool isScheduled(TimerId id) const;

    // Loop thread only. Calls `callback` on the loop when `fd` is ready for `events` (a mask of
    // Io; 0 watches nothing for now). The descriptor stays the caller's: unwatch() it before
    // closing it. A callback may change or remove any source, its own included.
    [[nodiscard]] SourceId watch(int fd, unsigned events, IoCallback callback);
    void setEvents(SourceId id, unsigned events);
    void unwatch(SourceId id);

    // Runs posted tasks and due timers, and the callbacks of sources ready now, without waiting.
    void runOnce();
    // Lets `seconds` of clock time pass. On a manual clock the time is advanced timer by timer
    // (and background ticks by their deadlines), so this returns at once; on the system clock it
    // waits in real time.
    void runFor(double seconds);
    // Runs until done() holds or `timeoutSeconds` of real time have passed, waiting for sources
    // (network replies) and work posted from other threads. A manual clock is not advanced: only
    // timers already due fire, and real-time timers. Returns done().
    bool runUntil(const std::function<bool()>& done, double timeoutSeconds = 10.0);
    // Runs until stop() (the host program's loop).
    void run();
    // Runs until a turn finds nothing to do: no task posted, no timer due (a manual clock is not
    // moved), no source ready, so that what a peer has sent by now has been read and handled.
    // Tests check that nothing happened after it. False when the loop still works after
    // `realSeconds` of real time.
    bool runUntilQuiet(double realSeconds = 10.0);

    // ---- idleness: whether the app has settled, so that a person (or a script) may act.
    //
    // Busy means: a task is posted; work the app waits on runs off the loop's timers (a
    // BusyToken is held: a request in flight); an animation or transition is running; or a
    // one-shot Work timer is due within kIdleHorizon (a tap waiting for a double tap, a popup
    // about to go). Repeating timers, Ambient and real-time timers never count.
    static constexpr double kIdleHorizon = 0.5;

    // Held while work the app waits on is under way; released (destroyed or reset) when it
    // ends. Loop thread only. `what` names it in busyReasons().
    class BusyToken {
      public:
        BusyToken() = default;
        BusyToken(BusyToken&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
        BusyToken& operator=(BusyToken&& other) noexcept;
        BusyToken(const BusyToken&) = delete;
        BusyToken& operator=(const BusyToken&) = delete;
        ~BusyToken() { reset(); }
        void reset();
        bool isHeld() const { return id_ != 0; }

      private:
        friend class RunLoop;
        explicit BusyToken(std::uint64_t id) : id_(id) {}
        std::uint64_t id_ = 0;
    };
    [[nodiscard]] BusyToken beginBusy(std::string what);

    bool isIdle() const;
    // What keeps the loop busy now, in a few words each ("a request in flight", "an
    // animation", "a timer due in 0.3 s"); empty when idle.
    std::vector<std::string> busyReasons() const;
    // Runs until idle or until `limit` seconds of app time have passed. On the system clock it
    // waits in real time. On a manual clock it waits (real time, up to `limit` seconds) for work
    // held by BusyTokens, which ends on other threads, and otherwise moves the clock to the next
    // timer. Returns isIdle().
    bool runUntilIdle(double limit);
    // Tests whose peer holds a reply on purpose say so through `held` (true while one is held):
    // runUntilIdle then waits for replies only kHeldReplyWait real seconds before it moves the
    // clock on, since the held reply comes only when the test releases it.
    static constexpr double kHeldReplyWait = 0.3;
    void setRepliesHeld(std::function<bool()> held) { repliesHeld_ = std::move(held); }
    // The deadline of the next timer on the app's clock (any kind), or infinity.
    double nextDeadline() const { return nextTimerDeadline(); }
    // The deadline of the next one-shot timer that is not Ambient (work that may change what
    // shows: a popup going by itself), or infinity.
    double nextWorkDeadline() const;
    // Any thread.
    void stop();

    bool isLoopThread() const { return std::this_thread::get_id() == thread_; }
    // Makes the calling thread the loop's thread (tests and the host call it at start).
    void bindToCurrentThread() { thread_ = std::this_thread::get_id(); }
    // Drops every pending task and timer (a platform context's start and end). Sources stay:
    // their owners remove them.
    void reset();

  private:
    RunLoop();
    struct Timer {
        double interval;  // 0 for one-shot
        Task task;
        TimerKind kind = TimerKind::Work;
    };
    using Key = std::pair<double, TimerId>;  // deadline, id
    using Timers = std::map<Key, Timer>;
    struct Source {
        int fd;
        unsigned events;
        IoCallback callback;
        bool running = false;        // its callback is on the stack
        std::uint64_t lastTurn = 0;  // the poll whose readiness it was last called for
        size_t slot = 0;             // its entry in polled_ (0: none)
    };

    // Runs posted tasks and due timers until none is left; false when there was none.
    bool runPending();
    bool runPostedTasks();
    // Fires the earliest timer due (app clock, then real time); false when none is due.
    bool fireOneDueTimer();
    double nextTimerDeadline() const;  // on the app's clock
    double realTimerWait() const;      // real seconds until the next real-time timer
    // Polls the sources and the wake-up descriptor for up to `realSeconds` (0: only looks) and
    // runs the callbacks of the ready sources. True when a callback ran or work was posted.
    bool waitForEvents(double realSeconds);
    void rebuildPolled();
    void setPolled(const Source& source);
    bool stopRequested();

    std::thread::id thread_;

    // Posting, from any thread.
    std::mutex postMutex_;
    std::deque<Task> posted_;
    std::atomic<bool> hasPosted_{false};    // read without the lock by the loop
    std::atomic<bool> wakePending_{false};  // the wake-up descriptor has been written to
    bool stopRequested_ = false;            // under postMutex_
    int wakeFd_ = -1;                       // an eventfd

    // The loop thread's.
    std::deque<Task> ready_;  // taken from posted_, run one at a time (nested runs share it)
    Timers timers_;           // on the app's clock
    Timers realTimers_;       // on the steady clock
    struct TimerKey {
        bool real;
        Key key;
    };
    std::unordered_map<TimerId, TimerKey> timerKeys_;
    TimerId nextTimerId_ = 1;
    std::map<SourceId, std::shared_ptr<Source>> sources_;  // in the order they were added
    SourceId nextSourceId_ = 1;
    std::vector<pollfd> polled_;       // [0] is the wake-up descriptor
    std::vector<SourceId> polledIds_;  // the source of each entry of polled_
    bool polledStale_ = true;          // sources were added or removed since rebuildPolled()
    std::uint64_t turn_ = 0;           // polls so far

    std::map<std::uint64_t, std::string> busy_;  // held BusyTokens and what they are
    std::function<bool()> repliesHeld_;
    std::uint64_t nextBusyId_ = 1;
    size_t animations_ = 0;  // Animation timers pending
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

// Owns a source of the main loop and removes it when it goes away.
class ScopedSource {
  public:
    ScopedSource() = default;
    explicit ScopedSource(RunLoop::SourceId id) : id_(id) {}
    ScopedSource(ScopedSource&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
    ScopedSource& operator=(ScopedSource&& other) noexcept;
    ScopedSource(const ScopedSource&) = delete;
    ScopedSource& operator=(const ScopedSource&) = delete;
    ~ScopedSource() { remove(); }

    void remove();
    RunLoop::SourceId id() const { return id_; }

  private:
    RunLoop::SourceId id_ = 0;
};

}  // namespace core
