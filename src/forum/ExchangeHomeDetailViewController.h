#pragma once

#include "base/BasisViewController.h"

// The post detail: one forum post with its comments.
class ExchangeHomeDetailViewController : public BasisViewController {
  protected:
    ExchangeHomeDetailViewController() = default;

  public:
    std::string className() const override { return "ExchangeHomeDetailViewController"; }

    void viewDidLoad() override;
};
