#pragma once

// The app's tabs in a window with a user signed in, driven as a person does: the machining
// library's screens are reached by tapping through them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/base/ShellScreens.h"
#include "base/Pubilc.h"
#include "machining/CodeGeneratorViewController.h"
#include "machining/ProgramFiles.h"
#include "platform/core/Files.h"
#include "platform/driver/Driver.h"
#include "platform/driver/ScreenText.h"
#include "platform/services/KeyboardManager.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"

namespace machining_test {

class MachiningScreens : public shell_test::ShellScreens {
  protected:
    MachiningScreens() : driver_(options()) {
        // As the app sets it up at launch: the focused field stays above the keypad.
        auto& keyboard = svc::KeyboardManager::shared();
        keyboard.setEnable(true);
        keyboard.setShouldResignOnTouchOutside(true);
        tabs_ = showTabs();
    }

    static driver::Driver::Options options() {
        driver::Driver::Options o;
        o.expectTimeout = 0;  // the screens here answer on the main thread
        return o;
    }

    // Runs a driver command that must succeed; its note.
    std::string run(const std::string& command) {
        const auto result = driver_.execute(command);
        EXPECT_TRUE(result.ok) << command << ": " << result.message << "\n" << shownText();
        return result.message;
    }
    // A command that must fail; why.
    std::string refuse(const std::string& command) {
        const auto result = driver_.execute(command);
        EXPECT_FALSE(result.ok) << command << " went through";
        return result.message;
    }
    std::string shownText() const { return driver::screenText(); }
    bool shows(const std::string& text) const {
        return shownText().find(text) != std::string::npos;
    }

    // The screen on top of the first tab's stack.
    template <class Screen = ui::ViewController>
    std::shared_ptr<Screen> top() const {
        return std::dynamic_pointer_cast<Screen>(stack(*tabs_, 0)->topViewController());
    }
    size_t depth() const { return stack(*tabs_, 0)->viewControllers().size(); }

    // The generator screen of a row of the thread-type list, opened by tapping (from the tab or
    // from the list).
    std::shared_ptr<CodeGeneratorViewController> openGenerator(const std::string& row) {
        if (depth() == 1) {
            run("tap exchange");
        }
        run("tap " + row);
        return top<CodeGeneratorViewController>();
    }

    // The title of the alert on screen, or none.
    static std::optional<std::string> alertTitle() {
        const auto alerts = ui::Application::shared().alerts();
        if (alerts.empty()) {
            return std::nullopt;
        }
        return alerts.front()->title();
    }

    static std::optional<std::string> programText(std::string_view name) {
        return core::readFile(programPath(name));
    }

    std::shared_ptr<BasisTabBarController> tabs_;
    driver::Driver driver_;
};

}  // namespace machining_test
