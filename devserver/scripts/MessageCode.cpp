// The SMS code script: SMS codes. Both operations are sent signed out (registration, password
// reset) as well as signed in (phone change); the phone is the only identity they know.
#include "devserver/Accounts.h"
#include "devserver/Checks.h"
#include "devserver/Request.h"
#include "devserver/Router.h"
#include "devserver/Sms.h"

namespace devserver {
namespace {

// Type 1: send a code to "pNum". With "REG" (registration) a registered number is refused.
// Without it the code is for a password (a registered number) or for a new number.
Reply sendCode(Request& request) {
    const std::string phone = request.text("pNum");
    if (!isMobileNumber(phone)) {
        return Reply::fail();
    }
    const bool registered = accounts::findByPhone(request.store(), phone).has_value();
    const bool registration = !request.text("REG").empty();
    if (registration && registered) {
        return Reply::alreadyExist();
    }
    const auto purpose = registration ? sms::Purpose::Registration
                         : registered ? sms::Purpose::Password
                                      : sms::Purpose::NewNumber;
    return sms::send(request.services(), phone, purpose, request.clientAddress()) ? Reply::ok()
                                                                                  : Reply::fail();
}

// Type 2: check "msgCode" for "pNum"; a right code verifies the phone for one guarded request
// from the same client address.
Reply checkCode(Request& request) {
    const auto result = sms::check(request.services(), request.text("pNum"),
                                   request.text("msgCode"), request.clientAddress());
    return result == sms::CheckResult::Confirmed ? Reply::ok() : Reply::fail();
}

const ScriptRegistration kMessageCodeScript({
    {&protocol::message_code::kSend, sendCode},
    {&protocol::message_code::kCheck, checkCode},
});

}  // namespace
}  // namespace devserver
