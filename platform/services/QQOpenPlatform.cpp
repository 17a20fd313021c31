#include "platform/services/QQOpenPlatform.h"

#include <algorithm>
#include <cctype>

#include "platform/services/Records.h"
#include "platform/services/Share.h"

namespace svc {

namespace {
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}
}  // namespace

QQOpenPlatform& QQOpenPlatform::shared() {
    static QQOpenPlatform platform;
    return platform;
}

bool QQOpenPlatform::handleOpenURL(const std::string& url) {
    bool handled = false;
    const auto& qq = Share::shared().qqHandler();
    const auto colon = url.find(':');
    if (qq && !qq->appId.empty() && colon != std::string::npos) {
        handled = lower(url.substr(0, colon)) == "tencent" + lower(qq->appId);
    }
    keepRecord(urls_, HandledURL{url, handled});
    return handled;
}

}  // namespace svc
