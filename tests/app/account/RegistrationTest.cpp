// The registration steps: number, passwords and code; nickname; avatar; skill tags.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "account/RegisterAddTagViewController.h"
#include "account/RegisterAvatarViewController.h"
#include "account/RegisterNickNameViewController.h"
#include "account/RegisterViewController.h"
#include "app/account/AccountScreens.h"
#include "base/BasisWebViewController.h"
#include "platform/services/Analytics.h"
#include "platform/services/ImagePicker.h"
#include "support/TempHome.h"

namespace {

using account_test::AccountScreens;
using account_test::FakeReply;
using account_test::Fields;
using account_test::kUserRecord;
using testing::HasSubstr;
using testing::Not;
using testing::UnorderedElementsAreArray;

// step1's default member initializer runs before the constructor body, so show gets a built
// controller. Successful code send and check replies are set by default, and tests replace them
// with setReply.
class Registration : public AccountScreens {
  protected:
    Registration() {
        show(step1);
        server.answer<protocol::message_code::kSend>();
        server.answer<protocol::message_code::kCheck>();
    }
    // Sets the four step-one fields directly through the controller's accessors.
    void fillStep1(const std::string& phone, const std::string& password, const std::string& repeat,
                   const std::string& code) {
        step1->userPhoneTF()->setText(phone);
        step1->userPwdTF()->setText(password);
        step1->userValidationPwdTF()->setText(repeat);
        step1->userCodeTF()->setText(code);
    }
    std::shared_ptr<RegisterViewController> step1 = ui::make<RegisterViewController>();
};

// The code button checks emptiness first ("请填写手机号"), then the format: ten digits get the format
// message.
TEST_F(Registration, ACodeIsAskedForAValidNumberAndTheButtonCountsDown) {
    EXPECT_TRUE(person.expect("nav \"注册\""));
    ASSERT_TRUE(person.tap("获取"));
    EXPECT_EQ(alertTitle(), "请填写手机号");
    closeAlert();
    ASSERT_TRUE(person.fill(RegisterViewController::kPhoneTag, "1380000111"));
    ASSERT_TRUE(person.tap("获取"));
    EXPECT_EQ(alertTitle(), "手机号格式不正确!");
    closeAlert();
    idle();
    EXPECT_EQ(server.requestCount(), 0u);

    ASSERT_TRUE(person.fill(RegisterViewController::kPhoneTag, "13800001111"));
    ASSERT_TRUE(person.tap("获取"));
    EXPECT_TRUE(person.expect("button \"60S\" [disabled]"));
    // The tap fails because the button is disabled during the countdown.
    EXPECT_FALSE(person.tap("60S"));  // a second tap cannot reach it
    ASSERT_TRUE(sent(1));
    // Unlike the reset and the phone change, the registration send adds the REG field.
    EXPECT_THAT(server.lastRequest().fields,
                UnorderedElementsAreArray(
                    Fields{{"type", "1"}, {"pNum", "13800001111"}, {"REG", "vorrel"}}));
    // After 60 simulated seconds, the title is "获取" again. The count stays at 1, so the countdown
    // ending sends nothing.
    harness.runFor(60);
    EXPECT_TRUE(person.expect("button \"获取\""));
    idle();
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(Registration, GoingOnChecksTheFormInOrder) {
    struct Case {
        const char* phone;
        const char* password;
        const char* repeat;
        const char* code;
        const char* message;
    };
    // Order of checks: phone empty, password length, repeat length, match, then code. Password
    // "123456" with repeat "12345" gets the length message, not the mismatch, because the repeat's
    // length is checked first. "车工车工车工" is six characters but eighteen bytes in UTF-8, and it
    // passes, so the length counts characters.
    const Case cases[] = {
        {"", "", "", "", "请填写手机号"},
        {"13800001111", "12345", "12345", "1", "密码长度为6-16位"},
        {"13800001111", "12345678901234567", "12345678901234567", "1", "密码长度为6-16位"},
        {"13800001111", "123456", "12345", "1", "密码长度为6-16位"},
        {"13800001111", "123456", "12345678901234567", "1", "密码长度为6-16位"},
        {"13800001111", "123456", "654321", "1", "两次密码不相同"},
        {"13800001111", "123456", "123456", "", "请填写验证码"},
        {"13800001111", "车工车工车工", "车工车工车工", "", "请填写验证码"},
    };
    EXPECT_EQ(step1->userPwdTF()->placeholder(), "请输入6-16位密码");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.password) + "/" + c.repeat);
        fillStep1(c.phone, c.password, c.repeat, c.code);
        ASSERT_TRUE(person.tap("下一步"));
        EXPECT_EQ(alertTitle(), c.message);
        closeAlert();
    }
    idle();
    EXPECT_EQ(server.requestCount(), 0u);
    // No failed check moves past step one.
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(Registration, TheCodeIsCheckedWithTheNumberAsItStandsNow) {
    // 6 and 16 characters pass; the number is only tested for emptiness here.
    server.setReply<protocol::message_code::kCheck>(
        FakeReply::json({{"code", 500}, {"msg", "FAIL"}}));
    // "1380000" has only seven digits, yet it passes, and the check request sends it unchanged.
    fillStep1("1380000", "123456", "123456", "246810");
    ASSERT_TRUE(person.tap("下一步"));
    ASSERT_TRUE(sent(1));
    EXPECT_THAT(server.lastRequest().fields,
                UnorderedElementsAreArray(
                    Fields{{"type", "2"}, {"pNum", "1380000"}, {"msgCode", "246810"}}));
    EXPECT_EQ(alertTitle(), "请求参数不正确");
    closeAlert();
    // A refused check keeps the user on step one.
    EXPECT_EQ(navigation->viewControllers().size(), 1u);

    server.answer<protocol::message_code::kCheck>();
    // Sixteen characters, the upper bound, pass.
    fillStep1("13800001111", "abcdefghijklmnop", "abcdefghijklmnop", "246810");
    ASSERT_TRUE(person.tap("下一步"));
    ASSERT_TRUE(sent(2));
    // The nickname step receives the number and the password from step one.
    auto step2 = top<RegisterNickNameViewController>();
    ASSERT_TRUE(step2);
    EXPECT_EQ(step2->userPhoneNumber(), "13800001111");
    EXPECT_EQ(step2->userPwd(), "abcdefghijklmnop");
    EXPECT_TRUE(person.expect("nav \"注册\""));
}

