#include "account/SignIn.h"

#include <utility>

#include "platform/core/UserDefaults.h"
#include "platform/services/Analytics.h"
#include "store/UserInfo.h"

bool signInUser(const core::Json& record, const std::string& provider) {
    auto& user = UserInfo::shareInstance();
    if (!user.userDataNeedUpdate(record, true)) {
        return false;
    }
    svc::Analytics::shared().profileSignIn(user.uID(), provider);
    return true;
}

void storeAccessCode(const core::Json& record) {
    auto& defaults = core::UserDefaults::standard();
    const auto code = record.is_object() ? record.find("accessCode") : record.end();
    if (record.is_object() && code != record.end()) {
        defaults.setObject(*code, "accesscode");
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

bool boolValue(const core::Json& value) {
    if (value.is_boolean()) {
        return value.get<bool>();
    }
    if (value.is_number()) {
        return value.get<double>() != 0;
    }
    if (!value.is_string()) {
        return false;
    }
    const auto& text = value.get_ref<const std::string&>();
    size_t at = text.find_first_not_of(" \t\n");
    if (at == std::string::npos) {
        return false;
    }
    if (text[at] == '+' || text[at] == '-') {
        ++at;
    }
    while (at < text.size() && text[at] == '0') {
        ++at;
    }
    if (at >= text.size()) {
        return false;
    }
    const char c = text[at];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}
