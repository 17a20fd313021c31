// "MessageCode.php": SMS codes. Both operations are sent signed out (registration, password
// reset) as well as signed in (phone change); the phone is the only identity they know.
#include "devserver/Accounts.h"
#include "devserver/Checks.h"
#include "devserver/Request.h"
#include "devserver/Router.h"
#include "devserver/Sms.h"

namespace devserver {
namespace {

// Type 1: send a code to "pNum". With "REG" (registration) a registered number is refused.
Reply sendCode(Request& request) {
    const std::string phone = request.text("pNum");
    if (!isMobileNumber(phone)) {
        return Reply::fail();
    }
    if (!request.text("REG").empty() && accounts::findByPhone(request.store(), phone)) {
        return Reply::alreadyExist();
    }
    return sms::send(request.services(), phone) ? Reply::ok() : Reply::fail();
}

// Type 2: check "msgCode" for "pNum"; a right code verifies the phone for one guarded request.
Reply checkCode(Request& request) {
    const auto result =
        sms::check(request.services(), request.text("pNum"), request.text("msgCode"));
    return result == sms::CheckResult::Confirmed ? Reply::ok() : Reply::fail();
}

const ScriptRegistration kMessageCodeScript(
    "MessageCode.php", {
                           {.type = 1, .access = Access::Public, .handler = sendCode},
                           {.type = 2, .access = Access::Public, .handler = checkCode},
                       });

}  // namespace
}  // namespace devserver
