// Taps, pans, the bars, full screen and the lock on the player view, and the overlay itself.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "PlayerFixture.h"
#include "platform/driver/ScreenText.h"
#include "platform/media/SystemVolume.h"

namespace video_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Drives the player view through taps, pans, slider touches, the full-screen and lock buttons and
// device turns, on the harness's manual clock, and checks the bars, labels, timer and system
// volume and brightness that result. Each PlayerGestures test first calls playing(), which loads a
// served movie and waits out the show animation, so the bars start fully shown. Touches go through
// ui::TouchDispatch at points converted by at(), or straight into the player's handlers. The
// Overlay fixture builds the controller view alone and lays it out once, so its frames, menu and
// reset methods can be checked without a player. The thirty-second movie outlasts the seven-second
// hide delay, so the bars can hide while it still plays.
const media::DemoMovieParameters kThirtySeconds{
    .width = 64, .height = 48, .seconds = 30, .frameRate = 5};

class PlayerGestures : public PlayerFixture {
  protected:
    // Playing, with the bars shown and their animation over.
    void playing(const media::DemoMovieParameters& demo = kFourSeconds) {
        // The ASSERT stops only this helper, so a failed load still lets the calling test run on
        // against a player that never loaded.
        ASSERT_TRUE(startedAndLoaded(serve("/v/g.mp4", demo)));
        // 0.6 seconds lets the bars' show animation finish, so their alphas read exactly 1
        // afterwards.
        harness.runFor(0.6);
        // The mask must already be showing, or the first tap in a test would show the bars instead
        // of hiding them.
        ASSERT_TRUE(player->isMaskShowing());
    }
    bool barsShown() const {
        // Exact comparison with 1 holds only once the animation has run to its end.
        return overlay().topImageView()->alpha() == 1 && overlay().bottomImageView()->alpha() == 1;
    }
    bool barsHidden() const {
        // The lock button counts here as well, while barsShown does not check it.
        return overlay().topImageView()->alpha() == 0 &&
               overlay().bottomImageView()->alpha() == 0 && overlay().lockBtn()->alpha() == 0;
    }
    // A finger across the player, from and to points in its own coordinates.
    void pan(ui::Point from, ui::Point to, double seconds = 0.5, int steps = 10) {
        // The swipe spreads the move over the given seconds in equal steps, so its speed is the
        // distance over the seconds, for example 300 points in 0.1 s.
        ui::TouchDispatch::swipe(at(from.x, from.y), at(to.x, to.y), seconds, steps);
    }
    // A y of 80 keeps the point well above the bottom bar, where pans are refused.
    ui::Point middle() const { return {kPlayerFrame.width() / 2, 80}; }
};

TEST_F(PlayerGestures, ATapTogglesTheBarsAndADoubleTapTogglesPlayWithoutTheSingleTap) {
    playing();
    // tapAt presumably lets the double-tap wait run, since the bars are hidden right after it
    // without a clock step.
    tapAt(at(middle().x, middle().y));
    EXPECT_TRUE(barsHidden());
    harness.runFor(0.6);
    // The mask flag changes only once the 0.6 s hide animation is over.
    EXPECT_FALSE(player->isMaskShowing());
    tapAt(at(middle().x, middle().y));
    EXPECT_TRUE(barsShown());
    harness.runFor(0.6);
    ASSERT_TRUE(player->isMaskShowing());

    // Two quick taps: play/pause toggles and the bars stay as they are.
    ui::TouchDispatch::tap(at(middle().x, middle().y));
    // A second tap at once makes a double tap, and that cancels the single tap's bar toggle.
    ui::TouchDispatch::tap(at(middle().x, middle().y));
    harness.runFor(0.6);
    // A deselected start button together with pauseByUser set means the double tap paused as the
    // user would.
    EXPECT_FALSE(overlay().startBtn()->isSelected());
    EXPECT_TRUE(player->isPauseByUser());
    EXPECT_TRUE(barsShown());
    EXPECT_TRUE(player->isMaskShowing());
}

