#pragma once

#include <memory>
#include <string>

#include "base/BasisViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"

// Registration step 1: the mobile number (#101), the password (#102) and its repetition (#103),
// and the SMS code (#104) with its "获取" button; "下一步" checks the code and goes on to the
// nickname. It also offers the QQ sign-in and the user agreement. Nothing is stored until the
// last step.
class RegisterViewController : public BasisViewController {
  public:
    static constexpr int kPhoneTag = 101;
    static constexpr int kPasswordTag = 102;
    static constexpr int kRepeatTag = 103;
    static constexpr int kCodeTag = 104;
    // The registration flag of the code request.
    static constexpr const char* kRegistrationFlag = "vorrel";

  protected:
    RegisterViewController() = default;

  public:
    using Base = BasisViewController;
    static constexpr const char* kClassName = "RegisterViewController";
    std::string className() const override { return kClassName; }
    std::string title() const override { return "注册"; }

    void viewDidLoad() override;

    void qqlogin();
    // Checks the number, asks for a code and starts the countdown on the button.
    void sendCodeEvents(ui::Button& sender);
    void pushAgreement();
    // The checks in order, then the code check, then the nickname step.
    void registerEvents();

    const std::shared_ptr<ui::TextField>& userPhoneTF() const { return userPhoneTF_; }
    const std::shared_ptr<ui::TextField>& userPwdTF() const { return userPwdTF_; }
    const std::shared_ptr<ui::TextField>& userValidationPwdTF() const {
        return userValidationPwdTF_;
    }
    const std::shared_ptr<ui::TextField>& userCodeTF() const { return userCodeTF_; }
    const std::shared_ptr<ui::Button>& registerBtn() const { return registerBtn_; }

    // A password of the length the server takes (protocol::limits::kPassword, UTF-16 units).
    static bool isPasswordLength(const std::string& password);
    // "6-16", as the password fields ask for it, and "密码长度为6-16位" for one that is not.
    static std::string passwordLengths();
    static std::string passwordLengthMessage();

  private:
    std::shared_ptr<ui::ScrollView> superView_;
    std::shared_ptr<ui::TextField> userPhoneTF_;
    std::shared_ptr<ui::TextField> userPwdTF_;
    std::shared_ptr<ui::TextField> userValidationPwdTF_;
    std::shared_ptr<ui::TextField> userCodeTF_;
    std::shared_ptr<ui::Button> registerBtn_;
};
