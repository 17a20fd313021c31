/*
 * Collects the registration avatar. A tap on the round picture opens the avatar sheet, and the
 * sheet's answer opens the picker with this screen as delegate. The picked photo is reduced, shown
 * and kept as JPEG data. "下一步" is blocked until that data exists. It then passes the details from
 * the earlier steps and the shown image to the tag picker in Register mode.
 */
#include "account/RegisterAvatarViewController.h"

#include "account/AccountForm.h"
#include "account/AvatarPicker.h"
#include "account/RegisterAddTagViewController.h"
#include "base/Pubilc.h"
#include "base/UIViewController+Extension.h"
#include "platform/core/Weak.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

void RegisterAvatarViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();
    setAnalyticsKeyWordsText("注册-头像");

    using namespace account_form;
    const double width = ui::Screen::size().width;
    auto form = makeForm(*this);
    userAvatarImage_ = ui::make<ui::ImageView>(ui::Rect{(width - 120) / 2, 40, 120, 120});
    userAvatarImage_->setTag(kAvatarTag);
    userAvatarImage_->setImageNamed("registerAvatar");
    // The photo picked later has no name: the view's label names it on screen.
    userAvatarImage_->setAccessibilityLabel("头像");
    userAvatarImage_->setContentMode(ui::ContentMode::AspectFill);
    userAvatarImage_->setBackgroundColor(ui::Color::white());
    // A corner radius of half the 120-point side makes the picture a circle.
    Pubilc::cutRoundView(userAvatarImage_, 60);
    // Turned on so the tap recognizer added below receives touches.
    userAvatarImage_->setUserInteractionEnabled(true);
    auto tap = ui::make<ui::TapGestureRecognizer>();
    tap->addTarget(weak_from_this(),
                   core::weakCallback(this, &RegisterAvatarViewController::loadCancam));
    userAvatarImage_->addGestureRecognizer(tap);
    form->addSubview(userAvatarImage_);

    // The hint lies on the picture: a finger on it taps the picture beneath (a label takes no
    // touches). It goes once a picture is chosen.
    hint_ = ui::make<ui::Label>(ui::Rect{0, 50, 120, 20}, "点击设置头像");
    hint_->setTextAlignment(ui::TextAlignment::Center);
    hint_->setFont(ui::Font::system(14));
    hint_->setTextColor(ui::Color::gray());
    userAvatarImage_->addSubview(hint_);

    loadCameraBtn_ = addMainButton(*form, "下一步", 220);
    Pubilc::cutRoundView(loadCameraBtn_, 25);
    loadCameraBtn_->addTarget(
        weak_from_this(), ui::ControlEvent::TouchUpInside,
        core::weakCallback(this, &RegisterAvatarViewController::loadCameraPhotoEvents));
}

void RegisterAvatarViewController::loadCancam() {
    avatar_picker::showSheet(
        *this, core::weakCallback(
                   this, &RegisterAvatarViewController::actionSheetDidDismissWithButtonIndex));
}

void RegisterAvatarViewController::actionSheetDidDismissWithButtonIndex(int buttonIndex) {
    avatar_picker::openPicker(
        *this, buttonIndex,
        std::shared_ptr<svc::ImagePickerControllerDelegate>(shared_from_this(), this));
}

void RegisterAvatarViewController::imagePickerControllerDidFinishPickingMediaWithInfo(
    svc::ImagePickerController& picker, const svc::PickedMedia& info) {
    // A result without an original image changes nothing, yet the picker is still dismissed below.
    if (info.originalImage) {
        auto avatar = Pubilc::imageCompressForWidth(info.originalImage);
        userAvatarImage_->setImage(avatar);
        // Quality 1.0 is the least compression. If the reduction gives no image, the data is
        // emptied and the hint stays, so "下一步" keeps refusing.
        imgData_ = avatar ? avatar->jpegData(1.0) : std::vector<std::uint8_t>{};
        hint_->setHidden(avatar != nullptr);
    }
    picker.dismissViewController(true);
}

void RegisterAvatarViewController::loadCameraPhotoEvents() {
    if (imgData_.empty()) {
        createAlertforMessage(*this, "请选择您的头像");
        return;
    }
    auto next = ui::make<RegisterAddTagViewController>();
    next->setUserNickName(userNickName_);
    next->setUserPwd(userPwd_);
    next->setUserPhoneNumber(userPhoneNumber_);
    // The shown, reduced image goes on, not imgData_, which only serves as the chosen-or-not
    // check.
    next->setUserAvatar(userAvatarImage_->image());
    next->setOperationType(TagOperation::Register);
    if (auto navigation = navigationController()) {
        navigation->pushViewController(next, true);
    }
}
