// The welcome pages, the phone sign-in and the QQ sign-in.
#include <memory>
#include <string>

#include "account/ForgetPwdViewController.h"
#include "account/LoginViewController.h"
#include "account/RegisterAddTagViewController.h"
#include "account/RegisterViewController.h"
#include "account/SelectActionViewController.h"
#include "app/BasisTabBarController.h"
#include "app/account/AccountScreens.h"
#include "platform/net/Reachability.h"
#include "platform/services/Analytics.h"
#include "platform/services/PushService.h"
#include "platform/services/Sha256.h"
#include "platform/services/Share.h"
#include "platform/ui/TouchDispatch.h"

namespace {

using account_test::AccountScreens;
using account_test::FakeReply;
using account_test::Fields;
using account_test::kUserRecord;
using testing::HasSubstr;
using testing::Not;
using testing::UnorderedElementsAreArray;

// This key is given to the QQ handler in QQSignIn. The accessToken expected on the sign-in is the
// HMAC-SHA256 hex of the openid under this key.
const char* const kQQKey = "qq-key-for-tests";
// The account the QQ login answers with. Its three values are expected as the uMark, uName and
// uIcon fields of the sign-in request.
const svc::Share::Account kQQAccount{"QQOPENID0001", "车工小张", "http://q.example/a.png"};

// The analytics sign-ins reported, as "uid provider".
std::vector<std::string> analyticsSignIns() {
    // Only SignIn events are kept, in the order the analytics service recorded them. If there are
    // none, the vector stays empty.
    std::vector<std::string> out;
    for (const auto& event : svc::Analytics::shared().events()) {
        if (event.kind == svc::Analytics::Event::Kind::SignIn) {
            out.push_back(event.userId + " " + event.provider);
        }
    }
    return out;
}

// Welcome adds nothing to AccountScreens: each test builds and shows its own welcome screen.
class Welcome : public AccountScreens {};

TEST_F(Welcome, PagesAndButtonsFollowTheScreen) {
    struct Case {
        ui::Size screen;
        double margin;
    };
    // The 480-point-tall screen expects an 11-point gap below the buttons, and the two taller
    // screens expect 40.
    const Case cases[] = {{{320, 480}, 11}, {{320, 568}, 40}, {{375, 667}, 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen.height);
        ui::Screen::setSize(c.screen);
        auto welcome = ui::make<SelectActionViewController>();
        show(welcome);
        const double w = c.screen.width, h = c.screen.height;
        // The pager is three screens wide and one screen tall, for example 960x480 on a 320x480
        // screen, and paging is on so that each swipe stops on a page.
        EXPECT_EQ(welcome->superView()->contentSize(), (ui::Size{3 * w, h}));
        EXPECT_TRUE(welcome->superView()->isPagingEnabled());
        for (int i = 0; i < 3; ++i) {
            auto picture =
                std::dynamic_pointer_cast<ui::ImageView>(welcome->superView()->subviews()[i]);
            ASSERT_TRUE(picture);
            // Page i starts at x = i * w, so on a 375-wide screen the pictures start at 0, 375 and
            // 750.
            EXPECT_EQ(picture->frame(), (ui::Rect{i * w, 0, w, h}));
            EXPECT_EQ(picture->imageName(), "wecome" + std::to_string(i));
            EXPECT_EQ(picture->contentMode(), ui::ContentMode::AspectFill);
            EXPECT_TRUE(picture->clipsToBounds());
        }
        for (const auto& button : {welcome->registerBtn(), welcome->loginBtn()}) {
            EXPECT_EQ(button->cornerRadius(), 25);
            EXPECT_EQ(button->borderWidth(), 1);
            EXPECT_EQ(button->borderColor(), ui::Color::rgb(0x25, 0x32, 0x38));
            // The margin is the distance from the screen's bottom edge to the button's maxY.
            EXPECT_EQ(h - button->frame().maxY(), c.margin);
        }
        EXPECT_EQ(welcome->buttomMarin(), c.margin);
        // The dot for the current page is 20 wide and the others are 10. The first page is current
        // when the screen opens.
        EXPECT_EQ(welcome->pageWidths(), (std::vector<double>{20, 10, 10}));
        for (const auto& dot : welcome->pageButtons()) {
            EXPECT_EQ(dot->cornerRadius(), 5);
            EXPECT_EQ(dot->borderWidth(), 0.8);
            EXPECT_EQ(dot->borderColor(), ui::Color::black());
        }
        EXPECT_EQ(welcome->pageButtons()[0]->frame().width(), 20);
        EXPECT_EQ(welcome->pageButtons()[0]->backgroundColor(), ui::Color::black());
        EXPECT_TRUE(ui::Application::shared().isStatusBarHidden());
        EXPECT_TRUE(navigation->isNavigationBarHidden());
    }
}

TEST_F(Welcome, TheDotsFollowThePageAndTheButtonsLeadOn) {
    auto welcome = ui::make<SelectActionViewController>();
    show(welcome);
    // dots() writes each dot as its width followed by B when it is filled black and W otherwise.
    // "20B 10W 10W " therefore means the first page is current.
    const auto dots = [&] {
        std::string out;
        for (const auto& dot : welcome->pageButtons()) {
            const bool black = dot->backgroundColor() == ui::Color::black();
            out += std::to_string(static_cast<int>(dot->frame().width())) + (black ? "B " : "W ");
        }
        return out;
    };
    EXPECT_EQ(dots(), "20B 10W 10W ");
    EXPECT_TRUE(person.expect("pages 1/3"));
    ASSERT_TRUE(person.swipe(driver::SwipeDirection::Left));
    ASSERT_TRUE(person.swipe(driver::SwipeDirection::Left));
    EXPECT_EQ(dots(), "10W 10W 20B ");
    EXPECT_TRUE(person.expect("image <wecome2>"));
    // The dots only show the page: they read as the page indicator, offer nothing to tap, and a
    // finger on them reaches the pager.
    EXPECT_TRUE(person.expect("pages 3/3"));
    EXPECT_THAT(person.screen(), Not(HasSubstr("页\"")));
    EXPECT_FALSE(person.tap("第1页"));
    // The hit test is made at the centre of the row that holds the dots, and it must land on the
    // pager rather than on a dot.
    const ui::Rect row = welcome->pageButtons()[0]->superview()->frame();
    EXPECT_EQ(ui::TouchDispatch::hitTest(row.center()), welcome->superView());
    ASSERT_TRUE(person.swipe(driver::SwipeDirection::Right));
    ASSERT_TRUE(person.swipe(driver::SwipeDirection::Right));
    EXPECT_EQ(dots(), "20B 10W 10W ");
    EXPECT_TRUE(person.expect("pages 1/3"));

    // Register pushes RegisterViewController and shows the navigation bar. Going back hides the
    // bar again, so the bar is hidden only on the welcome pages.
    ASSERT_TRUE(person.tap("注册"));
    EXPECT_TRUE(top<RegisterViewController>());
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    EXPECT_TRUE(person.expect("nav \"注册\""));
    ASSERT_TRUE(person.back());
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    ASSERT_TRUE(person.tap("登录"));
    EXPECT_TRUE(top<LoginViewController>());
    EXPECT_TRUE(person.expect("nav \"登录\""));
    ASSERT_TRUE(person.tap("忘记密码?"));
    auto reset = top<ForgetPwdViewController>();
    ASSERT_TRUE(reset);
    // The forgot-password link on the sign-in form opens the reset screen in kReset mode.
    EXPECT_EQ(reset->pwdType(), ForgetPwdViewController::kReset);
}

TEST_F(Welcome, TheSignedOutScreensStayUprightWhenThePhoneTurns) {
    launchApp();
    const ui::Size upright = ui::Screen::size();
    const auto stillUpright = [&] {
        EXPECT_EQ(ui::Application::shared().interfaceOrientation(),
                  ui::InterfaceOrientation::Portrait);
        EXPECT_EQ(ui::Screen::size(), upright);
    };
    // Each turn is followed by stillUpright, which expects the Portrait orientation and the screen
    // size measured before the first turn.
    ASSERT_TRUE(person.execute("turn landscape-left"));
    stillUpright();
    ASSERT_TRUE(person.swipe(driver::SwipeDirection::Left));
    EXPECT_TRUE(person.expect("image <wecome1>\npages 2/3\nbutton \"注册\"\nbutton \"登录\""));

    // The form keeps its fields above the keyboard, whichever way the phone is held.
    ASSERT_TRUE(person.tap("登录"));
    ASSERT_TRUE(person.execute("turn landscape-right"));
    stillUpright();
    ASSERT_TRUE(person.fill(LoginViewController::kPhoneTag, "13912345678"));
    ASSERT_TRUE(person.fill(LoginViewController::kPasswordTag, "tornivo123"));
    ASSERT_TRUE(person.execute("turn portrait"));
    ASSERT_TRUE(person.back());
    ASSERT_TRUE(person.execute("turn landscape-left"));
    stillUpright();
    ASSERT_TRUE(person.tap("注册"));
    // Here the result is only expected, not asserted, so a failed fill does not stop the final
    // upright check.
    EXPECT_TRUE(person.fill(RegisterViewController::kCodeTag, "123456"));
    stillUpright();
}

// SignIn launches the app and taps the sign-in button on the welcome page, then keeps the form
// that opened. It also answers push registration, so the User.php request that follows a
// successful sign-in gets a reply.
class SignIn : public AccountScreens {
  protected:
    SignIn() {
        launchApp();
        EXPECT_TRUE(person.tap("登录"));
        login = top<LoginViewController>();
        server.answer<protocol::user::kRegisterPush>();
    }
    // The password field is filled only when the password is non-empty. An empty password
    // therefore leaves the field untouched before the submit tap.
    void signInAs(const std::string& phone, const std::string& password) {
        ASSERT_TRUE(person.fill(LoginViewController::kPhoneTag, phone));
        if (!password.empty()) {
            ASSERT_TRUE(person.fill(LoginViewController::kPasswordTag, password));
        }
        ASSERT_TRUE(person.tap("立即登录"));
    }
    std::shared_ptr<LoginViewController> login;
};

TEST_F(SignIn, TheNumberIsCheckedFirst) {
    ASSERT_TRUE(login);
    // The most recent page-begin event reported to analytics must be the sign-in page.
    EXPECT_EQ(svc::Analytics::shared().pages(svc::Analytics::Event::Kind::PageBegin).back(),
              "登陆");
    struct Case {
        const char* phone;
        const char* message;
    };
    // The first case is an empty number, which gets its own message. Each rejected number differs
    // from the accepted 13912345678 in one way: ten digits, a leading 2, a trailing letter, or
    // twelve digits.
    const Case cases[] = {
        {"", "请填写手机号"},
        {"1391234567", "手机号格式不正确!"},
        {"23912345678", "手机号格式不正确!"},
        {"1391234567a", "手机号格式不正确!"},
        {"139123456789", "手机号格式不正确!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phone);
        login->userPhoneTF()->setText(c.phone);
        ASSERT_TRUE(person.tap("立即登录"));
        EXPECT_EQ(alertTitle(), c.message);
        closeAlert();
    }
    // After idle no request has gone out, so every one of these checks is made before anything is
    // sent.
    idle();
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(SignIn, ASignInStoresTheUserAndItsCodeAndSwapsTheRoot) {
    // A code stored before the sign-in goes out as access_code. It is then replaced by the code
    // from the reply record.
    core::UserDefaults::standard().setObject("retired", "accesscode");
    server.answer<protocol::login::kSignIn>(kUserRecord);
    signInAs("13912345678", "");  // an empty password goes as it is
    // Two requests are expected: the sign-in itself and the push registration that follows it.
    ASSERT_TRUE(sent(2));
    const auto login2 = requestsTo("Login.php");
    ASSERT_EQ(login2.size(), 1u);
    EXPECT_THAT(
        login2[0].fields,
        UnorderedElementsAreArray(Fields{
            {"type", "2"}, {"uMark", "13912345678"}, {"uPsd", ""}, {"access_code", "retired"}}));
    EXPECT_TRUE(signedIn());
    EXPECT_EQ(UserInfo::shareInstance().uID(), "42");
    EXPECT_EQ(core::UserDefaults::standard().stringForKey("accesscode"), "a1b2c3");
    // Each entry is the user id followed by the provider: one sign-in for user 42.
    EXPECT_EQ(analyticsSignIns(), std::vector<std::string>{"42 Tornivo"});
    // The push identifier goes with the new code.
    const auto push = requestsTo("User.php");
    ASSERT_EQ(push.size(), 1u);
    EXPECT_EQ(push[0].field("type"), "14");
    EXPECT_EQ(push[0].field("uId"), "42");
    EXPECT_EQ(push[0].field("access_code"), "a1b2c3");
    // The root is checked only after half a second, and the first tab must be selected.
    harness.runFor(0.5);
    EXPECT_TRUE(std::dynamic_pointer_cast<BasisTabBarController>(window->rootViewController()));
    EXPECT_TRUE(person.expect("tab \"加工库\" [selected]"));
}

TEST_F(SignIn, ARefusedSignInShowsItsOwnMessages) {
    struct Case {
        nlohmann::json reply;
        std::optional<std::string> message;
    };
    // Besides the rounding, this table shows that a retryAfter that is not a number, such as
    // "soon", falls back to 1 minute. Code 404 shows nothing even with TOO MANY TRIES, so the wait
    // message needs code 500.
    const Case cases[] = {
        {{{"code", -1}, {"msg", "ALREADY EXIST"}}, "该手机号已经注册"},
        {{{"code", -1}, {"msg", "NOT EXIST"}}, "该手机号还没有注册"},
        {{{"code", 500}, {"msg", "FAIL"}}, "手机号或者密码不正确"},
        {{{"code", 500}, {"msg", "ERROR"}}, std::nullopt},
        {{{"code", 404}, {"msg", "FAIL"}}, std::nullopt},
        // The server's wait after too many wrong passwords, in whole minutes rounded up.
        {{{"code", 500}, {"msg", "TOO MANY TRIES"}, {"data", {{"retryAfter", 60}}}},
         "尝试次数过多,请1分钟后再试"},
        {{{"code", 500}, {"msg", "TOO MANY TRIES"}, {"data", {{"retryAfter", 61}}}},
         "尝试次数过多,请2分钟后再试"},
        {{{"code", 500}, {"msg", "TOO MANY TRIES"}, {"data", {{"retryAfter", 900}}}},
         "尝试次数过多,请15分钟后再试"},
        {{{"code", 500}, {"msg", "TOO MANY TRIES"}, {"data", {{"retryAfter", "soon"}}}},
         "尝试次数过多,请1分钟后再试"},
        {{{"code", 404}, {"msg", "TOO MANY TRIES"}, {"data", {{"retryAfter", 60}}}}, std::nullopt},
    };
    // sent() is given a running total, so count grows by one per case: a refused sign-in sends
    // only its own request and no push registration.
    size_t count = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.dump());
        server.setReply<protocol::login::kSignIn>(FakeReply::json(c.reply));
        signInAs("13912345678", "wrongpass");
        ASSERT_TRUE(sent(++count));
        EXPECT_EQ(alertTitle(), c.message);
        closeAlert();
        EXPECT_FALSE(signedIn());
        // After each refusal nobody is signed in and the same form stays on top, so the next case
        // types into the same fields.
        EXPECT_EQ(top<LoginViewController>(), login);
    }
    // A 502 with a plain-text body raises the connection-error alert rather than any reply-based
    // message.
    server.setReply<protocol::login::kSignIn>(FakeReply::raw("oops", "text/plain", 502));
    signInAs("13912345678", "wrongpass");
    ASSERT_TRUE(sent(++count));
    EXPECT_EQ(alertTitle(), "网络连接错误!");
    closeAlert();
    net::Reachability::shared().setStatus(net::NetworkStatus::NotReachable);
    signInAs("13912345678", "wrongpass");
    EXPECT_EQ(alertTitle(), "没有网络!");
    // With no network, the no-network alert appears and the phone number typed earlier is still in
    // the field.
    EXPECT_EQ(login->userPhoneTF()->text(), "13912345678");  // nothing typed is lost
}

// QQSignIn builds on SignIn, so the sign-in form is already on top. It configures sharing,
// registers the QQ handler with kQQKey, and makes the QQ login succeed with kQQAccount.
class QQSignIn : public SignIn {
  protected:
    QQSignIn() {
        auto& share = svc::Share::shared();
        share.configure("share-app-key");
        share.setQQHandler({"1104123456", kQQKey, "http://127.0.0.1"});
        share.setLoginAnswer("qq", svc::Share::LoginAnswer::success(kQQAccount));
    }
    // The record is a copy of kUserRecord with user 77, uType 1003 and access code qqcode. tagged
    // sets isuAdded, which decides whether the sign-in completes at once or the tag picker opens
    // first.
    static protocol::UserRecord qqRecord(bool tagged) {
        auto data = kUserRecord;
        data.userId = "77";
        data.uType = 1003;
        data.accessCode = "qqcode";
        data.isuAdded = tagged;
        return data;
    }
};

TEST_F(QQSignIn, AnAccountWithTagsIsSignedInWithTheTokenQQIssued) {
    server.answer<protocol::login::kQQSignIn>(qqRecord(true));
    ASSERT_TRUE(person.tap("QQ登录"));
    // Two requests are expected: the QQ sign-in on Login.php and the push registration.
    ASSERT_TRUE(sent(2));
    const auto qq = requestsTo("Login.php");
    ASSERT_EQ(qq.size(), 1u);
    const std::string pushId = svc::PushService::shared().registrationID();
    ASSERT_FALSE(pushId.empty());
    // The QQ sign-in sends type 3. It carries the push registration id read above and the
    // HMAC-SHA256 of the openid keyed with kQQKey.
    EXPECT_THAT(qq[0].fields, UnorderedElementsAreArray(Fields{
                                  {"type", "3"},
                                  {"uType", "1003"},
                                  {"uMark", "QQOPENID0001"},
                                  {"uName", "车工小张"},
                                  {"uIcon", "http://q.example/a.png"},
                                  {"uJGCommonRegId", pushId},
                                  {"uDeviceType", "1"},
                                  {"accessToken", svc::hmacSha256Hex(kQQKey, "QQOPENID0001")}}));
    EXPECT_TRUE(signedIn());
    EXPECT_EQ(UserInfo::shareInstance().uID(), "77");
    // The provider recorded for a QQ sign-in differs from the phone sign-in's.
    EXPECT_EQ(analyticsSignIns(), std::vector<std::string>{"77 Tornivo__QQ"});
    EXPECT_EQ(core::UserDefaults::standard().stringForKey("accesscode"), "qqcode");
    EXPECT_EQ(requestsTo("User.php").size(), 1u);
}

TEST_F(QQSignIn, AFirstSignInGoesOnToTheTagsAndSignsInOnceTheyAreSaved) {
    server.answer<protocol::login::kQQSignIn>(qqRecord(false));
    // Two tags are offered, and the test later picks the one with id 2.
    server.answer<protocol::issue::kTags>(
        {.issues = {{.isuId = 5, .isuName = "车工"}, {.isuId = 2, .isuName = "数控"}}});
    ASSERT_TRUE(person.tap("QQ登录"));
    ASSERT_TRUE(sent(2));
    auto picker = top<RegisterAddTagViewController>();
    ASSERT_TRUE(picker);
    // The picker gets the OtherLogin operation, login type 101, user 77 and the reply record. The
    // user is not signed in yet, but qqcode is already stored, and no push registration has been
    // sent.
    EXPECT_EQ(picker->operationType(), TagOperation::OtherLogin);
    EXPECT_EQ(picker->loginType(), 101);
    EXPECT_EQ(picker->userID(), "77");
    EXPECT_EQ(picker->userDict(), account_test::kept(qqRecord(false)));
    EXPECT_FALSE(signedIn());
    EXPECT_EQ(core::UserDefaults::standard().stringForKey("accesscode"), "qqcode");
    EXPECT_TRUE(requestsTo("User.php").empty());

    server.answer<protocol::issue::kSaveUserTags>();
    ASSERT_TRUE(person.tap("数控"));
    ASSERT_TRUE(person.tap("完成"));
    ASSERT_TRUE(sent(3));
    const auto save = server.lastRequest();
    EXPECT_EQ(save.field("type"), "3");
    EXPECT_EQ(save.field("uId"), "77");
    // isuIds is the chosen ids as a JSON array pretty-printed with a two-space indent. Picking
    // only id 2 gives "[\n  2\n]".
    EXPECT_EQ(save.field("isuIds"), "[\n  2\n]");
    EXPECT_EQ(save.field("access_code"), "qqcode");
    // Saving the tags completes the sign-in, and it is recorded once in analytics.
    EXPECT_TRUE(signedIn());
    EXPECT_EQ(analyticsSignIns(), std::vector<std::string>{"77 Tornivo__QQ"});
}

TEST_F(QQSignIn, ACancelledOrIncompleteQQSignInSendsNothing) {
    // A cancelled QQ login and a failed one both end silently, with no alert.
    svc::Share::shared().setLoginAnswer("qq", svc::Share::LoginAnswer::cancelled());
    ASSERT_TRUE(person.tap("QQ登录"));
    svc::Share::shared().setLoginAnswer("qq", svc::Share::LoginAnswer::failed());
    ASSERT_TRUE(person.tap("QQ登录"));
    EXPECT_EQ(alertTitle(), std::nullopt);

    // Each of these accounts has a gap: an empty icon, a blank nickname, or the openid "(null)".
    // Each one raises the QQ failure alert and sends nothing.
    for (const auto& account :
         {svc::Share::Account{"QQOPENID0001", "车工小张", ""},
          svc::Share::Account{"QQOPENID0001", "   ", "http://q.example/a.png"},
          svc::Share::Account{"(null)", "车工小张", "http://q.example/a.png"}}) {
        svc::Share::shared().setLoginAnswer("qq", svc::Share::LoginAnswer::success(account));
        ASSERT_TRUE(person.tap("QQ登录"));
        EXPECT_EQ(alertTitle(), "QQ登录失败,请重试!");
        closeAlert();
    }
    idle();
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_FALSE(signedIn());
}

TEST_F(QQSignIn, ARefusedQQSignInShowsTheReplysMessage) {
    // A QQ refusal with code 500 and msg FAIL shows the same alert as the SMS check's FAIL, and
    // the sign-in form stays on top.
    server.setReply<protocol::login::kQQSignIn>(FakeReply::json({{"code", 500}, {"msg", "FAIL"}}));
    ASSERT_TRUE(person.tap("QQ登录"));
    ASSERT_TRUE(sent(1));
    EXPECT_EQ(alertTitle(), "请求参数不正确");
    EXPECT_FALSE(signedIn());
    EXPECT_EQ(top<LoginViewController>(), login);
}

}  // namespace
