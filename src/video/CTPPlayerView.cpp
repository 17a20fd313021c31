/*
 * Drives the video screen: holds the media player, its item and its layer, keeps one player state
 * and turns the overlay's controls, the item's observations, the app's activity and timers into
 * events and player calls. setVideoURL stores the address and shows the big play button; its tap
 * runs configPlayer, which builds the item, player and layer and starts playing; reset tears them
 * down. Every state change goes through on, which also redraws the overlay. Delayed steps are
 * scheduled through after and cancelled by reset, so that none of them reaches the next video.
 */
#include "video/CTPPlayerView.h"

#include <cmath>
#include <utility>

#include "platform/core/Weak.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScreenDescription.h"
#include "video/CTPBrightnessView.h"
#include "video/download/DownloadManager.h"

namespace {

// Playing goes on in loadedTimeRangesDidChange when the buffered share is more than 5% ahead of
// the slider.
constexpr double kLikelyPlayShare = 0.05;
constexpr double kMovedLabelHideDelay = 1.0;

// Every sender passed here is one of the overlay's buttons.
std::shared_ptr<ui::Button> buttonOf(ui::Control& sender) {
    return std::static_pointer_cast<ui::Button>(sender.shared_from_this());
}

// The status line's word: what the media player does, not the screen's own state, which
// follows the original's rules and may lag behind it (a pause from the host, a replay).
const char* playbackName(media::Player::Playback playback) {
    using P = media::Player::Playback;
    switch (playback) {
        case P::Failed:
            return "failed";
        case P::Waiting:
            return "buffering";
        case P::Playing:
            return "playing";
        case P::Paused:
            return "paused";
        case P::Ended:
            return "ended";
    }
    return "";
}

}  // namespace

long CTPPlayerView::wholeSeconds(double seconds) {
    // Truncates toward zero, 12.9 giving 12; an unknown length (NaN or infinite) gives 0.
    return std::isfinite(seconds) ? static_cast<long>(seconds) : 0;
}

CTPPlayerView::CTPPlayerView(ui::Rect frame) : ui::View(frame) {
    // The overlay covers the whole view; layoutSubviews keeps it so.
    overlay_ = ui::make<CTPPlayerControllerView>(bounds());
    addSubview(overlay_);
}

void CTPPlayerView::didMake() {
    ui::View::didMake();
    // initializeThePlayer. The brightness indicator is made with the first player, so that the
    // left half's pan shows what it changes.
    CTPBrightnessView::sharedBrightnessView();
    unLockTheScreen();
    // The controls act and follow the device from creation on, not only once an address comes:
    // when it never comes (no network, a deleted video) the back button must still leave, and
    // full screen still turn back.
    addControlTargets();
    listeningRotating();
    onDeviceOrientationChange();
}

CTPPlayerView::~CTPPlayerView() {
    // Ends the device's orientation notifications only when this view began them.
    if (generatingOrientation_) {
        ui::Device::current().endGeneratingDeviceOrientationNotifications();
    }
}

template <class Action>
void CTPPlayerView::target(const std::shared_ptr<ui::Control>& control, ui::ControlEvent events,
                           Action action) {
    // One control event calls `action` with this view and the sender, through a callback bound
    // weakly to this view.
    control->addTarget(weak_from_this(), events, core::weakCallback(this, std::move(action)));
}

// ---- configuration ----

void CTPPlayerView::setHasDownload(bool hasDownload) {
    overlay_->downLoadBtn()->setHidden(!hasDownload);
}

void CTPPlayerView::setVideoURL(const std::string& url) {
    // A finished download plays from its cached file instead of the network.
    std::string address = url;
    auto& cache = DownloadManager::sharedInstance();
    if (cache.isCompletion(url)) {
        address = "file://" + DownloadManager::cacheFilePath(url)->string();
    }
    videoURL_ = address;
    // A placeholder chosen before stays drawn; otherwise the default one is drawn.
    if (!placeholderName_) {
        drawLayerContents(ui::Image::named(kDefaultPlaceholder));
    }
    addNotifications();
    onDeviceOrientationChange();
    // AddressSet always leads to Ready; the big play button then waits and the bars are hidden.
    on(CTPPlayerEvent::AddressSet);
    overlay_->playeBtn()->setHidden(false);
    overlay_->hideControlView();
}