TEST_F(PlayerGestures, TheBarsHideAfterSevenSecondsUnlessAFingerHoldsTheSlider) {
    playing(kThirtySeconds);
    // At 6 s the seven-second hide has not fired yet; after 7.5 s in all it has, and the 0.6 s
    // fade has ended as well.
    harness.runFor(6);
    EXPECT_TRUE(barsShown());
    harness.runFor(1.5);
    EXPECT_TRUE(barsHidden());
    EXPECT_EQ(overlay().backBtn()->alpha(), 0) << "in portrait the back button goes too";
    // In portrait the status bar stays visible while the bars fade.
    EXPECT_FALSE(ui::Application::shared().isStatusBarHidden());

    tapAt(at(middle().x, middle().y));
    harness.runFor(0.6);
    ASSERT_TRUE(barsShown());
    auto& slider = *overlay().videoSlider();
    // While the finger holds the slider the hide timer is held, so even 10 s leaves the bars
    // shown.
    player->progressSliderTouchBegan(slider);
    harness.runFor(10);
    EXPECT_TRUE(barsShown());
    player->progressSliderTouchEnded(slider);
    // The seven seconds count from the touch's end: shown at 6.5 s, hidden by 7.5 s.
    harness.runFor(6.5);
    EXPECT_TRUE(barsShown());
    harness.runFor(1);
    EXPECT_TRUE(barsHidden());
}

TEST_F(PlayerGestures, InFullScreenTheStatusBarFadesWithTheBars) {
    playing(kThirtySeconds);
    tap(overlay().fullScreenBtn());
    ASSERT_TRUE(player->isFullScreen());
    // Eight seconds cover the seven-second wait and the fade.
    harness.runFor(8);
    EXPECT_TRUE(barsHidden());
    EXPECT_TRUE(ui::Application::shared().isStatusBarHidden());
    tapAt(at(middle().x, middle().y));
    // The status bar comes back at the tap itself, not at the end of the show animation.
    EXPECT_FALSE(ui::Application::shared().isStatusBarHidden());
}

TEST_F(PlayerGestures, AHorizontalPanSeeksBySpeedOver200AndPlaysOnRelease) {
    playing();
    tap(overlay().startBtn());
    // The user's pause is set first, so the test can show that releasing the pan plays regardless.
    ASSERT_TRUE(player->isPauseByUser());
    // 10 points every 0.05 seconds: 200 points a second, one second of video per move.
    ui::TouchDispatch::touchDown(at(100, 80));
    // Holds sumTime after each horizontal move once the direction is known, so the step between
    // two moves can be measured.
    std::vector<double> sums;
    for (int i = 1; i <= 3; ++i) {
        harness.runFor(0.05);
        ui::TouchDispatch::touchMove(at(100 + 10 * i, 80));
        // The first move only decides the direction, so sums start from the second move onward.
        if (player->panDirectionValue() == PanDirection::HorizontalMoved && i > 1) {
            sums.push_back(player->sumTime());
        }
    }
    EXPECT_FALSE(overlay().horizontalLabel()->isHidden());
    EXPECT_EQ(overlay().horizontalLabel()->text().substr(0, 3), ">> ");
    // The progress timer is stopped for the length of the drag so it does not overwrite the seek
    // label.
    EXPECT_FALSE(player->isTimerRunning()) << "held while the finger moves";
    ASSERT_GE(sums.size(), 2u);
    // Each move is 10 points in 0.05 s, a speed of 200 points a second, and adds speed / 200 = 1
    // second to sumTime.
    EXPECT_NEAR(sums[1] - sums[0], 1.0, 1e-6);
    ui::TouchDispatch::touchUp();
    // The seek lands on the whole second, so the target is sumTime truncated, for example 2.7 to
    // 2.
    const long target = static_cast<long>(sums.back());
    ASSERT_TRUE(harness.runUntil([&] { return player->player()->rate() > 0; }));
    EXPECT_NEAR(position(), static_cast<double>(target), 1e-6);
    // The four-second movie keeps the target below its length.
    EXPECT_LT(target, 4);
    EXPECT_FALSE(player->isPauseByUser()) << "plays on even though the user had paused";
    EXPECT_TRUE(overlay().startBtn()->isSelected());
    // sumTime is zeroed on release so the next pan starts from the current position.
    EXPECT_EQ(player->sumTime(), 0);
    EXPECT_TRUE(player->isTimerRunning());
    harness.runFor(1.1);
    // The seek label hides within about a second of the release.
    EXPECT_TRUE(overlay().horizontalLabel()->isHidden());
}

