#pragma once

#include <string>

#include "base/BasisViewController.h"

// The signed-out root: the welcome pages with the ways in (sign-in, registration, QQ). The pages
// themselves come with the account screens; for now it shows the app's name.
class SelectActionViewController : public BasisViewController {
  protected:
    SelectActionViewController() = default;

  public:
    std::string className() const override { return "SelectActionViewController"; }
    void viewDidLoad() override;
};
