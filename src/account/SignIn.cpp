/*
 * Turns a sign-in reply into the signed-in state and keeps the push-registration upload hook.
 * signInUser stores the record through UserInfo and reports the sign-in to analytics, and
 * storeAccessCode persists the access code. The hook lives in one function-local static that
 * setPushRegistrationUpload replaces and uploadPushRegistration calls only when it is set.
 */
#include "account/SignIn.h"

#include <utility>

#include "platform/core/UserDefaults.h"
#include "platform/services/Analytics.h"
#include "store/UserInfo.h"

bool signInUser(const core::Json& record, const std::string& provider) {
    // An empty userId returns false before userDataNeedUpdate runs, so nothing is stored; with an
    // id, a false from userDataNeedUpdate also returns false and nothing is reported.
    auto& user = UserInfo::shareInstance();
    if (protocol::readRecord<protocol::UserRecord>(record).userId.empty() ||
        !user.userDataNeedUpdate(record, true)) {
        return false;
    }
    svc::Analytics::shared().profileSignIn(user.uID(), provider);
    return true;
}

void storeAccessCode(const protocol::UserRecord& user) {
    auto& defaults = core::UserDefaults::standard();
    if (!user.accessCode.empty()) {
        defaults.setObject(user.accessCode, "accesscode");
    } else {
        defaults.removeObjectForKey("accesscode");
    }
    defaults.synchronize();
}

std::string pushRegistrationId() {
    return core::UserDefaults::standard().stringForKey(PushRegistrationIdKey).value_or("");
}

namespace {
std::function<void()>& installedPushRegistrationUpload() {
    static std::function<void()> upload;
    return upload;
}
}  // namespace

void setPushRegistrationUpload(std::function<void()> upload) {
    installedPushRegistrationUpload() = std::move(upload);
}

void uploadPushRegistration() {
    if (const auto& upload = installedPushRegistrationUpload()) {
        upload();
    }
}
