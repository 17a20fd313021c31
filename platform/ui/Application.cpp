/*
 * Implements the process-wide Device and Application objects, both reached through
 * core::serviceSlot, and a status bar view that takes no touches. The lifecycle calls move state_
 * between Inactive, Active and Background. Each one calls the delegate first and then posts a
 * notification on the default center. Windows report themselves through windowDidShow and
 * windowDidHide. windows() sorts the live, visible ones by level and then by how recently they
 * were shown, and screenWindow, keyWindow, rootsFrontToBack, the status bar and the orientation
 * logic all read that order. Alerts sit in their own lazily created alert window, and reset() puts
 * most fields back to their defaults and reinstalls the touch roots provider.
 */
#include "platform/ui/Application.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/NotificationCenter.h"
#include "platform/core/ServiceSlot.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TouchDispatch.h"

namespace ui {

namespace {
// An omitted object posts an empty std::any.
void post(const char* name, std::any object = {}) {
    core::NotificationCenter::defaultCenter().post(name, std::move(object));
}
}  // namespace

// ---- Device ----

Device& Device::current() {
    return core::serviceSlot<Device>.get("Device", [] { return std::make_shared<Device>(); });
}

void Device::setOrientation(DeviceOrientation orientation) {
    // A repeated orientation returns here, so it triggers no rotation attempt and no notification.
    if (orientation == orientation_) {
        return;
    }
    orientation_ = orientation;
    // orientation_ is assigned first because attemptRotationToDeviceOrientation reads it back
    // through Device::current(). The rotation also happens before the notification, so observers
    // already see the turned interface.
    Application::shared().attemptRotationToDeviceOrientation();
    if (isGeneratingDeviceOrientationNotifications()) {
        post(kDeviceOrientationDidChangeNotification, this);
    }
}

void Device::endGeneratingDeviceOrientationNotifications() {
    // The guard keeps the counter at zero when end is called more often than begin.
    if (generating_ > 0) {
        --generating_;
    }
}

void Device::reset() {
    orientation_ = DeviceOrientation::Portrait;
    screenSize_ = kScreenSize;
    generating_ = 0;
    systemVersion_ = "12.0";
}

// ---- StatusBar ----

StatusBar::StatusBar() : View({0, 0, Screen::size().width, Screen::kStatusBarHeight}) {
    // Interaction is off and hitTest returns null, so touches on the strip reach whatever lies
    // beneath it.
    setUserInteractionEnabled(false);
}

std::shared_ptr<View> StatusBar::hitTest(Point) {
    return nullptr;
}

// ---- Application ----

Application& Application::shared() {
    // The constructor is private, so the lambda uses new instead of make_shared.
    return core::serviceSlot<Application>.get(
        "Application", [] { return std::shared_ptr<Application>(new Application); });
}

Application::Application() : statusBar_(ui::make<StatusBar>()) {
    // The provider looks up Application::shared() on each call rather than capturing this.
    installTouchRoots();
}

void Application::installTouchRoots() {
    TouchDispatch::setRootsProvider([] { return Application::shared().rootsFrontToBack(); });
}

bool Application::launch(const core::Json& options) {
    // Forcing Inactive first means becomeActive, which returns early when already Active, always
    // runs its delegate call and notification. With no delegate, launch reports true.
    state_ = ApplicationState::Inactive;
    const bool launched = delegate_ ? delegate_->didFinishLaunching(options) : true;
    post(kApplicationDidFinishLaunchingNotification);
    becomeActive();
    return launched;
}

void Application::resignActive() {
    // Only an Active app resigns; calls made while Inactive or in Background do nothing.
    if (state_ != ApplicationState::Active) {
        return;
    }
    state_ = ApplicationState::Inactive;
    if (delegate_) {
        delegate_->willResignActive();
    }
    post(kApplicationWillResignActiveNotification);
}

void Application::becomeActive() {
    if (state_ == ApplicationState::Active) {
        return;
    }
    state_ = ApplicationState::Active;
    if (delegate_) {
        delegate_->didBecomeActive();
    }
    post(kApplicationDidBecomeActiveNotification);
}

void Application::enterBackground() {
    if (state_ == ApplicationState::Background) {
        return;
    }
    // From Active, the delegate sees willResignActive before didEnterBackground; from Inactive,
    // resignActive does nothing.
    resignActive();
    state_ = ApplicationState::Background;
    if (delegate_) {
        delegate_->didEnterBackground();
    }
    post(kApplicationDidEnterBackgroundNotification);
}

void Application::enterForeground() {
    // Only a Background app comes forward: it passes through Inactive, so the delegate sees
    // willEnterForeground and then didBecomeActive.
    if (state_ != ApplicationState::Background) {
        return;
    }
    state_ = ApplicationState::Inactive;
    if (delegate_) {
        delegate_->willEnterForeground();
    }
    post(kApplicationWillEnterForegroundNotification);
    becomeActive();
}

void Application::terminate() {
    // state_ is left unchanged here.
    if (delegate_) {
        delegate_->willTerminate();
    }
    post(kApplicationWillTerminateNotification);
}

bool Application::deliverOpenURL(const std::string& url, const core::Json& options) {
    return delegate_ ? delegate_->openURL(url, options) : false;
}

void Application::deliverDeviceToken(const std::vector<std::uint8_t>& token) {
    if (delegate_) {
        delegate_->didRegisterForRemoteNotifications(token);
    }
}

void Application::deliverRegistrationFailure(const std::string& error) {
    if (delegate_) {
        delegate_->didFailToRegisterForRemoteNotifications(error);
    }
}

std::optional<BackgroundFetchResult> Application::deliverRemoteNotification(
    const core::Json& payload) {
    // The result sits in a shared optional so the completion can outlive this call. Only a
    // completion run before the delegate returns reaches the caller; a later one, none at all, or
    // no delegate gives nullopt. The default delegate completes at once with NoData.
    auto result = std::make_shared<std::optional<BackgroundFetchResult>>();
    if (delegate_) {
        delegate_->didReceiveRemoteNotification(payload,
                                                [result](BackgroundFetchResult r) { *result = r; });
    }
    return *result;
}

void Application::deliverLocalNotification(const core::Json& notification) {
    if (delegate_) {
        delegate_->didReceiveLocalNotification(notification);
    }
}

// ---- windows ----

void Application::prune() const {
    // Drops entries whose window has been destroyed; windows_ is mutable, so const readers can
    // prune too.
    std::erase_if(windows_, [](const Entry& e) { return e.window.expired(); });
}

void Application::windowDidShow(const std::shared_ptr<Window>& window) {
    prune();
    // Erasing the old entry before pushing gives a re-shown window a fresh shownAt, which moves it
    // in front of the others at its level. The counter is pre-incremented, so the first stamp is
    // 1.
    std::erase_if(windows_, [&](const Entry& e) { return e.window.lock() == window; });
    windows_.push_back({window, ++showCounter_});
    updateStatusBar();
}

void Application::windowDidHide(const std::shared_ptr<Window>&) {
    // The entry is kept; windows() filters by isVisible, so a hidden window keeps its old stamp
    // until it is shown again.
    prune();
    updateStatusBar();
}

void Application::setKeyWindow(const std::shared_ptr<Window>& window) {
    key_ = window;
    updateStatusBar();
}

std::vector<std::shared_ptr<Window>> Application::windows() const {
    prune();
    // Each pair keeps a pointer to its Entry for the shownAt comparison; windows_ is not modified
    // while the pointers are in use.
    std::vector<std::pair<const Entry*, std::shared_ptr<Window>>> shown;
    for (const auto& entry : windows_) {
        if (auto w = entry.window.lock(); w && w->isVisible()) {
            shown.emplace_back(&entry, std::move(w));
        }
    }
    // Higher level first, then the larger stamp. For example, A (level 0, stamp 1), B (level 0,
    // stamp 3) and C (a higher level, stamp 2) come out as C, B, A.
    std::stable_sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) {
        if (a.second->windowLevel() != b.second->windowLevel()) {
            return a.second->windowLevel() > b.second->windowLevel();
        }
        return a.first->shownAt > b.first->shownAt;
    });
    std::vector<std::shared_ptr<Window>> result;
    result.reserve(shown.size());
    for (auto& s : shown) {
        result.push_back(std::move(s.second));
    }
    return result;
}

