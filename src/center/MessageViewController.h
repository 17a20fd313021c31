#pragma once

#include "base/BasisViewController.h"

// The message centre: the comments and replies addressed to the signed-in user. Opened from a
// tab root's title bar and by a tap on a push, with the tab bar hidden.
class MessageViewController : public BasisViewController {
  protected:
    MessageViewController() = default;

  public:
    std::string className() const override { return "MessageViewController"; }

    void viewDidLoad() override;
};
