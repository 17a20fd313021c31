#include "forum/ForumScreens.h"

#include "base/ScreenNavigation.h"
#include "forum/ExchangeConcernViewController.h"
#include "forum/ExchangeHomeDetailViewController.h"
#include "forum/ExchangeRecommendViewController.h"
#include "forum/NewBBSViewController.h"
#include "forum/SelectTagsViewController.h"
#include "platform/ui/ClassRegistry.h"

void registerForumScreens(ui::ClassRegistry& registry) {
    registry.registerClass<ExchangeRecommendViewController>("ExchangeRecommendViewController",
                                                            "AddTitleViewController");
    // Opened from the personal centre and the search through ScreenNavigation.
    registry.registerClass(
        ScreenNavigation::kPostDetail, "BasisViewController", [](const core::Json& parameters) {
            using N = ScreenNavigation;
            auto detail = ui::make<ExchangeHomeDetailViewController>();
            detail->setBbsID(N::textParameter(parameters, N::kPostIdParameter));
            detail->setTitlePrefix(N::textParameter(parameters, N::kPostTitleParameter));
            detail->setUid(N::textParameter(parameters, N::kPostUserIdParameter));
            return detail;
        });
    registry.registerClass<ExchangeConcernViewController>("ExchangeConcernViewController",
                                                          "AddTitleViewController");
    registry.registerClass<NewBBSViewController>("NewBBSViewController", "BasisViewController");
    registry.registerClass<SelectTagsViewController>("SelectTagsViewController",
                                                     "BasisViewController");
}
