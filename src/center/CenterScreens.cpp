/*
 * Registers each personal-centre screen class with the registry so screens can be made by class
 * name. Most are registered without a factory. The other user's centre and the search screen get
 * factories that read their navigation parameters from the JSON they are opened with.
 */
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
    registry.add<MyPersonalCenterViewController>();
    // The three that other areas and base open through ScreenNavigation.
    registry.add<OtherUserCenterViewController>([](const core::Json& parameters) {
        // The user id is read as text under the user-id key and set on the new screen before it is
        // returned.
        auto centre = ui::make<OtherUserCenterViewController>();
        centre->setUseriD(
            ScreenNavigation::textParameter(parameters, ScreenNavigation::kUserIdParameter));
        return centre;
    });
    registry.add<SearchViewController>([](const core::Json& parameters) {
        auto search = ui::make<SearchViewController>();
        // The type parameter is optional. Without it no callback is set and the screen keeps its
        // own type.
        const auto type = parameters.find(ScreenNavigation::kTypeParameter);
        if (type != parameters.end()) {
            // The JSON value is read as an integer, narrowed to int and then taken as a VcType.
            const auto kind = static_cast<VcType>(static_cast<int>(core::integerValue(*type)));
            // The type is not set now but stored as the screen's push callback. It is bound weakly
            // to the new screen, so it reaches the screen only while that screen lives.
            search->setPushVcSearType(core::weakCallback(
                search, [kind](SearchViewController& target) { target.setType(kind); }));
        }
        return search;
    });
    registry.add<MessageViewController>();
    registry.add<UserSubjectViewController>();
    registry.add<UserAnswerViewController>();
    registry.add<UserCollectViewController>();
    registry.add<UserRecordViewController>();
    registry.add<UserDraftsViewController>();
    registry.add<UserConcernViewController>();
    registry.add<UserStarViewController>();
    registry.add<UserZhuisViewController>();
}
