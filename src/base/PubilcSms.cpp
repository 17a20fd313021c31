// Pubilc's SMS code requests, shared by registration, the password screens and the change of
// phone number.
#include <memory>

#include "base/Pubilc.h"
#include "base/UIViewController+Extension.h"
#include "net/RequestHelper.h"
#include "platform/ui/ViewController.h"

namespace {

// The failure callback of both requests: the message on the screen, if it is still there.
RequestHelper::Failure showFailureOn(std::weak_ptr<ui::ViewController> screen) {
    return [screen = std::move(screen)](int, const std::string& message) {
        if (auto shown = screen.lock()) {
            createAlertforMessage(*shown, message);
        }
    };
}

}  // namespace

void Pubilc::sendSMSCode(const std::string& phone, ui::ViewController& viewController,
                         const std::optional<std::string>& settingREG) {
    core::Json fields = {{"pNum", phone}};
    if (!isNullOrEmpty(settingREG)) {
        fields["REG"] = *settingREG;
    }
    std::weak_ptr<ui::ViewController> screen = viewController.weak_from_this();
    RequestHelper::shareInstance().postUrl(
        protocol::message_code::kSend, std::move(fields),
        [screen](const core::Json& reply) {
            auto shown = screen.lock();
            if (shown && replyCode(reply) != kReplySuccess) {
                responseCreateAlert(*shown, reply);
            }
        },
        showFailureOn(screen), true);
}

void Pubilc::validSMSCode(const std::string& phone, const std::string& smsCode,
                          std::function<void(bool)> vaildMethod,
                          ui::ViewController& viewController) {
    std::weak_ptr<ui::ViewController> screen = viewController.weak_from_this();
    RequestHelper::shareInstance().postUrl(
        protocol::message_code::kCheck, {{"pNum", phone}, {"msgCode", smsCode}},
        [screen, confirmed = std::move(vaildMethod)](const core::Json& reply) {
            if (replyCode(reply) == kReplySuccess) {
                if (confirmed) {
                    confirmed(true);
                }
            } else if (auto shown = screen.lock()) {
                responseCreateAlert(*shown, reply);
            }
        },
        showFailureOn(screen), true);
}
