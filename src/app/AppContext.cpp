#include "app/AppContext.h"

#include <cstdio>
#include <cstdlib>

#include "account/OtherLoginManager.h"
#include "app/LayerHooks.h"
#include "base/PopupHelper.h"
#include "machining/CTPKBView.h"
#include "net/RequestHelper.h"
#include "platform/core/ServiceSlot.h"
#include "store/PYDBManage.h"
#include "store/UserInfo.h"
#include "video/CTPBrightnessView.h"
#include "video/download/DownloadManager.h"

namespace {

const AppContext* current = nullptr;

template <class T>
void end(std::shared_ptr<T>& service) {
    core::serviceSlot<T>.install(nullptr);
    service.reset();
}

}  // namespace

AppContext::AppContext() {
    if (current) {
        std::fprintf(stderr, "an app context is made while another one is current\n");
        std::abort();
    }
    current = this;
    core::serviceSlot<PYDBManage>.install(&database_);
    core::serviceSlot<UserInfo>.install(&userInfo_);
    core::serviceSlot<RequestHelper>.install(&requests_);
    core::serviceSlot<PopupHelper>.install(&popups_);
    core::serviceSlot<OtherLoginManager>.install(&qqSignIn_);
    core::serviceSlot<SmsResendCountdown::Running>.install(&countdowns_);
    core::serviceSlot<DownloadManager>.install(&downloads_);
    core::serviceSlot<CTPBrightnessView>.install(&brightness_);
    core::serviceSlot<CTPKBView>.install(&keypad_);
    // Screens may be shown before (or without) a launch: the layers are connected from the start.
    installLayerHooks();
}

AppContext::~AppContext() {
    // Each in turn, the database last: a service may use those after it while it goes, and none
    // that has gone is made again.
    end(keypad_);
    end(brightness_);
    end(downloads_);
    end(countdowns_);
    end(qqSignIn_);
    end(popups_);
    end(requests_);
    end(userInfo_);
    end(database_);
    current = nullptr;
}
