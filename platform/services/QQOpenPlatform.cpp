/*
 * Decides whether an opened URL belongs to the configured app, and records every URL it is
 * offered, whether taken or refused.
 */
#include "platform/services/QQOpenPlatform.h"

#include "platform/core/ServiceSlot.h"
#include "platform/core/Text.h"
#include "platform/services/Records.h"
#include "platform/services/Share.h"

namespace svc {

QQOpenPlatform& QQOpenPlatform::shared() {
    return core::serviceSlot<QQOpenPlatform>.get(
        "QQOpenPlatform", [] { return std::shared_ptr<QQOpenPlatform>(new QQOpenPlatform); });
}

bool QQOpenPlatform::handleOpenURL(const std::string& url) {
    bool handled = false;
    const auto& qq = Share::shared().qqHandler();
    const auto colon = url.find(':');
    if (qq && !qq->appId.empty() && colon != std::string::npos) {
        handled = core::equalsIgnoringAsciiCase(url.substr(0, colon), "tencent" + qq->appId);
    }
    keepRecord(urls_, HandledURL{url, handled});
    return handled;
}

}  // namespace svc
