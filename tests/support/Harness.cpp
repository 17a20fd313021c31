#include "support/Harness.h"

#include "platform/core/Bundle.h"
#include "platform/core/Paths.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Settings.h"
#include "platform/core/UserDefaults.h"
#include "platform/media/AudioSession.h"
#include "platform/media/SystemVolume.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Reachability.h"
#include "platform/services/Output.h"
#include "platform/services/Services.h"
#include "platform/ui/Application.h"
#include "platform/ui/EditMenu.h"
#include "platform/ui/Image.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/TouchDispatch.h"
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

namespace {
void resetWorld() {
    endAppContext();
    svc::resetServices();
    svc::setOutput(nullptr);
    media::AudioSession::shared().reset();
    media::SystemVolume::shared().reset();
    ui::TouchDispatch::reset();
    ui::Keyboard::shared().reset();
    ui::Image::clearNamedCache();
    ui::Application::shared().reset();
    ui::EditMenu::shared().reset();
    ui::Pasteboard::general().clear();
    // Replies to a test's requests must not reach the next test.
    if (auto* client = net::HttpClient::sharedIfMade()) {
        client->reset();
    }
    core::RunLoop::main().reset();
    core::RunLoop::main().bindToCurrentThread();
    core::UserDefaults::resetStandard();
    core::Settings::shared().reset();
    core::Bundle::main().reset();
    net::Reachability::shared().reset();
    net::NetworkActivityIndicator::shared().reset();
}
}  // namespace

Harness::Harness() : clock_(std::make_shared<core::ManualClock>()) {
    core::Paths::setHome(home_.path());
    core::Paths::setResources(TORNIVO_TEST_RESOURCES_DIR);
    core::Clock::setShared(clock_);
    // A reply a fake server holds on purpose comes only when the test releases it: the driver's
    // settle need not wait for it in real time.
    core::RunLoop::main().setRepliesHeld([] { return FakeServer::heldEverywhere() > 0; });
    resetWorld();
    startAppContext();
}

Harness::~Harness() {
    resetWorld();
    core::RunLoop::main().setRepliesHeld({});
    core::Clock::setShared(nullptr);
    core::Paths::setHome({});
    core::Paths::setResources({});
}

void Harness::relaunch() {
    endAppContext();
    svc::resetServices();
    core::UserDefaults::resetStandard();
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

bool Harness::runUntil(const std::function<bool()>& done, double realSeconds) {
    return core::RunLoop::main().runUntil(done, realSeconds);
}

}  // namespace testing_support
