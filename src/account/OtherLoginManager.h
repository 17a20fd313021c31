#pragma once

#include "platform/ui/ViewController.h"
#include "protocol/Replies.h"

// The QQ sign-in for the sign-in and registration screens: the QQ window of the share service,
// then `login::kQQSignIn` with the QQ account and the access token QQ issued ("accessToken", which
// the server checks). An account with skill tags is signed in; a first QQ sign-in goes on to the
// tag picker, which finishes it. Alerts show on the calling screen. One per app context; it keeps
// nothing between sign-ins.
class OtherLoginManager {
  public:
    static constexpr int kQQAccountType = 1003;
    static constexpr int kLoginTypeQQ = 101;

    // The current app context's manager, made on first use.
    static OtherLoginManager& sharedInstance();

    void qqLogin(ui::ViewController& screen);
    // The reply of `login::kQQSignIn` for the screen that started the sign-in.
    static void handleQQReply(ui::ViewController* screen, const protocol::UserRecord& user);

    OtherLoginManager(const OtherLoginManager&) = delete;
    OtherLoginManager& operator=(const OtherLoginManager&) = delete;

  private:
    OtherLoginManager() = default;
};
