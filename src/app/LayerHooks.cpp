#include "app/LayerHooks.h"

#include <memory>
#include <utility>

#include "account/SignIn.h"
#include "app/AppDelegate.h"
#include "app/BasisNavigationController.h"
#include "app/ScreenClasses.h"
#include "base/LodingHUD.h"
#include "base/ScreenNavigation.h"

void installLayerHooks() {
    // The class registry is the navigation seam: a screen opens another area's by its name.
    registerScreenClasses();
    LodingHUD::coverRequests();
    ScreenNavigation::setNavigationContainer(
        [](std::shared_ptr<ui::ViewController> root) -> std::shared_ptr<ui::NavigationController> {
            return ui::make<BasisNavigationController>(std::move(root));
        });
    setPushRegistrationUpload([] {
        if (auto app = AppDelegate::current()) {
            app->uploadPushDeviceRegisterid();
        }
    });
}
