#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace core {

// All time of the app comes from one clock: monotonic seconds for timers and animations, wall
// seconds (since 1970, UTC) for timestamps. The app runs on SystemClock; tests install a
// ManualClock and advance it.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual double now() const = 0;
    virtual double wallTime() const = 0;

    // The clock the app uses; a SystemClock unless a test has installed another.
    static std::shared_ptr<Clock> shared();
    static void setShared(std::shared_ptr<Clock> clock);
};

class SystemClock final : public Clock {
  public:
    double now() const override;
    double wallTime() const override;
};

// Time that moves only when told. Background timers on this clock tick on the thread that
// advances it, in deadline order, so a test sees the same order every run.
class ManualClock final : public Clock {
  public:
    explicit ManualClock(double wallStart = 1'800'000'000.0) : wall_(wallStart) {}
    double now() const override;
    double wallTime() const override;

    // Moves time forward to `time`, running every background tick due on the way.
    void advanceTo(double time);
    void advance(double seconds) { advanceTo(now() + seconds); }
    void setWallTime(double wall);

    // Background tick registration (used by BackgroundTimer).
    struct Ticker {
        double next;
        double interval;
        std::function<void()> tick;
        std::atomic<bool> cancelled{false};
    };
    void addTicker(std::shared_ptr<Ticker> ticker);
    // The earliest pending background tick, or a huge value when none.
    double nextTick() const;

  private:
    mutable std::recursive_mutex mutex_;
    double now_ = 0.0;
    double wall_;
    std::vector<std::shared_ptr<Ticker>> tickers_;
};

// Held while another thread produces what the app's time should not outrun: a movie's reader
// behind the play position. Time that is let pass for its own sake on a manual clock (the
// driver's `wait`, a settle moving on to the next timer) stands still while a hold is held, up to
// a limit of real time, as a fast machine's reads would take no time; the system clock heeds no
// hold. Main thread only.
class ClockHold {
  public:
    ClockHold() = default;
    ~ClockHold() { release(); }
    ClockHold(const ClockHold&) = delete;
    ClockHold& operator=(const ClockHold&) = delete;

    void hold();
    void release();
    bool isHeld() const { return held_; }

    // Whether any hold is held.
    static bool anyHeld();

  private:
    bool held_ = false;
};

}  // namespace core