void CTPPlayerView::setPlaceholderImageName(std::optional<std::string> name) {
    placeholderName_ = std::move(name);
    // Clearing the name draws the default placeholder again.
    drawLayerContents(ui::Image::named(placeholderName_.value_or(kDefaultPlaceholder)));
}

void CTPPlayerView::setPlayerLayerGravity(int gravity) {
    gravity_ = gravity;
    // Without a layer the value is only stored.
    if (!layer_) {
        return;
    }
    // Values 0 and 1 both fit the video, 2 fills the layer; any other value leaves the layer's
    // gravity unchanged.
    if (gravity == 0 || gravity == 1) {
        layer_->setVideoGravity(CTPPlayerLayer::Gravity::ResizeAspect);
    } else if (gravity == 2) {
        layer_->setVideoGravity(CTPPlayerLayer::Gravity::ResizeAspectFill);
    }
}

void CTPPlayerView::drawLayerContents(const std::shared_ptr<ui::Image>& image) {
    layerContents_ = image;
}

void CTPPlayerView::addNotifications() {
    auto& center = core::NotificationCenter::defaultCenter();
    // Assigning replaces any earlier token, so a second address does not add a second observer.
    resignObserver_ =
        center.addObserver(ui::kApplicationWillResignActiveNotification,
                           core::weakCallback(this, &CTPPlayerView::appDidEnterBackground));
    activeObserver_ =
        center.addObserver(ui::kApplicationDidBecomeActiveNotification,
                           core::weakCallback(this, &CTPPlayerView::appDidEnterPlayGround));
    addControlTargets();
    listeningRotating();
}

void CTPPlayerView::addControlTargets() {
    // Creation and each address add the targets: the earlier ones go first, so a tap acts once.
    const void* key = static_cast<const ui::View*>(this);
    const auto& o = *overlay_;
    for (const std::shared_ptr<ui::Control>& control :
         {std::static_pointer_cast<ui::Control>(o.videoSlider()),
          std::static_pointer_cast<ui::Control>(o.startBtn()),
          std::static_pointer_cast<ui::Control>(o.backBtn()),
          std::static_pointer_cast<ui::Control>(o.fullScreenBtn()),
          std::static_pointer_cast<ui::Control>(o.lockBtn()),
          std::static_pointer_cast<ui::Control>(o.repeatBtn()),
          std::static_pointer_cast<ui::Control>(o.playeBtn()),
          std::static_pointer_cast<ui::Control>(o.downLoadBtn())}) {
        control->removeTarget(key);
    }
    target(o.videoSlider(), ui::ControlEvent::TouchDown,
           [](CTPPlayerView& view, ui::Control& sender) {
               view.progressSliderTouchBegan(static_cast<ui::Slider&>(sender));
           });
    target(o.videoSlider(), ui::ControlEvent::ValueChanged,
           [](CTPPlayerView& view, ui::Control& sender) {
               view.progressSliderValueChanged(static_cast<ui::Slider&>(sender));
           });
    // Whichever way the touch ends, inside, outside or cancelled, progressSliderTouchEnded runs.
    target(o.videoSlider(),
           ui::ControlEvent::TouchUpInside | ui::ControlEvent::TouchUpOutside |
               ui::ControlEvent::TouchCancel,
           [](CTPPlayerView& view, ui::Control& sender) {
               view.progressSliderTouchEnded(static_cast<ui::Slider&>(sender));
           });
    target(o.startBtn(), ui::ControlEvent::TouchUpInside,
           [](CTPPlayerView& view, ui::Control& sender) { view.startAction(buttonOf(sender)); });
    target(o.backBtn(), ui::ControlEvent::TouchUpInside, &CTPPlayerView::backButtonAction);
    target(
        o.fullScreenBtn(), ui::ControlEvent::TouchUpInside,
        [](CTPPlayerView& view, ui::Control& sender) { view.fullScreenAction(buttonOf(sender)); });
    target(
        o.lockBtn(), ui::ControlEvent::TouchUpInside,
        [](CTPPlayerView& view, ui::Control& sender) { view.lockScreenAction(buttonOf(sender)); });
    target(o.repeatBtn(), ui::ControlEvent::TouchUpInside,
           [](CTPPlayerView& view, ui::Control& sender) { view.repeatPlay(buttonOf(sender)); });
    // The big play button builds the player on its first tap.
    target(o.playeBtn(), ui::ControlEvent::TouchUpInside, &CTPPlayerView::configPlayer);
    target(o.downLoadBtn(), ui::ControlEvent::TouchUpInside, &CTPPlayerView::downloadVideo);
    o.backBtn()->setImage(ui::Image::named("back_full"));

    // Each call replaces both callbacks, so only one of each is ever held.
    overlay_->setResolutionBlock(core::weakCallback(this, &CTPPlayerView::changeResolution));
    overlay_->setTapBlock(core::weakCallback(this, &CTPPlayerView::sliderTapped));
}

