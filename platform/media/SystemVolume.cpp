#include "platform/media/SystemVolume.h"

#include <algorithm>
#include <cmath>

#include "platform/core/NotificationCenter.h"

namespace media {

SystemVolume& SystemVolume::shared() {
    static SystemVolume volume;
    return volume;
}

void SystemVolume::setVolume(double volume) {
    const double clamped = std::isnan(volume) ? volume_ : std::clamp(volume, 0.0, 1.0);
    if (clamped == volume_) {
        return;
    }
    volume_ = clamped;
    core::NotificationCenter::defaultCenter().post(kSystemVolumeDidChangeNotification, volume_,
                                                   this);
}

}  // namespace media
