// The user script: the signed-in user's own profile, and the password reset a signed-out person
// sends.
#include "devserver/Accounts.h"
#include "devserver/Checks.h"
#include "devserver/Files.h"
#include "devserver/Request.h"
#include "devserver/Router.h"
#include "devserver/Secrets.h"
#include "devserver/Sms.h"
#include "devserver/Store.h"

namespace devserver {
namespace {

// Type 1: a new avatar (multipart, "uIcon") in place of the old one, within the storage quota.
// Answers its address as "userIcon".
Reply changeAvatar(Request& request, const protocol::NoFields&) {
    const UploadedFile* file = request.file("uIcon");
    const auto user = accounts::find(request.store(), request.callerId());
    if (!file) {
        return Reply::fail("no uIcon file");
    }
    if (!user) {
        return Reply::fail("no such user");
    }
    if (!fitsQuota(request.services(), user->id, static_cast<std::int64_t>(file->size),
                   user->icon)) {
        return Reply::quotaExceeded(request.services().bounds.storageQuota);
    }
    const auto stored = accounts::replaceAvatar(request.store(), *user, file->bytes());
    if (!stored) {
        return Reply::fail("avatar not a PNG or JPEG within the bounds, or not stored");
    }
    return Reply::ok(protocol::user::ChangedAvatar{.userIcon = request.fileUrl(*stored)});
}

// Type 2: a new nickname, sent as typed: an empty or over-long one is refused.
Reply changeNickName(Request& request, const protocol::user::NickName& form) {
    const std::string& name = form.uName;
    if (const auto why = accounts::nickNameRefusal(name)) {
        return Reply::fail(*why);
    }
    if (!accounts::setName(request.store(), request.callerId(), name)) {
        return Reply::fail("the nickname not stored");
    }
    return Reply::ok();
}

// Type 3: sex, 0 woman or 1 man.
Reply changeSex(Request& request, const protocol::user::Sex& form) {
    if (form.uSex != 0 && form.uSex != 1) {
        return Reply::fail("uSex neither 0 nor 1");
    }
    if (!accounts::setSex(request.store(), request.callerId(), static_cast<int>(form.uSex))) {
        return Reply::fail("the sex not stored");
    }
    return Reply::ok();
}

// Type 4: move the account to "newUMark". The old number and the password must be the
// account's (wrong passwords count as at sign-in), and the new number must have been verified by
// an SMS check from the same client just before.
Reply changePhone(Request& request, const protocol::user::Phone& form) {
    auto& services = request.services();
    auto& store = request.store();
    const auto user = accounts::find(store, request.callerId());
    const std::string& newPhone = form.newUMark;
    const auto verified = [&] {
        return isMobileNumber(newPhone) &&
               sms::isVerified(services, newPhone, request.clientAddress());
    };
    if (!user || user->isQQ()) {
        return Reply::fail("not a phone account");
    }
    if (form.uMark != user->phone) {
        return Reply::fail("uMark not the account's number");
    }
    if (!verified()) {
        return Reply::fail("the new number not verified from this address");
    }
    const auto check = accounts::checkPassword(request, *user, form.uPsd);
    if (check.result == accounts::PasswordCheck::Waiting) {
        return Reply::tooManyTries(check.wait, check.why);
    }
    if (check.result != accounts::PasswordCheck::Right) {
        return Reply::fail(check.why);
    }
    if (accounts::findByPhone(store, newPhone)) {
        return Reply::alreadyExist("the new number is registered already");
    }
    // The check is used up in the transaction that finds it still there.
    sql::Transaction tx(store.db());
    if (!tx || !verified() || !accounts::setPhone(store, user->id, newPhone) ||
        !sms::consumeVerification(services, newPhone) || !tx.commit()) {
        return Reply::fail("the number not stored, or the verification used meanwhile");
    }
    const auto changed = accounts::find(store, user->id);
    return changed ? Reply::ok(accounts::record(request, *changed))
                   : Reply::fail("the account not read");
}

// Type 7: a new password for "uMark", after an SMS check of that number from the same client.
// The reset and the change send the same fields; the check is the proof, so the access code
// proves nothing. The new password retires the account's access code, unless the request
// carries it (a change from the signed-in app keeps that sign-in), and clears the account's
// wrong passwords from every address.
Reply resetPassword(Request& request, const protocol::Credentials& form) {
    auto& services = request.services();
    const std::string& phone = form.uMark;
    const auto verified = [&] {
        return isMobileNumber(phone) && sms::isVerified(services, phone, request.clientAddress());
    };
    if (!verified()) {
        return Reply::fail("the number not verified from this address");
    }
    const auto user = accounts::findByPhone(request.store(), phone);
    if (!user) {
        return Reply::notExist("no account of that number");
    }
    const std::string& password = form.uPsd;
    if (const auto why = accounts::passwordRefusal(password)) {
        return Reply::fail(*why);
    }
    const auto hash = accounts::hashPassword(request, password);
    if (hash.busy) {
        return Reply::tooManyTries(accounts::kHashBusyWait, "password hashes busy");
    }
    if (!hash.hash) {
        return Reply::fail("the password not hashed");
    }
    // Another request may have used the check while the password was hashed: checked again in
    // the transaction that uses it up.
    sql::Transaction tx(request.store().db());
    if (!tx || !verified() ||
        !accounts::setPassword(request.store(), user->id, *hash.hash,
                               request.text("access_code")) ||
        !accounts::forgetFailedPasswords(services, user->id) ||
        !sms::consumeVerification(services, phone) || !tx.commit()) {
        return Reply::fail("the password not stored, or the verification used meanwhile");
    }
    accounts::rememberAddress(services, user->id, request.clientAddress());
    return Reply::ok();
}

// Type 14: the push registration identifier of the user's device.
Reply registerPush(Request& request, const protocol::PushDevice& form) {
    const std::string& pushId = form.uJGCommonRegId;
    if (pushId.empty()) {
        return Reply::fail("no push id");
    }
    if (const auto why = accounts::pushIdRefusal(pushId)) {
        return Reply::fail(*why);
    }
    if (!accounts::setPush(request.store(), request.callerId(), pushId,
                           static_cast<int>(form.uDeviceType))) {
        return Reply::fail("the push id not stored");
    }
    return Reply::ok();
}

const ScriptRegistration kUserScript({
    on<protocol::user::kChangeAvatar>(changeAvatar),
    on<protocol::user::kChangeNickName>(changeNickName),
    on<protocol::user::kChangeSex>(changeSex),
    on<protocol::user::kChangePhone>(changePhone),
    on<protocol::user::kResetPassword>(resetPassword),
    on<protocol::user::kRegisterPush>(registerPush),
});

}  // namespace
}  // namespace devserver
