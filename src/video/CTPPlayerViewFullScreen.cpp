// The player view's full screen: following the device's orientation, asking for one, the
// full-screen, lock and back buttons.

#include "video/CTPPlayerView.h"

#include "platform/core/Weak.h"
#include "platform/ui/Application.h"
#include "video/CTPBrightnessView.h"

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
    if (isLocked_) {
        isFullScreen_ = true;
    } else {
        switch (ui::Device::current().orientation()) {
            case ui::DeviceOrientation::Portrait:
                overlay_->fullScreenBtn()->setSelected(false);
                overlay_->setBackGeometry({.top = 5, .leading = 7, .side = 40});
                isFullScreen_ = false;
                break;
            case ui::DeviceOrientation::PortraitUpsideDown:
            case ui::DeviceOrientation::LandscapeLeft:
            case ui::DeviceOrientation::LandscapeRight:
                overlay_->fullScreenBtn()->setSelected(true);
                overlay_->setBackGeometry({.top = 20, .leading = 7, .side = 40});
                isFullScreen_ = true;
                break;
            default:
                break;
        }
    }
    overlay_->lockBtn()->setHidden(!isFullScreen_);
}

void CTPPlayerView::interfaceOrientation(int orientation) {
    auto& device = ui::Device::current();
    const auto wanted = static_cast<ui::DeviceOrientation>(orientation);
    if (device.orientation() == wanted) {
        // Held so already while the lock kept the interface: it follows now.
        ui::Application::shared().attemptRotationToDeviceOrientation();
        return;
    }
    device.setOrientation(wanted);
}

void CTPPlayerView::fullScreenAction(const std::shared_ptr<ui::Button>&) {
    if (isLocked_) {
        unLockTheScreen();
        return;
    }
    const auto& shared = CTPBrightnessView::sharedBrightnessView();
    const auto device = ui::Device::current().orientation();
    const bool toLandscape =
        device == ui::DeviceOrientation::Portrait ||
        (device != ui::DeviceOrientation::PortraitUpsideDown && !isFullScreen_);
    shared->setIsAllowLandscape(toLandscape);
    interfaceOrientation(toLandscape ? static_cast<int>(ui::DeviceOrientation::LandscapeLeft)
                                     : static_cast<int>(ui::DeviceOrientation::Portrait));
}

void CTPPlayerView::lockScreenAction(const std::shared_ptr<ui::Button>& button) {
    button->setSelected(!button->isSelected());
    isLocked_ = button->isSelected();
    CTPBrightnessView::sharedBrightnessView()->setIsLockScreen(isLocked_);
}

void CTPPlayerView::unLockTheScreen() {
    CTPBrightnessView::sharedBrightnessView()->setIsLockScreen(false);
    overlay_->lockBtn()->setSelected(false);
    isLocked_ = false;
    interfaceOrientation(static_cast<int>(ui::DeviceOrientation::Portrait));
}

void CTPPlayerView::backButtonAction() {
    if (isLocked_) {
        unLockTheScreen();
    } else if (isFullScreen_) {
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