TEST_F(PlayerGestures, PansClampAtTheEndsOfTheMovie) {
    playing();
    // 300 points in 0.1 s is 3000 points a second, 15 s per step, far past the four seconds, so
    // the label clamps to the end.
    pan({50, 80}, {350, 80}, 0.1);
    EXPECT_EQ(overlay().horizontalLabel()->text(), ">> 00:04 / 00:04");
    ASSERT_TRUE(harness.runUntil(
        [&] { return player->state() == CTPPlayerState::Ended || position() >= 3.999; }));

    // Repeat restarts from zero; 0.6 s lets the bars settle before the leftward pan.
    player->repeatPlay(overlay().repeatBtn());
    harness.runFor(0.6);
    pan({350, 80}, {50, 80}, 0.1);
    EXPECT_EQ(overlay().horizontalLabel()->text(), "<< 00:00 / 00:04");
    // A speed of zero adds nothing and the label loses its arrow, leaving a leading space before
    // the times.
    player->horizontalMoved(0);
    EXPECT_EQ(overlay().horizontalLabel()->text(), " 00:00 / 00:04");
}

TEST_F(PlayerGestures, AVerticalPanSetsTheVolumeOnTheRightAndTheBrightnessOnTheLeft) {
    playing();
    auto& volume = media::SystemVolume::shared();
    auto& application = ui::Application::shared();
    const double volumeBefore = volume.volume();
    const double brightnessBefore = application.screenBrightness();

    // An upward pan at x 300, the right half in this test, raises the system volume and leaves the
    // brightness alone.
    pan({300, 150}, {300, 30});
    EXPECT_GT(volume.volume(), volumeBefore);
    EXPECT_EQ(application.screenBrightness(), brightnessBefore);
    // isVolume marks the running pan as a volume pan and is cleared when the finger lifts.
    EXPECT_FALSE(player->isVolume()) << "cleared when the finger lifts";

    // The player made the indicator: the pan shows it on screen.
    EXPECT_THAT(driver::screenText(), Not(HasSubstr("亮度")));
    // The same upward pan at x 60, the left half, raises the brightness instead.
    pan({60, 150}, {60, 30});
    EXPECT_GT(application.screenBrightness(), brightnessBefore);
    // The brightness indicator appears in the screen text only once a pan has put it on screen.
    EXPECT_THAT(driver::screenText(), HasSubstr("brightness \"亮度\" "));
    const auto& indicator = CTPBrightnessView::sharedBrightnessView();
    EXPECT_EQ(indicator->alpha(), 1);
    // The indicator is a shared view attached to the key window, not to the player.
    EXPECT_EQ(indicator->superview(), window) << "it shows in the key window";

    // One step: vy / -10000.
    const double now = application.screenBrightness();
    // A vertical speed of -1000 gives -(-1000) / 10000 = +0.1 of brightness, so moving up
    // brightens.
    player->verticalMoved(-1000);
    EXPECT_NEAR(application.screenBrightness(), now + 0.1, 1e-9);
}

