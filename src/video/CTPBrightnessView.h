#pragma once

#include <memory>

#include "platform/ui/View.h"

// The player's brightness overlay, one for the whole app. It also carries the player's screen
// lock, which keeps the interface from turning.
class CTPBrightnessView : public ui::View {
  protected:
    CTPBrightnessView() = default;

  public:
    // The one overlay, made on first use.
    static const std::shared_ptr<CTPBrightnessView>& sharedBrightnessView();

    // True while the player's lock button is selected.
    bool isLockScreen() const { return isLockScreen_; }
    void setIsLockScreen(bool locked) { isLockScreen_ = locked; }

  private:
    bool isLockScreen_ = false;
};
