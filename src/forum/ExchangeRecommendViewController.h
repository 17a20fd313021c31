#pragma once

#include "base/AddTitleViewController.h"

// The "机械圈" tab's root: the recommended posts, with the title switch "推荐" / "关注".
class ExchangeRecommendViewController : public AddTitleViewController {
  protected:
    ExchangeRecommendViewController() = default;

  public:
    // Posted when the recommended list should load again from its first page.
    static constexpr const char* kRefreshTableBbs = "refreshTable_bbs";

    std::string className() const override { return "ExchangeRecommendViewController"; }

    void viewDidLoad() override;

    // The observer of "refreshTable_bbs": the list's pull-down refresh begins.
    void refreshTable();
};
