#pragma once

#include <memory>

#include "account/SmsResendCountdown.h"

class CTPBrightnessView;
class CTPKBView;
class DownloadManager;
class OtherLoginManager;
class PYDBManage;
class PopupHelper;
class RequestHelper;
class UserInfo;

// The app's own shared services, owned together as the local server's `Services` holds what its
// handlers use: the local database, the signed-in user, the request layer, the popup presenter,
// the QQ sign-in, the SMS countdowns and the download engine; and the two views screens share, the
// player's brightness indicator and the code keypad. Each is made on the first use of its
// accessor (`UserInfo::shareInstance`, `PYDBManage::startDB` and the rest), which reaches the
// current context through the service's slot (platform/core/ServiceSlot.h), and each ends with the
// context. The platform's services are the platform context's (core/PlatformContext), made
// before this one and ending after it.
//
// Its start also connects the lower folders to the higher ones (installLayerHooks).
//
// One context is current at a time, from its construction to its destruction: a program makes
// one for its whole run (host/main.cpp), a test one for each launch of the app. Main thread.
class AppContext {
  public:
    AppContext();
    // The services go, the download engine's transfers and the countdowns with them.
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

  private:
    // Made on first use; they go in the reverse order.
    std::shared_ptr<PYDBManage> database_;
    std::shared_ptr<UserInfo> userInfo_;
    std::shared_ptr<RequestHelper> requests_;
    std::shared_ptr<PopupHelper> popups_;
    std::shared_ptr<OtherLoginManager> qqSignIn_;
    std::shared_ptr<SmsResendCountdown::Running> countdowns_;
    std::shared_ptr<DownloadManager> downloads_;
    // The views every screen shares: the player's brightness indicator, the code keypad.
    std::shared_ptr<CTPBrightnessView> brightness_;
    std::shared_ptr<CTPKBView> keypad_;
};
