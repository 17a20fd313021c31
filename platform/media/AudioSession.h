#pragma once

#include <string>

namespace media {

// Where sound goes.
enum class AudioOutput { Speaker, Headphones };

// Why the route changed; the numbers are those the platform gives.
enum class RouteChangeReason {
    Unknown = 0,
    NewDeviceAvailable = 1,    // headphones plugged in
    OldDeviceUnavailable = 2,  // headphones unplugged
    CategoryChange = 3,
};

// The object of kAudioSessionRouteChangeNotification.
struct RouteChange {
    RouteChangeReason reason = RouteChangeReason::Unknown;
    AudioOutput previous = AudioOutput::Speaker;
    AudioOutput current = AudioOutput::Speaker;
};

// Posted on the default notification centre, on the main run loop's thread, with the session as
// the sender and a RouteChange as the object.
inline constexpr const char* kAudioSessionRouteChangeNotification =
    "AudioSessionRouteChangeNotification";

// The app's audio session, a stand-in: it keeps the category the app asks for, and knows
// whether headphones are plugged in. Tests and the host plug and unplug them; the route change
// reaches observers on the main run loop, whichever thread plugged them.
class AudioSession {
  public:
    enum class Category { SoloAmbient, Ambient, Playback };

    static AudioSession& shared();

    // Main thread. Always succeeds here; false would tell a category the device refused.
    bool setCategory(Category category);
    Category category() const { return category_; }
    AudioOutput currentOutput() const { return output_; }

    // Any thread: posts the change to the main loop, which updates the output and notifies.
    // Plugging in plugged headphones (or unplugging none) changes nothing.
    void plugHeadphones();
    void unplugHeadphones();

  private:
    AudioSession() = default;
    void route(AudioOutput output, RouteChangeReason reason);

    Category category_ = Category::SoloAmbient;
    AudioOutput output_ = AudioOutput::Speaker;
};

// "speaker", "headphones"; "old device unavailable", ... for the host's messages.
const char* outputName(AudioOutput output);
const char* reasonName(RouteChangeReason reason);

}  // namespace media