// ---- building and tearing down ----

void CTPPlayerView::configPlayer() {
    // The item and its observers come before the player; observations that arrive before player_
    // exists are dropped by observeItem.
    setPlayerItem(media::PlayerItem::create(videoURL_));
    player_ = std::make_unique<media::Player>(item_);
    // An earlier layer leaves first, so only one video layer is ever inserted.
    if (layer_) {
        layer_->removeFromSuperview();
    }
    layer_ = ui::make<CTPPlayerLayer>();
    layer_->setFrame(bounds());
    // Index 0 puts the video behind the overlay.
    insertSubview(layer_, 0);

    isMaskShowing_ = true;
    autoFadeOutControlBar();
    createTimer();
    createGesture();
    configureVolume();
    if (isLocalVideo()) {
        // A file already on the device has nothing to download.
        overlay_->downLoadBtn()->setEnabled(false);
    }
    // The state moves before play is called, so the overlay shows the spinner or the pause picture
    // at once.
    on(CTPPlayerEvent::Built);
    player_->play();
    overlay_->playeBtn()->setHidden(true);
    setNeedsLayout();
    layoutIfNeeded();
}

void CTPPlayerView::setPlayerItem(std::shared_ptr<media::PlayerItem> item) {
    // For a new item the old observations end first; for the same item each token is replaced by
    // the assignments below.
    if (item_ != item) {
        itemObservers_.clear();
        endObserver_.reset();
    }
    item_ = std::move(item);
    if (!item_) {
        return;
    }
    // The end notification is limited to this item, so another item reaching its end does not end
    // this movie.
    endObserver_ = core::NotificationCenter::defaultCenter().addObserver(
        media::kPlayerItemDidPlayToEndTimeNotification,
        core::weakCallback(this, &CTPPlayerView::moviePlayDidEnd), item_.get());
    for (const auto key : {media::PlayerItemKey::Status, media::PlayerItemKey::LoadedTimeRanges,
                           media::PlayerItemKey::PlaybackBufferEmpty,
                           media::PlayerItemKey::PlaybackLikelyToKeepUp}) {
        observeItem(key);
    }
}

void CTPPlayerView::observeItem(media::PlayerItemKey key) {
    itemObservers_[key] = item_->addObserver(
        key, core::weakCallback(this, [key](CTPPlayerView& view, media::PlayerItem& changed) {
            // Changes from an item that is no longer the player's current one, or that come before
            // the player exists, are ignored.
            if (!view.player_ || view.player_->currentItem().get() != &changed) {
                return;
            }
            switch (key) {
                case media::PlayerItemKey::Status:
                    return view.statusDidChange();
                case media::PlayerItemKey::LoadedTimeRanges:
                    return view.loadedTimeRangesDidChange();
                case media::PlayerItemKey::PlaybackBufferEmpty:
                    return view.bufferEmptyDidChange();
                case media::PlayerItemKey::PlaybackLikelyToKeepUp:
                    return view.likelyToKeepUpDidChange();
            }
        }));
}

