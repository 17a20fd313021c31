#pragma once

#include "platform/services/Refresh.h"

// The pull-up refresh control of every paged list: the platform's automatic footer, which starts
// refreshing by itself when the list is scrolled to its end. It shows nothing but, while it
// refreshes, the turning frames "loading@2x1" ... "loading@2x47".
//
//     auto footer = ui::make<TableRefreshFooter>(core::weakCallback(this, &List::loadMore));
//     svc::setRefreshFooter(*tableView, footer);
//     ...  // footer->endRefreshing(), or endRefreshingWithNoMoreData() after the last page
class TableRefreshFooter : public svc::RefreshFooter {
  protected:
    using RefreshFooter::RefreshFooter;
    void prepare() override;
};
