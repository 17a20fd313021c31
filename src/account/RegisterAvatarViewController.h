#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "account/AvatarPicker.h"
#include "base/BasisViewController.h"
#include "platform/services/ImagePicker.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

// Registration step 3: the avatar. A tap on the round picture (#101, "点击设置头像" on it) offers
// "拍照上传" (only where the device has a camera) and "从相册中选择"; the chosen picture is reduced
// and shown, and "下一步" goes on to the skill tags, which send the registration.
class RegisterAvatarViewController : public BasisViewController,
                                     public svc::ImagePickerControllerDelegate {
  public:
    static constexpr int kAvatarTag = 101;
    // The action sheet's buttons.
    static constexpr int kTakePhoto = avatar_picker::kTakePhoto;
    static constexpr int kChoosePhoto = avatar_picker::kChoosePhoto;
    static constexpr int kCancel = avatar_picker::kCancel;

  protected:
    RegisterAvatarViewController() = default;

  public:
    using Base = BasisViewController;
    static constexpr const char* kClassName = "RegisterAvatarViewController";
    std::string className() const override { return kClassName; }
    std::string title() const override { return "注册"; }

    const std::string& userPhoneNumber() const { return userPhoneNumber_; }
    void setUserPhoneNumber(std::string value) { userPhoneNumber_ = std::move(value); }
    const std::string& userPwd() const { return userPwd_; }
    void setUserPwd(std::string value) { userPwd_ = std::move(value); }
    const std::string& userNickName() const { return userNickName_; }
    void setUserNickName(std::string value) { userNickName_ = std::move(value); }
    // The JPEG data of the shown picture; empty until one is chosen.
    const std::vector<std::uint8_t>& imgData() const { return imgData_; }

    void viewDidLoad() override;
    // The "设置头像" sheet.
    void loadCancam();
    // "请选择您的头像" until a picture is chosen; then the tag picker.
    void loadCameraPhotoEvents();
    // The sheet's answer: the camera or the library, unless camera access is refused.
    void actionSheetDidDismissWithButtonIndex(int buttonIndex);
    void imagePickerControllerDidFinishPickingMediaWithInfo(svc::ImagePickerController& picker,
                                                            const svc::PickedMedia& info) override;

    const std::shared_ptr<ui::ImageView>& userAvatarImage() const { return userAvatarImage_; }
    const std::shared_ptr<ui::Button>& loadCameraBtn() const { return loadCameraBtn_; }

  private:
    std::string userPhoneNumber_;
    std::string userPwd_;
    std::string userNickName_;
    std::vector<std::uint8_t> imgData_;
    std::shared_ptr<ui::ImageView> userAvatarImage_;
    std::shared_ptr<ui::Label> hint_;
    std::shared_ptr<ui::Button> loadCameraBtn_;
};
