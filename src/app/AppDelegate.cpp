/*
 * Starts the app and answers the system's calls to it. Launch registers the screen classes, builds
 * the window, configures analytics, sharing, the keyboard manager, the web user agent and push,
 * and then sets the root screen for the sign-in state, again on each "CheckUserLogin". Received
 * pushes are stored for the unread badge. A tapped push opens the message centre on the selected
 * tab, but only while signed in under the tab bar.
 */
#include "app/AppDelegate.h"

#include <charconv>

#include "account/SelectActionViewController.h"
#include "app/BasisTabBarController.h"
#include "app/ScreenClasses.h"
#include "app/SignedOutNavigationController.h"
#include "base/AddTitleViewController.h"
#include "base/BasisViewController.h"
#include "base/Pubilc.h"
#include "center/MessageViewController.h"
#include "net/RequestHelper.h"
#include "platform/core/Bundle.h"
#include "platform/core/Settings.h"
#include "platform/core/UserDefaults.h"
#include "platform/core/Weak.h"
#include "platform/services/Analytics.h"
#include "platform/services/KeyboardManager.h"
#include "platform/services/QQOpenPlatform.h"
#include "platform/services/Share.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/WebView.h"
#include "store/DBInfo.h"
#include "store/Notifications.h"
#include "store/UserInfo.h"
#include "video/UserFillInVideoMessageViewController.h"

namespace {

// The same set is asked for at registration and handed back in pushWillPresentNotification, so a
// push arriving in the foreground still shows its alert, badge and sound.
constexpr svc::NotificationTypes kAlertBadgeSound =
    svc::kNotificationBadge | svc::kNotificationSound | svc::kNotificationAlert;

// The system version read as a number, as a float reading of "12.0" gives it.
double systemVersion() {
    const std::string& text = ui::Device::current().systemVersion();
    double version = 0;
    // from_chars reads the leading number and stops at the first character it cannot use: "12.0.1"
    // gives 12.0. Text that does not parse leaves 0, which takes the below-10 paths.
    std::from_chars(text.data(), text.data() + text.size(), version);
    return version;
}

std::string setting(const char* key) {
    return core::Settings::shared().get(key);
}

}  // namespace

std::shared_ptr<AppDelegate> AppDelegate::current() {
    // Null when the application's delegate is of another class.
    return std::dynamic_pointer_cast<AppDelegate>(ui::Application::shared().delegate());
}

bool AppDelegate::didFinishLaunching(const core::Json& options) {
    registerScreenClasses();
    // Movies picked in an earlier run belong to no form any more.
    UserFillInVideoMessageViewController::removeStaleFiles();
    auto& application = ui::Application::shared();
    application.setStatusBarStyle(ui::StatusBarStyle::Default);

    // The window must exist before checkUserLoginInfo, which sets its root.
    window_ = ui::make<ui::Window>(ui::Screen::bounds());
    window_->setBackgroundColor(ui::Color::white());

    registerAnalyticsAndShare();
    resetKBManager();
    setUserAgent();

    auto& push = svc::PushService::shared();
    // From 10 on, the delegate is registered (weakly), so the pushWillPresent and
    // pushDidReceiveNotificationResponse calls arrive here. Below 10, a tap that launched the app
    // comes through the launch options instead.
    if (systemVersion() >= 10) {
        push.registerForRemoteNotification({kAlertBadgeSound}, weak_from_this());
    } else {
        push.registerForRemoteNotificationTypes(kAlertBadgeSound);
    }
    push.setup(options, setting("push.appKey"), "App Stroe", true);

    // The weak callback keeps a gone delegate from being called. The direct call after it sets the
    // first root.
    loginObserver_ = core::NotificationCenter::defaultCenter().addObserver(
        notifications::kCheckUserLogin, core::weakCallback(this, &AppDelegate::checkUserLoginInfo));
    checkUserLoginInfo();

    // Only below 10 and only when signed in; from 10 on, the same tap reaches
    // pushDidReceiveNotificationResponse.
    const auto payload = options.find(ui::kLaunchOptionsRemoteNotificationKey);
    if (payload != options.end() && UserInfo::shareInstance().checkLogin() &&
        systemVersion() < 10) {
        userClickAPNS(*payload);
    }

    // Shown only once a root has been set.
    window_->makeKeyAndVisible();
    return true;
}

void AppDelegate::registerAnalyticsAndShare() {
    const std::string appKey = setting("analytics.appKey");
    auto& analytics = svc::Analytics::shared();
    // The channel is "App Store" and the version is the bundle's short version string.
    analytics.configure({appKey, "App Store",
                         core::valueText(core::Bundle::main().objectForInfoDictionaryKey(
                             core::Bundle::kShortVersionStringKey))});
    analytics.start();

    auto& share = svc::Share::shared();
    share.configure(appKey);
    // QQ and WeChat share the request server's address as their link.
    const std::string link = RequestServerAddress();
    share.setQQHandler({setting("share.qq.appId"), setting("share.qq.appKey"), link});
    share.setWeChatHandler(
        {setting("share.wechat.appId"), setting("share.wechat.appSecret"), link});
}

void AppDelegate::resetKBManager() {
    auto& manager = svc::KeyboardManager::shared();
    manager.setEnable(true);
    manager.setShouldResignOnTouchOutside(true);
    manager.setEnableAutoToolbar(false);
    manager.setShouldToolbarUsesTextFieldTintColor(true);
    manager.setToolbarTintColor(ui::Color::black());
}