void CTPPlayerView::resetToPlayNewURL() {
    // reset(true) keeps the view in its superview for the next address; resetPlayer removes it.
    reset(true);
}

void CTPPlayerView::resetPlayer() {
    reset(false);
}

void CTPPlayerView::reset(bool stayInPlace) {
    // The item goes first, so no observation runs while the rest is torn down.
    setPlayerItem(nullptr);
    seekTime_ = 0;
    resignObserver_.reset();
    activeObserver_.reset();
    orientationObserver_.reset();
    routeObserver_.reset();
    invalidateTimer();
    if (player_) {
        player_->pause();
    }
    // Reset always leads to Empty.
    on(CTPPlayerEvent::Reset);
    // The steps still pending belong to the video that ends here.
    cancelDelayedSteps();
    if (layer_) {
        layer_->removeFromSuperview();
        layer_.reset();
    }
    player_.reset();
    // The resolution flag is read and cleared in one step; a resolution change keeps the slider,
    // progress and times.
    if (std::exchange(isChangeResolution_, false)) {
        overlay_->resetControlViewForResolution();
    } else {
        overlay_->resetControlView();
    }
    if (!stayInPlace) {
        removeFromSuperview();
    }
}

// ---- play, pause, seek ----

void CTPPlayerView::play() {
    // The event comes first and the player starts only if the new state wants playback: from
    // Paused with a ready item it becomes Playing and plays, from Ready it stays Ready and nothing
    // starts.
    on(CTPPlayerEvent::Play);
    if (player_ && wantsPlayback(state_)) {
        player_->play();
    }
}

void CTPPlayerView::pause() {
    // The player pauses whatever state the event leads to.
    on(CTPPlayerEvent::Pause);
    if (player_) {
        player_->pause();
    }
}

CTPPlayerFacts CTPPlayerView::facts() const {
    return {.itemReady = itemIsReady(), .localVideo = isLocalVideo()};
}

void CTPPlayerView::on(CTPPlayerEvent event) {
    const CTPPlayerState before = state_;
    // state_ changes only here.
    state_ = nextPlayerState(state_, event, facts());
    // Black is drawn once, on entering Playing, replacing the placeholder behind the video.
    if (state_ == CTPPlayerState::Playing && before != CTPPlayerState::Playing) {
        // Black behind the video from now on, in place of the placeholder.
        drawLayerContents(ui::Image::filled(bounds().size, ui::Color::black()));
    }
    overlay_->showState(state_);
}

bool CTPPlayerView::itemIsReady() const {
    return player_ && player_->currentItem() &&
           player_->currentItem()->status() == media::PlayerItemStatus::ReadyToPlay;
}

double CTPPlayerView::durationSeconds() const {
    // An unknown length reads as 0, which loadedTimeRangesDidChange treats as nothing buffered.
    if (!item_ || !item_->duration()) {
        return 0;
    }
    return *item_->duration();
}

void CTPPlayerView::seekToTime(long seconds, std::function<void(bool finished)> completion) {
    // Before the item is ready the seek is dropped.
    if (!itemIsReady()) {
        return;
    }
    player_->seekToTime(
        static_cast<double>(seconds),
        core::weakCallback(
            this, [completion = std::move(completion)](CTPPlayerView& view, bool finished) {
                // The caller's completion runs before playing resumes.
                if (completion) {
                    completion(finished);
                }
                // A movie paused, ended or reset stays so after its seek.
                if (!wantsPlayback(view.state_)) {
                    return;
                }
                view.player_->play();
                view.seekTime_ = 0;
                // A network movie that lands where no data is yet goes back to the spinner.
                if (view.item_ && !view.item_->playbackLikelyToKeepUp() && !view.isLocalVideo()) {
                    view.on(CTPPlayerEvent::Stalled);
                }
            }));
}

void CTPPlayerView::startAction(const std::shared_ptr<ui::Button>&) {
    // Interrupted counts as playing, so its tap pauses.
    if (wantsPlayback(state_) || state_ == CTPPlayerState::Interrupted) {
        pause();
    } else {
        play();
    }
}

// ---- the item's observations ----

