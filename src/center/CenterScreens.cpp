#include "center/CenterScreens.h"

#include "base/ScreenNavigation.h"
#include "center/MessageViewController.h"
#include "center/MyPersonalCenterViewController.h"
#include "center/OtherUserCenterViewController.h"
#include "center/PostLists.h"
#include "center/RelationLists.h"
#include "center/SearchViewController.h"
#include "center/UserCollectViewController.h"
#include "center/UserRecordViewController.h"
#include "platform/core/Weak.h"
#include "platform/ui/ClassRegistry.h"

void registerCenterScreens(ui::ClassRegistry& registry) {
    registry.registerClass<MyPersonalCenterViewController>("MyPersonalCenterViewController",
                                                           "BasisViewController");
    // The three that other areas and base open through ScreenNavigation.
    registry.registerClass(ScreenNavigation::kOtherUserCenter, "BasisViewController",
                           [](const core::Json& parameters) {
                               auto centre = ui::make<OtherUserCenterViewController>();
                               centre->setUseriD(ScreenNavigation::textParameter(
                                   parameters, ScreenNavigation::kUserIdParameter));
                               return centre;
                           });
    registry.registerClass(
        ScreenNavigation::kSearch, "BasisViewController", [](const core::Json& parameters) {
            auto search = ui::make<SearchViewController>();
            const auto type = parameters.find(ScreenNavigation::kTypeParameter);
            if (type != parameters.end()) {
                const auto kind = static_cast<VcType>(static_cast<int>(core::integerValue(*type)));
                search->setPushVcSearType(core::weakCallback(
                    search, [kind](SearchViewController& target) { target.setType(kind); }));
            }
            return search;
        });
    registry.registerClass<MessageViewController>(ScreenNavigation::kMessageCentre,
                                                  "BasisViewController");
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
