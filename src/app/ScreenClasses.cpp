#include "app/ScreenClasses.h"

#include "account/AccountScreens.h"
#include "base/AddTitleViewController.h"
#include "base/BasisViewController.h"
#include "center/CenterScreens.h"
#include "forum/ForumScreens.h"
#include "machining/MachiningScreens.h"
#include "platform/ui/ClassRegistry.h"
#include "video/VideoScreens.h"

// Each area registers its own screens in a file of its own: one list of every screen's class
// was one of the slowest files of the build to compile.
void registerScreenClasses() {
    auto& registry = ui::ClassRegistry::shared();
    registry.add<BasisViewController>();
    registry.add<AddTitleViewController>();
    registerAccountScreens(registry);
    registerMachiningScreens(registry);
    registerVideoScreens(registry);
    registerForumScreens(registry);
    registerCenterScreens(registry);
}
