#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/BasisTabBarController.h"
#include "app/ScreenClasses.h"
#include "platform/ui/Application.h"
#include "platform/ui/ClassRegistry.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TouchDispatch.h"
#include "platform/ui/Window.h"
#include "protocol/Replies.h"
#include "store/UserInfo.h"
#include "support/Harness.h"

namespace shell_test {

// The signed-in user of these tests.
inline const core::Json kSignedInUser = {{"userId", "7"}, {"uName", "老王"}, {"uSex", 1}};
// That user's centre record, as the server answers it: the profile, no counts, no tags.
inline protocol::user::Centre signedInCentre() {
    return {.userCenterInfo = protocol::readRecord<protocol::user::CentreInfo>(kSignedInUser)};
}

// The app's screens registered, a user signed in, and helpers to show screens in a window and
// touch them as a person would.
class ShellScreens : public testing_support::HarnessTest {
  protected:
    ShellScreens() {
        registerScreenClasses();
        EXPECT_TRUE(UserInfo::shareInstance().userDataNeedUpdate(kSignedInUser, false));
    }
    ~ShellScreens() override {
        window.reset();
        harness.runFor(1);
    }

    // A key window with `root`.
    void show(std::shared_ptr<ui::ViewController> root) {
        window = ui::make<ui::Window>();
        window->setRootViewController(std::move(root));
        window->makeKeyAndVisible();
    }
    // The four tabs as the window's root.
    std::shared_ptr<BasisTabBarController> showTabs() {
        auto tabs = ui::make<BasisTabBarController>();
        show(tabs);
        return tabs;
    }
    static std::shared_ptr<ui::NavigationController> stack(const BasisTabBarController& tabs,
                                                           size_t index) {
        return std::dynamic_pointer_cast<ui::NavigationController>(tabs.viewControllers()[index]);
    }
    template <class Screen>
    static std::shared_ptr<Screen> root(const BasisTabBarController& tabs, size_t index) {
        return std::dynamic_pointer_cast<Screen>(stack(tabs, index)->viewControllers().front());
    }

    // A finger taps the middle of the view.
    static void tap(const std::shared_ptr<ui::View>& view) {
        ASSERT_TRUE(view);
        ui::TouchDispatch::tap(view->convertPoint(view->bounds().center(), nullptr));
    }

    std::shared_ptr<ui::Window> window;
};

}  // namespace shell_test
