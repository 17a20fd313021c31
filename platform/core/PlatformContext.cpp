#include "platform/core/PlatformContext.h"

#include <cstdio>
#include <cstdlib>

#include "platform/core/RunLoop.h"
#include "platform/core/ServiceSlot.h"

namespace core {

namespace {

const PlatformContext* currentContext = nullptr;

}  // namespace

PlatformContext::PlatformContext() {
    if (currentContext) {
        std::fprintf(stderr, "a platform context is made while another one is current\n");
        std::abort();
    }
    currentContext = this;
    auto& loop = RunLoop::main();
    loop.reset();
    loop.bindToCurrentThread();
    startService(settings_);
    startService(bundle_);
    startService(defaults_);
    startService(reachability_);
    startService(activityIndicator_);
    startService(http_);
    startService(device_);
    startService(namedImages_);
    startService(pasteboard_);
    startService(keyboard_);
    startService(editMenu_);
    startService(touches_);
    startService(screenClasses_);
    startService(application_);
    startService(audioSession_);
    startService(volume_);
    startService(analytics_);
    startService(share_);
    startService(qq_);
    startService(push_);
    startService(keyboardManager_);
    startService(imageCache_);
    startService(popups_);
    startService(camera_);
    startService(photoAlbum_);
    startService(output_);
}

PlatformContext::~PlatformContext() {
    auto& loop = RunLoop::main();
    // Work queued for the screens and the services goes before they do.
    loop.reset();
    // What a person sees first: the popup's window and the keyboard's adjustments leave while the
    // application they show in is whole; then the windows and their screens, while the services
    // the screens use still exist.
    endService(popups_);
    endService(keyboardManager_);
    endService(application_);
    endService(imageCache_);
    endService(push_);
    endService(qq_);
    endService(share_);
    endService(analytics_);
    endService(camera_);
    endService(photoAlbum_);
    endService(audioSession_);
    endService(volume_);
    endService(touches_);
    endService(screenClasses_);
    endService(editMenu_);
    endService(keyboard_);
    endService(pasteboard_);
    endService(namedImages_);
    endService(device_);
    // The client after the picture cache whose requests it carries, before the indicator they
    // turn.
    endService(http_);
    endService(activityIndicator_);
    endService(reachability_);
    endService(defaults_);
    endService(bundle_);
    endService(settings_);
    endService(output_);
    // What the services posted while they went.
    loop.reset();
    currentContext = nullptr;
}

void PlatformContext::relaunch() {
    serviceSlot<svc::PopupPresenter>.drop();
    serviceSlot<svc::KeyboardManager>.drop();
    serviceSlot<svc::ImageCache>.drop();
    serviceSlot<svc::PushService>.drop();
    serviceSlot<svc::QQOpenPlatform>.drop();
    serviceSlot<svc::Share>.drop();
    serviceSlot<svc::Analytics>.drop();
    serviceSlot<svc::Camera>.drop();
    serviceSlot<svc::PhotoAlbum>.drop();
    serviceSlot<UserDefaults>.drop();
}

}  // namespace core
