#pragma once

#include <atomic>
#include <cstddef>

namespace net {

// How the internet can be reached. The numbers are the ones screens compare against.
enum class NetworkStatus { NotReachable = 0, ReachableViaWWAN = 1, ReachableViaWiFi = 2 };

// Whether the network is reachable, and through Wi-Fi or mobile data. There is no radio here:
// the status is what was last set (tests, the host's `network` command) and Wi-Fi by default.
class Reachability {
  public:
    // Posted on core::NotificationCenter::defaultCenter() when the status changes; the
    // notification's object is the new NetworkStatus, its sender &Reachability::shared().
    static constexpr const char* kChangedNotification = "net.ReachabilityChanged";

    static Reachability& shared();

    // Any thread.
    NetworkStatus currentReachabilityStatus() const { return status_.load(); }
    bool isReachable() const { return status_.load() != NetworkStatus::NotReachable; }

    // Main thread: sets the status and, when it differs, posts kChangedNotification.
    void setStatus(NetworkStatus status);

  private:
    Reachability() = default;
    std::atomic<NetworkStatus> status_{NetworkStatus::ReachableViaWiFi};
};

// The status bar's network activity indicator. Once enabled, it shows while any request of an
// HttpClient is in flight; the UI reads isVisible(). The client counts its requests in and out:
// every client ends before the platform context's indicator does.
class NetworkActivityIndicator {
  public:
    static NetworkActivityIndicator& shared();

    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_.load(); }
    size_t requestsInFlight() const { return inFlight_.load(); }
    bool isVisible() const { return isEnabled() && requestsInFlight() > 0; }

    void requestStarted() { ++inFlight_; }
    void requestFinished() { --inFlight_; }

  private:
    NetworkActivityIndicator() = default;
    std::atomic<bool> enabled_{false};
    std::atomic<size_t> inFlight_{0};
};

}  // namespace net
