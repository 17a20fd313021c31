#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/AppDelegate.h"
#include "app/ScreenClasses.h"
#include "platform/core/Settings.h"
#include "platform/core/UserDefaults.h"
#include "platform/driver/Driver.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/ClassRegistry.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "store/UserInfo.h"
#include "support/FakeServer.h"
#include "support/Harness.h"

namespace account_test {

using Fields = std::vector<std::pair<std::string, std::string>>;
using testing_support::FakeReply;
using testing_support::FakeServer;
using testing_support::kHeld;

inline std::string api(const std::string& script) {
    return "/tornivoApp/api/" + script;
}

// The server's user record of a sign-in.
inline const protocol::UserRecord kUserRecord = {.userId = "42",
                                                 .uName = "老王",
                                                 .uIcon = "http://127.0.0.1:9/files/a.png",
                                                 .uSex = 1,
                                                 .uMark = "13912345678",
                                                 .uType = 1001,
                                                 .userTags = {"车工", "数控"},
                                                 .accessCode = "a1b2c3"};
// A user record as the app keeps it: the object the server sent.
inline nlohmann::json kept(const protocol::UserRecord& record) {
    return protocol::writeRecord(record);
}
// The centre record the server answers for the user of `record`: the profile, no counts.
inline protocol::user::Centre centreOf(const protocol::UserRecord& record) {
    return {.userCenterInfo = protocol::readRecord<protocol::user::CentreInfo>(kept(record))};
}

// Nobody signed in, the fake server as the app's server, the screen classes registered, and a
// person at the driver. show() puts a screen in the key window inside a navigation container.
class AccountScreens : public testing_support::HarnessTest {
  protected:
    AccountScreens() {
        core::Settings::shared().set("server", server.baseUrl());
        registerScreenClasses();
        person.options().expectTimeout = 5;
    }
    ~AccountScreens() override {
        window.reset();
        navigation.reset();
        delegate.reset();
        harness.runFor(1);
    }

    // The app launched signed out, with a push registration identifier: the welcome screen in
    // the application delegate's window.
    void launchApp() {
        core::Settings::shared().set("push.appKey", "0123456789abcdef01234567");
        delegate = ui::make<AppDelegate>();
        ui::Application::shared().setDelegate(delegate);
        ui::Application::shared().launch();
        ui::Application::shared().deliverDeviceToken({0x0a, 0x0b, 0x0c});
        harness.runFor(0.5);
        window = delegate->window();
        navigation =
            std::dynamic_pointer_cast<ui::NavigationController>(window->rootViewController());
    }
    bool signedIn() const { return UserInfo::shareInstance().checkLogin(); }

    std::shared_ptr<ui::NavigationController> show(std::shared_ptr<ui::ViewController> screen) {
        navigation = ui::make<ui::NavigationController>(std::move(screen));
        window = ui::make<ui::Window>();
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        harness.runFor(0.5);
        return navigation;
    }

    // Waits (real time) until the server has `count` requests and their replies have come back.
    bool sent(size_t count) {
        // The loop runs meanwhile: requests may start from its tasks (a QQ sign-in's answer).
        if (!harness.runUntil([&] { return server.requestCount() >= count; })) {
            return false;
        }
        harness.runUntilIdle();
        harness.runFor(0.6);  // the overlay's fade
        return true;
    }
    // Lets the app and the server settle, for what must not happen: a request the app sent
    // meanwhile has reached the server, and what the server sent has been handled.
    void idle() { EXPECT_TRUE(harness.runUntilQuiet(server)); }

    // The requests to a script, in order.
    std::vector<testing_support::RecordedRequest> requestsTo(const std::string& script) const {
        return server.requests([&](const auto& r) { return r.path == api(script); });
    }

    // The title of the one alert shown, or none.
    static std::optional<std::string> alertTitle() {
        const auto alerts = ui::Application::shared().alerts();
        if (alerts.empty()) {
            return std::nullopt;
        }
        return alerts.front()->title();
    }
    // Taps the alert's button and lets it go.
    void closeAlert(const std::string& button = "确定") {
        for (const auto& alert : ui::Application::shared().alerts()) {
            alert->tapAction(button);
        }
        harness.runFor(0.5);
    }
    // The screen on top of the navigation stack, as a T.
    template <class T>
    std::shared_ptr<T> top() const {
        return std::dynamic_pointer_cast<T>(navigation->topViewController());
    }

    FakeServer server;
    std::shared_ptr<AppDelegate> delegate;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::NavigationController> navigation;
    driver::Driver person;
};

}  // namespace account_test
