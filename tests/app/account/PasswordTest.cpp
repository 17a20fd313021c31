// The password reset and change.
#include <memory>
#include <string>

#include "account/ForgetPwdViewController.h"
#include "account/SmsResendCountdown.h"
#include "app/account/AccountScreens.h"
#include "base/BasisViewController.h"

namespace {

using account_test::AccountScreens;
using account_test::FakeReply;
using account_test::Fields;
using testing::UnorderedElementsAreArray;

// Each test opens the password screen above a plain BasisViewController, so the stack holds two
// controllers while the form is up and one once it has left.
class Password : public AccountScreens {
  protected:
    // setPwdType runs before the push, so the mode is already set when the screen first appears;
    // the half second lets the push and layout settle before anything is read.
    std::shared_ptr<ForgetPwdViewController> open(int type) {
        show(ui::make<BasisViewController>());
        auto screen = ui::make<ForgetPwdViewController>();
        screen->setPwdType(type);
        navigation->pushViewController(screen, false);
        harness.runFor(0.5);
        return screen;
    }
    // Writes the three fields directly through the controller's accessors rather than by tag
    // through the person, as the tests that go by tag do.
    void fill(const ForgetPwdViewController& screen, const std::string& phone,
              const std::string& password, const std::string& code) {
        screen.userPhoneTF()->setText(phone);
        screen.userNewPwdTF()->setText(password);
        screen.userCodeTF()->setText(code);
    }
};

TEST_F(Password, TheCaptionsFollowTheMode) {
    struct Case {
        int type;
        const char* title;
        const char* button;
    };
    // Only 101 gives the change captions; 102, 0 and 7 all give the reset ones. The button titles
    // carry two spaces between their characters.
    const Case cases[] = {{101, "修改密码", "修  改"},
                          {102, "重置密码", "重  置"},
                          {0, "重置密码", "重  置"},
                          {7, "重置密码", "重  置"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        auto screen = open(c.type);
        EXPECT_EQ(screen->title(), c.title);
        EXPECT_EQ(screen->determineBtn()->currentTitle(), c.button);
        EXPECT_EQ(screen->determineBtn()->cornerRadius(), 25);
        // The navigation bar shows the same text as the screen's title.
        EXPECT_TRUE(person.expect("nav \"" + std::string(c.title) + "\""));
    }
}

TEST_F(Password, TheFormIsCheckedInOrder) {
    auto screen = open(ForgetPwdViewController::kReset);
    struct Case {
        const char* phone;
        const char* password;
        const char* code;
        const char* message;
    };
    // Each row passes every earlier check and fails the next one: phone, then a length of 6 to 16,
    // then the code. "12345" (5) and a 17-character password fail on length. The 16-character
    // password passes and stops at the empty code.
    const Case cases[] = {
        {"", "123456", "1", "手机号格式不正确!"},
        {"1380000111a", "123456", "1", "手机号格式不正确!"},
        {"13800001111", "12345", "1", "密码长度为6-16位"},
        {"13800001111", "12345678901234567", "1", "密码长度为6-16位"},
        {"13800001111", "123456", "", "请填写验证码"},
        {"13800001111", "1234567890123456", "", "请填写验证码"},
    };
    EXPECT_EQ(screen->userNewPwdTF()->placeholder(), "请输入6-16位新密码");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.phone) + "/" + c.password);
        fill(*screen, c.phone, c.password, c.code);
        ASSERT_TRUE(person.tap("重  置"));
        EXPECT_EQ(alertTitle(), c.message);
        closeAlert();
    }
    // The code button checks the number the same way.
    fill(*screen, "", "", "");
    ASSERT_TRUE(person.tap("获取"));
    EXPECT_EQ(alertTitle(), "手机号格式不正确!");
    closeAlert();
    // idle() lets any request that was started go out, so a count of 0 shows that no invalid input
    // reached the server.
    idle();
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(Password, AResetChecksTheCodeThenSetsThePasswordAndLeaves) {
    // The send and the check succeed, but the first reset is answered with code -1, which the
    // screen shows as the not-registered alert.
    server.answer<protocol::message_code::kSend>();
    server.answer<protocol::message_code::kCheck>();
    server.setReply<protocol::user::kResetPassword>(
        FakeReply::json({{"code", -1}, {"msg", "NOT EXIST"}}));
    // Only a weak pointer is kept, so the test can see the screen freed once it pops.
    std::weak_ptr<ForgetPwdViewController> weak = open(ForgetPwdViewController::kReset);
    ASSERT_TRUE(person.fill(ForgetPwdViewController::kPhoneTag, "13800001111"));
    ASSERT_TRUE(person.tap("获取"));
    EXPECT_TRUE(person.expect("button \"60S\" [disabled]"));
    // The send carries type 1 and the number, with no registration flag.
    ASSERT_TRUE(sent(1));
    EXPECT_THAT(server.lastRequest().fields,
                UnorderedElementsAreArray(Fields{{"type", "1"}, {"pNum", "13800001111"}}));

    ASSERT_TRUE(person.fill(ForgetPwdViewController::kPasswordTag, "newpass1"));
    ASSERT_TRUE(person.fill(ForgetPwdViewController::kCodeTag, "135790"));
    ASSERT_TRUE(person.tap("重  置"));
    // One tap makes two requests in order: the code check (type 2), then the reset (type 7), which
    // names the phone as uMark.
    ASSERT_TRUE(sent(3));
    const auto requests = server.requests();
    EXPECT_THAT(requests[1].fields,
                UnorderedElementsAreArray(
                    Fields{{"type", "2"}, {"pNum", "13800001111"}, {"msgCode", "135790"}}));
    EXPECT_THAT(requests[2].fields,
                UnorderedElementsAreArray(
                    Fields{{"type", "7"}, {"uMark", "13800001111"}, {"uPsd", "newpass1"}}));
    EXPECT_EQ(alertTitle(), "该手机号还没有注册");
    closeAlert();
    // After a refused reset, the screen stays open.
    EXPECT_FALSE(weak.expired());

    // The second tap again sends the check and then the reset, making 5 requests in all.
    server.answer<protocol::user::kResetPassword>();
    ASSERT_TRUE(person.tap("重  置"));
    ASSERT_TRUE(sent(5));
    EXPECT_EQ(alertTitle(), "修改成功");  // still up while the screen is gone
    // A second later, the screen has popped and only the root is left.
    harness.runFor(1);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_TRUE(weak.expired());  // its countdown holds the button, not the screen
    // The countdown started by "获取" still runs after the screen is freed, and runningCount counts
    // it.
    EXPECT_EQ(SmsResendCountdown::runningCount(), 1u);
    closeAlert();
}

TEST_F(Password, ARefusedCodeLeavesTheFormAsItWas) {
    server.setReply<protocol::message_code::kCheck>(
        FakeReply::json({{"code", 500}, {"msg", "FAIL"}}));
    // The kChange mode uses the "修  改" button. Its request still goes by the typed number.
    auto screen = open(ForgetPwdViewController::kChange);
    // The change sends the number typed, whoever is signed in.
    fill(*screen, "13700002222", "newpass1", "000000");
    ASSERT_TRUE(person.tap("修  改"));
    ASSERT_TRUE(sent(1));
    EXPECT_EQ(server.lastRequest().field("pNum"), "13700002222");
    // A refused check shows this alert and stops there: no reset is sent, so the count stays at 1.
    EXPECT_EQ(alertTitle(), "请求参数不正确");
    closeAlert();
    EXPECT_EQ(navigation->topViewController(), screen);
    // The typed code is kept for another try.
    EXPECT_EQ(screen->userCodeTF()->text(), "000000");
    idle();
    EXPECT_EQ(server.requestCount(), 1u);
}

}  // namespace
