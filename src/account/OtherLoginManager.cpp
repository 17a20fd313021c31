/*
 * Runs the QQ sign-in for a calling screen: the share service's QQ login, a check of the returned
 * account, then `login::kQQSignIn`. handleQQReply turns that reply into a sign-in or the tag
 * picker. The screen is held weakly throughout, so a screen closed mid-way drops the remaining
 * screen steps.
 */
#include "account/OtherLoginManager.h"

#include <memory>

#include "account/RegisterAddTagViewController.h"
#include "account/SignIn.h"
#include "base/Pubilc.h"
#include "base/UIViewController+Extension.h"
#include "net/RequestHelper.h"
#include "platform/core/ServiceSlot.h"
#include "platform/services/Share.h"
#include "platform/ui/NavigationController.h"

OtherLoginManager& OtherLoginManager::sharedInstance() {
    return core::serviceSlot<OtherLoginManager>.get("OtherLoginManager", [] {
        // Built with new inside the factory because the constructor is private, which
        // std::make_shared cannot reach.
        return std::shared_ptr<OtherLoginManager>(new OtherLoginManager());
    });
}

void OtherLoginManager::qqLogin(ui::ViewController& screen) {
    std::weak_ptr<ui::ViewController> caller = screen.weak_from_this();
    svc::Share::shared().login(
        "qq", caller.lock(), [caller](const svc::Share::LoginResponse& response) {
            auto shown = caller.lock();
            // A response that is not ok, or a screen already gone, ends the flow without an alert.
            if (!response.ok() || !shown) {
                return;
            }
            const auto account = svc::Share::shared().account("qq");
            if (!account || Pubilc::isNullOrEmpty(account->uid) ||
                Pubilc::isNullOrEmpty(account->name) || Pubilc::isNullOrEmpty(account->iconURL)) {
                createAlertforMessage(*shown, "QQ登录失败,请重试!");
                return;
            }
            RequestHelper::shareInstance().post<protocol::login::kQQSignIn>(
                {.uType = kQQAccountType,
                 .uMark = account->uid,
                 .uName = account->name,
                 .uIcon = account->iconURL,
                 .device = {.uJGCommonRegId = pushRegistrationId()},
                 .accessToken = account->accessToken},
                [caller](const protocol::UserRecord& user) {
                    // The locked pointer lives until the call returns, so the screen stays valid
                    // inside it; it is null if the screen has gone, and handleQQReply then skips
                    // the picker.
                    handleQQReply(caller.lock().get(), user);
                },
                alertFailureOn(caller), true);
        });
}

void OtherLoginManager::handleQQReply(ui::ViewController* screen,
                                      const protocol::UserRecord& user) {
    bool stored = false;
    if (user.isuAdded.value_or(false)) {
        stored = signInUser(user.record, kProviderQQ);
    } else if (screen) {
        // A first QQ sign-in: the account has no skill tags yet; the tag picker finishes it.
        auto picker = ui::make<RegisterAddTagViewController>();
        picker->setUserID(user.userId);
        picker->setUserDict(user.record);
        picker->setOperationType(TagOperation::OtherLogin);
        picker->setLoginType(kLoginTypeQQ);
        if (auto navigation = screen->navigationController()) {
            navigation->pushViewController(picker, true);
        }
    }
    // Stored in both branches, even when the screen is gone; the push registration is uploaded
    // only after signInUser reports success.
    storeAccessCode(user);
    if (stored) {
        uploadPushRegistration();
    }
}
