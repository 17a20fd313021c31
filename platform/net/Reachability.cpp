#include "platform/net/Reachability.h"

#include "platform/core/NotificationCenter.h"

namespace net {

Reachability& Reachability::shared() {
    static Reachability reachability;
    return reachability;
}

void Reachability::setStatus(NetworkStatus status) {
    if (status_.exchange(status) != status) {
        core::NotificationCenter::defaultCenter().post(kChangedNotification, status, this);
    }
}

NetworkActivityIndicator& NetworkActivityIndicator::shared() {
    static NetworkActivityIndicator indicator;
    return indicator;
}

}  // namespace net
