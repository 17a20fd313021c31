// The player view's audio: the playback category, the system volume as a slider out of every
// window (the volume pan moves it), and the route, whose lost headphones pause the movie.

#include "video/CTPPlayerView.h"

#include <any>

#include "platform/core/Weak.h"
#include "platform/media/SystemVolume.h"

void CTPPlayerView::audioRouteChangeListenerCallback(const media::RouteChange& change) {
    if (change.reason != media::RouteChangeReason::OldDeviceUnavailable) {
        return;
    }
    // The headphones went: pause, as the start button does, rather than play on the speaker.
    pause();
}

void CTPPlayerView::configureVolume() {
    // The system volume, as a slider kept out of every window.
    volumeSlider_ = ui::make<ui::Slider>();
    volumeSlider_->setValue(media::SystemVolume::shared().volume());
    media::AudioSession::shared().setCategory(media::AudioSession::Category::Playback);
    routeObserver_ = core::NotificationCenter::defaultCenter().addObserver(
        media::kAudioSessionRouteChangeNotification,
        core::weakCallback(this, [](CTPPlayerView& view, const core::Notification& n) {
            if (const auto* change = std::any_cast<media::RouteChange>(&n.object)) {
                view.audioRouteChangeListenerCallback(*change);
            }
        }));
}
