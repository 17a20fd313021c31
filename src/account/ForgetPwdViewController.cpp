/*
 * Resets or changes a password, depending on pwdType_, from three fields: phone, new password and
 * SMS code. The code button checks the phone, asks for a code, and starts the resend countdown.
 * The main button checks the inputs in order and has the code verified. Only after that does it
 * post kResetPassword with the phone and password. On success it shows an alert and pops the
 * screen. Each asynchronous step holds the screen weakly, so a screen that has gone away drops the
 * remaining steps.
 */
#include "account/ForgetPwdViewController.h"

#include "account/AccountForm.h"
#include "account/RegisterViewController.h"
#include "account/SmsResendCountdown.h"
#include "base/Pubilc.h"
#include "base/UIViewController+Extension.h"
#include "net/RequestHelper.h"
#include "platform/core/Weak.h"
#include "platform/ui/NavigationController.h"

std::string ForgetPwdViewController::title() const {
    return pwdType_ == kChange ? "修改密码" : "重置密码";
}

void ForgetPwdViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();
    setAnalyticsKeyWordsText("");

    using namespace account_form;
    auto form = makeForm(*this);
    // The rows sit 54 points apart, which is a 44-point field plus a 10-point gap. The main button
    // sits 30 points below the code row (138 + 44 + 30 = 212).
    userPhoneTF_ = addField(*form, kPhoneTag, 30, "请输入手机号", ui::KeyboardType::NumberPad);
    userNewPwdTF_ = addField(*form, kPasswordTag, 84,
                             "请输入" + RegisterViewController::passwordLengths() + "位新密码",
                             ui::KeyboardType::ASCIICapable, true);
    userCodeTF_ = addField(*form, kCodeTag, 138, "请输入验证码", ui::KeyboardType::NumberPad, false,
                           kCodeFieldTrailing);
    auto code = addCodeButton(*form, 138);
    // weakCallback lets the tap reach the screen only while the screen still exists.
    code->addTarget(
        weak_from_this(), ui::ControlEvent::TouchUpInside,
        core::weakCallback(this, [](ForgetPwdViewController& screen, ui::Control& sender) {
            screen.sendCodeEvents(static_cast<ui::Button&>(sender));
        }));

    determineBtn_ = addMainButton(*form, pwdType_ == kChange ? "修  改" : "重  置", 212);
    // A radius of 25 is half the 50-point button height, which gives fully rounded ends.
    Pubilc::cutRoundView(determineBtn_, 25);
    determineBtn_->addTarget(weak_from_this(), ui::ControlEvent::TouchUpInside,
                             core::weakCallback(this, &ForgetPwdViewController::datermineEvents));
}

void ForgetPwdViewController::sendCodeEvents(ui::Button& sender) {
    const std::string& phone = userPhoneTF_->text();
    // An invalid phone stops here, before any code is sent or the countdown starts.
    if (!Pubilc::isPhone(phone)) {
        createAlertforMessage(*this, "手机号格式不正确!");
        return;
    }
    Pubilc::sendSMSCode(phone, *this, std::nullopt);
    // The countdown starts as soon as the request is made, without waiting for a reply.
    SmsResendCountdown::start(std::static_pointer_cast<ui::Button>(sender.shared_from_this()));
}

void ForgetPwdViewController::datermineEvents() {
    const std::string phone = userPhoneTF_->text();
    const std::string password = userNewPwdTF_->text();
    // Only the first failing check is reported: phone, then password length, then an empty code.
    std::optional<std::string> failure;
    if (!Pubilc::isPhone(phone)) {
        failure = "手机号格式不正确!";
    } else if (!RegisterViewController::isPasswordLength(password)) {
        failure = RegisterViewController::passwordLengthMessage();
    } else if (userCodeTF_->text().empty()) {
        failure = "请填写验证码";
    }
    if (failure) {
        createAlertforMessage(*this, failure);
        return;
    }
    // The phone and password are copied into the closure now, so edits made while the code is
    // being checked do not change what gets sent.
    std::weak_ptr<ForgetPwdViewController> screen =
        std::static_pointer_cast<ForgetPwdViewController>(shared_from_this());
    Pubilc::validSMSCode(
        phone, userCodeTF_->text(),
        [screen, phone, password](bool) {
            if (auto shown = screen.lock()) {
                shown->sendNewPassword(phone, password);
            }
        },
        *this);
}

void ForgetPwdViewController::sendNewPassword(const std::string& phone,
                                              const std::string& password) {
    std::weak_ptr<ui::ViewController> screen = weak_from_this();
    // Request<kResetPassword> is Credentials in the Sent table, so only uMark and uPsd are filled
    // here. The reply carries no data.
    RequestHelper::shareInstance().post<protocol::user::kResetPassword>(
        {.uMark = phone, .uPsd = password},
        [screen](const protocol::NoData&) {
            if (auto shown = screen.lock()) {
                // The alert stays up on its own while the screen goes.
                createAlertforMessage(*shown, "修改成功");
                // If the screen has no navigation controller, the alert is still shown but the
                // screen stays.
                if (auto navigation = shown->navigationController()) {
                    navigation->popViewController(true);
                }
            }
        },
        alertFailureOn(screen), true);
}
