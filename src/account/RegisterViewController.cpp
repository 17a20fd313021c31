/*
 * First registration screen: it builds the phone, password, repeated-password and SMS-code fields
 * with a code button, a next button, an agreement link and a QQ sign-in button, and checks the
 * form locally. Sending a code needs a non-empty, well-formed number and starts a resend countdown
 * on the pressed button. The next button runs its checks in a fixed order, then asks for the code
 * to be verified, and that callback pushes the nickname screen with the number and password.
 */
#include "account/RegisterViewController.h"

#include "account/AccountForm.h"
#include "account/OtherLoginManager.h"
#include "account/RegisterNickNameViewController.h"
#include "account/SmsResendCountdown.h"
#include "base/BasisWebViewController.h"
#include "base/Pubilc.h"
#include "base/UIViewController+Extension.h"
#include "net/RequestHelper.h"
#include "platform/core/Text.h"
#include "platform/core/Weak.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Text.h"
#include "protocol/Limits.h"

bool RegisterViewController::isPasswordLength(const std::string& password) {
    // Length is counted in UTF-16 units of the decoded text, not in bytes: five ASCII letters plus
    // one emoji count as 7 units, though they take 9 bytes in UTF-8.
    const size_t units = core::utf16Length(ui::toUtf32(password));
    return units >= protocol::limits::kPasswordLeast && units <= protocol::limits::kPassword.most;
}

std::string RegisterViewController::passwordLengths() {
    // The same range text feeds both the password placeholder and the refusal message, so the two
    // cannot disagree.
    return lengthRange(protocol::limits::kPasswordLeast, protocol::limits::kPassword);
}

std::string RegisterViewController::passwordLengthMessage() {
    return "密码长度为" + passwordLengths() + "位";
}

void RegisterViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();
    setAnalyticsKeyWordsText("注册");

    using namespace account_form;
    const double width = ui::Screen::size().width;
    superView_ = makeForm(*this);
    // Fields sit 54 points apart (30, 84, 138, 192); the code field keeps a trailing gap so the
    // code button added at the same y fits beside it.
    userPhoneTF_ =
        addField(*superView_, kPhoneTag, 30, "请输入手机号", ui::KeyboardType::NumberPad);
    userPwdTF_ = addField(*superView_, kPasswordTag, 84, "请输入" + passwordLengths() + "位密码",
                          ui::KeyboardType::ASCIICapable, true);
    userValidationPwdTF_ = addField(*superView_, kRepeatTag, 138, "请再次输入密码",
                                    ui::KeyboardType::ASCIICapable, true);
    userCodeTF_ = addField(*superView_, kCodeTag, 192, "请输入验证码", ui::KeyboardType::NumberPad,
                           false, kCodeFieldTrailing);
    auto code = addCodeButton(*superView_, 192);
    code->addTarget(
        weak_from_this(), ui::ControlEvent::TouchUpInside,
        core::weakCallback(this, [](RegisterViewController& screen, ui::Control& sender) {
            // The target hands over a generic control; only the code button is wired to this
            // lambda, so it is cast back to a button for the countdown.
            screen.sendCodeEvents(static_cast<ui::Button&>(sender));
        }));

    registerBtn_ = addMainButton(*superView_, "下一步", 266);
    Pubilc::cutRoundView(registerBtn_, 25);
    registerBtn_->addTarget(weak_from_this(), ui::ControlEvent::TouchUpInside,
                            core::weakCallback(this, &RegisterViewController::registerEvents));

    auto agreement = addTextButton(*superView_, "注册即表示同意《用户协议》",
                                   {kSide, 326, width - 2 * kSide, 30});
    agreement->addTarget(weak_from_this(), ui::ControlEvent::TouchUpInside,
                         core::weakCallback(this, &RegisterViewController::pushAgreement));

    auto others = ui::make<ui::Label>(ui::Rect{0, 390, width, 20}, "其他方式登录");
    others->setTextAlignment(ui::TextAlignment::Center);
    others->setFont(ui::Font::system(13));
    others->setTextColor(ui::Color::gray());
    superView_->addSubview(others);
    auto qq = addTextButton(*superView_, "QQ登录", {(width - 100) / 2, 420, 100, 40});
    qq->setImage(ui::Image::named("qqLoginIcon"));
    qq->addTarget(weak_from_this(), ui::ControlEvent::TouchUpInside,
                  core::weakCallback(this, &RegisterViewController::qqlogin));
}

void RegisterViewController::qqlogin() {
    OtherLoginManager::sharedInstance().qqLogin(*this);
}

void RegisterViewController::sendCodeEvents(ui::Button& sender) {
    const std::string& phone = userPhoneTF_->text();
    if (phone.empty()) {
        createAlertforMessage(*this, "请填写手机号");
        return;
    }
    if (!Pubilc::isPhone(phone)) {
        createAlertforMessage(*this, "手机号格式不正确!");
        return;
    }
    Pubilc::sendSMSCode(phone, *this, kRegistrationFlag);
    // shared_from_this gives the countdown the shared pointer to the button that was pressed.
    SmsResendCountdown::start(std::static_pointer_cast<ui::Button>(sender.shared_from_this()));
}

void RegisterViewController::pushAgreement() {
    auto web = ui::make<BasisWebViewController>();
    web->setWebURL(ServerWebPage(kUserAgreementPage));
    web->setWebTitle("用户协议");
    if (auto navigation = navigationController()) {
        navigation->pushViewController(web, true);
    }
}

void RegisterViewController::registerEvents() {
    const std::string phone = userPhoneTF_->text();
    const std::string password = userPwdTF_->text();
    std::optional<std::string> failure;
    // The first failing check wins: with an empty number and mismatched passwords, only the number
    // message shows. Both password fields are length-checked before they are compared, so a
    // too-short repeat gets the length message, not the mismatch.
    if (phone.empty()) {
        failure = "请填写手机号";
    } else if (!isPasswordLength(password) || !isPasswordLength(userValidationPwdTF_->text())) {
        failure = passwordLengthMessage();
    } else if (userValidationPwdTF_->text() != password) {
        failure = "两次密码不相同";
    } else if (userCodeTF_->text().empty()) {
        failure = "请填写验证码";
    }
    if (failure) {
        createAlertforMessage(*this, failure);
        return;
    }
    // The callback captures a weak pointer and copies of the number and password. It pushes
    // nothing once the screen is gone or has no navigation controller, and later edits to the
    // fields don't change what is passed on.
    std::weak_ptr<ui::ViewController> screen = weak_from_this();
    Pubilc::validSMSCode(
        phone, userCodeTF_->text(),
        [screen, phone, password](bool) {
            auto shown = screen.lock();
            auto navigation = shown ? shown->navigationController() : nullptr;
            if (!navigation) {
                return;
            }
            auto next = ui::make<RegisterNickNameViewController>();
            next->setUserPhoneNumber(phone);
            next->setUserPwd(password);
            navigation->pushViewController(next, true);
        },
        *this);
}
