/*
 * Second registration screen: it shows one nickname field and a next button. On a press it checks
 * the nickname, then pushes a new avatar screen carrying the phone number and password it was
 * given plus the nickname as typed.
 */
#include "account/RegisterNickNameViewController.h"

#include "account/AccountForm.h"
#include "account/RegisterAvatarViewController.h"
#include "base/Pubilc.h"
#include "base/UIViewController+Extension.h"
#include "platform/core/Weak.h"
#include "platform/ui/NavigationController.h"

void RegisterNickNameViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();
    setAnalyticsKeyWordsText("注册-昵称");

    using namespace account_form;
    auto form = makeForm(*this);
    nickNameTF_ = addField(*form, kNickNameTag, 40, "请输入昵称");
    nextBtn_ = addMainButton(*form, "下一步", 114);
    Pubilc::cutRoundView(nextBtn_, 25);
    nextBtn_->addTarget(weak_from_this(), ui::ControlEvent::TouchUpInside,
                        core::weakCallback(this, &RegisterNickNameViewController::clickNextEvents));
}

void RegisterNickNameViewController::clickNextEvents() {
    // The empty check runs first, so an empty nickname gets its own message rather than the length
    // refusal from checkTextLimit.
    if (nickNameTF_->text().empty()) {
        createAlertforMessage(*this, kNoNickName);
        return;
    }
    if (!checkTextLimit(*this, nickNameTF_->text(), kNickNameName, protocol::limits::kNickName)) {
        return;
    }
    auto next = ui::make<RegisterAvatarViewController>();
    next->setUserPhoneNumber(userPhoneNumber_);
    next->setUserPwd(userPwd_);
    next->setUserNickName(nickNameTF_->text());
    if (auto navigation = navigationController()) {
        navigation->pushViewController(next, true);
    }
}
