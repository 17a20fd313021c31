// The login script: registration, sign-in and QQ sign-in. All three are sent signed out, so any
// access code they carry is ignored; each success issues a new access code and retires the old one.
#include "devserver/Accounts.h"
#include "devserver/Checks.h"
#include "devserver/Files.h"
#include "devserver/Request.h"
#include "devserver/Router.h"
#include "devserver/Secrets.h"
#include "devserver/Sms.h"
#include "devserver/Store.h"
#include "protocol/Limits.h"

namespace devserver {
namespace {

// The user record with a fresh access code, as the sign-in replies carry it; a QQ sign-in's
// says whether the account has its skill tags yet.
Reply signedIn(Request& request, std::int64_t userId, sql::Transaction* tx = nullptr,
               std::optional<bool> tagged = std::nullopt) {
    const auto code = accounts::issueAccessCode(request.services(), userId);
    const auto user = accounts::find(request.store(), userId);
    if (!code || !user || (tx && !tx->commit())) {
        return Reply::fail("the sign-in not stored");
    }
    auto data = accounts::record(request, *user);
    data.accessCode = *code;
    data.isuAdded = tagged;
    return Reply::ok(data);
}

// Type 1: registration (multipart, the avatar in "uIcon"). The phone must have been verified by
// an SMS check from the same client just before; the registration uses that check up.
Reply registerUser(Request& request, const protocol::login::Register& form) {
    auto& services = request.services();
    auto& store = request.store();
    const std::string& phone = form.uMark;
    const auto verified = [&] {
        return isMobileNumber(phone) && sms::isVerified(services, phone, request.clientAddress());
    };
    if (!verified()) {
        return Reply::fail("the number not verified from this address");
    }
    if (accounts::findByPhone(store, phone)) {
        return Reply::alreadyExist("the number is registered already");
    }
    const std::string& password = form.uPsd;
    const std::string& name = form.uName;
    const std::string& pushId = form.device.uJGCommonRegId;
    const auto tags = accounts::parseTagIds(store, form.isuIds);
    const UploadedFile* avatar = request.file("uIcon");
    if (const auto why = accounts::passwordRefusal(password)) {
        return Reply::fail(*why);
    }
    if (const auto why = accounts::nickNameRefusal(name)) {
        return Reply::fail(*why);
    }
    if (!tags) {
        return tags.refusal();
    }
    if (const auto why = accounts::pushIdRefusal(pushId)) {
        return Reply::fail(*why);
    }
    if (avatar && !checkPicture(avatar->bytes())) {
        return Reply::fail("avatar not a PNG or JPEG within the bounds");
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
    sql::Transaction tx(store.db());
    const auto id =
        tx && verified()
            ? accounts::create(services, {.phone = phone,
                                          .passwordHash = *hash.hash,
                                          .name = name,
                                          .pushId = pushId,
                                          .deviceType = static_cast<int>(form.device.uDeviceType)})
            : std::nullopt;
    const auto user = id ? accounts::find(store, *id) : std::nullopt;
    if (!user || !accounts::setTags(store, *id, *tags) ||
        !sms::consumeVerification(services, phone)) {
        return Reply::fail("the account not stored, or the verification used meanwhile");
    }
    std::optional<std::string> storedAvatar;
    if (avatar && !(storedAvatar = accounts::replaceAvatar(store, *user, avatar->bytes()))) {
        return Reply::fail("the avatar not stored");
    }
    Reply reply = signedIn(request, *id, &tx);
    if (reply.code != 200 && storedAvatar) {
        static_cast<void>(tx.rollback());
        removeStoredFile(store, *storedAvatar);
    }
    if (reply.code == 200) {
        accounts::rememberAddress(services, *id, request.clientAddress());
    }
    return reply;
}

// The avatar of a registration is kept only for a number verified from the same client.
bool registrationKeepsFiles(Request& request) {
    const std::string phone = request.text("uMark");
    return isMobileNumber(phone) &&
           sms::isVerified(request.services(), phone, request.clientAddress());
}

// Type 2: sign in with phone and password. While this client waits after its wrong passwords
// for the account, the reply says how long (TOO MANY TRIES).
Reply signIn(Request& request, const protocol::Credentials& form) {
    const std::string& phone = form.uMark;
    if (!isMobileNumber(phone)) {
        return Reply::fail("uMark not a mobile number");
    }
    const auto user = accounts::findByPhone(request.store(), phone);
    if (!user) {
        return Reply::notExist("no account of that number");
    }
    const auto check = accounts::checkPassword(request, *user, form.uPsd);
    if (check.result == accounts::PasswordCheck::Waiting) {
        return Reply::tooManyTries(check.wait, check.why);
    }
    if (check.result != accounts::PasswordCheck::Right) {
        return Reply::fail(check.why);
    }
    return signedIn(request, user->id);
}

// Type 3: QQ sign-in. The openid alone proves nothing, so the request must carry the access
// token that the QQ sign-in handed the app ("accessToken"): HMAC-SHA256 of the openid under the
// shared QQ key. A first sign-in makes the account; "isuAdded" tells whether it has tags yet.
Reply qqSignIn(Request& request, const protocol::login::QQSignIn& form) {
    auto& services = request.services();
    auto& store = request.store();
    const std::string& openId = form.uMark;
    const std::string& name = form.uName;
    const std::string& icon = form.uIcon;
    const std::string& pushId = form.device.uJGCommonRegId;
    const auto nameLength = printableLength(name);
    const auto openIdLength = printableLength(openId);
    if (form.uType != accounts::kQQAccount) {
        return Reply::fail("uType not a QQ account's");
    }
    if (!openIdLength || *openIdLength == 0 ||
        !protocol::fits(openId, protocol::limits::kQQOpenId)) {
        return Reply::fail("openid empty, not printable or " +
                           overLimit(protocol::limits::kQQOpenId));
    }
    if (!nameLength || *nameLength == 0 || !protocol::fits(name, protocol::limits::kQQName)) {
        return Reply::fail("name empty, not printable or " + overLimit(protocol::limits::kQQName));
    }
    if (!printableLength(icon) || !protocol::fits(icon, protocol::limits::kQQAvatar) ||
        !(icon.starts_with("http://") || icon.starts_with("https://"))) {
        return Reply::fail("icon not a web address or " + overLimit(protocol::limits::kQQAvatar));
    }
    if (const auto why = accounts::pushIdRefusal(pushId)) {
        return Reply::fail(*why);
    }
    if (services.qqTokenKey.empty()) {
        return Reply::fail("QQ sign-in not set up on this server");
    }
    if (!secrets::equalSecrets(form.accessToken,
                               secrets::hmacSha256Hex(services.qqTokenKey, openId))) {
        return Reply::fail("accessToken not the openid's");
    }

    const int deviceType = static_cast<int>(form.device.uDeviceType);
    std::int64_t userId;
    if (const auto known = accounts::findByQQ(store, openId)) {
        userId = known->id;
        if (!accounts::setPush(store, userId, pushId, deviceType)) {
            return Reply::fail("the push id not stored");
        }
    } else {
        const auto made = accounts::create(services, {.qqOpenId = openId,
                                                      .name = name,
                                                      .icon = icon,
                                                      .pushId = pushId,
                                                      .deviceType = deviceType});
        if (!made) {
            return Reply::fail("the account not stored");
        }
        userId = *made;
    }
    return signedIn(request, userId, nullptr, !accounts::tagNames(store, userId).empty());
}

const ScriptRegistration kLoginScript({
    on<protocol::login::kRegister>(registerUser, {.admitsFiles = registrationKeepsFiles}),
    on<protocol::login::kSignIn>(signIn),
    on<protocol::login::kQQSignIn>(qqSignIn),
});

}  // namespace
}  // namespace devserver
