#include "center/CenterScreens.h"

#include "center/MessageViewController.h"
#include "center/MyPersonalCenterViewController.h"
#include "center/OtherUserCenterViewController.h"
#include "center/PostLists.h"
#include "center/RelationLists.h"
#include "center/SearchViewController.h"
#include "center/UserCollectViewController.h"
#include "center/UserRecordViewController.h"
#include "platform/ui/ClassRegistry.h"

void registerCenterScreens(ui::ClassRegistry& registry) {
    registry.registerClass<MyPersonalCenterViewController>("MyPersonalCenterViewController",
                                                           "BasisViewController");
    registry.registerClass<OtherUserCenterViewController>("OtherUserCenterViewController",
                                                          "BasisViewController");
    registry.registerClass<SearchViewController>("SearchViewController", "BasisViewController");
    registry.registerClass<MessageViewController>("MessageViewController", "BasisViewController");
    registry.registerClass<UserSubjectViewController>("UserSubjectViewController",
                                                      "BasisViewController");
    registry.registerClass<UserAnswerViewController>("UserAnswerViewController",
                                                     "BasisViewController");
    registry.registerClass<UserCollectViewController>("UserCollectViewController",
                                                      "BasisViewController");
    registry.registerClass<UserRecordViewController>("UserRecordViewController",
                                                     "BasisViewController");
    registry.registerClass<UserDraftsViewController>("UserDraftsViewController",
                                                     "BasisViewController");
    registry.registerClass<UserConcernViewController>("UserConcernViewController",
                                                      "BasisViewController");
    registry.registerClass<UserStarViewController>("UserStarViewController", "BasisViewController");
    registry.registerClass<UserZhuisViewController>("UserZhuisViewController",
                                                    "BasisViewController");
}