void CTPPlayerView::statusDidChange() {
    switch (item_->status()) {
        case media::PlayerItemStatus::ReadyToPlay: {
            // The pan gesture is made afresh on each ready status; the old one is removed first,
            // so only one is attached.
            on(CTPPlayerEvent::ItemReady);
            if (pan_) {
                removeGestureRecognizer(pan_.get());
            }
            pan_ = ui::make<ui::PanGestureRecognizer>();
            pan_->addTarget(weak_from_this(),
                            core::weakCallback(this, &CTPPlayerView::panDirection));
            auto self = std::static_pointer_cast<CTPPlayerView>(shared_from_this());
            // This shared_ptr shares ownership with self but points at this view as the delegate.
            pan_->setDelegate(std::shared_ptr<ui::GestureRecognizerDelegate>(self, this));
            addGestureRecognizer(pan_);
            // A position wanted before the item was ready is applied now.
            if (seekTime_ != 0) {
                seekToTime(seekTime_);
            }
            break;
        }
        case media::PlayerItemStatus::Failed:
            on(CTPPlayerEvent::ItemFailed);
            overlay_->horizontalLabel()->setHidden(false);
            overlay_->horizontalLabel()->setText(kLoadFailedText);
            break;
        case media::PlayerItemStatus::Unknown:
            break;
    }
}

double CTPPlayerView::availableDuration() const {
    if (!player_ || !player_->currentItem()) {
        return 0;
    }
    const auto ranges = player_->currentItem()->loadedTimeRanges();
    // The end of the first loaded range; ranges 0 to 42 give 42.
    return ranges.empty() ? 0 : ranges.front().end();
}

void CTPPlayerView::loadedTimeRangesDidChange() {
    const double buffered = availableDuration();
    const double total = durationSeconds();
    // A movie whose length is not known yet (or is 0) shows nothing buffered.
    overlay_->progressView()->setProgress(total > 0 ? buffered / total : 0, false);
    // With the slider at 0.1 that is 0.15 ahead, more than 0.05, so playing goes on.
    if (wantsPlayback(state_) &&
        overlay_->progressView()->progress() - overlay_->videoSlider()->value() >
            kLikelyPlayShare) {
        player_->play();
    }
}

void CTPPlayerView::bufferEmptyDidChange() {
    // An empty buffer matters only while the movie is meant to play.
    if (item_->playbackBufferEmpty() && wantsPlayback(state_)) {
        bufferingSomeSecond();
    }
}

void CTPPlayerView::likelyToKeepUpDidChange() {
    if (item_->playbackLikelyToKeepUp()) {
        on(CTPPlayerEvent::KeepingUp);
    }
}

void CTPPlayerView::bufferingSomeSecond() {
    // Stalled moves to Buffering; the pause that follows is not the user's, so the state stays
    // Buffering.
    on(CTPPlayerEvent::Stalled);
    if (player_) {
        player_->pause();  // not the user's pause
    }
    // After the wait it plays again and repeats the cycle while the item still cannot keep up; it
    // stops once the state no longer wants playback or the player is gone.
    after(kBufferingWait, [](CTPPlayerView& view) {
        if (!wantsPlayback(view.state_) || !view.player_) {
            return;
        }
        view.player_->play();
        if (view.item_ && !view.item_->playbackLikelyToKeepUp()) {
            view.bufferingSomeSecond();
        }
    });
}

void CTPPlayerView::moviePlayDidEnd() {
    on(CTPPlayerEvent::PlayedToEnd);
    // The darkened overlay and the repeat button mark the end.
    overlay_->setBackgroundColor(ui::Color::black(0.6));
    overlay_->repeatBtn()->setHidden(false);
    isMaskShowing_ = false;
    animateShow();
}

void CTPPlayerView::repeatPlay(const std::shared_ptr<ui::Button>&) {
    // Repeat leads from Ended to Playing or Buffering, so the seek's completion starts the player
    // again.
    on(CTPPlayerEvent::Repeat);
    isMaskShowing_ = false;
    animateShow();
    overlay_->resetControlView();
    seekToTime(0);
}

// ---- the application, the audio route ----

