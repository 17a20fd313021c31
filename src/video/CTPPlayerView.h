#pragma once

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/media/AudioSession.h"
#include "platform/media/Player.h"
#include "platform/media/PlayerItem.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/View.h"
#include "video/CTPPlayerControllerView.h"
#include "video/CTPPlayerState.h"

// Where the player shows: in its place, full screen (the device held sideways or upside
// down), or full screen held by the lock whatever the device does.
enum class CTPPlayerMode { Inline, FullScreen, Locked };

enum class PanDirection {
    HorizontalMoved = 0,  // seeks
    VerticalMoved = 1,    // volume (right half) or brightness (left half)
};

// What draws the player: the lowest subview of the player view, as large as it. Nothing is
// decoded here; it keeps how the picture would fill it.
class CTPPlayerLayer : public ui::View {
  public:
    enum class Gravity { ResizeAspect, ResizeAspectFill };

  protected:
    CTPPlayerLayer() = default;

  public:
    Gravity videoGravity() const { return gravity_; }
    void setVideoGravity(Gravity gravity) { gravity_ = gravity; }

  private:
    Gravity gravity_ = Gravity::ResizeAspect;
};

// The video player of the video section: plays one address at a time (a network address, or
// its cache file once the offline cache holds all of it) with its overlay of controls, and
// answers taps, double taps and pans on the video, the full-screen and lock buttons and the
// device turning. The host configures it once, hands it each address and leaves when the back
// button's callback asks.
//
// Its state changes only through `on`, which asks nextPlayerState (CTPPlayerState.h) where an
// event leads. The view's jobs stand in files of their own: playback and the item's
// observations in CTPPlayerView.cpp, the progress timer and the slider in
// CTPPlayerViewProgress.cpp, the taps and the fading bars in CTPPlayerViewBars.cpp, the pans in
// CTPPlayerViewPan.cpp, full screen and the lock in CTPPlayerViewFullScreen.cpp, the audio
// session and its route in CTPPlayerViewAudio.cpp, the resolutions in
// CTPPlayerViewResolution.cpp.
//
// Its timer, delayed steps, observers and recognisers hold it weakly and die with it, so a
// screen that lets the player go also ends its network reads. Main thread only.
class CTPPlayerView : public ui::View, public ui::GestureRecognizerDelegate {
  public:
    // The 1-second progress timer, the automatic hiding of the bars, the one-second waits.
    static constexpr double kTimerInterval = 1.0;
    static constexpr double kFadeOutDelay = 7.0;
    static constexpr double kAnimationDuration = 0.5;
    static constexpr double kLabelHideDelay = 1.0;
    static constexpr double kBufferingWait = 1.0;
    // A touch this close to the bottom is the bottom bar's, not a pan's.
    static constexpr double kBottomBarZone = 40;
    static constexpr const char* kLoadFailedText = "视频加载失败";
    static constexpr const char* kDefaultPlaceholder = "loading_bgView";

  protected:
    explicit CTPPlayerView(ui::Rect frame = {});
    void didMake() override;

  public:
    ~CTPPlayerView() override;

    // ---- what the host sets
    // Prepares an address without playing it: the cache file when the offline cache holds the
    // whole video, else the address itself.
    void setVideoURL(const std::string& url);
    const std::string& videoURL() const { return videoURL_; }
    // The picture under the video until it plays (none: "loading_bgView").
    void setPlaceholderImageName(std::optional<std::string> name);
    const std::optional<std::string>& placeholderImageName() const { return placeholderName_; }
    // 0 and 1 fit the picture, 2 fills; other values are kept without effect.
    void setPlayerLayerGravity(int gravity);
    int playerLayerGravity() const { return gravity_; }
    void setGoBackBlock(std::function<void()> block) { goBackBlock_ = std::move(block); }
    // Whole seconds to seek to once the item is ready; 0 for none.
    long seekTime() const { return seekTime_; }
    void setSeekTime(long seconds) { seekTime_ = seconds; }

    // Shows the overlay's download button (hidden until asked for).
    void setHasDownload(bool hasDownload);

    // ---- resolutions (CTPPlayerViewResolution.cpp)
    // Names and addresses of the same video in several resolutions: the overlay's resolution
    // button offers the names; choosing one plays its address from the second reached.
    void setResolutionDic(std::vector<std::pair<std::string, std::string>> resolutions);
    const std::vector<std::string>& videoURLArray() const { return videoURLArray_; }
    // The overlay's resolution menu chose the button tagged 200 + index.
    void changeResolution(const std::shared_ptr<ui::Button>& button);

