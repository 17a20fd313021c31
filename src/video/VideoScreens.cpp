/*
 * Registers each video screen class with the registry. The player and a user's videos get a
 * factory that builds them from navigation parameters, because each needs an id set before it is
 * shown.
 */
#include "video/VideoScreens.h"

#include "base/ScreenNavigation.h"
#include "platform/ui/ClassRegistry.h"
#include "video/MoreVideoCommentsViewController.h"
#include "video/MoreVideoViewController.h"
#include "video/PlayerVideoViewController.h"
#include "video/SkillConcernViewController.h"
#include "video/SkillRecommendViewController.h"
#include "video/UserCacheViewController.h"
#include "video/UserUploadVideoViewController.h"

void registerVideoScreens(ui::ClassRegistry& registry) {
    registry.add<SkillRecommendViewController>();
    // The two that the personal centre and the search open through ScreenNavigation.
    registry.add<PlayerVideoViewController>([](const core::Json& parameters) {
        auto player = ui::make<PlayerVideoViewController>();
        player->setVideoID(
            ScreenNavigation::textParameter(parameters, ScreenNavigation::kVideoIdParameter));
        // The skill id is passed on as JSON, a null value when the parameters lack it, not as
        // text.
        player->setIsuId(parameters.value(ScreenNavigation::kSkillIdParameter, core::Json()));
        return player;
    });
    registry.add<SkillConcernViewController>();
    registry.add<MoreVideoViewController>();
    registry.add<MoreVideoCommentsViewController>();
    // The offline cache and a user's videos, opened from the personal centre's menus.
    registry.add<UserCacheViewController>();
    // This screen needs its user id before it is shown, so the factory reads the id from the
    // navigation parameters as text.
    registry.add<UserUploadVideoViewController>([](const core::Json& parameters) {
        auto videos = ui::make<UserUploadVideoViewController>();
        videos->setUid(
            ScreenNavigation::textParameter(parameters, ScreenNavigation::kUserIdParameter));
        return videos;
    });
}
