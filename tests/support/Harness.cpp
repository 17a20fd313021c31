#include "support/Harness.h"

#include <algorithm>
#include <chrono>

#include "platform/core/Paths.h"
#include "platform/core/PlatformContext.h"
#include "platform/core/RunLoop.h"
#include "platform/net/Reachability.h"
#include "support/FakeServer.h"

namespace testing_support {

namespace {

AppContextHooks appContext;

void startAppContext() {
    if (appContext.start) {
        appContext.start();
    }
}

void endAppContext() {
    if (appContext.end) {
        appContext.end();
    }
}

}  // namespace

void setAppContextHooks(AppContextHooks hooks) {
    appContext = hooks;
}

Harness::Harness() : clock_(std::make_shared<core::ManualClock>()) {
    core::Paths::setHome(home_.path());
    core::Paths::setResources(TORNIVO_TEST_RESOURCES_DIR);
    core::Clock::setShared(clock_);
    platform_ = std::make_unique<core::PlatformContext>();
    // A reply a fake server holds on purpose comes only when the test releases it: the driver's
    // settle need not wait for it in real time.
    core::RunLoop::main().setRepliesHeld([] { return FakeServer::heldEverywhere() > 0; });
    startAppContext();
}

Harness::~Harness() {
    endAppContext();
    platform_.reset();
    core::RunLoop::main().setRepliesHeld({});
    core::Clock::setShared(nullptr);
    core::Paths::setHome({});
    core::Paths::setResources({});
}

void Harness::relaunch() {
    endAppContext();
    platform_->relaunch();
    startAppContext();
}

void Harness::runFor(double seconds) {
    core::RunLoop::main().runFor(seconds);
}

bool Harness::runUntilIdle(double limit) {
    auto& loop = core::RunLoop::main();
    if (FakeServer::heldEverywhere() > 0) {
        // A reply held on purpose keeps the app busy until its time-out: the rest gets a short
        // real while, as in any test of a stalled peer.
        return runUntil([&] { return loop.isIdle(); }, 0.3);
    }
    return loop.runUntilIdle(limit);
}

bool Harness::runUntilQuiet(const FakeServer& server, size_t kept, double limit) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration<double>(limit);
    const auto left = [&] {
        return std::max(0.0, std::chrono::duration<double>(deadline - Clock::now()).count());
    };
    auto& loop = core::RunLoop::main();
    const auto& indicator = net::NetworkActivityIndicator::shared();
    const auto quiet = [&] {
        return loop.isIdle() && server.isIdle() && indicator.requestsInFlight() <= kept;
    };
    for (;;) {
        if (!runUntilIdle(left())) {
            return false;
        }
        // The server answers on threads of its own; the app's requests end on its loop.
        if (!server.waitUntilIdle(left()) ||
            !runUntil([&] { return indicator.requestsInFlight() <= kept; }, left()) ||
            !loop.runUntilQuiet(left())) {
            return false;
        }
        if (quiet()) {
            return true;
        }
        if (left() <= 0) {
            return false;
        }
    }
}

bool Harness::runUntil(const std::function<bool()>& done, double realSeconds) {
    return core::RunLoop::main().runUntil(done, realSeconds);
}

}  // namespace testing_support
