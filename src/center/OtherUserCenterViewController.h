#pragma once

#include <string>

#include "base/BasisViewController.h"

// Another user's public centre, opened with that user's id.
class OtherUserCenterViewController : public BasisViewController {
  protected:
    OtherUserCenterViewController() = default;

  public:
    std::string className() const override { return "OtherUserCenterViewController"; }

    void viewDidLoad() override;

    // The user whose centre this is.
    const std::string& useriD() const { return useriD_; }
    void setUseriD(std::string userId) { useriD_ = std::move(userId); }

  private:
    std::string useriD_;
};