TEST_F(PlayerGestures, NoPanFromTheBottomBarOrAfterTheEnd) {
    playing();
    const double volumeBefore = media::SystemVolume::shared().volume();
    // Starting 20 points above the bottom edge lies inside the bottom bar, where the pan is
    // refused, so the volume stays put.
    pan({300, kPlayerFrame.height() - 20}, {300, 30});
    EXPECT_EQ(media::SystemVolume::shared().volume(), volumeBefore);
    pan({50, kPlayerFrame.height() - 30}, {350, kPlayerFrame.height() - 30});
    // A horizontal pan from the bottom bar is refused as well, so no seek label appears.
    EXPECT_TRUE(overlay().horizontalLabel()->isHidden());

    // Five seconds run the four-second movie to its end, and after the end pans are ignored.
    harness.runFor(5);
    ASSERT_EQ(player->state(), CTPPlayerState::Ended);
    pan({50, 80}, {350, 80});
    EXPECT_TRUE(overlay().horizontalLabel()->isHidden());
    // sumTime staying 0 shows the ignored pan did not even collect seek time.
    EXPECT_EQ(player->sumTime(), 0);
}

TEST_F(PlayerGestures, APanOfEqualSpeedsKeepsThePreviousDirectionWithoutTheLabel) {
    playing();
    // Before any pan the direction is horizontal.
    pan({100, 40}, {150, 90});
    EXPECT_EQ(player->panDirectionValue(), PanDirection::HorizontalMoved);
    EXPECT_TRUE(overlay().horizontalLabel()->isHidden());

    // A plain upward pan on the right half sets the direction to vertical.
    pan({300, 150}, {300, 50});
    ASSERT_EQ(player->panDirectionValue(), PanDirection::VerticalMoved);
    // Down and right on the right half: vertical as the last pan, whose end left the volume.
    const double volume = media::SystemVolume::shared().volume();
    const double brightness = ui::Application::shared().screenBrightness();
    // This equal-speed pan keeps vertical from the last pan, but since the volume flag was cleared
    // at that pan's end, the move goes to brightness: down lowers it.
    pan({250, 40}, {300, 90});
    EXPECT_EQ(player->panDirectionValue(), PanDirection::VerticalMoved);
    EXPECT_EQ(media::SystemVolume::shared().volume(), volume);
    EXPECT_LT(ui::Application::shared().screenBrightness(), brightness);
    EXPECT_TRUE(overlay().horizontalLabel()->isHidden());
}

TEST_F(PlayerGestures, ACancelledHorizontalPanLeavesThePlayerPausedAndTheLabelShown) {
    playing();
    ui::TouchDispatch::touchDown(at(100, 80));
    // Four moves at 200 points a second are enough to make the pan horizontal and pause playback.
    for (int i = 1; i <= 4; ++i) {
        harness.runFor(0.05);
        ui::TouchDispatch::touchMove(at(100 + 10 * i, 80));
    }
    // A cancel does not take the release path, so no seek and no play follow.
    ui::TouchDispatch::touchCancel();
    harness.runFor(2);
    EXPECT_TRUE(player->isPauseByUser());
    EXPECT_EQ(player->player()->rate(), 0);
    // The held timer and the visible label show the cancel left the drag state as it was.
    EXPECT_TRUE(player->isTimerHeld());
    EXPECT_FALSE(overlay().horizontalLabel()->isHidden());
}

