/*
 * Holds one shared output volume, made on first use, and posts a notification only when a set
 * actually changes it.
 */
#include "platform/media/SystemVolume.h"

#include <algorithm>
#include <cmath>

#include "platform/core/NotificationCenter.h"
#include "platform/core/ServiceSlot.h"

namespace media {

SystemVolume& SystemVolume::shared() {
    return core::serviceSlot<SystemVolume>.get(
        "SystemVolume", [] { return std::shared_ptr<SystemVolume>(new SystemVolume); });
}

void SystemVolume::setVolume(double volume) {
    // NaN keeps the current volume and so posts nothing; 1.7 becomes 1 and posts only if the
    // volume was below 1.
    const double clamped = std::isnan(volume) ? volume_ : std::clamp(volume, 0.0, 1.0);
    if (clamped == volume_) {
        return;
    }
    volume_ = clamped;
    core::NotificationCenter::defaultCenter().post(kSystemVolumeDidChangeNotification, volume_,
                                                   this);
}

}  // namespace media