    // ---- playback (the host's calls)
    void autoPlayTheVideo() { configPlayer(); }
    // Item, player, layer, timer, recognisers and audio session; then plays.
    void configPlayer();
    // The host's or the user's play and pause.
    void play();
    void pause();
    // Ends the playback of the current address and takes the view away.
    void resetPlayer();
    // The same, staying in place for the next address.
    void resetToPlayNewURL();
    // Seeks exactly to whole seconds once the item is ready; nothing (no callback) before.
    void seekToTime(long seconds, std::function<void(bool finished)> completion = {});

    // ---- actions and observations
    void startAction(const std::shared_ptr<ui::Button>& button);
    void repeatPlay(const std::shared_ptr<ui::Button>& button);
    void moviePlayDidEnd();
    void appDidEnterBackground();
    void appDidEnterPlayGround();
    // The end of the first loaded range, in seconds; 0 without one.
    double availableDuration() const;
    void bufferingSomeSecond();
    // The overlay's download button: nothing.
    void downloadVideo() {}

    // ---- the audio session (CTPPlayerViewAudio.cpp)
    void audioRouteChangeListenerCallback(const media::RouteChange& change);

    // ---- the progress timer and the slider (CTPPlayerViewProgress.cpp)
    void playerTimerAction();
    void progressSliderTouchBegan(ui::Slider& slider);
    void progressSliderValueChanged(ui::Slider& slider);
    void progressSliderTouchEnded(ui::Slider& slider);
    // A tap on the slider's track, at `share` of its width: seeks there and plays.
    void sliderTapped(double share);
    // "MM:SS", minutes not wrapping at 60.
    static std::string durationStringWithTime(long seconds);

    // ---- taps and the bars (CTPPlayerViewBars.cpp)
    void tapAction(ui::GestureRecognizer& recognizer);
    void doubleTapAction(ui::GestureRecognizer& recognizer);
    void animateShow();
    void hidecontrollerView();
    void autoFadeOutControlBar();
    // Stops the progress timer and the pending hiding of the bars.
    void cancelAutoFadeOutControlBar();

