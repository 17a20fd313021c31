#include "forum/ForumScreens.h"

#include "forum/ExchangeConcernViewController.h"
#include "forum/ExchangeHomeDetailViewController.h"
#include "forum/ExchangeRecommendViewController.h"
#include "forum/NewBBSViewController.h"
#include "forum/SelectTagsViewController.h"
#include "platform/ui/ClassRegistry.h"

void registerForumScreens(ui::ClassRegistry& registry) {
    registry.registerClass<ExchangeRecommendViewController>("ExchangeRecommendViewController",
                                                            "AddTitleViewController");
    registry.registerClass<ExchangeHomeDetailViewController>("ExchangeHomeDetailViewController",
                                                             "BasisViewController");
    registry.registerClass<ExchangeConcernViewController>("ExchangeConcernViewController",
                                                          "AddTitleViewController");
    registry.registerClass<NewBBSViewController>("NewBBSViewController", "BasisViewController");
    registry.registerClass<SelectTagsViewController>("SelectTagsViewController",
                                                     "BasisViewController");
}
