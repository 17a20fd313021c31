#include "forum/ExchangeRecommendViewController.h"

#include "platform/core/NotificationCenter.h"

void ExchangeRecommendViewController::viewDidLoad() {
    AddTitleViewController::viewDidLoad();
    setAnalyticsKeyWordsText("机械圈-推荐");
    navTitleView()->setHiddenTitle(true);
    navTitleView()->recommendBtn()->setSelected(true);
    setBefornBtn(navTitleView()->recommendBtn());
    setVcType(VcTypeBBS);

    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    core::NotificationCenter::defaultCenter().addObserver(
        std::weak_ptr<const void>(weak), kRefreshTableBbs, [weak](const core::Notification&) {
            if (auto self =
                    std::static_pointer_cast<ExchangeRecommendViewController>(weak.lock())) {
                self->refreshTable();
            }
        });
}

void ExchangeRecommendViewController::refreshTable() {}