    // ---- pans (CTPPlayerViewPan.cpp)
    void panDirection(ui::GestureRecognizer& recognizer);
    void horizontalMoved(double vx);
    void verticalMoved(double vy);
    bool gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer& recognizer,
                                             const ui::Touch& touch) override;

    // ---- orientation, full screen, lock and back (CTPPlayerViewFullScreen.cpp)
    void onDeviceOrientationChange();
    // Asks the device for an orientation (the platform's numbers).
    void interfaceOrientation(int orientation);
    void fullScreenAction(const std::shared_ptr<ui::Button>& button);
    void lockScreenAction(const std::shared_ptr<ui::Button>& button);
    void unLockTheScreen();
    void backButtonAction();

    // ---- state
    CTPPlayerState state() const { return state_; }
    // Paused by the person or the host, or not started yet: nothing plays it but play.
    bool isPauseByUser() const { return isPausedByUser(state_); }
    // The address is a file on the device (the offline cache's): it never waits for data.
    bool isLocalVideo() const { return videoURL_.starts_with("file:"); }
    bool isMaskShowing() const { return isMaskShowing_; }
    double sliderLastValue() const { return sliderLastValue_; }
    CTPPlayerMode mode() const { return mode_; }
    bool isFullScreen() const { return mode_ != CTPPlayerMode::Inline; }
    bool isLocked() const { return mode_ == CTPPlayerMode::Locked; }
    PanDirection panDirectionValue() const { return panDirection_; }
    double sumTime() const { return sumTime_; }
    bool isVolume() const { return isVolume_; }

    const std::shared_ptr<CTPPlayerControllerView>& controllerView() const { return overlay_; }
    media::Player* player() const { return player_.get(); }
    const std::shared_ptr<media::PlayerItem>& playerItem() const { return item_; }
    const std::shared_ptr<CTPPlayerLayer>& playerLayer() const { return layer_; }
    const std::shared_ptr<ui::Slider>& volumeViewSlider() const { return volumeSlider_; }
    // What the view's own layer shows under the video: the placeholder, or black once playing.
    const std::shared_ptr<ui::Image>& layerContents() const { return layerContents_; }
    // Whether the progress timer runs (false when invalidated or held).
    bool isTimerRunning() const { return timer_.isActive(); }
    bool isTimerHeld() const { return timerHeld_; }
    // Whether the automatic hiding of the bars is pending.
    bool isFadeOutPending() const { return fadeOut_.isActive(); }
    // The one-second waits pending (buffering waits and centre-label hides).
    size_t pendingDelayedSteps() const;

    void layoutSubviews() override;
    // `player "画面" playing 00:12 / 01:00`, with [locked] and [full screen]; the word is the
    // media player's (failed, buffering, playing, paused, ended).
    void describe(ui::ScreenWriter& out, const ui::ScreenPlace& at) const override;

  private:
    // Whole seconds of a time; 0 for one that is not finite.
    static long wholeSeconds(double seconds);
    // What the transitions read besides the state: whether the item can play, whether the
    // address is a file here.
    CTPPlayerFacts facts() const;
    // Moves the state as nextPlayerState says for `event` and shows what the new state shows.
    void on(CTPPlayerEvent event);
    // Stores the mode and shows it: the full-screen button, the back button's place, the lock.
    void setMode(CTPPlayerMode mode);
    // The interface turns as the device is held and the mode follows, without waiting for the
    // device to turn again (after the lock held it, or when asked for the orientation it has).
    void followDevice();
    // Ends the playback of the current address; the view stays in its superview or goes.
    void reset(bool stayInPlace);
    void setPlayerItem(std::shared_ptr<media::PlayerItem> item);
    void observeItem(media::PlayerItemKey key);
    void statusDidChange();
    void loadedTimeRangesDidChange();
    void bufferEmptyDidChange();
    void likelyToKeepUpDidChange();
    void addNotifications();
    // The overlay's buttons and slider, wired to this view's actions.
    void addControlTargets();
    void listeningRotating();
    void createTimer();
    void invalidateTimer();
    void holdTimer();
    void fireTimerNow();
    void createGesture();
    void configureVolume();
    void drawLayerContents(const std::shared_ptr<ui::Image>& image);
    // The item's duration in seconds; 0 while unknown.
    double durationSeconds() const;
    bool itemIsReady() const;
    // A one-second step that dies with the view and with a reset.
    void after(double seconds, std::function<void(CTPPlayerView&)> step);
    void hideHorizontalLabelLater();
    void cancelDelayedSteps();
    template <class Action>
    void target(const std::shared_ptr<ui::Control>& control, ui::ControlEvent events,
                Action action);

    // Configuration.
    std::string videoURL_;
    std::optional<std::string> placeholderName_;
    int gravity_ = 0;
    std::function<void()> goBackBlock_;
    long seekTime_ = 0;

    // Resolutions.
    std::vector<std::string> videoURLArray_;
    bool isChangeResolution_ = false;

    // Playback.
    std::unique_ptr<media::Player> player_;
    std::shared_ptr<media::PlayerItem> item_;
    std::map<media::PlayerItemKey, core::ObserverToken> itemObservers_;
    core::ObserverToken endObserver_;
    std::shared_ptr<CTPPlayerLayer> layer_;
    std::shared_ptr<CTPPlayerControllerView> overlay_;
    std::shared_ptr<ui::Image> layerContents_;

    // The audio session.
    std::shared_ptr<ui::Slider> volumeSlider_;
    core::ObserverToken routeObserver_;

    // The progress timer, the fading bars and the delayed steps.
    core::ScopedTimer timer_;
    bool timerHeld_ = false;
    core::ScopedTimer fadeOut_;
    bool isMaskShowing_ = false;  // the bars are shown (their animations run once)
    std::list<core::ScopedTimer> delayedSteps_;

    // Observations.
    core::ObserverToken resignObserver_;
    core::ObserverToken activeObserver_;
    core::ObserverToken orientationObserver_;
    bool generatingOrientation_ = false;

    // Recognisers of the current build.
    std::shared_ptr<ui::TapGestureRecognizer> singleTap_;
    std::shared_ptr<ui::TapGestureRecognizer> doubleTap_;
    std::shared_ptr<ui::PanGestureRecognizer> pan_;

    // State.
    CTPPlayerState state_ = CTPPlayerState::Empty;
    CTPPlayerMode mode_ = CTPPlayerMode::Inline;
    double sliderLastValue_ = 0;
    PanDirection panDirection_ = PanDirection::HorizontalMoved;
    double sumTime_ = 0;
    bool isVolume_ = false;
};
