#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/core/Clock.h"
#include "platform/core/PlatformContext.h"
#include "support/TempHome.h"

namespace testing_support {

class FakeServer;

// What starts a fresh app context (the app's own services, each made again on first use, from
// the current home) and what ends the current one: the app's test support installs both
// (support/AppWorld.cpp); a platform test has neither.
struct AppContextHooks {
    void (*start)() = nullptr;
    void (*end)() = nullptr;
};
void setAppContextHooks(AppContextHooks hooks);

// A clean world for one test: a temporary home (Documents/, Library/...), the shipped resources,
// a manual clock installed as the app's clock, a platform context of its own (an empty main run
// loop, fresh user defaults and settings, the network reachable through Wi-Fi, the activity
// indicator off ...) and a fresh app context. Both contexts end with the test, the app's first.
class Harness {
  public:
    Harness();
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    core::ManualClock& clock() { return *clock_; }
    const std::filesystem::path& home() const { return home_.path(); }

    // As if the app were quit and started again in the same home: a new app context (the
    // signed-in user, the database connection ...), and the service stand-ins and the user
    // defaults made afresh (core::PlatformContext::relaunch). References to the services that
    // went are no longer valid.
    void relaunch();

    // Lets virtual time pass on the main run loop (timers and background ticks fire in order).
    void runFor(double seconds);
    // Runs the main loop until done() holds, waiting up to `realSeconds` for other threads.
    bool runUntil(const std::function<bool()>& done, double realSeconds = 10.0);
    // Runs the main loop until the app is idle as the driver means it (core::RunLoop::isIdle: no
    // reply it waits on in flight, no animation, no one-shot work due within half a second):
    // the manual clock moves on through that work, and replies are waited for in real time, up
    // to `limit` seconds of each. While a fake server holds a reply, it only runs the loop for a
    // short real while (the held reply would end in its time-out). Returns whether it is idle.
    bool runUntilIdle(double limit = 10.0);
    // Before a check that nothing happened (no request sent, no reply heard, no transfer moved):
    // runs until the app and `server` are quiet, by events rather than for a time: the app idle
    // (runUntilIdle), `server` answering nothing but what it holds on purpose, no request of the
    // app's in flight but the `kept` ones a test keeps there (a paused transfer, a held reply),
    // and whatever the server has sent read and handled (core::RunLoop::runUntilQuiet). Returns
    // whether it got there within `limit` real seconds.
    bool runUntilQuiet(const FakeServer& server, size_t kept = 0, double limit = 10.0);

  private:
    TempDir home_;
    std::shared_ptr<core::ManualClock> clock_;
    std::unique_ptr<core::PlatformContext> platform_;
};

// A GoogleTest fixture holding a Harness.
class HarnessTest : public ::testing::Test {
  protected:
    Harness harness;
};

}  // namespace testing_support
