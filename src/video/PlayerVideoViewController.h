#pragma once

#include "base/BasisViewController.h"
#include "platform/core/NotificationCenter.h"

// The video detail and player screen. The tab bar looks for it to allow landscape, and the back
// swipe asks it whether the device is held upright.
class PlayerVideoViewController : public BasisViewController {
  protected:
    PlayerVideoViewController() = default;

  public:
    ~PlayerVideoViewController() override;

    std::string className() const override { return "PlayerVideoViewController"; }

    void viewDidLoad() override;

    // True while the device orientation last reported is portrait; false before the first
    // report.
    bool isDirectionofScreen() const { return isDirectionofScreen_; }

  private:
    bool isDirectionofScreen_ = false;
    bool generatingOrientation_ = false;
    core::ObserverToken orientationObserver_;
};
