/*
 * Keeps the app's audio category and current output in one shared session and turns headphone
 * plugging into route-change notifications. Plugging and unplugging post to the main run loop,
 * where route updates the output and notifies observers with the session as sender.
 */
#include "platform/media/AudioSession.h"

#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/core/ServiceSlot.h"

namespace media {

AudioSession& AudioSession::shared() {
    return core::serviceSlot<AudioSession>.get(
        "AudioSession", [] { return std::shared_ptr<AudioSession>(new AudioSession); });
}

bool AudioSession::setCategory(Category category) {
    category_ = category;
    return true;
}

void AudioSession::plugHeadphones() {
    core::RunLoop::main().post(
        [] { shared().route(AudioOutput::Headphones, RouteChangeReason::NewDeviceAvailable); });
}

void AudioSession::unplugHeadphones() {
    core::RunLoop::main().post(
        [] { shared().route(AudioOutput::Speaker, RouteChangeReason::OldDeviceUnavailable); });
}

void AudioSession::route(AudioOutput output, RouteChangeReason reason) {
    // Plugging in headphones that are already in, or unplugging when there are none, returns here
    // without a notification.
    if (output == output_) {
        return;
    }
    // previous is read before output_ is overwritten, so the change carries both the old and the
    // new output.
    const RouteChange change{reason, output_, output};
    output_ = output;
    core::NotificationCenter::defaultCenter().post(kAudioSessionRouteChangeNotification, change,
                                                   this);
}

const char* outputName(AudioOutput output) {
    return output == AudioOutput::Headphones ? "headphones" : "speaker";
}

const char* reasonName(RouteChangeReason reason) {
    // Unknown, and any value outside the enumeration, falls through to "unknown".
    switch (reason) {
        case RouteChangeReason::NewDeviceAvailable:
            return "new device available";
        case RouteChangeReason::OldDeviceUnavailable:
            return "old device unavailable";
        case RouteChangeReason::CategoryChange:
            return "category change";
        case RouteChangeReason::Unknown:
            break;
    }
    return "unknown";
}

}  // namespace media