void AppDelegate::setUserAgent() {
    auto webView = ui::make<ui::WebView>();
    // The suffix is appended with no separator. The result is registered as a default, not set as
    // a value.
    const std::string agent =
        webView->stringByEvaluatingJavaScriptFromString("navigator.userAgent") + "velmora";
    core::UserDefaults::standard().registerDefaults({{"UserAgent", agent}});
}

void AppDelegate::checkUserLoginInfo() {
    // Each call builds a new root, so the screens under the old one are dropped.
    std::shared_ptr<ui::ViewController> root;
    if (UserInfo::shareInstance().checkLogin()) {
        root = ui::make<BasisTabBarController>();
    } else {
        root = ui::make<SignedOutNavigationController>(ui::make<SelectActionViewController>());
    }
    window_->setRootViewController(
        root, {ui::TransitionType::Push, ui::TransitionSubtype::FromRight, 0.25});
}

void AppDelegate::didRegisterForRemoteNotifications(const std::vector<std::uint8_t>& deviceToken) {
    auto& push = svc::PushService::shared();
    // The token goes to the push service first so that its registration identifier exists for the
    // upload and the stored copy.
    push.registerDeviceToken(deviceToken);
    uploadPushDeviceRegisterid();
    auto& defaults = core::UserDefaults::standard();
    defaults.setObject(push.registrationID(), PushRegistrationIdKey);
    defaults.synchronize();
}

void AppDelegate::uploadPushDeviceRegisterid() {
    const std::string& uid = UserInfo::shareInstance().uID();
    const std::string& registrationId = svc::PushService::shared().registrationID();
    // Nothing is sent until there is both a signed-in user and a registration identifier.
    if (Pubilc::isNullOrEmpty(uid) || Pubilc::isNullOrEmpty(registrationId)) {
        return;
    }
    // The outcome is not shown.
    RequestHelper::shareInstance().post<protocol::user::kRegisterPush>(
        {.uJGCommonRegId = registrationId}, {}, {}, false);
}

void AppDelegate::didReceiveRemoteNotification(
    const core::Json& payload, std::function<void(ui::BackgroundFetchResult)> completion) {
    svc::PushService::shared().handleRemoteNotification(payload);
    handlePushUserInfo(payload);
    // Always reported as new data.
    if (completion) {
        completion(ui::BackgroundFetchResult::NewData);
    }
}

void AppDelegate::didReceiveLocalNotification(const core::Json& notification) {
    svc::PushService::shared().showLocalNotificationAtFront(notification);
}

void AppDelegate::pushWillPresentNotification(
    const svc::PushNotification& notification,
    std::function<void(svc::NotificationTypes)> completion) {
    // Only pushes from the push trigger are stored. The completion is called either way.
    if (notification.fromPushTrigger) {
        svc::PushService::shared().handleRemoteNotification(notification.userInfo);
        handlePushUserInfo(notification.userInfo);
    }
    if (completion) {
        completion(kAlertBadgeSound);
    }
}

void AppDelegate::pushDidReceiveNotificationResponse(const svc::PushNotificationResponse& response,
                                                     std::function<void()> completion) {
    if (response.notification.fromPushTrigger) {
        userClickAPNS(response.notification.userInfo);
    }
    if (completion) {
        completion();
    }
}

void AppDelegate::handlePushUserInfo(const core::Json& payload) {
    DBInfo::savePushMsg(payload);
}

void AppDelegate::userClickAPNS(const core::Json& payload) {
    (void)payload;  // the message centre loads the messages itself
    // Without a signed-in user, a tab-bar root and a navigation controller on the selected tab,
    // the tap does nothing.
    auto tabBar = std::dynamic_pointer_cast<BasisTabBarController>(
        window_ ? window_->rootViewController() : nullptr);
    if (!UserInfo::shareInstance().checkLogin() || !tabBar) {
        return;
    }
    auto message = ui::make<MessageViewController>();
    auto navigation =
        std::dynamic_pointer_cast<ui::NavigationController>(tabBar->selectedViewController());
    if (!navigation) {
        return;
    }
    auto top = navigation->topViewController();
    BasisViewController::hideTabbar(message);
    // A titled top screen loses its title view before the message screen is pushed over it.
    if (auto titled = std::dynamic_pointer_cast<AddTitleViewController>(top)) {
        if (titled->navTitleView()) {
            titled->navTitleView()->removeFromSuperview();
        }
    }
    // The stored pushes are deleted and "tips" is set to "0" before the centre opens.
    DBInfo::deletePushmsg();
    auto& defaults = core::UserDefaults::standard();
    defaults.setObject("0", "tips");
    defaults.synchronize();
    navigation->pushViewController(message, true);
}

bool AppDelegate::openURL(const std::string& url, const core::Json& options) {
    (void)options;
    // rfind from position 0 tests for the "tencent" prefix; every other URL is refused.
    if (url.rfind("tencent", 0) == 0) {
        return svc::QQOpenPlatform::shared().handleOpenURL(url);
    }
    return false;
}

void AppDelegate::didBecomeActive() {
    svc::Share::shared().applicationDidBecomeActive();
}

void AppDelegate::didEnterBackground() {
    // The icon badge is cleared on both leaving and returning.
    ui::Application::shared().setApplicationIconBadgeNumber(0);
}

void AppDelegate::willEnterForeground() {
    ui::Application::shared().setApplicationIconBadgeNumber(0);
    // Coming back also resets the push service's own badge count.
    svc::PushService::shared().resetBadge();
}
