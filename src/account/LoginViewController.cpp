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

namespace {

// The sign-in screen's own reading of a refused sign-in.
std::optional<std::string> refusalMessage(const core::Json& reply) {
    const long long code = replyCode(reply);
    const std::string msg = core::valueText(reply, "msg");
    if (code == -1 && msg == "ALREADY EXIST") {
        return "该手机号已经注册";
    }
    if (code == -1 && msg == "NOT EXIST") {
        return "该手机号还没有注册";
    }
    if (code == 500 && msg == "FAIL") {
        return "手机号或者密码不正确";
    }
    if (code == 500 && msg == kTooManyTries) {
        return tooManyTriesMessage(reply);
    }
    return std::nullopt;
}

}  // namespace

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
    if (auto navigation = navigationController()) {
        navigation->pushViewController(reset, true);
    }
}

void LoginViewController::clickLoginEvents() {
    const std::string& phone = userPhoneTF_->text();
    if (phone.empty()) {
        createAlertforMessage(*this, "请填写手机号");
        return;
    }
    if (!Pubilc::isPhone(phone)) {
        createAlertforMessage(*this, "手机号格式不正确!");
        return;
    }
    std::weak_ptr<ui::ViewController> screen = weak_from_this();
    RequestHelper::shareInstance().postUrl(
        protocol::login::kSignIn, {{"uMark", phone}, {"uPsd", userPwdTF_->text()}},
        [screen](const core::Json& reply) { handleLoginReply(screen.lock().get(), reply); },
        [screen](int, const std::string& message) {
            if (auto shown = screen.lock()) {
                createAlertforMessage(*shown, message);
            }
        },
        true);
}

void LoginViewController::handleLoginReply(ui::ViewController* screen, const core::Json& reply) {
    if (replyCode(reply) != kReplySuccess) {
        if (screen) {
            createAlertforMessage(*screen, refusalMessage(reply));
        }
        return;
    }
    const core::Json data = reply.value("data", core::Json());
    if (!signInUser(data, kProviderPhone)) {
        return;
    }
    storeAccessCode(data);
    uploadPushRegistration();
}