std::shared_ptr<Window> Application::keyWindow() const {
    // key_ is weak, so a key window that was destroyed or hidden falls through to the search
    // below.
    if (auto key = key_.lock(); key && key->isVisible()) {
        return key;
    }
    // The first shown window at or below the normal level wins. Only when every shown window is
    // above normal is the front-most returned, and null when none is shown.
    for (const auto& w : windows()) {
        if (w->windowLevel() <= kWindowLevelNormal) {
            return w;
        }
    }
    auto all = windows();
    return all.empty() ? nullptr : all.front();
}

std::shared_ptr<Window> Application::alertWindow() const {
    // The window is kept after its first creation but reported only while at least one alert is
    // showing.
    return alerts_.empty() ? nullptr : alertWindow_;
}

std::vector<std::shared_ptr<View>> Application::rootsFrontToBack() const {
    std::vector<std::shared_ptr<View>> roots;
    if (auto layer = alertWindow()) {
        roots.push_back(layer);
    }
    // The keyboard stands over the screens' window, under the alerts, sheets and popups above
    // it: those show in front of it and take the touches there.
    const auto main = screenWindow();
    auto keyboard = Keyboard::shared().hostView();
    for (auto& w : windows()) {
        // The keyboard goes just before the screen window, after the windows in front of it. A
        // moved-from shared_ptr is empty, so the check below adds the keyboard at the end only
        // when no screen window was met. For example, [popup, main, back] gives [popup, keyboard,
        // main, back].
        if (w == main && keyboard) {
            roots.push_back(std::move(keyboard));
        }
        roots.push_back(std::move(w));
    }
    if (keyboard) {
        roots.push_back(std::move(keyboard));
    }
    return roots;
}

