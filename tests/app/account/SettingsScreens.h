#pragma once

#include <memory>
#include <string>

#include "account/UserSettingViewController.h"
#include "app/AppDelegate.h"
#include "app/BasisTabBarController.h"
#include "app/account/AccountScreens.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/ClassRegistry.h"

namespace account_test {

// A QQ account's record: its "uMark" is the QQ platform's identifier.
inline const protocol::UserRecord kQQUserRecord = {.userId = "43",
                                                   .uName = "QQ车友",
                                                   .uIcon = "http://127.0.0.1:9/files/q.png",
                                                   .uSex = 0,
                                                   .uMark = "5D0E3A9C71B24F68A0C4E2B7D19F3A60",
                                                   .uType = 1003,
                                                   .accessCode = "q1q2q3"};

// The app launched signed in against the fake server, with the settings opened from the "我"
// tab by class name, as the personal centre's menu row "设置" opens them.
class SettingsScreens : public AccountScreens {
  protected:
    ~SettingsScreens() override {
        navigation.reset();
        ui::Application::shared().setDelegate(nullptr);
        delegate.reset();
    }

    std::shared_ptr<UserSettingViewController> openSettings(
        const protocol::UserRecord& record = kUserRecord) {
        EXPECT_TRUE(UserInfo::shareInstance().userDataNeedUpdate(kept(record), false));
        core::UserDefaults::standard().setObject(record.accessCode, "accesscode");
        delegate = ui::make<AppDelegate>();
        ui::Application::shared().setDelegate(delegate);
        ui::Application::shared().launch();
        harness.runFor(0.5);

        auto tabs = std::dynamic_pointer_cast<BasisTabBarController>(
            delegate->window()->rootViewController());
        EXPECT_TRUE(tabs);
        if (!tabs) {
            return nullptr;
        }
        // The personal centre loads its record first, under its overlay.
        server.answer<protocol::user::kCentreRecord>(centreOf(record));
        tabs->setSelectedIndex(3);
        EXPECT_TRUE(sent(1));
        server.forgetRequests();
        navigation =
            std::dynamic_pointer_cast<ui::NavigationController>(tabs->viewControllers()[3]);
        auto screen = ui::ClassRegistry::shared().create("UserSettingViewController");
        BasisViewController::hideTabbar(screen);
        navigation->pushViewController(screen, true);
        harness.runFor(0.5);
        // The rows, as the phone's next frame lays them out.
        delegate->window()->layoutIfNeeded();
        return std::dynamic_pointer_cast<UserSettingViewController>(screen);
    }

    // Like sent(), for requests that follow replies (a code check, then the change): the app runs
    // meanwhile.
    bool answered(size_t count) {
        return harness.runUntil([this, count] { return server.requestCount() >= count; }) &&
               sent(count);
    }

    std::string screen() const { return person.screen(); }
    bool shows(const std::string& text) const { return screen().find(text) != std::string::npos; }

    std::shared_ptr<AppDelegate> delegate;
};

}  // namespace account_test