TEST_F(Registration, TheAgreementOpensInTheWebScreen) {
    ASSERT_TRUE(person.tap("注册即表示同意《用户协议》"));
    auto web = top<BasisWebViewController>();
    ASSERT_TRUE(web);
    EXPECT_EQ(web->webTitle(), "用户协议");
    // The agreement page is loaded from the fake server's "/ds/123/zcsm.html".
    EXPECT_EQ(web->webURL(), server.url("/ds/123/zcsm.html"));
}

TEST_F(Registration, TheNicknameMayBeAnythingButEmpty) {
    // The nickname step is built directly with its setters, bypassing step one.
    auto step2 = ui::make<RegisterNickNameViewController>();
    step2->setUserPhoneNumber("13800001111");
    step2->setUserPwd("secret1");
    navigation->pushViewController(step2, false);
    harness.runFor(0.5);
    ASSERT_TRUE(person.tap("下一步"));
    EXPECT_EQ(alertTitle(), "请填写您的昵称");
    closeAlert();
    // Past the server's 20 characters: told here, not at the end of the registration.
    ASSERT_TRUE(person.fill(RegisterNickNameViewController::kNickNameTag, std::string(21, 'x')));
    ASSERT_TRUE(person.tap("下一步"));
    EXPECT_EQ(alertTitle(), "昵称20字以内!");
    closeAlert();
    // A single space is accepted and passed on unchanged, so this step does not trim the name.
    ASSERT_TRUE(person.fill(RegisterNickNameViewController::kNickNameTag, " "));
    ASSERT_TRUE(person.tap("下一步"));
    auto step3 = top<RegisterAvatarViewController>();
    ASSERT_TRUE(step3);
    EXPECT_EQ(step3->userNickName(), " ");
    EXPECT_EQ(step3->userPhoneNumber(), "13800001111");
    EXPECT_EQ(step3->userPwd(), "secret1");
}

