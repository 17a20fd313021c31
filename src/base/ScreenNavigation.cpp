/*
 * Creates screens by class name through the class registry and wraps root screens in a navigation
 * controller. The container maker comes from the app through setNavigationContainer and lives in a
 * function-local static, so it exists before the first call whatever the order of static
 * initialisation. textParameter reads the JSON parameters that makeScreen passes on.
 */
#include "base/ScreenNavigation.h"

#include <utility>

#include "platform/ui/ClassRegistry.h"
#include "platform/ui/NavigationController.h"

namespace {

ScreenNavigation::ContainerMaker& installedContainer() {
    // Empty until setNavigationContainer installs a maker.
    static ScreenNavigation::ContainerMaker maker;
    return maker;
}

}  // namespace

std::string ScreenNavigation::textParameter(const core::Json& parameters, const char* name) {
    // JSON that is not an object counts as having no parameters; a null value also gives "".
    const auto found = parameters.is_object() ? parameters.find(name) : parameters.end();
    return found != parameters.end() && !found->is_null() ? core::valueText(*found) : std::string();
}

std::shared_ptr<ui::ViewController> ScreenNavigation::makeScreen(const std::string& className,
                                                                 const core::Json& parameters) {
    return ui::ClassRegistry::shared().create(className, parameters);
}

void ScreenNavigation::setNavigationContainer(ContainerMaker maker) {
    installedContainer() = std::move(maker);
}

std::shared_ptr<ui::NavigationController> ScreenNavigation::makeNavigation(
    std::shared_ptr<ui::ViewController> root) {
    // An empty std::function tests false and falls back to the plain controller.
    if (const auto& maker = installedContainer()) {
        return maker(std::move(root));
    }
    return ui::make<ui::NavigationController>(std::move(root));
}
