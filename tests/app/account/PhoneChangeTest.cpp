// The change of phone number: its two orders of checks, the code for the new number, the change.
#include <memory>
#include <string>

#include "account/SmsResendCountdown.h"
#include "account/UserFixPhoneViewController.h"
#include "app/account/SettingsScreens.h"

namespace {

using account_test::FakeReply;
using account_test::Fields;
using account_test::kUserRecord;
using account_test::SettingsScreens;
using testing::UnorderedElementsAreArray;

// kOld is the number of the signed-in record, which the settings row shows; kNew is the number
// changed to.
constexpr const char* kOld = "13912345678";
constexpr const char* kNew = "13700001111";

// The constructor opens the settings signed in as kUserRecord and taps "更换". It keeps the phone
// screen in phone, and each test begins by asserting that it was found.
class PhoneChange : public SettingsScreens {
  protected:
    PhoneChange() {
        openSettings();
        EXPECT_TRUE(person.tap("更换"));
        phone = top<UserFixPhoneViewController>();
    }

    // Fills the form; an empty text leaves its field empty.
    void fillForm(const std::string& oldPhone, const std::string& password,
                  const std::string& newPhone, const std::string& code) {
        // The tag and text pairs are filled in this fixed order. A failed fill reports the tag it
        // could not reach.
        const std::pair<int, std::string> fields[] = {
            {UserFixPhoneViewController::kOldPhoneTag, oldPhone},
            {UserFixPhoneViewController::kPasswordTag, password},
            {UserFixPhoneViewController::kNewPhoneTag, newPhone},
            {UserFixPhoneViewController::kCodeTag, code}};
        for (const auto& [tag, text] : fields) {
            EXPECT_TRUE(person.fill(tag, text)) << tag;
        }
    }

