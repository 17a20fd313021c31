#pragma once

#include "base/AddTitleViewController.h"

// The "加工库" tab's root. Its title bar shows the title, the message button and the unread
// badge only.
class MachiningViewController : public AddTitleViewController {
  protected:
    MachiningViewController() = default;

  public:
    std::string className() const override { return "MachiningViewController"; }

    void viewDidLoad() override;

    // The title bar: the title "加工库" in place of the switch; no write or search button.
    void controllerPagesetup();
};
