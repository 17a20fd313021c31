/*
 * Resets every service listed below to its fresh state by calling reset() on each one's shared
 * instance, one after another, in this fixed order.
 */
#include "platform/services/Services.h"

#include "platform/services/Analytics.h"
#include "platform/services/ImageCache.h"
#include "platform/services/ImagePicker.h"
#include "platform/services/KeyboardManager.h"
#include "platform/services/PhotoAlbum.h"
#include "platform/services/PopupPresenter.h"
#include "platform/services/PushService.h"
#include "platform/services/QQOpenPlatform.h"
#include "platform/services/Share.h"

namespace svc {

void resetServices() {
    Analytics::shared().reset();
    Share::shared().reset();
    QQOpenPlatform::shared().reset();
    PushService::shared().reset();
    KeyboardManager::shared().reset();
    ImageCache::shared().reset();
    PopupPresenter::shared().reset();
    Camera::shared().reset();
    PhotoAlbum::shared().reset();
}

}  // namespace svc
