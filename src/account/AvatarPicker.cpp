/*
 * Offers the avatar choices, then opens the matching image source. showSheet presents the action
 * sheet and reports the chosen index to the caller. The caller passes that index on to openPicker.
 * openPicker checks the camera permission and the source's availability before it presents a
 * picker that reports to the given delegate.
 */
#include "account/AvatarPicker.h"

#include "platform/ui/AlertController.h"

namespace avatar_picker {

void showSheet(ui::ViewController& screen, std::function<void(int buttonIndex)> answer) {
    auto sheet = ui::make<ui::AlertController>("设置头像", std::nullopt,
                                               ui::AlertControllerStyle::ActionSheet);
    // Makes one handler per button. Each handler copies `answer` and its own index, so it still
    // works after showSheet returns. An empty `answer` makes every button do nothing.
    const auto button = [&answer](int index) {
        return [answer, index](ui::AlertAction&) {
            if (answer) {
                answer(index);
            }
        };
    };
    // No camera, no offer of one.
    if (svc::ImagePickerController::isSourceTypeAvailable(
            svc::ImagePickerController::SourceType::Camera)) {
        sheet->addAction(
            ui::AlertAction::make("拍照上传", ui::AlertActionStyle::Default, button(kTakePhoto)));
    }
    sheet->addAction(
        ui::AlertAction::make("从相册中选择", ui::AlertActionStyle::Default, button(kChoosePhoto)));
    sheet->addAction(ui::AlertAction::make("取消", ui::AlertActionStyle::Cancel, button(kCancel)));
    screen.presentViewController(sheet, true);
}

void openPicker(ui::ViewController& screen, int buttonIndex,
                std::weak_ptr<svc::ImagePickerControllerDelegate> delegate) {
    // kCancel, or any other index, ends the flow here without showing anything.
    if (buttonIndex != kTakePhoto && buttonIndex != kChoosePhoto) {
        return;
    }
    // The camera permission is checked for both choices. A restricted or denied camera therefore
    // also blocks the photo library.
    const auto status = svc::Camera::shared().authorizationStatus();
    if (status == svc::Camera::Authorization::Restricted ||
        status == svc::Camera::Authorization::Denied) {
        auto alert = ui::make<ui::AlertController>("提示", kCameraDeniedMessage);
        alert->addAction(ui::AlertAction::make("确定"));
        screen.presentViewController(alert, true);
        return;
    }
    using Source = svc::ImagePickerController::SourceType;
    const Source source = buttonIndex == kTakePhoto ? Source::Camera : Source::PhotoLibrary;
    // An unavailable source returns silently, with no alert.
    if (!svc::ImagePickerController::isSourceTypeAvailable(source)) {
        return;
    }
    auto picker = ui::make<svc::ImagePickerController>();
    picker->setBarTintColor(ui::Color::black());
    picker->setAllowsEditing(true);
    picker->setDelegate(std::move(delegate));
    picker->setSourceType(source);
    screen.presentViewController(picker, true);
}

}  // namespace avatar_picker
