#include "support/Harness.h"

#include "platform/core/Paths.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Settings.h"
#include "platform/core/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Reachability.h"

namespace testing_support {

namespace {
void resetWorld() {
    // Replies to a test's requests must not reach the next test.
    if (auto* client = net::HttpClient::sharedIfMade()) {
        client->reset();
    }
    core::RunLoop::main().reset();
    core::RunLoop::main().bindToCurrentThread();
    core::UserDefaults::resetStandard();
    core::Settings::shared().reset();
    net::Reachability::shared().reset();
    net::NetworkActivityIndicator::shared().reset();
}
}  // namespace

Harness::Harness() : clock_(std::make_shared<core::ManualClock>()) {
    core::Paths::setHome(home_.path());
    core::Paths::setResources(TORNIVO_TEST_RESOURCES_DIR);
    core::Clock::setShared(clock_);
    resetWorld();
}

Harness::~Harness() {
    resetWorld();
    core::Clock::setShared(nullptr);
    core::Paths::setHome({});
    core::Paths::setResources({});
}

void Harness::runFor(double seconds) {
    core::RunLoop::main().runFor(seconds);
}

bool Harness::runUntil(const std::function<bool()>& done, double realSeconds) {
    return core::RunLoop::main().runUntil(done, realSeconds);
}

}  // namespace testing_support
