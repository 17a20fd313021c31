/*
 * Builds the sign-in form and answers its three buttons. The number and password go to
 * `login::kSignIn`, "忘记密码?" pushes the password screen in reset mode, and "QQ登录" hands the screen
 * to OtherLoginManager. A sign-in reply signs the user in as a phone user. Only when that succeeds
 * does it store the access code and upload the push registration. A refusal is shown on this
 * screen, if the screen still exists when the reply arrives.
 */
#include "account/LoginViewController.h"

#include "account/AccountForm.h"
#include "account/ForgetPwdViewController.h"
#include "account/OtherLoginManager.h"
#include "account/SignIn.h"
#include "base/Pubilc.h"
#include "base/UIViewController+Extension.h"
#include "net/RequestHelper.h"
#include "platform/core/Weak.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

void LoginViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();
    setAnalyticsKeyWordsText("登陆");

    using namespace account_form;
    const double width = ui::Screen::size().width;
    superView_ = makeForm(*this);
    userPhoneTF_ =
        addField(*superView_, kPhoneTag, 40, "请输入手机号", ui::KeyboardType::NumberPad);
    userPwdTF_ =
        addField(*superView_, kPasswordTag, 94, "请输入密码", ui::KeyboardType::ASCIICapable, true);
    loginBtn_ = addMainButton(*superView_, "立即登录", 168);
    Pubilc::cutRoundView(loginBtn_, 25);
    loginBtn_->addTarget(weak_from_this(), ui::ControlEvent::TouchUpInside,
                         core::weakCallback(this, &LoginViewController::clickLoginEvents));

    // Right-aligned: its left edge sits kSide plus its own 90 points in from the right side of the
    // screen.
    auto forgot = addTextButton(*superView_, "忘记密码?", {width - kSide - 90, 228, 90, 30});
    forgot->addTarget(weak_from_this(), ui::ControlEvent::TouchUpInside,
                      core::weakCallback(this, &LoginViewController::forGetPasswordEvents));

    auto others = ui::make<ui::Label>(ui::Rect{0, 300, width, 20}, "其他方式登录");
    others->setTextAlignment(ui::TextAlignment::Center);
    others->setFont(ui::Font::system(13));
    others->setTextColor(ui::Color::gray());
    superView_->addSubview(others);
    auto qq = addTextButton(*superView_, "QQ登录", {(width - 100) / 2, 330, 100, 40});
    qq->setImage(ui::Image::named("qqLoginIcon"));
    qq->addTarget(weak_from_this(), ui::ControlEvent::TouchUpInside,
                  core::weakCallback(this, &LoginViewController::userSelectQQLoginEvents));
}

void LoginViewController::userSelectQQLoginEvents() {
    OtherLoginManager::sharedInstance().qqLogin(*this);
}

void LoginViewController::forGetPasswordEvents() {
    auto reset = ui::make<ForgetPwdViewController>();
    reset->setPwdType(ForgetPwdViewController::kReset);
    // Without a navigation controller the tap does nothing.
    if (auto navigation = navigationController()) {
        navigation->pushViewController(reset, true);
    }
}

void LoginViewController::clickLoginEvents() {
    const std::string& phone = userPhoneTF_->text();
    // The empty check comes first so a blank field gets its own message rather than the format
    // one; the password is sent as typed, unchecked here.
    if (phone.empty()) {
        createAlertforMessage(*this, "请填写手机号");
        return;
    }
    if (!Pubilc::isPhone(phone)) {
        createAlertforMessage(*this, "手机号格式不正确!");
        return;
    }
    // Held weakly: the failure handler shows its alert only if the screen is still alive when the
    // reply comes.
    std::weak_ptr<ui::ViewController> screen = weak_from_this();
    RequestHelper::shareInstance().post<protocol::login::kSignIn>(
        {.uMark = phone, .uPsd = userPwdTF_->text()},
        [](const protocol::UserRecord& user) {
            if (signInUser(user.record, kProviderPhone)) {
                storeAccessCode(user);
                uploadPushRegistration();
            }
        },
        [screen](int code, const std::string& message) {
            if (auto shown = screen.lock()) {
                createAlertforFailure(*shown, refusalMessage(code, message));
            }
        },
        true);
}

// Example: (500, kRefusedMessage) gives "手机号或者密码不正确"; 500 with any other text, or any other code,
// gives the message unchanged.
std::string LoginViewController::refusalMessage(int code, const std::string& message) {
    // A refused password comes back as the request layer's general refusal.
    return code == 500 && message == kRefusedMessage ? "手机号或者密码不正确" : message;
}
