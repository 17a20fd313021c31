// Pubilc's SMS code requests and the resend countdown.
#include <memory>
#include <optional>
#include <string>

#include "account/SmsResendCountdown.h"
#include "app/account/AccountScreens.h"
#include "base/BasisViewController.h"
#include "base/Pubilc.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Button.h"

namespace {

using account_test::AccountScreens;
using account_test::FakeReply;
using account_test::Fields;
using testing::UnorderedElementsAreArray;

// Fixture for the SMS tests: each test gets a BasisViewController that is already shown. The SMS
// calls are given that controller as their screen, and the tests read alerts through alertTitle.
class SmsCode : public AccountScreens {
  protected:
    // show runs in the constructor body, which starts only after the member initializer below has
    // created screen, so the controller exists by the time it is shown.
    SmsCode() { show(screen); }
    std::shared_ptr<BasisViewController> screen = ui::make<BasisViewController>();
};

TEST_F(SmsCode, ASendCarriesTheNumberAndTheRegistrationFlagOnlyWhenThereIsOne) {
    server.answer<protocol::message_code::kSend>();
    // The four flag values are no value, an empty string, a blank-only string and a real flag. The
    // loop at the end expects exactly one request to carry REG, so empty and whitespace-only flags
    // are sent as if there were no flag at all.
    const std::optional<std::string> flags[] = {std::nullopt, "", "   ", "vorrel"};
    for (const auto& flag : flags) {
        Pubilc::sendSMSCode("13800001111", *screen, flag);
    }
    ASSERT_TRUE(sent(4));
    // Four requests in flight at once may arrive in any order.
    const auto requests = requestsTo("MessageCode.php");
    ASSERT_EQ(requests.size(), 4u);
    // Counting the requests that carry REG, rather than indexing them, keeps the checks
    // independent of the order the four requests arrive in.
    int flagged = 0;
    for (const auto& request : requests) {
        if (request.hasField("REG")) {
            ++flagged;
            EXPECT_THAT(request.fields,
                        UnorderedElementsAreArray(
                            Fields{{"type", "1"}, {"pNum", "13800001111"}, {"REG", "vorrel"}}));
        } else {
            EXPECT_THAT(request.fields,
                        UnorderedElementsAreArray(Fields{{"type", "1"}, {"pNum", "13800001111"}}));
        }
    }
    EXPECT_EQ(flagged, 1);
    // The plain answer to the send shows no alert: only a refusal raises one.
    EXPECT_EQ(alertTitle(), std::nullopt);

    // The stored access code goes along; a refusal shows its message.
    core::UserDefaults::standard().setObject("oldcode", "accesscode");
    // A reply with code -1 and msg ALREADY EXIST is shown under its own fixed title, not as the
    // raw msg text.
    server.setReply<protocol::message_code::kSend>(
        FakeReply::json({{"code", -1}, {"msg", "ALREADY EXIST"}}));
    Pubilc::sendSMSCode("13800001111", *screen, "vorrel");
    ASSERT_TRUE(sent(5));
    EXPECT_EQ(server.lastRequest().field("access_code"), "oldcode");
    EXPECT_EQ(alertTitle(), "该手机号已经注册");
}

// The callback also asserts that its argument is true, so a call with false fails the test even
// though it would be counted.
TEST_F(SmsCode, ACheckCallsBackOnceOnlyWhenTheServerAcceptsTheCode) {
    int calls = 0;
    auto count = [&calls](bool confirmed) {
        EXPECT_TRUE(confirmed);
        ++calls;
    };
    server.setReply<protocol::message_code::kCheck>(
        FakeReply::json({{"code", 500}, {"msg", "FAIL"}}));
    Pubilc::validSMSCode("13800001111", "123456", count, *screen);
    ASSERT_TRUE(sent(1));
    EXPECT_THAT(server.lastRequest().fields,
                UnorderedElementsAreArray(
                    Fields{{"type", "2"}, {"pNum", "13800001111"}, {"msgCode", "123456"}}));
    // A refused check never calls back, not even with false, and code 500 with msg FAIL raises its
    // own alert.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(alertTitle(), "请求参数不正确");
    closeAlert();

    // After the plain answer to the check, the callback runs exactly once and no alert appears.
    server.answer<protocol::message_code::kCheck>();
    Pubilc::validSMSCode("13800001111", "654321", count, *screen);
    ASSERT_TRUE(sent(2));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(alertTitle(), std::nullopt);

    // Neither argument is checked: the server decides.
    server.setReply<protocol::message_code::kCheck>(
        FakeReply::json({{"code", 500}, {"msg", "OTHER"}}));
    // The empty phone and empty code go out unchanged, as the field list below shows. A 500 whose
    // msg is OTHER neither calls back nor alerts, unlike FAIL.
    Pubilc::validSMSCode("", "", count, *screen);
    ASSERT_TRUE(sent(3));
    EXPECT_THAT(server.lastRequest().fields,
                UnorderedElementsAreArray(Fields{{"type", "2"}, {"pNum", ""}, {"msgCode", ""}}));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(alertTitle(), std::nullopt);
}

TEST_F(SmsCode, FailuresOfTheNetworkShowTheirMessage) {
    net::Reachability::shared().setStatus(net::NetworkStatus::NotReachable);
    Pubilc::sendSMSCode("13800001111", *screen, std::nullopt);
    // Half a second of virtual time passes before the alert is read. After both calls,
    // runUntilQuiet confirms that nothing reached the server.
    harness.runFor(0.5);
    EXPECT_EQ(alertTitle(), "没有网络!");
    closeAlert();
    int calls = 0;
    Pubilc::validSMSCode(
        "13800001111", "1", [&calls](bool) { ++calls; }, *screen);
    harness.runFor(0.5);
    EXPECT_EQ(alertTitle(), "没有网络!");
    closeAlert();
    ASSERT_TRUE(harness.runUntilQuiet(server));
    EXPECT_EQ(server.requestCount(), 0u);

    net::Reachability::shared().setStatus(net::NetworkStatus::ReachableViaWiFi);
    // A text/plain, non-JSON body on the MessageCode.php path counts as a connection error: the
    // check raises that alert and never calls back.
    server.setReply(account_test::api("MessageCode.php"), FakeReply::raw("<html>", "text/plain"));
    Pubilc::validSMSCode(
        "13800001111", "1", [&calls](bool) { ++calls; }, *screen);
    ASSERT_TRUE(sent(1));
    EXPECT_EQ(alertTitle(), "网络连接错误!");
    EXPECT_EQ(calls, 0);
}

TEST_F(SmsCode, TheCountdownRunsSixtySecondsOfVirtualTime) {
    auto button = ui::make<ui::Button>(ui::Rect{0, 0, 80, 40});
    button->setTitle(SmsResendCountdown::kIdleTitle);
    SmsResendCountdown::start(button);
    EXPECT_EQ(button->currentTitle(), "60S");  // at once
    EXPECT_FALSE(button->isEnabled());
    SmsResendCountdown::start(button);  // a second tap starts nothing
    EXPECT_EQ(SmsResendCountdown::runningCount(), 1u);

    struct Step {
        double after;  // seconds since the start
        const char* title;
    };
    // The title shows the whole seconds left as two digits: 60S at 0.5 s, 59S at 1 s, 10S at 50 s,
    // and still 01S at 59.9 s. The title changes back only when the full 60 s have passed.
    const Step steps[] = {{0.5, "60S"}, {1, "59S"},  {2, "58S"},
                          {50, "10S"},  {59, "01S"}, {59.9, "01S"}};
    double now = 0;
    for (const auto& step : steps) {
        harness.runFor(step.after - now);
        now = step.after;
        EXPECT_EQ(button->currentTitle(), step.title) << step.after;
        EXPECT_FALSE(button->isEnabled());
    }
    // At this point now is 59.9, so the run lasts 0.1 s and lands exactly on 60 s. The idle title
    // and the enabled state return together, and the countdown leaves the running set.
    harness.runFor(60 - now);
    EXPECT_EQ(button->currentTitle(), "获取");
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(SmsResendCountdown::runningCount(), 0u);

    // Because the finished countdown left the running set, a new start on the same button is
    // accepted and shows 60S at once.
    SmsResendCountdown::start(button);  // and it works again
    EXPECT_EQ(button->currentTitle(), "60S");
}

TEST_F(SmsCode, TheCountdownHoldsItsButtonAndOutlivesTheScreen) {
    std::weak_ptr<ui::Button> weakButton;
    std::weak_ptr<ui::ViewController> weakScreen;
    {
        auto other = ui::make<BasisViewController>();
        auto button = ui::make<ui::Button>(ui::Rect{0, 0, 80, 40});
        other->view()->addSubview(button);
        navigation->pushViewController(other, false);
        SmsResendCountdown::start(button);
        weakButton = button;
        weakScreen = other;
    }
    navigation->popViewController(false);
    harness.runFor(1);
    EXPECT_TRUE(weakScreen.expired());
    // After the pop, the screen has been freed but the button has not, so the countdown must hold
    // the button. It still updates the title to 59S after 1 s.
    ASSERT_FALSE(weakButton.expired());
    EXPECT_EQ(weakButton.lock()->currentTitle(), "59S");
    harness.runFor(59);
    EXPECT_TRUE(weakButton.expired());  // let go once it has ended
}

}  // namespace
