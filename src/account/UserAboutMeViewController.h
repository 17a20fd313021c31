#pragma once

#include <memory>
#include <string>

#include "base/BasisViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

// "关于我们": the product's name over "V" and the app's short version from its bundle, and the
// user agreement.
class UserAboutMeViewController : public BasisViewController {
  protected:
    UserAboutMeViewController() = default;

  public:
    using Base = BasisViewController;
    static constexpr const char* kClassName = "UserAboutMeViewController";
    std::string className() const override { return kClassName; }
    std::string title() const override { return "关于我们"; }

    void viewDidLoad() override;
    // Opens the user agreement ("用户协议") on the server.
    void pushToUseragreement();

    const std::shared_ptr<ui::Label>& versionString() const { return versionString_; }
    const std::shared_ptr<ui::Button>& agreementBtn() const { return agreementBtn_; }

  private:
    std::shared_ptr<ui::Label> versionString_;
    std::shared_ptr<ui::Button> agreementBtn_;
};
