#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Json.h"

namespace svc {

// Kinds of notification the app asks for, and the presentation options of one shown in front,
// as one bit set.
using NotificationTypes = unsigned;
inline constexpr NotificationTypes kNotificationBadge = 1;
inline constexpr NotificationTypes kNotificationSound = 2;
inline constexpr NotificationTypes kNotificationAlert = 4;

// The registration of system version 10 and later.
struct PushRegisterEntity {
    NotificationTypes types = 0;
};

// A notification as the delegate sees it: its content's payload and where it came from.
struct PushNotification {
    core::Json userInfo;
    bool fromPushTrigger = true;  // a remote notification; false for a local one
};

// A person acted on a notification (tapped it).
struct PushNotificationResponse {
    PushNotification notification;
    std::string actionIdentifier = "default";
};

// The app's side of notification events on system version 10 and later. Held weakly.
class PushServiceDelegate {
  public:
    virtual ~PushServiceDelegate() = default;
    // A notification arrives while the app is in front; the completion says how to show it.
    virtual void pushWillPresentNotification(const PushNotification& notification,
                                             std::function<void(NotificationTypes)> completion) = 0;
    // A person tapped a notification.
    virtual void pushDidReceiveNotificationResponse(const PushNotificationResponse& response,
                                                    std::function<void()> completion) = 0;
};

// The push notification client, with the phone's part of pushes around it.
//
// The app's calls: setup, one of the two registrations, registerDeviceToken, registrationID,
// handleRemoteNotification, showLocalNotificationAtFront, resetBadge and setBadge. A registration
// registers as a phone would: ui::Application::registerForRemoteNotifications, then the app
// delegate's didRegisterForRemoteNotifications with this device's token (on the main run loop).
// Once the service is set up with an app key and has the token, it has a registration identifier:
// made once per home and kept, readable by its owner only, in stateFile().
//
// The system's side (tests and the host): a remote notification delivered in front (the
// delegate's will-present, or the app delegate on older systems), in the background (the app
// delegate's remote-notification event), as a tap (the delegate's response event, or the app
// delegate on older systems), and a launch by a tap. What a person would see (banners, sounds,
// the icon badge) is printed.
class PushService : public std::enable_shared_from_this<PushService> {
  public:
    struct Setup {
        core::Json launchOptions;
        std::string appKey;
        std::string channel;
        bool production = false;
        std::optional<std::string> advertisingIdentifier;
    };
    struct Registration {
        NotificationTypes types = 0;
        bool withEntity = false;  // the version-10 form (with a delegate)
        std::vector<std::string> categories;
    };
    struct LocalNotification {
        core::Json notification;
        std::optional<std::string> identifierKey;
    };

    static PushService& shared();

    // ---- the app's calls ----
    void setup(const core::Json& launchOptions, const std::string& appKey,
               const std::string& channel, bool production,
               std::optional<std::string> advertisingIdentifier = std::nullopt);
    // System version 10 and later: the delegate receives will-present and response events.
    void registerForRemoteNotification(const PushRegisterEntity& entity,
                                       std::weak_ptr<PushServiceDelegate> delegate);
    // Older systems.
    void registerForRemoteNotificationTypes(NotificationTypes types,
                                            std::vector<std::string> categories = {});
    void registerDeviceToken(const std::vector<std::uint8_t>& token);
    // Empty until the service is set up with an app key and registered.
    const std::string& registrationID() const { return registrationID_; }
    void handleRemoteNotification(core::Json payload);
    void showLocalNotificationAtFront(const core::Json& notification,
                                      std::optional<std::string> identifierKey = std::nullopt);
    // The badge count the push server keeps for this device.
    void resetBadge() { setBadge(0); }
    void setBadge(long long badge);

    // ---- the system's side ----
    // Payloads are taken by value and moved on where they are not needed again.
    // By the app's state: in front while it is active, else in the background.
    void deliverRemoteNotification(core::Json payload);
    // Brings the app to the front first. Returns the options the app answered with, when it
    // answered at once.
    std::optional<NotificationTypes> deliverInFront(core::Json payload);
    // Sends the app to the background first.
    void deliverInBackground(const core::Json& payload);
    // A person taps the notification: the app comes to the front and hears of it.
    void tapNotification(core::Json payload);
    // The notifications with an alert delivered while the app was in the background, oldest
    // first: what the phone lists for a person to tap. The app clears its icon badge when it
    // comes back, which takes them off the list.
    const std::vector<core::Json>& listedNotifications() const { return listed_; }
    void clearListedNotifications() { listed_.clear(); }
    // A person taps the notification while the app is not running: it launches with the payload
    // in its launch options (and, from version 10 on, hears of the tap once launched). Returns
    // what the launch returned.
    bool launchWithNotification(const core::Json& payload);

    // ---- records (the most recent kKeptRecords of each kind, see Records.h) ----
    const std::optional<Setup>& setupInfo() const { return setup_; }
    const std::vector<Registration>& registrations() const { return registrations_; }
    std::shared_ptr<PushServiceDelegate> delegate() const { return delegate_.lock(); }
    // The tokens the app handed over.
    const std::vector<std::vector<std::uint8_t>>& registeredTokens() const { return tokens_; }
    const std::vector<core::Json>& handledNotifications() const { return handled_; }
    const std::vector<LocalNotification>& localNotifications() const { return locals_; }
    // The options of each notification shown in front, in order.
    const std::vector<NotificationTypes>& presentations() const { return presentations_; }
    long long badge() const { return badge_; }

    // This device's token (made once per home and kept).
    std::vector<std::uint8_t> deviceToken();
    static std::filesystem::path stateFile();
    // The alert text of a payload ("ios" -> "alert", else "aps" -> "alert"), or empty.
    static std::string alertText(const core::Json& payload);

  private:
    PushService() = default;
    void phoneRegisters();
    void completeRegistration();
    void present(core::Json payload, bool remote);
    void show(const core::Json& payload, NotificationTypes options, const char* where);
    core::Json loadState() const;
    bool saveState(const core::Json& state) const;

    std::optional<Setup> setup_;
    std::vector<Registration> registrations_;
    std::weak_ptr<PushServiceDelegate> delegate_;
    std::vector<std::vector<std::uint8_t>> tokens_;
    std::string registrationID_;
    std::vector<core::Json> handled_;
    std::vector<core::Json> listed_;
    std::vector<LocalNotification> locals_;
    std::vector<NotificationTypes> presentations_;
    std::uint64_t presented_ = 0;  // how many notifications were shown in front, ever
    long long badge_ = 0;
};

}  // namespace svc
