/*
 * Registers the driver's `open` command, which builds a screen from a registered class name,
 * pushes it animated onto the top view controller's navigation controller and lets the app settle
 * before reporting success.
 */
#include "host/OpenScreen.h"

#include <memory>
#include <string>

#include "base/BasisViewController.h"
#include "platform/core/Text.h"
#include "platform/ui/Application.h"
#include "platform/ui/ClassRegistry.h"
#include "platform/ui/NavigationController.h"

void addOpenCommand(driver::Driver& driver) {
    driver.setHandler(
        "open",
        [&driver](const std::string& className) {
            auto screen = ui::ClassRegistry::shared().create(className);
            if (!screen) {
                return driver::Result::failure("open: no screen class " + core::quoted(className));
            }
            // The command fails when there is no top view controller or it has no navigation
            // controller, and then the screen made above is never pushed.
            const auto top = ui::Application::shared().topViewController();
            const auto navigation = top ? top->navigationController() : nullptr;
            if (!navigation) {
                return driver::Result::failure("open: no navigation stack on screen");
            }
            BasisViewController::hideTabbar(screen);
            navigation->pushViewController(screen, true);
            (void)driver.settle();
            return driver::Result::success();
        },
        "CLASS", "pushes a screen by its class name");
}