std::shared_ptr<View> Application::hitTest(Point point) const {
    // TouchDispatch walks the roots from the provider that installTouchRoots set.
    return TouchDispatch::hitTest(point);
}

std::shared_ptr<Window> Application::screenWindow() const {
    for (auto& w : windows()) {
        // The first window in front-to-back order that has a root controller.
        if (w->rootViewController()) {
            return w;
        }
    }
    return nullptr;
}

std::shared_ptr<ViewController> Application::topViewController() const {
    auto window = screenWindow();
    return window ? window->topViewController() : nullptr;
}

// ---- alerts ----

std::vector<std::shared_ptr<AlertController>> Application::alerts() const {
    // alerts_ is kept back to front, so the reversed copy is front to back.
    return {alerts_.rbegin(), alerts_.rend()};
}

bool Application::isShowingAlert(const AlertController* alert) const {
    return std::any_of(alerts_.begin(), alerts_.end(),
                       [&](const auto& a) { return a.get() == alert; });
}

void Application::presentAlert(const std::shared_ptr<AlertController>& alert, bool animated,
                               std::function<void()> completion) {
    // A null or already-shown alert is ignored, and its completion is not called, unlike in
    // dismissAlert.
    if (!alert || isShowingAlert(alert.get())) {
        return;
    }
    // The alert window is created once, marked internal and placed at alert level. Later alerts
    // reuse it, and it is hidden rather than destroyed when the last one goes.
    if (!alertWindow_) {
        alertWindow_ = ui::make<Window>(Screen::bounds());
        alertWindow_->internal_ = true;
        alertWindow_->setWindowLevel(kWindowLevelAlert);
    }
    // Any transition still running on this alert is finished before a new one starts on the same
    // object.
    alert->alertTransition_.finishNow();
    alert->offerWayOut();
    alerts_.push_back(alert);
    auto view = alert->view();
    view->setFrame(alertWindow_->bounds());
    alertWindow_->addSubview(view);
    alertWindow_->setHidden(false);
    alert->viewDidLayoutSubviews();
    alert->beingPresented_ = true;
    alert->beginAppearanceTransition(true, animated);
    // The completion lives inside the alert's own transition, so it holds a raw pointer; a
    // shared_ptr there would make the alert keep itself alive.
    AlertController* raw = alert.get();
    alert->alertTransition_.start(animated ? kModalTransitionDuration : 0,
                                  [raw, completion = std::move(completion)] {
                                      raw->beingPresented_ = false;
                                      raw->endAppearanceTransition();
                                      if (completion) {
                                          completion();
                                      }
                                  });
}

