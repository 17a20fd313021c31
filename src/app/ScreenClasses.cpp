#include "app/ScreenClasses.h"

#include "base/AddTitleViewController.h"
#include "base/BasisViewController.h"
#include "center/MessageViewController.h"
#include "center/MyPersonalCenterViewController.h"
#include "center/OtherUserCenterViewController.h"
#include "center/SearchViewController.h"
#include "forum/ExchangeHomeDetailViewController.h"
#include "forum/ExchangeRecommendViewController.h"
#include "machining/MachiningViewController.h"
#include "platform/ui/ClassRegistry.h"
#include "video/MoreVideoCommentsViewController.h"
#include "video/MoreVideoViewController.h"
#include "video/PlayerVideoViewController.h"
#include "video/SkillConcernViewController.h"
#include "video/SkillRecommendViewController.h"
#include "video/UserCacheViewController.h"
#include "video/UserUploadVideoViewController.h"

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
    registry.registerClass<SkillConcernViewController>("SkillConcernViewController",
                                                       "AddTitleViewController");
    registry.registerClass<MoreVideoViewController>("MoreVideoViewController",
                                                    "BasisViewController");
    registry.registerClass<MoreVideoCommentsViewController>("MoreVideoCommentsViewController",
                                                            "BasisViewController");
    // The offline cache and a user's videos, opened from the personal centre's menus.
    registry.registerClass<UserCacheViewController>("UserCacheViewController",
                                                    "BasisViewController");
    registry.registerClass<UserUploadVideoViewController>("UserUploadVideoViewController",
                                                          "BasisViewController");

    registry.registerClass<ExchangeRecommendViewController>("ExchangeRecommendViewController",
                                                            "AddTitleViewController");
    registry.registerClass<ExchangeHomeDetailViewController>("ExchangeHomeDetailViewController",
                                                             "BasisViewController");

    registry.registerClass<MyPersonalCenterViewController>("MyPersonalCenterViewController",
                                                           "BasisViewController");
    registry.registerClass<OtherUserCenterViewController>("OtherUserCenterViewController",
                                                          "BasisViewController");
    registry.registerClass<SearchViewController>("SearchViewController", "BasisViewController");
    registry.registerClass<MessageViewController>("MessageViewController", "BasisViewController");
}
