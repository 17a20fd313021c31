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
Reply sendCode(Request& request, const protocol::message_code::Send& form) {
    const std::string& phone = form.pNum;
    if (!isMobileNumber(phone)) {
        return Reply::fail("pNum not a mobile number");
    }
    const bool registered = accounts::findByPhone(request.store(), phone).has_value();
    const bool registration = form.REG && !form.REG->empty();
    if (registration && registered) {
        return Reply::alreadyExist("the number is registered already");
    }
    const auto purpose = registration ? sms::Purpose::Registration
                         : registered ? sms::Purpose::Password
                                      : sms::Purpose::NewNumber;
    switch (sms::send(request.services(), phone, purpose, request.clientAddress())) {
        case sms::SendResult::Sent:
            return Reply::ok();
        case sms::SendResult::TooMany:
            return Reply::fail("too many codes asked for");
        case sms::SendResult::NotStored:
            break;
    }
    return Reply::fail("the code not stored");
}

// Type 2: check "msgCode" for "pNum"; a right code verifies the phone for one guarded request
// from the same client address.
Reply checkCode(Request& request, const protocol::message_code::Check& form) {
    switch (sms::check(request.services(), form.pNum, form.msgCode, request.clientAddress())) {
        case sms::CheckResult::Confirmed:
            return Reply::ok();
        case sms::CheckResult::Wrong:
            return Reply::fail("wrong code");
        case sms::CheckResult::NoCode:
            return Reply::fail("no live code for this number from this address");
        case sms::CheckResult::Limited:
            return Reply::fail("too many failed checks, or the check not counted");
        case sms::CheckResult::NotStored:
            break;
    }
    return Reply::fail("the check not stored");
}

const ScriptRegistration kMessageCodeScript({
    on<protocol::message_code::kSend>(sendCode),
    on<protocol::message_code::kCheck>(checkCode),
});

}  // namespace
}  // namespace devserver