TEST_F(PlayerGestures, FullScreenTurnsTheDeviceAndMovesTheButtons) {
    playing();
    auto& device = ui::Device::current();
    // From portrait the button turns the device to LandscapeLeft and the interface follows.
    tap(overlay().fullScreenBtn());
    EXPECT_EQ(device.orientation(), ui::DeviceOrientation::LandscapeLeft);
    EXPECT_TRUE(ui::isLandscape(ui::Application::shared().interfaceOrientation()));
    EXPECT_TRUE(player->isFullScreen());
    EXPECT_TRUE(overlay().fullScreenBtn()->isSelected());
    // In full screen the back button is placed 20 from the top with a side of 40; in portrait the
    // top is 5.
    EXPECT_EQ(overlay().backGeometry().top, 20);
    EXPECT_EQ(overlay().backGeometry().side, 40);
    // The lock button exists only in full screen.
    EXPECT_FALSE(overlay().lockBtn()->isHidden());
    // From portrait the button asks for landscape, and the interface turns there.
    EXPECT_NE(ui::Application::shared().interfaceOrientation(), ui::InterfaceOrientation::Portrait);

    tap(overlay().fullScreenBtn());
    EXPECT_EQ(device.orientation(), ui::DeviceOrientation::Portrait);
    EXPECT_FALSE(player->isFullScreen());
    EXPECT_EQ(overlay().backGeometry().top, 5);
    EXPECT_TRUE(overlay().lockBtn()->isHidden());
    // From full screen it asks for portrait, and the interface turns back.
    EXPECT_EQ(ui::Application::shared().interfaceOrientation(), ui::InterfaceOrientation::Portrait);

    // The back button in full screen turns back to portrait and stays.
    int wentBack = 0;
    // The block counts calls, so the test can tell whether back left the screen.
    player->setGoBackBlock([&] { ++wentBack; });
    tap(overlay().fullScreenBtn());
    // Back in full screen only turns to portrait; the block is not called.
    tap(overlay().backBtn());
    EXPECT_EQ(device.orientation(), ui::DeviceOrientation::Portrait);
    EXPECT_EQ(wentBack, 0);
    // Back in portrait calls the block once and also pauses as the user and stops the timer.
    tap(overlay().backBtn());
    EXPECT_EQ(wentBack, 1);
    EXPECT_TRUE(player->isPauseByUser());
    EXPECT_FALSE(player->isTimerRunning());
}

TEST_F(PlayerGestures, TheDevicesOwnTurnsSetFullScreenUpsideDownIncluded) {
    playing();
    auto& device = ui::Device::current();
    // Each pair is a device turn and the full-screen state expected after it, applied in this
    // order; FaceUp, FaceDown and Unknown keep whatever the previous turn set, for example FaceUp
    // stays full after PortraitUpsideDown.
    const std::pair<ui::DeviceOrientation, bool> turns[] = {
        {ui::DeviceOrientation::PortraitUpsideDown, true}, {ui::DeviceOrientation::FaceUp, true},
        {ui::DeviceOrientation::Portrait, false},          {ui::DeviceOrientation::FaceDown, false},
        {ui::DeviceOrientation::LandscapeRight, true},     {ui::DeviceOrientation::Unknown, true},
    };
    for (const auto& [orientation, full] : turns) {
        device.setOrientation(orientation);
        // The orientation's number is printed so a failing turn can be found in the output.
        EXPECT_EQ(player->isFullScreen(), full) << static_cast<int>(orientation);
        EXPECT_EQ(overlay().lockBtn()->isHidden(), !full);
        EXPECT_EQ(overlay().fullScreenBtn()->isSelected(), full);
    }
    // Upside down counts as full screen, but the interface goes to LandscapeLeft.
    device.setOrientation(ui::DeviceOrientation::PortraitUpsideDown);
    EXPECT_EQ(ui::Application::shared().interfaceOrientation(),
              ui::InterfaceOrientation::LandscapeLeft)
        << "upside down is no orientation the interface takes";
}