    std::shared_ptr<UserFixPhoneViewController> phone;
};

TEST_F(PhoneChange, AskingForACodeChecksPasswordThenOldThenNewNumber) {
    ASSERT_TRUE(phone);
    EXPECT_TRUE(shows("nav \"更换手机号\"")) << screen();
    struct Case {
        const char* oldPhone;
        const char* password;
        const char* newPhone;
        const char* message;
    };
    // The code request checks the password first, then the old number, then the new one. The first
    // row is wrong in all three and still gets the password message. "23912345678" has eleven
    // digits but fails the format check.
    const Case cases[] = {
        {"1391234", "", "abc", "请填写密码验证!"},
        {"", "", kNew, "请填写密码验证!"},
        {"1391234", "secret1", "abc", "旧手机号格式不正确!"},
        {"23912345678", "secret1", kNew, "旧手机号格式不正确!"},
        {kOld, "secret1", "abc", "新手机号格式不正确!"},
        {kOld, "secret1", "", "新手机号格式不正确!"},
    };
    for (const auto& c : cases) {
        fillForm(c.oldPhone, c.password, c.newPhone, "");
        // kIdleTitle is the code button's title while no countdown is running.
        ASSERT_TRUE(person.tap(SmsResendCountdown::kIdleTitle));
        EXPECT_EQ(alertTitle(), c.message) << c.oldPhone << " " << c.password << " " << c.newPhone;
        closeAlert();
    }
    idle();
    EXPECT_EQ(server.requestCount(), 0u);
    // Refused input never starts the countdown.
    EXPECT_FALSE(SmsResendCountdown::isRunning(*phone->codeBtn()));

    // The code goes to the new number, without the registration flag; the countdown starts.
    server.answer<protocol::message_code::kSend>();
    fillForm(kOld, "secret1", kNew, "");
    ASSERT_TRUE(person.tap(SmsResendCountdown::kIdleTitle));
    // The title is already "60S" before sent(1) waits for the request.
    EXPECT_EQ(phone->codeBtn()->currentTitle(), "60S");
    ASSERT_TRUE(sent(1));
    // The code goes to kNew with the signed-in access code "a1b2c3", and there is no REG field,
    // unlike in the registration.
    EXPECT_THAT(server.lastRequest().fields,
                UnorderedElementsAreArray(
                    Fields{{"access_code", "a1b2c3"}, {"type", "1"}, {"pNum", kNew}}));
    // A successful send shows no alert.
    EXPECT_EQ(alertTitle(), std::nullopt);

    // Left while the countdown runs: the screen goes, the countdown goes on with its button.
    std::weak_ptr<UserFixPhoneViewController> weak = phone;
    phone.reset();
    ASSERT_TRUE(person.back());
    harness.runFor(0.5);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(SmsResendCountdown::runningCount(), 1u);
}

// Confirming checks in another order from the code request: old number, new number, password, then
// code.
TEST_F(PhoneChange, ConfirmingChecksOldNumberNewNumberPasswordThenCode) {
    ASSERT_TRUE(phone);
    struct Case {
        const char* oldPhone;
        const char* password;
        const char* newPhone;
        const char* code;
        const char* message;
    };
    const Case cases[] = {
        // The same input as the code request's first case gives another message here.
        {"1391234", "", "abc", "", "旧手机号格式不正确!"},
        {kOld, "", "abc", "", "新手机号格式不正确!"},
        {kOld, "", kNew, "", "请填写密码验证!"},
        {kOld, "secret1", kNew, "", "请填写验证码!"},
    };
    // Each row fixes the previous row's failure, so the next check speaks.
    for (const auto& c : cases) {
        fillForm(c.oldPhone, c.password, c.newPhone, c.code);
        ASSERT_TRUE(person.tap("确认更换"));
        EXPECT_EQ(alertTitle(), c.message) << c.oldPhone << " " << c.password << " " << c.newPhone;
        closeAlert();
    }
    idle();
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(PhoneChange, TheCodeOfTheNewNumberThenTheChangeReplacesTheStoredUser) {
    ASSERT_TRUE(phone);
    // Counts the kChangeUserData notifications; exactly one is expected after the change.
    int changes = 0;
    const auto observer = core::NotificationCenter::defaultCenter().addObserver(
        UserInfo::kChangeUserData, [&changes](const core::Notification&) { ++changes; });
    auto record = kUserRecord;
    record.uMark = kNew;
    // The reply carries kNew and no access code; the later checkLogin shows that the stored
    // sign-in survives a reply without one.
    record.accessCode.clear();
    server.answer<protocol::message_code::kCheck>();
    server.answer<protocol::user::kChangePhone>(record);

    fillForm(kOld, "secret1", kNew, "246810");
    ASSERT_TRUE(person.tap("确认更换"));
    // answered(2) keeps the app running, because the change request only leaves after the check's
    // reply arrives.
    ASSERT_TRUE(answered(2));
    const auto requests = server.requests();
    EXPECT_THAT(
        requests[0].fields,
        UnorderedElementsAreArray(Fields{
            {"access_code", "a1b2c3"}, {"type", "2"}, {"pNum", kNew}, {"msgCode", "246810"}}));
    // The change (type 4, to User.php) carries the user id, both numbers and the password.
    EXPECT_THAT(requests[1].fields, UnorderedElementsAreArray(Fields{{"access_code", "a1b2c3"},
                                                                     {"type", "4"},
                                                                     {"uId", "42"},
                                                                     {"uMark", kOld},
                                                                     {"newUMark", kNew},
                                                                     {"uPsd", "secret1"}}));
    EXPECT_EQ(requests[1].path, account_test::api("User.php"));

    // The stored number is now kNew, and the user is still signed in.
    EXPECT_EQ(UserInfo::shareInstance().uPhoneNumber(), kNew);
    EXPECT_TRUE(UserInfo::shareInstance().checkLogin());
    EXPECT_EQ(changes, 1);
    // No message; the screen stays.
    EXPECT_EQ(alertTitle(), std::nullopt);
    EXPECT_EQ(navigation->topViewController(), phone);

    // Back on the settings, the phone row shows the new number.
    ASSERT_TRUE(person.back());
    EXPECT_TRUE(shows(std::string("row \"手机号\" \"") + kNew + "\"")) << screen();
}

TEST_F(PhoneChange, ARefusedCheckOrChangeLeavesTheStoredUser) {
    ASSERT_TRUE(phone);
    fillForm(kOld, "secret1", kNew, "000000");

    // The code check is refused first, so no change request may follow it.
    server.setReply<protocol::message_code::kCheck>(
        FakeReply::json({{"code", 500}, {"msg", "FAIL"}}));
    ASSERT_TRUE(person.tap("确认更换"));
    ASSERT_TRUE(sent(1));
    EXPECT_EQ(alertTitle(), "请求参数不正确");
    closeAlert();
    // Nothing reached User.php after the refused check.
    EXPECT_TRUE(requestsTo("User.php").empty());

    struct Case {
        FakeReply reply;
        const char* message;
    };
    // Two refusals of the change: a JSON code -1 with its own message, and a non-JSON body shown
    // as the network error.
    Case cases[] = {
        {FakeReply::json({{"code", -1}, {"msg", "ALREADY EXIST"}}), "该手机号已经注册"},
        {FakeReply::raw("<html>busy</html>", "text/plain"), "网络连接错误!"},
    };
    server.answer<protocol::message_code::kCheck>();
    // The refused check made 1 request. Each tap then adds a check and a change, so the count
    // reaches 3 and then 5.
    size_t count = 1;
    for (auto& c : cases) {
        server.setReply<protocol::user::kChangePhone>(std::move(c.reply));
        ASSERT_TRUE(person.tap("确认更换"));
        count += 2;
        ASSERT_TRUE(answered(count));
        EXPECT_EQ(alertTitle(), c.message);
        closeAlert();
        // After each refusal, the stored number, the open screen and the typed code all stay as
        // they were.
        EXPECT_EQ(UserInfo::shareInstance().uPhoneNumber(), kOld);
        EXPECT_EQ(navigation->topViewController(), phone);
        EXPECT_EQ(phone->codeTF()->text(), "000000");
    }
}

}  // namespace
