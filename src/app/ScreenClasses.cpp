#include "app/ScreenClasses.h"

#include "base/AddTitleViewController.h"
#include "base/BasisViewController.h"
#include "center/MessageViewController.h"
#include "center/MyPersonalCenterViewController.h"
#include "center/OtherUserCenterViewController.h"
#include "center/SearchViewController.h"
#include "forum/ExchangeConcernViewController.h"
#include "forum/ExchangeHomeDetailViewController.h"
#include "forum/ExchangeRecommendViewController.h"
#include "forum/NewBBSViewController.h"
#include "forum/SelectTagsViewController.h"
#include "machining/MachiningViewController.h"
#include "platform/ui/ClassRegistry.h"
#include "video/PlayerVideoViewController.h"
#include "video/SkillRecommendViewController.h"

void registerScreenClasses() {
    auto& registry = ui::ClassRegistry::shared();
    registry.registerClass<BasisViewController>("BasisViewController", "ViewController");
    registry.registerClass<AddTitleViewController>("AddTitleViewController", "BasisViewController");

    registry.registerClass<MachiningViewController>("MachiningViewController",
                                                    "AddTitleViewController");

    registry.registerClass<SkillRecommendViewController>("SkillRecommendViewController",
                                                         "AddTitleViewController");
    registry.registerClass<PlayerVideoViewController>("PlayerVideoViewController",
                                                      "BasisViewController");

    registry.registerClass<ExchangeRecommendViewController>("ExchangeRecommendViewController",
                                                            "AddTitleViewController");
    registry.registerClass<ExchangeHomeDetailViewController>("ExchangeHomeDetailViewController",
                                                             "BasisViewController");
    registry.registerClass<ExchangeConcernViewController>("ExchangeConcernViewController",
                                                          "AddTitleViewController");
    registry.registerClass<NewBBSViewController>("NewBBSViewController", "BasisViewController");
    registry.registerClass<SelectTagsViewController>("SelectTagsViewController",
                                                     "BasisViewController");

    registry.registerClass<MyPersonalCenterViewController>("MyPersonalCenterViewController",
                                                           "BasisViewController");
    registry.registerClass<OtherUserCenterViewController>("OtherUserCenterViewController",
                                                          "BasisViewController");
    registry.registerClass<SearchViewController>("SearchViewController", "BasisViewController");
    registry.registerClass<MessageViewController>("MessageViewController", "BasisViewController");
}