TEST_F(PlayerGestures, TheLockHoldsFullScreenAndItsButtonsUnlockInstead) {
    // Another player, of a screen further down the stack, follows the device on its own.
    auto behind = ui::make<CTPPlayerView>(kPlayerFrame);
    playing();
    EXPECT_FALSE(player->isLocked());
    tap(overlay().fullScreenBtn());
    tap(overlay().lockBtn());
    EXPECT_TRUE(player->isLocked());
    EXPECT_TRUE(player->isLocked());
    EXPECT_TRUE(overlay().lockBtn()->isSelected());

    // Turning to portrait while locked leaves this player in full screen.
    ui::Device::current().setOrientation(ui::DeviceOrientation::Portrait);
    EXPECT_TRUE(player->isFullScreen()) << "turning changes nothing while locked";
    EXPECT_FALSE(behind->isFullScreen());
    EXPECT_TRUE(player->isLocked()) << "the other player leaves this one its lock";

    int wentBack = 0;
    player->setGoBackBlock([&] { ++wentBack; });
    // While locked, back only unlocks and does not call the block.
    tap(overlay().backBtn());
    EXPECT_EQ(wentBack, 0);
    EXPECT_FALSE(player->isLocked());
    EXPECT_FALSE(player->isLocked());
    EXPECT_FALSE(overlay().lockBtn()->isSelected());

    // The full-screen button unlocks too, and does nothing else.
    ui::Device::current().setOrientation(ui::DeviceOrientation::LandscapeLeft);
    // Landscape makes full screen again, so the lock button can be used.
    tap(overlay().lockBtn());
    ASSERT_TRUE(player->isLocked());
    // While locked, the full-screen button only unlocks.
    tap(overlay().fullScreenBtn());
    EXPECT_FALSE(player->isLocked());
    EXPECT_EQ(ui::Device::current().orientation(), ui::DeviceOrientation::Portrait);
}

TEST_F(PlayerGestures, APersonReadsThePlayerOnScreen) {
    // The tag is chosen so the player's line in the screen text can be found.
    player->setTag(300);
    // Before any address the line shows the tag, a fixed label and the empty state.
    EXPECT_NE(driver::screenText().find("player #300 \"画面\" empty"), std::string::npos);
    playing();
    harness.runFor(1);
    // After one second of the four-second movie the line shows the state and both times.
    EXPECT_NE(driver::screenText().find("player #300 \"画面\" playing 00:01 / 00:04"),
              std::string::npos)
        << driver::screenText();
    tap(overlay().fullScreenBtn());
    // Full screen is appended to the same line after the times.
    EXPECT_NE(driver::screenText().find("00:04 [full screen]"), std::string::npos);
}

// The overlay on its own.
class Overlay : public testing_support::HarnessTest {
  protected:
    // 375 by 211 gives the frames checked below; layoutIfNeeded applies the constraints so frames
    // hold real values.
    Overlay() : overlay(ui::make<CTPPlayerControllerView>(ui::Rect{0, 0, 375, 211})) {
        overlay->layoutIfNeeded();
    }
    std::shared_ptr<CTPPlayerControllerView> overlay;
};

TEST_F(Overlay, StartsEmptyWithItsOptionalButtonsHidden) {
    EXPECT_EQ(overlay->currentTimeLabel()->text(), "00:00");
    EXPECT_EQ(overlay->totalTimeLabel()->text(), "00:00");
    EXPECT_EQ(overlay->progressView()->progress(), 0);
    EXPECT_EQ(overlay->videoSlider()->value(), 0);
    for (const auto& hidden : std::initializer_list<std::shared_ptr<ui::View>>{
             overlay->horizontalLabel(), overlay->repeatBtn(), overlay->playeBtn(),
             overlay->downLoadBtn(), overlay->resolutionBtn()}) {
        EXPECT_TRUE(hidden->isHidden());
    }
    EXPECT_FALSE(overlay->activity()->isAnimating());
    // Placed as the constraints say.
    EXPECT_EQ(overlay->bottomImageView()->frame(), (ui::Rect{0, 161, 375, 50}));
    EXPECT_EQ(overlay->startBtn()->frame(), (ui::Rect{5, 15, 30, 30}));
    EXPECT_EQ(overlay->fullScreenBtn()->frame(), (ui::Rect{340, 15, 30, 30}));
    // The slider is inset 79 on each side: 79 to 375 - 79 = 296.
    EXPECT_EQ(overlay->videoSlider()->frame().x(), 79);
    EXPECT_EQ(overlay->videoSlider()->frame().maxX(), 375 - 79);
    // The lock button is centred vertically: (211 - 40) / 2 = 85.5.
    EXPECT_EQ(overlay->lockBtn()->frame(), (ui::Rect{15, 85.5, 40, 40}));
    // The label is centred: (375 - 150) / 2 = 112.5 and (211 - 33) / 2 = 89.
    EXPECT_EQ(overlay->horizontalLabel()->frame(), (ui::Rect{112.5, 89, 150, 33}));
}

