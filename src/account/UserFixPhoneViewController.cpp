/*
 * Builds the phone-change form with the account_form helpers and runs its two steps.
 * sendCodeEvents checks the password and both numbers, asks for an SMS code for the new number and
 * starts the button's countdown. clickFixBtnEvents checks the same fields plus the code and hands
 * the code to Pubilc::validSMSCode. Its callback calls the static changePhone, which posts the
 * change and, when the returned record has a user id, replaces the stored user with it.
 */
#include "account/UserFixPhoneViewController.h"

#include "account/AccountForm.h"
#include "account/SmsResendCountdown.h"
#include "base/Pubilc.h"
#include "base/UIViewController+Extension.h"
#include "net/RequestHelper.h"
#include "platform/core/Weak.h"
#include "store/UserInfo.h"

namespace {

constexpr const char* kNoPassword = "请填写密码验证!";
constexpr const char* kBadOldPhone = "旧手机号格式不正确!";
constexpr const char* kBadNewPhone = "新手机号格式不正确!";
constexpr const char* kNoCode = "请填写验证码!";

constexpr double kFixButtonCorner = 25;

}  // namespace

void UserFixPhoneViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();
    setAnalyticsKeyWordsText("更换手机号");

    using namespace account_form;
    auto form = makeForm(*this);
    // The field rows step down by 54 points (30, 84, 138, 192); the code field shares row 192 with
    // its button and leaves kCodeFieldTrailing for it.
    oldUserPhoneTF_ =
        addField(*form, kOldPhoneTag, 30, "请输入旧手机号", ui::KeyboardType::NumberPad);
    userPwdTF_ =
        addField(*form, kPasswordTag, 84, "请输入密码", ui::KeyboardType::ASCIICapable, true);
    fixNewPhoneTF_ =
        addField(*form, kNewPhoneTag, 138, "请输入新手机号", ui::KeyboardType::NumberPad);
    codeTF_ = addField(*form, kCodeTag, 192, "请输入验证码", ui::KeyboardType::NumberPad, false,
                       kCodeFieldTrailing);
    codeBtn_ = addCodeButton(*form, 192);
    codeBtn_->addTarget(
        weak_from_this(), ui::ControlEvent::TouchUpInside,
        core::weakCallback(this, [](UserFixPhoneViewController& screen, ui::Control& sender) {
            // The cast holds because this callback is attached only to codeBtn_, a Button.
            screen.sendCodeEvents(static_cast<ui::Button&>(sender));
        }));

    fixBtn_ = addMainButton(*form, "确认更换", 266);
    Pubilc::cutRoundView(fixBtn_, kFixButtonCorner);
    fixBtn_->addTarget(weak_from_this(), ui::ControlEvent::TouchUpInside,
                       core::weakCallback(this, &UserFixPhoneViewController::clickFixBtnEvents));
}

void UserFixPhoneViewController::sendCodeEvents(ui::Button& sender) {
    view()->endEditing(true);
    if (userPwdTF_->text().empty()) {
        createAlertforMessage(*this, kNoPassword);
    } else if (!Pubilc::isPhone(oldUserPhoneTF_->text())) {
        createAlertforMessage(*this, kBadOldPhone);
    } else if (!Pubilc::isPhone(fixNewPhoneTF_->text())) {
        createAlertforMessage(*this, kBadNewPhone);
    } else {
        Pubilc::sendSMSCode(fixNewPhoneTF_->text(), *this, std::nullopt);
        // The countdown starts right after the code is asked for, whatever the request's outcome,
        // and does nothing if one already runs on this button.
        SmsResendCountdown::start(std::static_pointer_cast<ui::Button>(sender.shared_from_this()));
    }
}

void UserFixPhoneViewController::clickFixBtnEvents() {
    view()->endEditing(true);
    const std::string oldPhone = oldUserPhoneTF_->text();
    const std::string newPhone = fixNewPhoneTF_->text();
    const std::string password = userPwdTF_->text();
    const std::string code = codeTF_->text();
    if (!Pubilc::isPhone(oldPhone)) {
        createAlertforMessage(*this, kBadOldPhone);
    } else if (!Pubilc::isPhone(newPhone)) {
        createAlertforMessage(*this, kBadNewPhone);
    } else if (password.empty()) {
        createAlertforMessage(*this, kNoPassword);
    } else if (code.empty()) {
        createAlertforMessage(*this, kNoCode);
    } else {
        // The code proves the new number; the old one is checked for its form only. The change
        // goes out even when the screen was left meanwhile.
        Pubilc::validSMSCode(
            newPhone, code,
            [screen = weak_from_this(), oldPhone, newPhone, password](bool) {
                // The texts were copied into the callback when the tap happened, so later edits to
                // the fields do not change what is sent; the callback ignores its bool, and
                // changePhone takes the screen only weakly.
                changePhone(screen, oldPhone, newPhone, password);
            },
            *this);
    }
}

void UserFixPhoneViewController::changePhone(const std::weak_ptr<ui::ViewController>& screen,
                                             const std::string& oldPhone,
                                             const std::string& newPhone,
                                             const std::string& password) {
    // The old number, new number and password all go in one request; nothing here checks the old
    // number against the stored one.
    RequestHelper::shareInstance().post<protocol::user::kChangePhone>(
        {.uMark = oldPhone, .newUMark = newPhone, .uPsd = password},
        [](const protocol::UserRecord& user) {
            // The record comes whole, with the new number; one without a user id is none.
            if (!user.userId.empty()) {
                // The whole server record is handed to UserInfo, so every field it carries is
                // refreshed, not only the number.
                UserInfo::shareInstance().userDataNeedUpdate(user.record, false);
            }
        },
        alertFailureOn(screen), true);
}
