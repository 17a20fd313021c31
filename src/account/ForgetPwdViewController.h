#pragma once

#include <memory>
#include <string>

#include "base/BasisViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"

// A new password for a mobile number after an SMS check: the reset ("重置密码", opened signed out
// from the sign-in screen) or the change ("修改密码", from the settings). Both send the number
// (field #101), the new password (#102) and, checked first, the code (#103) with its "获取"
// button. A success shows "修改成功" and pops the screen; nothing is stored on the phone.
class ForgetPwdViewController : public BasisViewController {
  public:
    static constexpr int kChange = 101;
    static constexpr int kReset = 102;
    static constexpr int kPhoneTag = 101;
    static constexpr int kPasswordTag = 102;
    static constexpr int kCodeTag = 103;

  protected:
    ForgetPwdViewController() = default;

  public:
    using Base = BasisViewController;
    static constexpr const char* kClassName = "ForgetPwdViewController";
    std::string className() const override { return kClassName; }
    // "修改密码" for the change, "重置密码" for anything else.
    std::string title() const override;

    int pwdType() const { return pwdType_; }
    void setPwdType(int type) { pwdType_ = type; }

    void viewDidLoad() override;
    // The checks in order, the code check, then `user::kResetPassword`.
    void datermineEvents();
    // Checks the number, asks for a code and starts the countdown on the button.
    void sendCodeEvents(ui::Button& sender);

    const std::shared_ptr<ui::TextField>& userPhoneTF() const { return userPhoneTF_; }
    const std::shared_ptr<ui::TextField>& userNewPwdTF() const { return userNewPwdTF_; }
    const std::shared_ptr<ui::TextField>& userCodeTF() const { return userCodeTF_; }
    const std::shared_ptr<ui::Button>& determineBtn() const { return determineBtn_; }

  private:
    void sendNewPassword(const std::string& phone, const std::string& password);

    int pwdType_ = kReset;
    std::shared_ptr<ui::TextField> userPhoneTF_;
    std::shared_ptr<ui::TextField> userNewPwdTF_;
    std::shared_ptr<ui::TextField> userCodeTF_;
    std::shared_ptr<ui::Button> determineBtn_;
};
