#include "app/ScreenClasses.h"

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
#include "base/AddTitleViewController.h"
#include "base/BasisViewController.h"
#include "center/MessageViewController.h"
#include "center/MyPersonalCenterViewController.h"
#include "center/OtherUserCenterViewController.h"
#include "center/PostLists.h"
#include "center/RelationLists.h"
#include "center/SearchViewController.h"
#include "center/UserCollectViewController.h"
#include "center/UserRecordViewController.h"
#include "forum/ExchangeConcernViewController.h"
#include "forum/ExchangeHomeDetailViewController.h"
#include "forum/ExchangeRecommendViewController.h"
#include "forum/NewBBSViewController.h"
#include "forum/SelectTagsViewController.h"
#include "machining/BooksRecommendedViewController.h"
#include "machining/GeneratorScreens.h"
#include "machining/LookCodeViewController.h"
#include "machining/MachiningViewController.h"
#include "machining/MacroCodeViewController.h"
#include "platform/ui/ClassRegistry.h"
#include "video/MoreVideoCommentsViewController.h"
#include "video/MoreVideoViewController.h"
#include "video/PlayerVideoViewController.h"
#include "video/SkillConcernViewController.h"
#include "video/SkillRecommendViewController.h"
#include "video/UserCacheViewController.h"
#include "video/UserUploadVideoViewController.h"

void registerScreenClasses() {
    auto& registry = ui::ClassRegistry::shared();
    registry.registerClass<BasisViewController>("BasisViewController", "ViewController");
    registry.registerClass<AddTitleViewController>("AddTitleViewController", "BasisViewController");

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

    registry.registerClass<MachiningViewController>("MachiningViewController",
                                                    "AddTitleViewController");
    registry.registerClass<MacroCodeViewController>("MacroCodeViewController",
                                                    "BasisViewController");
    registry.registerClass<BooksRecommendedViewController>("BooksRecommendedViewController",
                                                           "BasisViewController");
    registry.registerClass<LookCodeViewController>("LookCodeViewController", "BasisViewController");
    registry.registerClass<IndexPathRowZeroViewController>("IndexPathRowZeroViewController",
                                                           "CodeGeneratorViewController");
    registry.registerClass<IndexPathRowOneViewController>("IndexPathRowOneViewController",
                                                          "CodeGeneratorViewController");
    registry.registerClass<IndexPathRowTwoViewController>("IndexPathRowTwoViewController",
                                                          "CodeGeneratorViewController");
    registry.registerClass<IndexPathRowThreeViewController>("IndexPathRowThreeViewController",
                                                            "CodeGeneratorViewController");
    registry.registerClass<IndexPathRowFourViewController>("IndexPathRowFourViewController",
                                                           "CodeGeneratorViewController");
    registry.registerClass<IndexPathRowFiveViewController>("IndexPathRowFiveViewController",
                                                           "CodeGeneratorViewController");
    registry.registerClass<IndexPathRowSixViewController>("IndexPathRowSixViewController",
                                                          "CodeGeneratorViewController");

    registry.registerClass<SkillRecommendViewController>("SkillRecommendViewController",
                                                         "AddTitleViewController");
    registry.registerClass<PlayerVideoViewController>("PlayerVideoViewController",
                                                      "BasisViewController");
    registry.registerClass<SkillConcernViewController>("SkillConcernViewController",
                                                       "AddTitleViewController");
    registry.registerClass<MoreVideoViewController>("MoreVideoViewController",
                                                    "BasisViewController");
    registry.registerClass<MoreVideoCommentsViewController>("MoreVideoCommentsViewController",
                                                            "BasisViewController");
    // The offline cache and a user's videos, opened from the personal centre's menus.
    registry.registerClass<UserCacheViewController>("UserCacheViewController",
                                                    "BasisViewController");
    registry.registerClass<UserUploadVideoViewController>("UserUploadVideoViewController",
                                                          "BasisViewController");

    registry.registerClass<ExchangeRecommendViewController>("ExchangeRecommendViewController",
                                                            "AddTitleViewController");
    registry.registerClass<ExchangeHomeDetailViewController>("ExchangeHomeDetailViewController",
                                                             "BasisViewController");
    registry.registerClass<ExchangeConcernViewController>("ExchangeConcernViewController",
                                                          "AddTitleViewController");
    registry.registerClass<NewBBSViewController>("NewBBSViewController", "BasisViewController");
    registry.registerClass<SelectTagsViewController>("SelectTagsViewController",
                                                     "BasisViewController");

    registry.registerClass<MyPersonalCenterViewController>("MyPersonalCenterViewController",
                                                           "BasisViewController");
    registry.registerClass<OtherUserCenterViewController>("OtherUserCenterViewController",
                                                          "BasisViewController");
    registry.registerClass<SearchViewController>("SearchViewController", "BasisViewController");
    registry.registerClass<MessageViewController>("MessageViewController", "BasisViewController");
    registry.registerClass<UserSubjectViewController>("UserSubjectViewController",
                                                      "BasisViewController");
    registry.registerClass<UserAnswerViewController>("UserAnswerViewController",
                                                     "BasisViewController");
    registry.registerClass<UserCollectViewController>("UserCollectViewController",
                                                      "BasisViewController");
    registry.registerClass<UserRecordViewController>("UserRecordViewController",
                                                     "BasisViewController");
    registry.registerClass<UserDraftsViewController>("UserDraftsViewController",
                                                     "BasisViewController");
    registry.registerClass<UserConcernViewController>("UserConcernViewController",
                                                      "BasisViewController");
    registry.registerClass<UserStarViewController>("UserStarViewController", "BasisViewController");
    registry.registerClass<UserZhuisViewController>("UserZhuisViewController",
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
