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

void registerAccountScreens(ui::ClassRegistry& registry) {
    registry.registerClass<SelectActionViewController>("SelectActionViewController",
                                                       "BasisViewController");
    registry.registerClass<LoginViewController>("LoginViewController", "BasisViewController");
    registry.registerClass<RegisterViewController>("RegisterViewController", "BasisViewController");
    registry.registerClass<RegisterNickNameViewController>("RegisterNickNameViewController",
                                                           "BasisViewController");
    registry.registerClass<RegisterAvatarViewController>("RegisterAvatarViewController",
                                                         "BasisViewController");
    registry.registerClass<RegisterAddTagViewController>("RegisterAddTagViewController",
                                                         "BasisViewController");
    registry.registerClass<ForgetPwdViewController>("ForgetPwdViewController",
                                                    "BasisViewController");
    registry.registerClass<UserSettingViewController>("UserSettingViewController",
                                                      "BasisViewController");
    registry.registerClass<UserFixPhoneViewController>("UserFixPhoneViewController",
                                                       "BasisViewController");
    registry.registerClass<UserFeedbackViewController>("UserFeedbackViewController",
                                                       "BasisViewController");
    registry.registerClass<UserAboutMeViewController>("UserAboutMeViewController",
                                                      "BasisViewController");
}
