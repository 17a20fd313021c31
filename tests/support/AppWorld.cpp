// Linked into the app's test programs (as object files): the harness forgets the app's singletons
// between tests and on a relaunch.
#include "account/SmsResendCountdown.h"
#include "app/LayerHooks.h"
#include "base/PopupHelper.h"
#include "store/PYDBManage.h"
#include "store/UserInfo.h"
#include "support/Harness.h"
#include "video/DownloadManager.h"

namespace testing_support {
namespace {

void resetApp() {
    UserInfo::resetForTests();
    PYDBManage::resetForTests();
    PopupHelper::sharedInstance().resetForTests();
    SmsResendCountdown::resetForTests();
    DownloadManager::sharedInstance().reset();
    // What the app connects at launch, for the tests that show screens without launching it.
    installLayerHooks();
}

[[maybe_unused]] const bool installed = (setAppSingletonsReset(&resetApp), true);

}  // namespace
}  // namespace testing_support
