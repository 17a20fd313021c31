#pragma once

#include <memory>
#include <string>

#include "base/BasisViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"

// Moves the signed-in user's account to a new mobile number ("更换手机号"): the old number (#101),
// the account password (#102), the new number (#103) and the SMS code sent to the new number
// (#104, with its "获取" button). After the code check, `user::kChangePhone`; the record it answers
// replaces the stored user ("ChangeUserData"), and the screen stays open without a message.
class UserFixPhoneViewController : public BasisViewController {
  public:
    static constexpr int kOldPhoneTag = 101;
    static constexpr int kPasswordTag = 102;
    static constexpr int kNewPhoneTag = 103;
    static constexpr int kCodeTag = 104;

  protected:
    UserFixPhoneViewController() = default;

  public:
    using Base = BasisViewController;
    static constexpr const char* kClassName = "UserFixPhoneViewController";
    std::string className() const override { return kClassName; }
    std::string title() const override { return "更换手机号"; }

    // Checks old number, new number, password and code, in that order; then the code check and
    // the change.
    void clickFixBtnEvents();
    // Checks password, old number and new number, in that order; then asks for a code for the
    // new number and starts the resend countdown on the button.
    void sendCodeEvents(ui::Button& sender);
    void viewDidLoad() override;

    const std::shared_ptr<ui::TextField>& oldUserPhoneTF() const { return oldUserPhoneTF_; }
    const std::shared_ptr<ui::TextField>& userPwdTF() const { return userPwdTF_; }
    const std::shared_ptr<ui::TextField>& fixNewPhoneTF() const { return fixNewPhoneTF_; }
    const std::shared_ptr<ui::TextField>& codeTF() const { return codeTF_; }
    const std::shared_ptr<ui::Button>& codeBtn() const { return codeBtn_; }
    const std::shared_ptr<ui::Button>& fixBtn() const { return fixBtn_; }

  private:
    // `user::kChangePhone`; its failures show on the screen while it is there.
    static void changePhone(const std::weak_ptr<ui::ViewController>& screen,
                            const std::string& oldPhone, const std::string& newPhone,
                            const std::string& password);

    std::shared_ptr<ui::TextField> oldUserPhoneTF_;
    std::shared_ptr<ui::TextField> userPwdTF_;
    std::shared_ptr<ui::TextField> fixNewPhoneTF_;
    std::shared_ptr<ui::TextField> codeTF_;
    std::shared_ptr<ui::Button> codeBtn_;
    std::shared_ptr<ui::Button> fixBtn_;
};