void Application::dismissAlert(const std::shared_ptr<AlertController>& alert, bool animated,
                               std::function<void()> completion) {
    // The completion still runs when there is nothing to dismiss, so callers waiting on it
    // continue.
    if (!alert || !isShowingAlert(alert.get())) {
        if (completion) {
            completion();
        }
        return;
    }
    alert->alertTransition_.finishNow();
    std::erase(alerts_, alert);
    alert->presenting_.reset();
    if (const auto& view = alert->viewIfLoaded()) {
        view->removeFromSuperview();
    }
    // The window is hidden only when the last alert is gone; other alerts keep it shown.
    if (alerts_.empty() && alertWindow_) {
        alertWindow_->setHidden(true);
    }
    alert->beingDismissed_ = true;
    alert->beginAppearanceTransition(false, animated);
    // The transition refers to the alert by pointer; the application holds it until the
    // transition is over.
    dismissing_.push_back(alert);
    AlertController* raw = alert.get();
    alert->alertTransition_.start(
        animated ? kModalTransitionDuration : 0, [this, raw, completion = std::move(completion)] {
            raw->beingDismissed_ = false;
            raw->endAppearanceTransition();
            if (completion) {
                completion();
            }
            // Last: this may destroy the alert and its transition.
            auto it = std::find_if(dismissing_.begin(), dismissing_.end(),
                                   [raw](const auto& a) { return a.get() == raw; });
            if (it != dismissing_.end()) {
                // Moving the pointer out before erasing releases the alert only when gone leaves
                // scope, after the vector is updated; nothing after that touches the captures.
                auto gone = std::move(*it);
                dismissing_.erase(it);
            }
        });
}

void Application::dismissAlertsPresentedIn(const ViewController& root) {
    // Iterates over a copy because dismissAlert erases from alerts_.
    const auto shown = alerts_;
    for (const auto& alert : shown) {
        if (auto presenter = alert->presenting_.lock(); presenter && presenter->isIn(root)) {
            dismissAlert(alert, false, {});
        }
    }
}

// ---- status bar ----

std::shared_ptr<ViewController> Application::decidingController() const {
    auto window = screenWindow();
    // rootViewController() is non-null here, because screenWindow only picks windows that have
    // one.
    return window ? window->rootViewController()->topPresented() : nullptr;
}

StatusBarStyle Application::statusBarStyle() const {
    // A style the app set wins over every controller's preference.
    if (appStatusBarStyle_) {
        return *appStatusBarStyle_;
    }
    ViewController* vc = decidingController().get();
    // Follows the chain of forwarding children down to the controller that decides; with no
    // controller the style is Default.
    while (vc && vc->childViewControllerForStatusBarStyle()) {
        vc = vc->childViewControllerForStatusBarStyle();
    }
    return vc ? vc->preferredStatusBarStyle() : StatusBarStyle::Default;
}

// The animation flag is not used, and the change applies at once.
void Application::setStatusBarStyle(StatusBarStyle style, bool) {
    appStatusBarStyle_ = style;
    updateStatusBar();
}

bool Application::isStatusBarHidden() const {
    // The app's flag forces the bar hidden; otherwise the same child chain decides, and with no
    // controller the bar shows.
    if (statusBarHidden_) {
        return true;
    }
    ViewController* vc = decidingController().get();
    while (vc && vc->childViewControllerForStatusBarHidden()) {
        vc = vc->childViewControllerForStatusBarHidden();
    }
    return vc && vc->prefersStatusBarHidden();
}

void Application::setStatusBarHidden(bool hidden, bool) {
    statusBarHidden_ = hidden;
    updateStatusBar();
}

void Application::updateStatusBar() {
    // The frame is recomputed because rotate() may have swapped the screen's width and height.
    statusBar_->setFrame({0, 0, Screen::size().width, Screen::kStatusBarHeight});
    statusBar_->style_ = statusBarStyle();
    statusBar_->setHidden(isStatusBarHidden());
}

// ---- outside the app ----

bool Application::openExternalURL(const std::string& url) {
    // An empty URL is neither recorded nor reported.
    if (url.empty()) {
        return false;
    }
    opened_.push_back(url);
    report("open URL outside the app: " + url);
    return true;
}

