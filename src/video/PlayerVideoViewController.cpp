#include "video/PlayerVideoViewController.h"

#include "platform/ui/Application.h"

PlayerVideoViewController::~PlayerVideoViewController() {
    if (generatingOrientation_) {
        ui::Device::current().endGeneratingDeviceOrientationNotifications();
    }
}

void PlayerVideoViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();
    setAnalyticsKeyWordsText("视频播放");
    ui::Device::current().beginGeneratingDeviceOrientationNotifications();
    generatingOrientation_ = true;
    orientationObserver_ = core::NotificationCenter::defaultCenter().addObserver(
        ui::kDeviceOrientationDidChangeNotification, [this](const core::Notification&) {
            isDirectionofScreen_ =
                ui::Device::current().orientation() == ui::DeviceOrientation::Portrait;
        });
}
