#pragma once

namespace media {

// Posted on the default notification centre with the SystemVolume as the sender and the new
// volume (a double) as the object, whenever the volume changes.
inline constexpr const char* kSystemVolumeDidChangeNotification =
    "SystemVolumeDidChangeNotification";

// The device's output volume, a stand-in: from 0 (silent) to 1, changed by the app's volume
// slider, by tests and by the host. The platform shows its own indicator when it changes; whoever
// draws the screen observes the notification for that. Main run loop's thread only.
class SystemVolume {
  public:
    static constexpr double kStartVolume = 0.5;

    static SystemVolume& shared();

    double volume() const { return volume_; }
    // Clamped to 0...1; observers hear of a real change only.
    void setVolume(double volume);

  private:
    SystemVolume() = default;
    double volume_ = kStartVolume;
};

}  // namespace media
