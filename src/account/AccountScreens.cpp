/*
 * Makes the eleven welcome, sign-in, registration and settings screen classes known to a class
 * registry. Each screen is added with one call. The registry must be created before this runs, and
 * it must be filled before any screen is looked up in it by name.
 */
#include "account/AccountScreens.h"

#include "account/ForgetPwdViewController.h"
#include "account/LoginViewController.h"
#include "account/RegisterAddTagViewController.h"
#include "account/RegisterAvatarViewController.h"
#include "account/RegisterNickNameViewController.h"
#include "account/RegisterViewController.h"
#include "account/SelectActionViewController.h"
#include "account/UserAboutMeViewController.h"
#include "account/UserFeedbackViewController.h"
#include "account/UserFixPhoneViewController.h"
#include "account/UserSettingViewController.h"
#include "platform/ui/ClassRegistry.h"

// Adds one class per line. A new account screen that is missing from this list is never registered
// with the registry.
void registerAccountScreens(ui::ClassRegistry& registry) {
    registry.add<SelectActionViewController>();
    registry.add<LoginViewController>();
    registry.add<RegisterViewController>();
    registry.add<RegisterNickNameViewController>();
    registry.add<RegisterAvatarViewController>();
    registry.add<RegisterAddTagViewController>();
    registry.add<ForgetPwdViewController>();
    registry.add<UserSettingViewController>();
    registry.add<UserFixPhoneViewController>();
    registry.add<UserFeedbackViewController>();
    registry.add<UserAboutMeViewController>();
}