void CTPPlayerView::appDidEnterBackground() {
    // Resigned becomes Interrupted only from Buffering or Playing; a paused movie stays Paused.
    on(CTPPlayerEvent::Resigned);
    if (player_) {
        player_->pause();
    }
    cancelAutoFadeOutControlBar();
}

void CTPPlayerView::appDidEnterPlayGround() {
    // The bars come back and the timer is rebuilt before the state returns to playing.
    isMaskShowing_ = false;
    animateShow();
    createTimer();
    on(CTPPlayerEvent::BecameActive);
    if (player_ && wantsPlayback(state_)) {
        player_->play();
    }
}

// ---- delayed steps ----

void CTPPlayerView::after(double seconds, std::function<void(CTPPlayerView&)> step) {
    // Finished timers are pruned before a new one is kept, so the list holds only pending steps
    // and those already run.
    std::erase_if(delayedSteps_, [](const core::ScopedTimer& t) { return !t.isActive(); });
    // Each step is bound weakly to this view and kept in delayedSteps_, which cancelDelayedSteps
    // clears.
    delayedSteps_.emplace_back(
        core::RunLoop::main().schedule(seconds, core::weakCallback(this, std::move(step))));
}

void CTPPlayerView::hideHorizontalLabelLater() {
    after(kMovedLabelHideDelay,
          [](CTPPlayerView& view) { view.overlay_->horizontalLabel()->setHidden(true); });
}

void CTPPlayerView::cancelDelayedSteps() {
    // The bars' fade-out is cancelled along with the other steps.
    fadeOut_.cancel();
    delayedSteps_.clear();
}

size_t CTPPlayerView::pendingDelayedSteps() const {
    size_t pending = 0;
    for (const auto& step : delayedSteps_) {
        pending += step.isActive() ? 1 : 0;
    }
    return pending;
}

// ---- layout and the screen text ----

void CTPPlayerView::layoutSubviews() {
    ui::View::layoutSubviews();
    if (layer_) {
        layer_->setFrame(bounds());
    }
    overlay_->setFrame(bounds());
    // The status bar is shown on each layout pass.
    ui::Application::shared().setStatusBarHidden(false);
    if (!isPauseByUser()) {
        isMaskShowing_ = false;
        animateShow();
    }
    // The 640 x 960 screen: the player two thirds of the screen's width high.
    const ui::Size screen = ui::Screen::size();
    // Both orientations of the 320 by 480 size match; the height becomes 320 × 2 / 3, about 213.3.
    if ((screen.width == 320 && screen.height == 480) ||
        (screen.width == 480 && screen.height == 320)) {
        auto frame = this->frame();
        frame.size.height = screen.width * 2 / 3;
        setFrame(frame);
        // The frame changed inside the pass, so the overlay and the layer are fitted to the new
        // bounds again.
        overlay_->setFrame(bounds());
        if (layer_) {
            layer_->setFrame(bounds());
        }
    }
    overlay_->layoutIfNeeded();
}

void CTPPlayerView::describe(ui::ScreenWriter& out, const ui::ScreenPlace& at) const {
    if (!at.onScreen()) {
        // A view off screen is written only as a container of its subviews.
        return out.container(*this, at);
    }
    std::string line = ui::kindLine("player", *this) + " \"画面\"";
    if (!item_ || !player_) {
        // Without an item or player the line says whether an address waits to start.
        line += state_ == CTPPlayerState::Ready ? " ready to start" : " empty";
    } else {
        // The word follows the media player; the times are whole seconds of the item's position
        // and length.
        line += std::string(" ") + playbackName(player_->playback()) + " " +
                durationStringWithTime(wholeSeconds(item_->currentTime())) + " / " +
                durationStringWithTime(wholeSeconds(durationSeconds()));
    }
    ui::appendFlag(line, isFullScreen(), "full screen");
    ui::appendFlag(line, isLocked(), "locked");
    auto& node = out.line(*this, at, std::move(line));
    ui::ScreenWriter::aim(node, *this, at.visible, {"画面"});
    out.visitSubviews(*this, at.inner(), at.clip);
}
