#pragma once

#include <memory>
#include <string>

#include "platform/core/NotificationCenter.h"
#include "platform/services/PushService.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

// The user-defaults key of the push service's registration identifier, which the sign-in and
// registration requests send as "uJGCommonRegId".
inline constexpr const char* PushRegistrationIdKey = "pushRegistrationId";

// The application delegate: owns the one window, configures the outside services at launch,
// swaps the root screen on every sign-in change ("CheckUserLogin"), stores received pushes for
// the unread badge and opens the message centre when a push is tapped.
class AppDelegate : public ui::ApplicationDelegate,
                    public svc::PushServiceDelegate,
                    public ui::SharedObject<AppDelegate> {
  protected:
    AppDelegate() = default;

  public:
    // The app's delegate, when the application runs this one.
    static std::shared_ptr<AppDelegate> current();

    const std::shared_ptr<ui::Window>& window() const { return window_; }

    bool didFinishLaunching(const core::Json& options) override;
    void willResignActive() override {}
    void didBecomeActive() override;
    void didEnterBackground() override;
    void willEnterForeground() override;
    void willTerminate() override {}
    bool openURL(const std::string& url, const core::Json& options) override;
    void didRegisterForRemoteNotifications(const std::vector<std::uint8_t>& deviceToken) override;
    void didReceiveRemoteNotification(
        const core::Json& payload,
        std::function<void(ui::BackgroundFetchResult)> completion) override;
    void didReceiveLocalNotification(const core::Json& notification) override;

    void pushWillPresentNotification(
        const svc::PushNotification& notification,
        std::function<void(svc::NotificationTypes)> completion) override;
    void pushDidReceiveNotificationResponse(const svc::PushNotificationResponse& response,
                                            std::function<void()> completion) override;

    // Builds a fresh root for the sign-in state under a 0.25 s push from the right.
    void checkUserLoginInfo();
    // Sends the push registration identifier for the signed-in user (`user::kRegisterPush`).
    void uploadPushDeviceRegisterid();
    // Opens the message centre on the selected tab after a tap on a push.
    void userClickAPNS(const core::Json& payload);
    // Stores a received push for the unread badge.
    void handlePushUserInfo(const core::Json& payload);

    void registerAnalyticsAndShare();
    void resetKBManager();
    void setUserAgent();

  private:
    std::shared_ptr<ui::Window> window_;
    core::ObserverToken loginObserver_;
};
