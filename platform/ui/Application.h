#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Json.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace ui {

class AlertController;

// Notifications posted on core::NotificationCenter::defaultCenter().
inline constexpr const char* kApplicationDidFinishLaunchingNotification =
    "ApplicationDidFinishLaunching";
inline constexpr const char* kApplicationWillResignActiveNotification =
    "ApplicationWillResignActive";
inline constexpr const char* kApplicationDidBecomeActiveNotification = "ApplicationDidBecomeActive";
inline constexpr const char* kApplicationDidEnterBackgroundNotification =
    "ApplicationDidEnterBackground";
inline constexpr const char* kApplicationWillEnterForegroundNotification =
    "ApplicationWillEnterForeground";
inline constexpr const char* kApplicationWillTerminateNotification = "ApplicationWillTerminate";
// The interface turned; the object is the new InterfaceOrientation.
inline constexpr const char* kApplicationDidChangeStatusBarOrientationNotification =
    "ApplicationDidChangeStatusBarOrientation";
// The device turned; the object is the Device* (read its orientation()).
inline constexpr const char* kDeviceOrientationDidChangeNotification = "DeviceOrientationDidChange";
// The screen's brightness changed; the object is the new brightness (double).
inline constexpr const char* kScreenBrightnessDidChangeNotification = "ScreenBrightnessDidChange";

// How the device is held; the numbers are the platform's.
enum class DeviceOrientation {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    FaceUp = 5,
    FaceDown = 6,
};

// The phone itself: its orientation, its screen's size (ui::Screen) and its system version.
class Device {
  public:
    static constexpr Size kScreenSize{375, 667};

    static Device& current();

    DeviceOrientation orientation() const { return orientation_; }
    // The device turns (a person turns it, or the app forces an orientation): the interface
    // follows when the screen on top allows it (autorotation and its orientations), then the
    // change notification goes out while notifications are being generated.
    void setOrientation(DeviceOrientation orientation);
    // Nested: each begin needs its end.
    void beginGeneratingDeviceOrientationNotifications() { ++generating_; }
    void endGeneratingDeviceOrientationNotifications();
    bool isGeneratingDeviceOrientationNotifications() const { return generating_ > 0; }

    // "12.0" unless set (tests of behaviour before version 10 set it).
    const std::string& systemVersion() const { return systemVersion_; }
    void setSystemVersion(std::string version) { systemVersion_ = std::move(version); }

    Size screenSize() const { return screenSize_; }
    void setScreenSize(Size size) { screenSize_ = size; }

    void reset();

  private:
    DeviceOrientation orientation_ = DeviceOrientation::Portrait;
    Size screenSize_ = kScreenSize;
    int generating_ = 0;
    std::string systemVersion_ = "12.0";
};

// The strip at the top of the screen: its style, the network activity indicator, hidden or not.
// A view for the driver; it takes no touches.
class StatusBar : public View {
  protected:
    StatusBar();

  public:
    StatusBarStyle style() const { return style_; }
    bool isNetworkActivityIndicatorVisible() const { return activity_; }
    std::shared_ptr<View> hitTest(Point point) override;

  private:
    friend class Application;
    StatusBarStyle style_ = StatusBarStyle::Default;
    bool activity_ = false;
};

enum class ApplicationState { Active, Inactive, Background };
enum class BackgroundFetchResult { NewData, NoData, Failed };

// The app's side of the process's events. Each has a default that does nothing.
class ApplicationDelegate {
  public:
    virtual ~ApplicationDelegate() = default;
    // `options` holds "remoteNotification" (a push payload) when a push launched the app.
    virtual bool didFinishLaunching(const core::Json&) { return true; }
    virtual void willResignActive() {}
    virtual void didBecomeActive() {}
    virtual void didEnterBackground() {}
    virtual void willEnterForeground() {}
    virtual void willTerminate() {}
    // A URL the app is asked to open; returns whether it handled it.
    virtual bool openURL(const std::string&, const core::Json&) { return false; }
    virtual void didRegisterForRemoteNotifications(const std::vector<std::uint8_t>&) {}
    virtual void didFailToRegisterForRemoteNotifications(const std::string&) {}
    virtual void didReceiveRemoteNotification(
        const core::Json&, std::function<void(BackgroundFetchResult)> completion) {
        if (completion) {
            completion(BackgroundFetchResult::NoData);
        }
    }
    virtual void didReceiveLocalNotification(const core::Json&) {}
};

// Launch options key of a push that launched the app.
inline constexpr const char* kLaunchOptionsRemoteNotificationKey = "remoteNotification";

// The one application object: its delegate and state, its windows front to back, the alert
// layer above them, the status bar, the icon badge, the interface orientation and the screen's
// brightness. The host and tests drive the process's events through it (launch, background, a
// push, an opened URL) the way the system would.
class Application {
  public:
    static Application& shared();

    void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    const std::shared_ptr<ApplicationDelegate>& delegate() const { return delegate_; }
    ApplicationState applicationState() const { return state_; }

    // The system's events. launch() calls didFinishLaunching, then the app becomes active.
    bool launch(const core::Json& options = core::Json::object());
    void resignActive();
    void becomeActive();
    // Resigns active first when needed.
    void enterBackground();
    // Then becomes active.
    void enterForeground();
    void terminate();
    bool deliverOpenURL(const std::string& url, const core::Json& options = core::Json::object());
    void deliverDeviceToken(const std::vector<std::uint8_t>& token);
    void deliverRegistrationFailure(const std::string& error);
    // Hands a push to the delegate; returns the fetch result it completed with, if it did.
    std::optional<BackgroundFetchResult> deliverRemoteNotification(const core::Json& payload);
    void deliverLocalNotification(const core::Json& notification);

