#include "forum/ExchangeRecommendViewController.h"

#include "platform/core/NotificationCenter.h"
#include "platform/core/Weak.h"

void ExchangeRecommendViewController::viewDidLoad() {
    AddTitleViewController::viewDidLoad();
    setAnalyticsKeyWordsText("机械圈-推荐");
    navTitleView()->setHiddenTitle(true);
    navTitleView()->recommendBtn()->setSelected(true);
    setBefornBtn(navTitleView()->recommendBtn());
    setVcType(VcTypeBBS);

    core::NotificationCenter::defaultCenter().addObserver(
        std::weak_ptr<const void>(weak_from_this()), kRefreshTableBbs,
        core::weakCallback(this, &ExchangeRecommendViewController::refreshTable));
}

void ExchangeRecommendViewController::refreshTable() {}
