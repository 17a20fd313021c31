/*
 * Registers each forum screen with the class registry so it can be built by name. Only the post
 * detail gets a factory, which fills the new controller from the navigation parameters before
 * returning it unshown.
 */
#include "forum/ForumScreens.h"

#include "base/ScreenNavigation.h"
#include "forum/ExchangeConcernViewController.h"
#include "forum/ExchangeHomeDetailViewController.h"
#include "forum/ExchangeRecommendViewController.h"
#include "forum/NewBBSViewController.h"
#include "forum/SelectTagsViewController.h"
#include "platform/ui/ClassRegistry.h"

void registerForumScreens(ui::ClassRegistry& registry) {
    registry.add<ExchangeRecommendViewController>();
    // Opened from the personal centre and the search through ScreenNavigation.
    registry.add<ExchangeHomeDetailViewController>([](const core::Json& parameters) {
        using N = ScreenNavigation;
        auto detail = ui::make<ExchangeHomeDetailViewController>();
        // All three values are read as text: the post id, the title used as the detail's title
        // prefix, and the author's id.
        detail->setBbsID(N::textParameter(parameters, N::kPostIdParameter));
        detail->setTitlePrefix(N::textParameter(parameters, N::kPostTitleParameter));
        detail->setUid(N::textParameter(parameters, N::kPostUserIdParameter));
        return detail;
    });
    registry.add<ExchangeConcernViewController>();
    registry.add<NewBBSViewController>();
    registry.add<SelectTagsViewController>();
}
