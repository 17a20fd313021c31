#pragma once

#include <memory>
#include <string>

#include "base/BasisViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"

// Registration step 2: the nickname (field #101); "下一步" goes on to the avatar with the number,
// the password and the nickname as typed.
class RegisterNickNameViewController : public BasisViewController {
  public:
    static constexpr int kNickNameTag = 101;
    // Asked for when the nickname is left empty (here and in the settings).
    static constexpr const char* kNoNickName = "请填写您的昵称";
    // What a nickname is called where its length is refused.
    static constexpr const char* kNickNameName = "昵称";

  protected:
    RegisterNickNameViewController() = default;

  public:
    using Base = BasisViewController;
    static constexpr const char* kClassName = "RegisterNickNameViewController";
    std::string className() const override { return kClassName; }
    std::string title() const override { return "注册"; }

    const std::string& userPhoneNumber() const { return userPhoneNumber_; }
    void setUserPhoneNumber(std::string value) { userPhoneNumber_ = std::move(value); }
    const std::string& userPwd() const { return userPwd_; }
    void setUserPwd(std::string value) { userPwd_ = std::move(value); }

    void viewDidLoad() override;
    // "请填写您的昵称" for an empty nickname; any other text goes on.
    void clickNextEvents();

    const std::shared_ptr<ui::TextField>& nickNameTF() const { return nickNameTF_; }
    const std::shared_ptr<ui::Button>& nextBtn() const { return nextBtn_; }

  private:
    std::string userPhoneNumber_;
    std::string userPwd_;
    std::shared_ptr<ui::TextField> nickNameTF_;
    std::shared_ptr<ui::Button> nextBtn_;
};
