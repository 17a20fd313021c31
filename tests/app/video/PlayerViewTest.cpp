// The player view's playback against real movies served by the fake server (and one in the
// offline cache), on the manual clock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "PlayerFixture.h"
#include "platform/driver/ScreenText.h"
#include "platform/media/AudioSession.h"

namespace video_test {
namespace {

using PlayerView = PlayerFixture;
using ::testing::HasSubstr;

// Plays small generated movies from the fake server, and one from the offline cache, through the
// player view on the harness's manual clock, checking its state, overlay labels, slider, timers
// and playback position. Each test starts an address with start or startedAndLoaded and then
// advances time with runFor or runUntil, so positions can be compared with exact seconds. Some
// tests call the player's handlers, such as playerTimerAction or the slider callbacks, directly
// rather than waiting for touches or the timer. Application, audio-session and device singletons
// are driven to check foreground, headphone and orientation handling, and weak pointers check that
// a reset or released player lets go of its item.
TEST_F(PlayerView, ANetworkVideoBuffersThenPlaysWithItsRealDurationAndTimes) {
    start(serve("/v/a.mp4"));
    EXPECT_EQ(player->state(), CTPPlayerState::Buffering);
    EXPECT_TRUE(overlay().activity()->isAnimating());
    EXPECT_TRUE(overlay().startBtn()->isSelected());
    EXPECT_TRUE(overlay().playeBtn()->isHidden());
    EXPECT_FALSE(player->isPauseByUser());
    EXPECT_TRUE(player->isTimerRunning());

    ASSERT_TRUE(ready());
    EXPECT_EQ(player->state(), CTPPlayerState::Playing);
    EXPECT_FALSE(overlay().activity()->isAnimating());
    ASSERT_TRUE(fullyLoaded());
    EXPECT_DOUBLE_EQ(overlay().progressView()->progress(), 1.0);
    harness.runFor(1.5);
    player->playerTimerAction();
    // 1.5 s is shown as 00:01, since the seconds are truncated.
    EXPECT_EQ(overlay().currentTimeLabel()->text(), "00:01");
    EXPECT_EQ(overlay().totalTimeLabel()->text(), "00:04");
    // The slider is the position over the duration: 1.5 / 4 = 0.375.
    EXPECT_NEAR(overlay().videoSlider()->value(), 1.5 / 4, 1e-6);
    // Behind the video the view shows black once it plays.
    ASSERT_TRUE(player->layerContents());
    EXPECT_EQ(player->layerContents()->pixelAt(0, 0), ui::Color::black());
}

TEST_F(PlayerView, TimeTextsKeepTwoDigitsAndMinutesDoNotWrap) {
    // 61 s is 01:01; 4500 s is 75:00, since minutes are not carried into hours.
    const std::pair<long, const char*> cases[] = {
        {0, "00:00"}, {59, "00:59"}, {61, "01:01"}, {3599, "59:59"}, {4500, "75:00"},
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(CTPPlayerView::durationStringWithTime(seconds), text) << seconds;
    }
}

TEST_F(PlayerView, AVideoCompleteInTheOfflineCachePlaysFromItsFileWithoutBuffering) {
    const std::string url = server.url("/v/cached.mp4");
    const auto file = DownloadManager::cacheFilePath(url);
    ASSERT_TRUE(file);
    std::filesystem::create_directories(file->parent_path());
    const std::string& bytes = media_testing::demoMovieBytes(kFourSeconds);
    // The generated bytes are written where the cache expects the file for this address.
    std::ofstream(*file, std::ios::binary) << bytes;
    // Cached in an earlier run: the file and its record in the archive.
    DownloadModel record;
    record.url = url;
    // The record's length equals the file's size, which is what lets the cache count the file as
    // complete.
    record.totalLength = static_cast<std::int64_t>(bytes.size());
    ASSERT_TRUE(DownloadManager::save({record}));
    auto& cache = DownloadManager::sharedInstance();
    // The reset makes the shared cache read the archive again, so the record saved above is seen.
    cache.reset();
    ASSERT_TRUE(cache.isCompletion(url));

    start(url);
    // A complete cached file replaces the address with a file URL, so playback starts without
    // buffering.
    EXPECT_EQ(player->videoURL(), "file://" + file->string());
    EXPECT_TRUE(player->isLocalVideo());
    EXPECT_EQ(player->state(), CTPPlayerState::Playing);
    EXPECT_FALSE(overlay().activity()->isAnimating());
    // The download button is disabled for a video that is already on the device.
    EXPECT_FALSE(overlay().downLoadBtn()->isEnabled());
    ASSERT_TRUE(ready());
    ASSERT_TRUE(fullyLoaded());
    std::optional<bool> sought;
    player->seekToTime(2, [&](bool finished) { sought = finished; });
    ASSERT_TRUE(harness.runUntil([&] { return sought.has_value(); }));
    EXPECT_TRUE(*sought);
    EXPECT_EQ(player->state(), CTPPlayerState::Playing);
    ASSERT_TRUE(harness.runUntilQuiet(server));
    // runUntilQuiet waits for any late requests, so zero means nothing was fetched.
    EXPECT_EQ(server.requestCount(), 0u) << "nothing is fetched";
}

TEST_F(PlayerView, DraggingTheSliderShowsArrowsAndPlaysOnFromWhereTheFingerLifts) {
    auto& slider = *overlay().videoSlider();
    start(serve("/v/drag.mp4"));
    // Before the item is ready the slider snaps back and nothing is sought.
    slider.setValue(0.5);
    player->progressSliderValueChanged(slider);
    // Before the item is ready a slider change is undone and nothing is sought.
    EXPECT_EQ(slider.value(), 0);

    ASSERT_TRUE(ready());
    ASSERT_TRUE(fullyLoaded());
    tap(overlay().startBtn());  // the user pauses first
    ASSERT_TRUE(player->isPauseByUser());

    player->progressSliderTouchBegan(slider);
    // The touch holds the progress timer and cancels any pending bar fade.
    EXPECT_TRUE(player->isTimerHeld());
    EXPECT_FALSE(player->isFadeOutPending());
    // Arrows compare each value with the last one: 0.5 * 4 = 2 s forward, 0.3 * 4 = 1.2 s shown as
    // 00:01 back, the same value with no arrow, then forward again.
    const std::pair<double, const char*> moves[] = {
        {0.5, ">> 00:02 / 00:04"},
        {0.3, "<< 00:01 / 00:04"},
        {0.3, " 00:01 / 00:04"},
        {0.5, ">> 00:02 / 00:04"},
    };
    for (const auto& [value, text] : moves) {
        slider.setValue(value);
        player->progressSliderValueChanged(slider);
        EXPECT_EQ(overlay().horizontalLabel()->text(), text);
        EXPECT_FALSE(overlay().horizontalLabel()->isHidden());
    }
    // The time label follows the drag, not the playback.
    EXPECT_EQ(overlay().currentTimeLabel()->text(), "00:02");

    player->progressSliderTouchEnded(slider);
    // Releasing seeks and plays even though the user had paused.
    EXPECT_TRUE(overlay().startBtn()->isSelected());
    EXPECT_FALSE(player->isPauseByUser());
    harness.runFor(0.5);
    // The label is still shown at 0.5 s and gone by 1.1 s.
    EXPECT_FALSE(overlay().horizontalLabel()->isHidden());
    harness.runFor(0.6);
    EXPECT_TRUE(overlay().horizontalLabel()->isHidden());
    EXPECT_TRUE(player->isTimerRunning());
    EXPECT_GT(player->player()->rate(), 0);
    // The seek to 2 s plus 1.1 s of playback gives 3.1.
    EXPECT_NEAR(position(), 2 + 1.1, 1e-6);
}

TEST_F(PlayerView, ASwipeAlongTheSliderSeeksWhereItEnds) {
    ASSERT_TRUE(startedAndLoaded(serve("/v/swipe.mp4")));
    player->animateShow();
    harness.runFor(0.6);  // the bars show
    const auto& slider = overlay().videoSlider();
    const ui::Rect track = slider->convertRect(slider->bounds(), nullptr);
    // A swipe from just inside the track's start to its middle drags the thumb to about half.
    ui::TouchDispatch::swipe({track.minX() + 2, track.midY()}, {track.midX(), track.midY()});
    EXPECT_GT(slider->value(), 0.4);
    // The seek target is the slider value times the four-second length, rounded down.
    const long target = static_cast<long>(std::floor(4 * slider->value()));
    ASSERT_TRUE(harness.runUntil([&] { return player->player()->rate() > 0; }));
    EXPECT_NEAR(position(), static_cast<double>(target), 0.3);
}

TEST_F(PlayerView, TappingTheSliderTrackAtThreeQuartersSeeksThereAndPlays) {
    ASSERT_TRUE(startedAndLoaded(serve("/v/tap.mp4")));
    player->animateShow();
    harness.runFor(0.6);
    tap(overlay().startBtn());
    ASSERT_TRUE(player->isPauseByUser());
    const auto& slider = overlay().videoSlider();
    const ui::Rect track = slider->convertRect(slider->bounds(), nullptr);
    ui::TouchDispatch::tap({track.minX() + track.width() * 0.75, track.midY()});
    ASSERT_TRUE(harness.runUntil([&] { return player->player()->rate() > 0; }));
    // The tap at three quarters is 0.75 * 4 = 3 seconds, sought exactly.
    EXPECT_NEAR(position(), 3, 1e-6);
    EXPECT_GT(player->player()->rate(), 0);
    EXPECT_TRUE(overlay().startBtn()->isSelected());
}

TEST_F(PlayerView, AtTheEndTheOverlayDarkensAndRepeatPlaysFromTheStart) {
    ASSERT_TRUE(startedAndLoaded(serve("/v/end.mp4")));
    // 4.5 s is past the four-second end.
    harness.runFor(4.5);
    EXPECT_EQ(player->state(), CTPPlayerState::Ended);
    EXPECT_EQ(player->state(), CTPPlayerState::Ended);
    // At the end the overlay darkens, the bars fade and the back button stays visible.
    EXPECT_EQ(overlay().backgroundColor(), ui::Color::black(0.6));
    EXPECT_FALSE(overlay().repeatBtn()->isHidden());
    EXPECT_EQ(overlay().bottomImageView()->alpha(), 0);
    EXPECT_EQ(overlay().topImageView()->alpha(), 0);
    EXPECT_EQ(overlay().backBtn()->alpha(), 1);
    EXPECT_TRUE(overlay().startBtn()->isSelected());

    // Repeat clears the darkening and resets both times to 00:00 before playing again.
    tap(overlay().repeatBtn());
    EXPECT_NE(player->state(), CTPPlayerState::Ended);
    EXPECT_EQ(overlay().backgroundColor(), ui::Color::clear());
    EXPECT_TRUE(overlay().repeatBtn()->isHidden());
    EXPECT_EQ(overlay().currentTimeLabel()->text(), "00:00");
    EXPECT_EQ(overlay().totalTimeLabel()->text(), "00:00");
    EXPECT_EQ(overlay().bottomImageView()->alpha(), 1);
    ASSERT_TRUE(harness.runUntil([&] { return player->player()->rate() > 0; }));
    harness.runFor(1);
    EXPECT_NEAR(position(), 1, 0.6);
}

TEST_F(PlayerView, TheStatusLineSaysWhatThePlayerDoes) {
    const auto status = [] {
        const std::string text = driver::screenText();
        const size_t at = text.find("player ");
        // The line runs from "player " to the next newline; with no newline, substr clamps the
        // length and takes the rest of the text.
        return at == std::string::npos ? text : text.substr(at, text.find('\n', at) - at);
    };
    ASSERT_TRUE(startedAndLoaded(serve("/v/status.mp4")));
    harness.runFor(1);
    EXPECT_THAT(status(), HasSubstr("playing 00:01 / 00:04"));
    // After the host's pause, the line reports paused while the time stays at 00:01.
    player->pause();  // the host's pause leaves the screen's own state as it was
    harness.runFor(1);
    EXPECT_THAT(status(), HasSubstr("paused 00:01 / 00:04"));
    player->play();
    // From 1 s, 3.5 s of play reach the four-second end.
    harness.runFor(3.5);
    EXPECT_THAT(status(), HasSubstr("ended 00:04 / 00:04"));

    tap(overlay().repeatBtn());
    ASSERT_TRUE(harness.runUntil([&] { return player->player()->rate() > 0; }));
    harness.runFor(1);
    EXPECT_THAT(status(), HasSubstr("playing 00:01 / 00:04"));
}

TEST_F(PlayerView, LeavingTheForegroundPausesAndComingBackPlaysUnlessTheUserPaused) {
    auto& application = ui::Application::shared();
    application.becomeActive();
    ASSERT_TRUE(startedAndLoaded(serve("/v/bg.mp4")));
    harness.runFor(1);
    // Resigning moves Playing to Interrupted, stops the timer and freezes the position.
    application.resignActive();
    EXPECT_EQ(player->state(), CTPPlayerState::Interrupted) << "paused while in the background";
    EXPECT_FALSE(player->isTimerRunning());
    const double stopped = position();
    harness.runFor(1);
    EXPECT_EQ(position(), stopped);

    // Becoming active resumes from the same point, so one more second adds exactly 1.
    application.becomeActive();
    EXPECT_EQ(player->state(), CTPPlayerState::Playing);
    EXPECT_TRUE(player->isTimerRunning());
    EXPECT_TRUE(overlay().startBtn()->isSelected());
    harness.runFor(1);
    EXPECT_NEAR(position(), stopped + 1, 1e-6);
    EXPECT_EQ(overlay().bottomImageView()->alpha(), 1);

    // The user's pause is kept across leaving and returning: the position does not move.
    tap(overlay().startBtn());
    application.resignActive();
    application.becomeActive();
    const double paused = position();
    harness.runFor(1);
    EXPECT_EQ(position(), paused);
    EXPECT_FALSE(overlay().startBtn()->isSelected());
}

TEST_F(PlayerView, AnEmptyBufferPausesForASecondAtATimeUntilDataComesAgain) {
    const media::DemoMovieParameters demo{
        .width = 64, .height = 48, .seconds = 20.0, .frameRate = 5};
    const std::string& bytes = media_testing::demoMovieBytes(demo);
    // The server sends the first third of the bytes and then holds the rest.
    server.serveStalling("/v/stall.mp4", bytes, bytes.size() / 3);
    start(server.url("/v/stall.mp4"));
    ASSERT_TRUE(ready());
    ASSERT_TRUE(server.waitForHeld(1));
    // A predicate that is never true makes runUntil wait the full 0.3 s so the early data is read.
    harness.runUntil([] { return false; }, 0.3);  // what came before the stall is read
    harness.runFor(20);
    EXPECT_EQ(player->state(), CTPPlayerState::Buffering);
    EXPECT_TRUE(overlay().activity()->isAnimating());
    EXPECT_TRUE(player->playerItem()->playbackBufferEmpty());
    // While the buffer stays empty only one delayed one-second wait is pending at a time, not one
    // per stall.
    EXPECT_EQ(player->pendingDelayedSteps(), 1u) << "one wait at a time while it stays empty";
    EXPECT_FALSE(player->isPauseByUser()) << "the wait is not the user's pause";

    // The user pauses during a wait: the wait ends without playing.
    player->pause();
    harness.runFor(1.5);
    EXPECT_EQ(player->player()->rate(), 0);
    EXPECT_EQ(player->pendingDelayedSteps(), 0u);

    // Releasing the held bytes lets the item keep up again, so playback moves on.
    server.releaseHeld();
    player->play();
    ASSERT_TRUE(harness.runUntil([&] { return player->state() == CTPPlayerState::Playing; }));
    const double resumed = position();
    ASSERT_TRUE(harness.runUntil([&] { return player->playerItem()->playbackLikelyToKeepUp(); }));
    harness.runFor(1);
    EXPECT_GT(position(), resumed);
}

TEST_F(PlayerView, PullingOutTheHeadphonesPausesInsteadOfPlayingOnTheSpeaker) {
    ASSERT_TRUE(startedAndLoaded(serve("/v/route.mp4")));
    auto& session = media::AudioSession::shared();
    EXPECT_EQ(session.category(), media::AudioSession::Category::Playback);
    session.plugHeadphones();
    harness.runFor(0.5);
    EXPECT_GT(player->player()->rate(), 0);

    // Losing the headphone route pauses as if the user had, so the start button deselects and the
    // state is Paused.
    session.unplugHeadphones();
    harness.runFor(0.5);
    EXPECT_EQ(player->player()->rate(), 0);
    EXPECT_TRUE(player->isPauseByUser());
    EXPECT_FALSE(overlay().startBtn()->isSelected());
    EXPECT_EQ(player->state(), CTPPlayerState::Paused);
    const double paused = position();
    // Plugging back in does not resume.
    session.plugHeadphones();
    harness.runFor(1);
    EXPECT_EQ(position(), paused);

    // Paused by the user already: it stays paused.
    tap(overlay().startBtn());
    // The first tap plays and the second pauses, so the user's pause is set again before the next
    // unplug.
    tap(overlay().startBtn());
    ASSERT_TRUE(player->isPauseByUser());
    session.unplugHeadphones();
    harness.runFor(0.5);
    EXPECT_EQ(player->player()->rate(), 0);
}

TEST_F(PlayerView, ANewAddressKeepsTheViewInPlaceAndEndsEverythingOfTheLastVideo) {
    player->setPlaceholderImageName("loading_bgView");
    EXPECT_EQ(player->layerContents()->name(), "loading_bgView");
    ASSERT_TRUE(startedAndLoaded(serve("/v/first.mp4")));
    harness.runFor(2);
    player->playerTimerAction();
    // Ending a slider touch leaves a label hide pending, which the reset must cancel.
    player->progressSliderTouchEnded(*overlay().videoSlider());  // a label hide pending
    std::weak_ptr<media::PlayerItem> firstItem = player->playerItem();

    // resetToPlayNewURL keeps the view in its superview, releases the player and item, and clears
    // timers and pending steps.
    player->resetToPlayNewURL();
    EXPECT_EQ(player->superview(), screen->view());
    EXPECT_FALSE(player->player());
    EXPECT_TRUE(firstItem.expired()) << "the last video's reads end with it";
    EXPECT_EQ(overlay().currentTimeLabel()->text(), "00:00");
    EXPECT_EQ(overlay().videoSlider()->value(), 0);
    EXPECT_FALSE(player->isTimerRunning());
    EXPECT_FALSE(player->isFadeOutPending());
    EXPECT_EQ(player->pendingDelayedSteps(), 0u);
    // The black picture stays behind until the next video plays.
    EXPECT_EQ(player->layerContents()->pixelAt(0, 0), ui::Color::black());

    // A new address shows the big play button and counts as paused by the user until it is tapped.
    player->setVideoURL(serve("/v/second.mp4"));
    EXPECT_EQ(player->layerContents()->pixelAt(0, 0), ui::Color::black());
    EXPECT_FALSE(overlay().playeBtn()->isHidden());
    EXPECT_TRUE(player->isPauseByUser());
    // Its targets were added again: a tap on the big play button builds the player once.
    tap(overlay().playeBtn());
    ASSERT_TRUE(player->player());
    EXPECT_TRUE(overlay().startBtn()->isSelected());
    tap(overlay().startBtn());
    EXPECT_FALSE(overlay().startBtn()->isSelected());

    // resetPlayer does the same teardown and also removes the view from its superview.
    player->resetPlayer();
    EXPECT_FALSE(player->superview()) << "a plain reset takes the view away";
}

TEST_F(PlayerView, TheLayerGravityTakesEffectOnlyOnALayerThatExists) {
    // With no layer yet, the gravity value is not kept, so the new layer comes with ResizeAspect.
    player->setPlayerLayerGravity(2);
    EXPECT_FALSE(player->playerLayer());
    start(serve("/v/gravity.mp4"));
    ASSERT_TRUE(player->playerLayer());
    EXPECT_EQ(player->playerLayer()->videoGravity(), CTPPlayerLayer::Gravity::ResizeAspect);
    EXPECT_EQ(player->playerLayer()->frame(), player->bounds());
    EXPECT_EQ(player->subviews().front(), player->playerLayer());
    // On an existing layer, 2 gives ResizeAspectFill; the unknown value 7 leaves it as it was.
    player->setPlayerLayerGravity(2);
    EXPECT_EQ(player->playerLayer()->videoGravity(), CTPPlayerLayer::Gravity::ResizeAspectFill);
    player->setPlayerLayerGravity(7);
    EXPECT_EQ(player->playerLayer()->videoGravity(), CTPPlayerLayer::Gravity::ResizeAspectFill);
}

TEST_F(PlayerView, OnA640By960ScreenThePlayerIsTwoThirdsOfTheWidthHigh) {
    // On a 320-point-wide screen the layout overrides the height: 320 * 2 / 3 is about 213.3.
    ui::Screen::setSize({320, 480});
    player->setFrame({0, 20, 320, 180});
    player->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(player->frame().height(), 320.0 * 2 / 3);
    EXPECT_EQ(overlay().frame(), player->bounds());
    // On a 375-point-wide screen the given height of 180 is kept.
    ui::Screen::setSize({375, 667});
    player->setFrame({0, 20, 375, 180});
    player->layoutIfNeeded();
    EXPECT_EQ(player->frame().height(), 180);
}

TEST_F(PlayerView, AMovieShorterThanASecondOrOfUnknownLengthNeverDividesByZero) {
    // Nothing known yet: the timer leaves the times alone, a pan clamps at 0 only.
    player->playerTimerAction();
    EXPECT_EQ(overlay().totalTimeLabel()->text(), "00:00");
    // With the length unknown, 1000 points a second adds 1000 / 200 = 5 s, clamped only below.
    player->horizontalMoved(1000);
    EXPECT_EQ(overlay().horizontalLabel()->text(), ">> 00:05 / 00:00");
    // -4000 gives -20 s, which clamps at 0.
    player->horizontalMoved(-4000);
    EXPECT_EQ(player->sumTime(), 0);

    const media::DemoMovieParameters blink{.width = 64, .height = 48, .seconds = 0.4};
    ASSERT_TRUE(startedAndLoaded(serve("/v/blink.mp4", blink)));
    EXPECT_TRUE(std::isfinite(overlay().progressView()->progress()));
    // A 0.4 s movie has a total of 00:00, so the slider stays 0 and the seek label shows 00:00
    // instead of dividing by zero.
    harness.runFor(0.2);
    player->playerTimerAction();
    EXPECT_EQ(overlay().videoSlider()->value(), 0);
    EXPECT_EQ(overlay().totalTimeLabel()->text(), "00:00");
    auto& slider = *overlay().videoSlider();
    slider.setValue(0.9);
    player->progressSliderValueChanged(slider);
    EXPECT_EQ(overlay().horizontalLabel()->text(), ">> 00:00 / 00:00");
}

TEST_F(PlayerView, APlayerLetGoEndsItsReadsTimersAndStepsWithIt) {
    const media::DemoMovieParameters demo{
        .width = 64, .height = 48, .seconds = 20.0, .frameRate = 5};
    const std::string& bytes = media_testing::demoMovieBytes(demo);
    // Holding the second half keeps a read open, so releasing the player must end it.
    server.serveStalling("/v/gone.mp4", bytes, bytes.size() / 2);
    start(server.url("/v/gone.mp4"));
    ASSERT_TRUE(ready());
    ASSERT_TRUE(server.waitForHeld(1));
    // Everything that might hold it: timer, fade-out, a buffering wait, a label hide, observers.
    ui::Application::shared().becomeActive();
    // Starts a buffering wait, so a delayed step is pending when the player is let go.
    player->bufferingSomeSecond();
    player->progressSliderTouchEnded(*overlay().videoSlider());
    ASSERT_TRUE(player->isTimerRunning());

    std::weak_ptr<CTPPlayerView> weakPlayer = player;
    std::weak_ptr<media::PlayerItem> weakItem = player->playerItem();
    player->removeFromSuperview();
    // Dropping the fixture's last strong reference must free the view, since nothing else holds
    // it.
    player.reset();
    EXPECT_TRUE(weakPlayer.expired());
    EXPECT_TRUE(weakItem.expired());
    // Freeing the player stops the orientation notifications it had started.
    EXPECT_FALSE(ui::Device::current().isGeneratingDeviceOrientationNotifications());
    // Ten seconds give any timer or delayed step left behind time to fire.
    harness.runFor(10);  // nothing left to fire
}

TEST_F(PlayerView, AMovieThatCannotLoadSaysSoInTheMiddle) {
    start(server.url("/v/missing.mp4"));
    ASSERT_TRUE(harness.runUntil([&] { return player->state() == CTPPlayerState::Failed; }));
    // A failed load shows a fixed text in the center label, stops the spinner and disables
    // download.
    EXPECT_FALSE(overlay().horizontalLabel()->isHidden());
    EXPECT_EQ(overlay().horizontalLabel()->text(), "视频加载失败");
    EXPECT_FALSE(overlay().activity()->isAnimating());
    EXPECT_FALSE(overlay().downLoadBtn()->isEnabled());
}

TEST_F(PlayerView, AnotherResolutionPlaysOnFromTheSecondReachedWithTheTimesKept) {
    EXPECT_TRUE(overlay().downLoadBtn()->isHidden());
    // setHasDownload shows the download button, which starts hidden.
    player->setHasDownload(true);
    EXPECT_FALSE(overlay().downLoadBtn()->isHidden());

    const std::string low = serve("/v/low.mp4");
    const std::string high = serve("/v/high.mp4");
    player->setResolutionDic({{"标清", low}, {"高清", high}});
    EXPECT_FALSE(overlay().resolutionBtn()->isHidden());
    // The addresses keep the order the pairs were given in.
    EXPECT_EQ(player->videoURLArray(), (std::vector<std::string>{low, high}));
    ASSERT_TRUE(startedAndLoaded(low));
    harness.runFor(2.5);
    player->playerTimerAction();
    const auto& menu = overlay().resolutionView();
    ASSERT_TRUE(menu);
    player->controllerView()->changeResolution(
        std::static_pointer_cast<ui::Button>(menu->subviews()[0]));
    // Choosing the address already playing does nothing.
    EXPECT_EQ(player->videoURL(), low) << "the address playing already: nothing";
    player->controllerView()->changeResolution(
        std::static_pointer_cast<ui::Button>(menu->subviews()[1]));
    EXPECT_EQ(player->videoURL(), high);
    // The switch keeps the time label and stores the 2 s reached as seekTime.
    EXPECT_EQ(overlay().currentTimeLabel()->text(), "00:02") << "kept across the switch";
    EXPECT_EQ(player->seekTime(), 2);
    ASSERT_TRUE(ready());
    // seekTime returns to 0 once the new item has sought to that second.
    ASSERT_TRUE(harness.runUntil([&] { return player->seekTime() == 0; }));
    EXPECT_NEAR(position(), 2, 1e-6);
}

}  // namespace
}  // namespace video_test
