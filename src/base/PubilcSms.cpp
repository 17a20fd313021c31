// Pubilc's SMS code requests, shared by registration, the password screens and the change of
// phone number.
#include <memory>

#include "base/Pubilc.h"
#include "base/UIViewController+Extension.h"
#include "net/RequestHelper.h"
#include "platform/ui/ViewController.h"

void Pubilc::sendSMSCode(const std::string& phone, ui::ViewController& viewController,
                         const std::optional<std::string>& settingREG) {
    protocol::message_code::Send form{.pNum = phone};
    // A flag that is nullopt, "", "(null)" or spaces only sends no REG.
    if (!isNullOrEmpty(settingREG)) {
        form.REG = *settingREG;
    }
    // weak_from_this is empty unless the controller is owned by a shared_ptr. If the screen is
    // gone when the failure arrives, no alert appears.
    std::weak_ptr<ui::ViewController> screen = viewController.weak_from_this();
    // The empty success handler makes a successful send show nothing.
    RequestHelper::shareInstance().post<protocol::message_code::kSend>(
        std::move(form), {}, alertFailureOn(screen), true);
}

void Pubilc::validSMSCode(const std::string& phone, const std::string& smsCode,
                          std::function<void(bool)> vaildMethod,
                          ui::ViewController& viewController) {
    std::weak_ptr<ui::ViewController> screen = viewController.weak_from_this();
    RequestHelper::shareInstance().post<protocol::message_code::kCheck>(
        {.pNum = phone, .msgCode = smsCode},
        [confirmed = std::move(vaildMethod)](const protocol::NoData&) {
            if (confirmed) {
                confirmed(true);
            }
        },
        alertFailureOn(screen), true);
}
