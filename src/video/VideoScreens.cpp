#include "video/VideoScreens.h"

#include "platform/ui/ClassRegistry.h"
#include "video/MoreVideoCommentsViewController.h"
#include "video/MoreVideoViewController.h"
#include "video/PlayerVideoViewController.h"
#include "video/SkillConcernViewController.h"
#include "video/SkillRecommendViewController.h"
#include "video/UserCacheViewController.h"
#include "video/UserUploadVideoViewController.h"

void registerVideoScreens(ui::ClassRegistry& registry) {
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
}
