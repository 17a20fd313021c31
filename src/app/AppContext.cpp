#include "app/AppContext.h"

#include <cstdio>
#include <cstdlib>

#include "account/OtherLoginManager.h"
#include "app/LayerHooks.h"
#include "base/PopupHelper.h"
#include "net/RequestHelper.h"
#include "platform/core/ServiceSlot.h"
#include "store/PYDBManage.h"
#include "store/UserInfo.h"
#include "video/download/DownloadManager.h"

namespace {

const AppContext* current = nullptr;

}  // namespace

AppContext::AppContext() {
    if (current) {
        std::fprintf(stderr, "an app context is made while another one is current\n");
        std::abort();
    }
    current = this;
    core::startService(database_);
    core::startService(userInfo_);
    core::startService(requests_);
    core::startService(popups_);
    core::startService(qqSignIn_);
    core::startService(countdowns_);
    core::startService(downloads_);
    core::startService(brightness_);
    core::startService(keypad_);
    // Screens may be shown before (or without) a launch: the layers are connected from the start.
    installLayerHooks();
}

AppContext::~AppContext() {
    // Each in turn, the database last: a service may use those after it while it goes, and none
    // that has gone is made again.
    core::endService(keypad_);
    core::endService(brightness_);
    core::endService(downloads_);
    core::endService(countdowns_);
    core::endService(qqSignIn_);
    core::endService(popups_);
    core::endService(requests_);
    core::endService(userInfo_);
    core::endService(database_);
    current = nullptr;
}
