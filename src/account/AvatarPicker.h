#pragma once

#include <functional>
#include <memory>

#include "platform/services/ImagePicker.h"
#include "platform/ui/ViewController.h"

// The avatar's "设置头像" sheet and picker, shared by registration and the settings.
namespace avatar_picker {

// The sheet's buttons, by index.
inline constexpr int kTakePhoto = 0;
inline constexpr int kChoosePhoto = 1;
inline constexpr int kCancel = 2;
inline constexpr const char* kCameraDeniedMessage = "无法访问相机,请到设置->Tornivo->相机检查权限";

// Shows the sheet over `screen`: "拍照上传" only where the device has a camera, "从相册中选择" and
// "取消". The chosen button's index goes to `answer` once the sheet is gone.
void showSheet(ui::ViewController& screen, std::function<void(int buttonIndex)> answer);

// The sheet's answer: nothing for "取消"; while the camera is refused (restricted or denied), the
// alert "提示" for either choice; else the camera or the photo library, presented over `screen`
// with editing allowed, a black bar and `delegate`.
void openPicker(ui::ViewController& screen, int buttonIndex,
                std::weak_ptr<svc::ImagePickerControllerDelegate> delegate);

}  // namespace avatar_picker