TEST_F(Overlay, TheResolutionMenuOpensBelowItsButtonAndClosesWithTheBars) {
    // The first title becomes the button's title.
    overlay->setResolutionArray({"标清", "高清", "超清"});
    EXPECT_EQ(overlay->resolutionBtn()->titleForState(ui::ControlState::Normal), "标清");
    const auto& menu = overlay->resolutionView();
    ASSERT_TRUE(menu);
    // Three entries make a menu 90 high, 30 each, hung right below the button.
    EXPECT_EQ(menu->frame().height(), 90);
    EXPECT_EQ(menu->frame().y(), overlay->resolutionBtn()->frame().maxY());
    ASSERT_EQ(menu->subviews().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // Entries are tagged from 200 in the order of the array.
        EXPECT_EQ(menu->subviews()[static_cast<size_t>(i)]->tag(), 200 + i);
    }
    overlay->resolutionAction(overlay->resolutionBtn());
    EXPECT_FALSE(menu->isHidden());
    // Hiding the bars closes the menu and deselects its button.
    overlay->hideControlView();
    EXPECT_TRUE(menu->isHidden());
    EXPECT_FALSE(overlay->resolutionBtn()->isSelected());

    std::string chosen;
    overlay->setResolutionBlock(
        [&](const std::shared_ptr<ui::Button>& button) { chosen = *button->titleForState({}); });
    overlay->resolutionAction(overlay->resolutionBtn());
    // Choosing the third entry calls the block, closes the menu and makes that title the button's
    // title.
    overlay->changeResolution(std::static_pointer_cast<ui::Button>(menu->subviews()[2]));
    EXPECT_EQ(chosen, "超清");
    EXPECT_TRUE(menu->isHidden());
    EXPECT_EQ(overlay->resolutionBtn()->titleForState(ui::ControlState::Normal), "超清");
}

TEST_F(Overlay, ATapOnTheSliderReportsItsShareAndAResetForResolutionKeepsTheTimes) {
    auto window = ui::make<ui::Window>();
    window->addSubview(overlay);
    window->makeKeyAndVisible();
    std::vector<double> shares;
    overlay->setTapBlock([&](double share) { shares.push_back(share); });
    const auto& slider = overlay->videoSlider();
    // The slider's bounds in window coordinates give the track to tap.
    const ui::Rect track = slider->convertRect(slider->bounds(), nullptr);
    ui::TouchDispatch::tap(track.center());
    // A tap at the track's middle reports 0.5, the share of the track's width left of the finger.
    EXPECT_EQ(shares, std::vector<double>{0.5});

    slider->setValue(0.4);
    overlay->progressView()->setProgress(0.6);
    overlay->currentTimeLabel()->setText("00:12");
    overlay->repeatBtn()->setHidden(false);
    overlay->setBackgroundColor(ui::Color::black(0.6));
    // The resolution reset keeps the slider, progress and time but hides repeat and clears the
    // darkening.
    overlay->resetControlViewForResolution();
    EXPECT_EQ(slider->value(), 0.4);
    EXPECT_EQ(overlay->progressView()->progress(), 0.6);
    EXPECT_EQ(overlay->currentTimeLabel()->text(), "00:12");
    EXPECT_TRUE(overlay->repeatBtn()->isHidden());
    EXPECT_EQ(overlay->backgroundColor(), ui::Color::clear());
    // The plain reset zeroes the slider and times as well.
    overlay->resetControlView();
    EXPECT_EQ(slider->value(), 0);
    EXPECT_EQ(overlay->currentTimeLabel()->text(), "00:00");
}

}  // namespace
}  // namespace video_test