void Application::report(const std::string& line) const {
    if (output_) {
        output_(line);
    } else {
        // Flushing makes each report appear right away on standard output.
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
}

// ---- orientation ----

InterfaceOrientationMask Application::allowedOrientations() const {
    auto vc = decidingController();
    // Without a screen window, all orientations but upside down apply; the result is intersected
    // with the app's mask and may be 0.
    const InterfaceOrientationMask screen =
        vc ? vc->supportedInterfaceOrientations() : kOrientationMaskAllButUpsideDown;
    return supported_ & screen;
}

void Application::attemptRotationToDeviceOrientation() {
    const auto device = Device::current().orientation();
    // Only Portrait through LandscapeRight (1 to 4) can turn the interface; Unknown, FaceUp and
    // FaceDown fall outside that range.
    if (device < DeviceOrientation::Portrait || device > DeviceOrientation::LandscapeRight) {
        return;  // flat or unknown: the interface stays as it is
    }
    // The cast maps by number, so it relies on InterfaceOrientation using the same values for
    // these four cases.
    const auto wanted = static_cast<InterfaceOrientation>(static_cast<int>(device));
    auto vc = decidingController();
    if (vc && !vc->shouldAutorotate()) {
        return;
    }
    if (allowedOrientations() & orientationMask(wanted)) {
        rotate(wanted);
    }
}

void Application::attemptRotationToSupportedOrientation() {
    const InterfaceOrientationMask allowed = allowedOrientations();
    // Nothing happens when nothing is allowed or the current orientation is still allowed.
    if (allowed == 0 || (allowed & orientationMask(orientation_))) {
        return;
    }
    const auto device = Device::current().orientation();
    // The device's orientation is preferred, then the fixed order below. For example, with only
    // landscape allowed and the device in Portrait, the loop picks LandscapeRight.
    if (device >= DeviceOrientation::Portrait && device <= DeviceOrientation::LandscapeRight) {
        const auto wanted = static_cast<InterfaceOrientation>(static_cast<int>(device));
        if (allowed & orientationMask(wanted)) {
            rotate(wanted);
            return;
        }
    }
    for (auto o : {InterfaceOrientation::Portrait, InterfaceOrientation::LandscapeRight,
                   InterfaceOrientation::LandscapeLeft, InterfaceOrientation::PortraitUpsideDown}) {
        if (allowed & orientationMask(o)) {
            rotate(o);
            return;
        }
    }
}

void Application::rotate(InterfaceOrientation orientation) {
    if (orientation == orientation_) {
        return;
    }
    orientation_ = orientation;
    const Size size = Screen::size();
    const bool wide = size.width > size.height;
    // The screen size is swapped only when its aspect disagrees with the target. Turning 375x667
    // to LandscapeLeft gives 667x375; going on to LandscapeRight swaps nothing.
    if (isLandscape(orientation) != wide) {
        Screen::setSize({size.height, size.width});
    }
    // Only shown windows are resized; hidden ones keep their old frame until something resizes
    // them.
    for (const auto& w : windows()) {
        if (w->frame().size != Screen::size()) {
            w->setFrame(Screen::bounds());
        }
    }
    // The alert window is not in windows_, so it and each loaded alert view are resized and laid
    // out here.
    if (alertWindow_) {
        alertWindow_->setFrame(Screen::bounds());
        for (const auto& alert : alerts_) {
            if (const auto& view = alert->viewIfLoaded()) {
                view->setFrame(alertWindow_->bounds());
                alert->viewDidLayoutSubviews();
            }
        }
    }
    updateStatusBar();
    post(kApplicationDidChangeStatusBarOrientationNotification, orientation);
}

// ---- screen ----

void Application::setScreenBrightness(double brightness) {
    // For example, 1.4 becomes 1.0. An unchanged value posts nothing.
    brightness = std::clamp(brightness, 0.0, 1.0);
    if (brightness == brightness_) {
        return;
    }
    brightness_ = brightness;
    post(kScreenBrightnessDidChangeNotification, brightness);
}

void Application::reset() {
    for (const auto& alert : alerts_) {
        // Pending alert transitions are finished while alerts_ still holds the alerts.
        alert->alertTransition_.finishNow();
    }
    alerts_.clear();
    dismissing_.clear();
    alertWindow_.reset();
    windows_.clear();
    key_.reset();
    delegate_.reset();
    state_ = ApplicationState::Inactive;
    appStatusBarStyle_.reset();
    statusBarHidden_ = false;
    // A new status bar object is made; callers still holding the old statusBar() pointer keep a
    // detached view.
    statusBar_ = ui::make<StatusBar>();
    badge_ = 0;
    opened_.clear();
    output_ = nullptr;
    registeredForRemote_ = false;
    orientation_ = InterfaceOrientation::Portrait;
    supported_ = kOrientationMaskAllButUpsideDown;
    brightness_ = 0.5;
    // The device goes back to portrait without a rotation attempt or a notification.
    Device::current().reset();
    installTouchRoots();
}

}  // namespace ui