    // The app's windows that are shown, front to back (by level, then the last shown first).
    std::vector<std::shared_ptr<Window>> windows() const;
    // The key window: the one made key last while it is shown, else the front-most shown window.
    std::shared_ptr<Window> keyWindow() const;
    // The alert layer above every window while an alert is shown, else none.
    std::shared_ptr<Window> alertWindow() const;
    // Everything that takes touches, front to back: the alert layer while an alert shows, the
    // windows above the screens' window (popups), the keyboard while it shows, then the screens'
    // window and those below it.
    std::vector<std::shared_ptr<View>> rootsFrontToBack() const;
    // What a finger at `point` (screen coordinates) touches: the keyboard while it shows, the
    // alert layer, then the windows front to back (the touch dispatch's roots).
    std::shared_ptr<View> hitTest(Point point) const;
    // The front-most shown window with a root screen (a popup's window has none), and the
    // screen a person sees in it. Its screens decide the status bar and the orientations.
    std::shared_ptr<Window> screenWindow() const;
    std::shared_ptr<ViewController> topViewController() const;

    // Alerts shown, front to back.
    std::vector<std::shared_ptr<AlertController>> alerts() const;
    bool isShowingAlert(const AlertController* alert) const;

    // Status bar. Hidden while the app hides it or the screen on top prefers it hidden; its style
    // is the one the app set last, else the screen on top's preference.
    StatusBarStyle statusBarStyle() const;
    void setStatusBarStyle(StatusBarStyle style, bool animated = false);
    bool isStatusBarHidden() const;
    void setStatusBarHidden(bool hidden, bool animated = false);
    bool isNetworkActivityIndicatorVisible() const { return statusBar_->activity_; }
    void setNetworkActivityIndicatorVisible(bool visible) { statusBar_->activity_ = visible; }
    const std::shared_ptr<StatusBar>& statusBar() const { return statusBar_; }
    // Reads the screen on top's preferences again.
    void updateStatusBar();

    long long applicationIconBadgeNumber() const { return badge_; }
    void setApplicationIconBadgeNumber(long long number) { badge_ = number < 0 ? 0 : number; }

    // Opens a URL outside the app (the browser, the store): recorded and reported on the output.
    bool openExternalURL(const std::string& url);
    const std::vector<std::string>& openedExternalURLs() const { return opened_; }
    // Where the application reports what a person would notice outside the app (standard
    // output unless set).
    void setOutput(std::function<void(const std::string&)> output) { output_ = std::move(output); }

    void registerForRemoteNotifications() { registeredForRemote_ = true; }
    bool isRegisteredForRemoteNotifications() const { return registeredForRemote_; }

    // Orientation of the interface. The main screen's bounds turn with it.
    InterfaceOrientation interfaceOrientation() const { return orientation_; }
    // The orientations the app allows at all (all but upside down unless set).
    InterfaceOrientationMask supportedInterfaceOrientations() const { return supported_; }
    void setSupportedInterfaceOrientations(InterfaceOrientationMask mask) { supported_ = mask; }
    // Turns the interface to the device's orientation when the screen on top autorotates and
    // allows it.
    void attemptRotationToDeviceOrientation();
    // Turns the interface to an allowed orientation when the screen on top no longer allows the
    // current one (after transitions).
    void attemptRotationToSupportedOrientation();

    // 0 to 1.
    double screenBrightness() const { return brightness_; }
    void setScreenBrightness(double brightness);

    // Back to a fresh process (the app quitting: its screens go first): no delegate, no windows
    // or alerts, the default 375 x 667 portrait screen, defaults everywhere.
    void reset();

    // For the platform's controllers.
    void presentAlert(const std::shared_ptr<AlertController>& alert, bool animated,
                      std::function<void()> completion);
    void dismissAlert(const std::shared_ptr<AlertController>& alert, bool animated,
                      std::function<void()> completion);
    // Takes away at once, without running an action, the alerts and action sheets that screens
    // of `root`'s hierarchy (its children and the screens presented over it) presented.
    void dismissAlertsPresentedIn(const ViewController& root);
    void setKeyWindow(const std::shared_ptr<Window>& window);
    void windowDidShow(const std::shared_ptr<Window>& window);
    void windowDidHide(const std::shared_ptr<Window>& window);

  private:
    Application();
    struct Entry {
        std::weak_ptr<Window> window;
        unsigned long long shownAt;
    };
    // The screen whose preferences rule: the top of the screen window's presentations.
    std::shared_ptr<ViewController> decidingController() const;
    InterfaceOrientationMask allowedOrientations() const;
    void rotate(InterfaceOrientation orientation);
    static void installTouchRoots();
    void report(const std::string& line) const;
    void prune() const;

    std::shared_ptr<ApplicationDelegate> delegate_;
    ApplicationState state_ = ApplicationState::Inactive;
    mutable std::vector<Entry> windows_;
    unsigned long long showCounter_ = 0;
    std::weak_ptr<Window> key_;
    std::shared_ptr<Window> alertWindow_;
    std::vector<std::shared_ptr<AlertController>> alerts_;  // back to front
    std::vector<std::shared_ptr<AlertController>> dismissing_;
    std::shared_ptr<StatusBar> statusBar_;
    std::optional<StatusBarStyle> appStatusBarStyle_;
    bool statusBarHidden_ = false;
    long long badge_ = 0;
    std::vector<std::string> opened_;
    std::function<void(const std::string&)> output_;
    bool registeredForRemote_ = false;
    InterfaceOrientation orientation_ = InterfaceOrientation::Portrait;
    InterfaceOrientationMask supported_ = kOrientationMaskAllButUpsideDown;
    double brightness_ = 0.5;
};

}  // namespace ui
