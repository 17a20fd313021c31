#pragma once

#include <memory>
#include <string>

#include "base/BasisViewController.h"
#include "platform/core/Json.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"

// Sign-in with a mobile number (field #101) and a password (#102); it also opens the password
// reset ("忘记密码?") and starts the QQ sign-in ("QQ登录"). A sign-in stores the user, and the
// root becomes the tab bar.
class LoginViewController : public BasisViewController {
  public:
    static constexpr int kPhoneTag = 101;
    static constexpr int kPasswordTag = 102;

  protected:
    LoginViewController() = default;

  public:
    using Base = BasisViewController;
    static constexpr const char* kClassName = "LoginViewController";
    std::string className() const override { return kClassName; }
    std::string title() const override { return "登录"; }

    void viewDidLoad() override;

    void userSelectQQLoginEvents();
    void forGetPasswordEvents();
    // Checks the number ("请填写手机号", "手机号格式不正确!") and sends `login::kSignIn`.
    void clickLoginEvents();

    // The text of a refused sign-in or a failed request: the request layer's, except that a
    // refusal of the number and password ("code" 500) says "手机号或者密码不正确".
    static std::string refusalMessage(int code, const std::string& message);

    const std::shared_ptr<ui::TextField>& userPhoneTF() const { return userPhoneTF_; }
    const std::shared_ptr<ui::TextField>& userPwdTF() const { return userPwdTF_; }
    const std::shared_ptr<ui::Button>& loginBtn() const { return loginBtn_; }

  private:
    std::shared_ptr<ui::ScrollView> superView_;
    std::shared_ptr<ui::TextField> userPhoneTF_;
    std::shared_ptr<ui::TextField> userPwdTF_;
    std::shared_ptr<ui::Button> loginBtn_;
};
