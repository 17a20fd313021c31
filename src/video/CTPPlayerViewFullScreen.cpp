// The player view's full screen: following the device's orientation, asking for one, the
// full-screen, lock and back buttons.

#include "video/CTPPlayerView.h"

#include "platform/core/Weak.h"
#include "platform/ui/Application.h"

void CTPPlayerView::listeningRotating() {
    if (!generatingOrientation_) {
        ui::Device::current().beginGeneratingDeviceOrientationNotifications();
        generatingOrientation_ = true;
    }
    orientationObserver_ = core::NotificationCenter::defaultCenter().addObserver(
        ui::kDeviceOrientationDidChangeNotification,
        core::weakCallback(this, &CTPPlayerView::onDeviceOrientationChange));
}

void CTPPlayerView::onDeviceOrientationChange() {
    if (mode_ == CTPPlayerMode::Locked) {
        return;  // the lock holds full screen whatever the device does
    }
    switch (ui::Device::current().orientation()) {
        case ui::DeviceOrientation::Portrait:
            setMode(CTPPlayerMode::Inline);
            break;
        case ui::DeviceOrientation::PortraitUpsideDown:
        case ui::DeviceOrientation::LandscapeLeft:
        case ui::DeviceOrientation::LandscapeRight:
            setMode(CTPPlayerMode::FullScreen);
            break;
        default:
            break;  // flat or unknown: as it was
    }
}

void CTPPlayerView::setMode(CTPPlayerMode mode) {
    mode_ = mode;
    const bool full = mode != CTPPlayerMode::Inline;
    overlay_->fullScreenBtn()->setSelected(full);
    overlay_->setBackGeometry({.top = full ? 20.0 : 5.0, .leading = 7, .side = 40});
    overlay_->lockBtn()->setHidden(!full);
    overlay_->lockBtn()->setSelected(isLocked());
}

void CTPPlayerView::interfaceOrientation(int orientation) {
    auto& device = ui::Device::current();
    const auto wanted = static_cast<ui::DeviceOrientation>(orientation);
    if (device.orientation() == wanted) {
        // Held so already while the lock kept the interface: no turn will tell, so follow now.
        followDevice();
        return;
    }
    device.setOrientation(wanted);
}

void CTPPlayerView::fullScreenAction(const std::shared_ptr<ui::Button>&) {
    if (isLocked()) {
        unLockTheScreen();
        return;
    }
    const auto device = ui::Device::current().orientation();
    const bool toLandscape =
        device == ui::DeviceOrientation::Portrait ||
        (device != ui::DeviceOrientation::PortraitUpsideDown && !isFullScreen());
    interfaceOrientation(toLandscape ? static_cast<int>(ui::DeviceOrientation::LandscapeLeft)
                                     : static_cast<int>(ui::DeviceOrientation::Portrait));
}

void CTPPlayerView::lockScreenAction(const std::shared_ptr<ui::Button>&) {
    if (isLocked()) {
        setMode(CTPPlayerMode::FullScreen);
        // The device may have turned while locked: the interface and the buttons catch up.
        followDevice();
    } else {
        setMode(CTPPlayerMode::Locked);
    }
}

void CTPPlayerView::followDevice() {
    ui::Application::shared().attemptRotationToDeviceOrientation();
    onDeviceOrientationChange();
}

void CTPPlayerView::unLockTheScreen() {
    setMode(isLocked() ? CTPPlayerMode::FullScreen : mode_);
    interfaceOrientation(static_cast<int>(ui::DeviceOrientation::Portrait));
}

void CTPPlayerView::backButtonAction() {
    if (isLocked()) {
        unLockTheScreen();
    } else if (isFullScreen()) {
        interfaceOrientation(static_cast<int>(ui::DeviceOrientation::Portrait));
    } else {
        invalidateTimer();
        pause();
        if (goBackBlock_) {
            auto goBack = goBackBlock_;  // the block may let this view go
            goBack();
        }
    }
}
