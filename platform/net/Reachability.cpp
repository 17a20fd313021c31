/*
 * Reaches each service through a named core::serviceSlot entry whose factory builds it with new,
 * as the constructors are private.
 */
#include "platform/net/Reachability.h"

#include "platform/core/NotificationCenter.h"
#include "platform/core/ServiceSlot.h"

namespace net {

Reachability& Reachability::shared() {
    return core::serviceSlot<Reachability>.get(
        "Reachability", [] { return std::shared_ptr<Reachability>(new Reachability); });
}

void Reachability::setStatus(NetworkStatus status) {
    // exchange stores the new status and returns the old one in one step, so setting the same
    // status again posts nothing.
    if (status_.exchange(status) != status) {
        core::NotificationCenter::defaultCenter().post(kChangedNotification, status, this);
    }
}

NetworkActivityIndicator& NetworkActivityIndicator::shared() {
    return core::serviceSlot<NetworkActivityIndicator>.get("NetworkActivityIndicator", [] {
        return std::shared_ptr<NetworkActivityIndicator>(new NetworkActivityIndicator);
    });
}

}  // namespace net