// Adds the avatar step, pushed above step1 with the earlier steps' data. It also writes a 1000 by
// 600 PNG that the tests pick.
class AvatarStep : public Registration {
  protected:
    AvatarStep() {
        step3->setUserPhoneNumber("13800001111");
        step3->setUserPwd("secret1");
        step3->setUserNickName("小张");
        navigation->pushViewController(step3, false);
        harness.runFor(0.5);
        const auto bytes = ui::Image::filled({1000, 600}, ui::Color::rgb(90, 160, 40))->pngData();
        // The PNG bytes are written unchanged into the temporary folder.
        std::ofstream(photo, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // The action sheet's buttons as shown.
    static std::vector<std::string> sheet() {
        // Collects the titles of every alert shown, in display order, each expected to be the
        // "设置头像" sheet. The result is empty when nothing is shown.
        std::vector<std::string> titles;
        for (const auto& alert : ui::Application::shared().alerts()) {
            EXPECT_EQ(alert->title(), "设置头像");
            for (const auto& action : alert->actionsInDisplayOrder()) {
                titles.push_back(action->title());
            }
        }
        return titles;
    }

    std::shared_ptr<RegisterAvatarViewController> step3 = ui::make<RegisterAvatarViewController>();
    // files is declared before photo, so photo's initializer can already use files.path(); members
    // are initialized in declaration order.
    testing_support::TempDir files;
    std::filesystem::path photo = files.path() / "me.png";
};

TEST_F(AvatarStep, APictureIsNeededAndTheCameraIsOfferedOnlyWhereThereIsOne) {
    ASSERT_TRUE(person.tap("下一步"));
    EXPECT_EQ(alertTitle(), "请选择您的头像");
    closeAlert();

    ASSERT_TRUE(person.tap("registerAvatar"));
    // With no camera, which is the default here, the sheet offers only the library and cancel.
    EXPECT_EQ(sheet(), (std::vector<std::string>{"从相册中选择", "取消"}));
    closeAlert("取消");
    EXPECT_FALSE(step3->presentedViewController());

    svc::Camera::shared().setAvailable(true);
    ASSERT_TRUE(person.tap("registerAvatar"));
    EXPECT_EQ(sheet(), (std::vector<std::string>{"拍照上传", "从相册中选择", "取消"}));
    closeAlert("拍照上传");
    auto picker =
        std::dynamic_pointer_cast<svc::ImagePickerController>(step3->presentedViewController());
    ASSERT_TRUE(picker);
    // The camera picker allows editing.
    EXPECT_EQ(picker->sourceType(), svc::ImagePickerController::SourceType::Camera);
    EXPECT_TRUE(picker->allowsEditing());
    ASSERT_TRUE(person.tap("取消"));
    EXPECT_FALSE(step3->presentedViewController());
}

TEST_F(AvatarStep, TheHintOnThePictureOpensTheSheetLikeThePicture) {
    // The hint lies on the picture: a finger on either reaches the picture.
    EXPECT_TRUE(person.expect("image #101 <registerAvatar>\n  label \"点击设置头像\""));
    for (const char* printed : {"点击设置头像", "registerAvatar"}) {
        SCOPED_TRACE(printed);
        ASSERT_TRUE(person.tap(printed));
        EXPECT_EQ(sheet(), (std::vector<std::string>{"从相册中选择", "取消"}));
        closeAlert("取消");
    }
    // Once a picture is chosen the hint goes; the picture still opens the sheet.
    ASSERT_TRUE(person.tap("点击设置头像"));
    closeAlert("从相册中选择");
    // The "pick" command hands the photo's path to the open picker as the chosen picture.
    ASSERT_TRUE(person.execute("pick " + photo.string()));
    EXPECT_THAT(person.screen(), Not(HasSubstr("点击设置头像")));
    // After the pick, the image is reached by the name "头像".
    EXPECT_TRUE(person.tap("头像"));
    EXPECT_EQ(sheet(), (std::vector<std::string>{"从相册中选择", "取消"}));
}

TEST_F(AvatarStep, RefusedCameraAccessKeepsThePickerShutEvenForTheLibrary) {
    // With camera access Denied or Restricted, even the library choice shows the camera alert and
    // opens no picker.
    for (auto status :
         {svc::Camera::Authorization::Denied, svc::Camera::Authorization::Restricted}) {
        svc::Camera::shared().setAuthorizationStatus(status);
        ASSERT_TRUE(person.tap("registerAvatar"));
        closeAlert("从相册中选择");
        const auto alerts = ui::Application::shared().alerts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0]->title(), "提示");
        EXPECT_EQ(alerts[0]->message(), "无法访问相机,请到设置->Tornivo->相机检查权限");
        // The alert has a single "确定" action, which closeAlert dismisses.
        EXPECT_EQ(alerts[0]->actions()[0]->title(), "确定");
        closeAlert();
        EXPECT_FALSE(step3->presentedViewController());
    }
}

TEST_F(AvatarStep, APickedPictureIsReducedShownAndHandedToTheTags) {
    ASSERT_TRUE(person.tap("registerAvatar"));
    closeAlert("从相册中选择");
    ASSERT_TRUE(person.execute("pick " + photo.string()));
    EXPECT_FALSE(step3->presentedViewController());
    const auto shown = step3->userAvatarImage()->image();
    ASSERT_TRUE(shown);
    // 1000 by 600 is scaled to a width of 480, keeping its ratio: 600 × 480 / 1000 = 288.
    EXPECT_EQ(shown->size(), (ui::Size{480, 288}));  // at most 480 wide
    // imgData holds the encoded picture for the upload, apart from the shown image.
    EXPECT_FALSE(step3->imgData().empty());
    // The photo shows where the picture stood, and a finger still reaches it.
    EXPECT_NE(person.screen().find("<头像>"), std::string::npos) << person.screen();
    EXPECT_TRUE(person.tap("头像"));
    closeAlert("取消");

    ASSERT_TRUE(person.tap("下一步"));
    auto tags = top<RegisterAddTagViewController>();
    ASSERT_TRUE(tags);
    // The tags step gets the Register operation, the earlier data, and the very image object that
    // is shown.
    EXPECT_EQ(tags->operationType(), TagOperation::Register);
    EXPECT_EQ(tags->userPhoneNumber(), "13800001111");
    EXPECT_EQ(tags->userPwd(), "secret1");
    EXPECT_EQ(tags->userNickName(), "小张");
    EXPECT_EQ(tags->userAvatar(), shown);
}

}  // namespace
