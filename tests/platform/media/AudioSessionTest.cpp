// The audio session's route changes and the system volume, as the player's screens observe them.
#include "platform/media/AudioSession.h"

#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <thread>

#include "platform/core/NotificationCenter.h"
#include "platform/media/SystemVolume.h"
#include "support/Harness.h"

using media::AudioOutput;
using media::AudioSession;
using media::RouteChange;
using media::RouteChangeReason;
using media::SystemVolume;

namespace {

// Each test gets a fixture that starts observing the shared session's route-change notifications
// as it is constructed, so every change the test body causes is recorded, in order, in heard.
class AudioSessionTest : public testing_support::HarnessTest {
  protected:
    struct Heard {
        RouteChange change;
        bool onMainThread;
    };
    std::vector<Heard> heard;
    core::ObserverToken token = core::NotificationCenter::defaultCenter().addObserver(
        media::kAudioSessionRouteChangeNotification,
        [this, main = std::this_thread::get_id()](const core::Notification& n) {
            // std::any_cast throws std::bad_any_cast if the notification carries anything but a
            // RouteChange.
            heard.push_back(
                {std::any_cast<RouteChange>(n.object), std::this_thread::get_id() == main});
        },
        &AudioSession::shared());
};

TEST_F(AudioSessionTest, HeadphonesPluggedAndUnpluggedElsewhereAreToldOnTheMainLoopWithTheReason) {
    auto& session = AudioSession::shared();
    EXPECT_TRUE(session.setCategory(AudioSession::Category::Playback));
    EXPECT_EQ(session.category(), AudioSession::Category::Playback);
    EXPECT_EQ(session.currentOutput(), AudioOutput::Speaker);

    // The plugging runs on another thread, joined before any check, so the change starts off the
    // main thread; the second plug, with headphones already in, must add nothing.
    std::thread([&] {
        session.plugHeadphones();
        session.plugHeadphones();  // already in: no change
    }).join();
    EXPECT_TRUE(heard.empty()) << "delivered by the main loop only";
    harness.runUntil([&] { return !heard.empty(); });
    // Running on after the first arrival gives a duplicate from the second plug time to show up
    // before the count is checked.
    harness.runFor(0.1);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].change.reason, RouteChangeReason::NewDeviceAvailable);
    EXPECT_EQ(heard[0].change.previous, AudioOutput::Speaker);
    EXPECT_EQ(heard[0].change.current, AudioOutput::Headphones);
    EXPECT_EQ(session.currentOutput(), AudioOutput::Headphones);

    session.unplugHeadphones();
    session.unplugHeadphones();
    harness.runFor(0.1);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].change.reason, RouteChangeReason::OldDeviceUnavailable);
    // Pins the enum's underlying value, not only its name.
    EXPECT_EQ(static_cast<int>(heard[1].change.reason), 2);
    EXPECT_EQ(heard[1].change.current, AudioOutput::Speaker);
    EXPECT_TRUE(heard[0].onMainThread && heard[1].onMainThread);
}

TEST_F(AudioSessionTest, TheSystemVolumeStaysWithinItsBoundsAndTellsRealChanges) {
    auto& volume = SystemVolume::shared();
    EXPECT_EQ(volume.volume(), SystemVolume::kStartVolume);
    std::vector<double> told;
    auto observing = core::NotificationCenter::defaultCenter().addObserver(
        media::kSystemVolumeDidChangeNotification,
        [&](const core::Notification& n) { told.push_back(std::any_cast<double>(n.object)); },
        &volume);

    struct Step {
        double set;
        double expected;
    };
    // Traced: 0.75 is told; 0.75 again is no change; 1.4 and 1.2 both clamp to 1.0, told once;
    // -0.5 clamps to 0.0; 0.01 is told; NaN is ignored and leaves 0.01, untold. Hence the four
    // values expected below.
    const Step steps[] = {{0.75, 0.75}, {0.75, 0.75}, {1.4, 1.0},          {1.2, 1.0},
                          {-0.5, 0.0},  {0.01, 0.01}, {std::nan(""), 0.01}};
    for (const auto& step : steps) {
        volume.setVolume(step.set);
        EXPECT_EQ(volume.volume(), step.expected) << step.set;
    }
    EXPECT_EQ(told, (std::vector<double>{0.75, 1.0, 0.0, 0.01}));
}

}  // namespace
