#pragma once

#include "base/BasisViewController.h"

// The "我" tab's root: the signed-in user's own centre. It has no title bar and does not follow
// the push count.
class MyPersonalCenterViewController : public BasisViewController {
  public:
    std::string className() const override { return "MyPersonalCenterViewController"; }

    void viewDidLoad() override;
};
