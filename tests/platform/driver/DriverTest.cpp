#include <gmock/gmock.h>

#include <any>
#include <sstream>
#include <thread>

#include "platform/core/Clock.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/driver/Driver.h"
#include "platform/driver/Script.h"
#include "platform/media/AudioSession.h"
#include "platform/net/Reachability.h"
#include "platform/services/KeyboardManager.h"
#include "platform/services/Output.h"
#include "platform/services/Share.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "support/Harness.h"
#include "tests/platform/driver/DriverFixture.h"
#include "tests/platform/driver/FlowScreens.h"

namespace {

using driver::Driver;
using ::testing::HasSubstr;
using ::testing::Not;

// An app that records the pushes the system hands it.
class PushRecorder : public ui::ApplicationDelegate {
  public:
    std::vector<core::Json> payloads;
    void didReceiveRemoteNotification(
        const core::Json& payload, std::function<void(ui::BackgroundFetchResult)> done) override {
        payloads.push_back(payload);
        if (done) {
            done(ui::BackgroundFetchResult::NewData);
        }
    }
};

using DriverTest = DriverFixture;

// The screen texts here document the format.
TEST_F(DriverTest, DrivesTabsStacksAFormOnTheKeypadAPopupAlertsAndAModal) {
    flow::App app;
    EXPECT_EQ(screen(),
              "nav \"加工库\"\n"
              "  button \"编辑\"\n"
              "row \"矩形螺纹\"\n"
              "row \"梯形螺纹\"\n"
              "row \"圆弧螺纹\"\n"
              "tab \"加工库\" [selected]\n"
              "tab \"消息\" [badge 3]\n");

    // A row pushes its form, which hides the tab bar; the fields take the app's keypad.
    run("tap 梯形螺纹");
    EXPECT_EQ(run("fill #101 12.5"), "#101 holds \"12.5\"");
    EXPECT_EQ(screen(),
              "nav \"梯形螺纹\"\n"
              "  back \"加工库\"\n"
              "  button \"选择\"\n"
              "label \"大径\"\n"
              "field #101 \"12.5\" [focused]\n"
              "label \"螺距\"\n"
              "field #102 placeholder \"请输入数据\"\n"
              "button \"生成代码\"\n"
              "button \"保存\"\n"
              "label \"新版本可用\"\n"
              "button \"提交\" [disabled]\n"
              "keypad \"1\" \"2\" \"3\" \"4\" \"5\" \"6\" \"7\" \"8\" \"9\" \"·\" \"0\" <kbDelete> "
              "\"换行\"\n");
    // Filling again deletes key by key first.
    EXPECT_EQ(run("fill #101 7"), "#101 holds \"7\"");

    // An alert, tapped away.
    run("tap 生成代码");
    EXPECT_THAT(screen(), HasSubstr("alert \"请输入螺距\"\n  action \"确定\"\nnav \"梯形螺纹\"\n"));
    run("tap 确定");
    EXPECT_THAT(screen(), Not(HasSubstr("alert")));
    run("fill #102 2");
    run("tap 生成代码");
    run("expect label \"大径 7 螺距 2\"");

    // The popup window with its picker; an alert above it covers its buttons.
    run("tap 选择");
    EXPECT_EQ(run("select 0 选择代码类型"), "wheel 0 on \"选择代码类型\"");
    run("tap 确定");
    EXPECT_EQ(screen(),
              "alert \"请选择代码类型或数控系统!\"\n"
              "  action \"确定\"\n"
              "popup\n"
              "  picker\n"
              "    wheel 0: *\"选择代码类型\" \"生成G代码\" ...\n"
              "    wheel 1: \"选择数控系统\" *\"GSK或FANUC\" \"SIEMENS\"\n"
              "  button \"取消\"\n"
              "  button \"确定\"\n"
              "nav \"梯形螺纹\"\n"
              "  back \"加工库\"\n"
              "  button \"选择\"\n"
              "label \"大径\"\n"
              "field #101 \"7\"\n"
              "label \"螺距\"\n"
              "field #102 \"2\"\n"
              "button \"生成代码\"\n"
              "label \"大径 7 螺距 2\"\n"
              "button \"保存\"\n"
              "label \"新版本可用\"\n"
              "button \"提交\" [disabled]\n");
    EXPECT_EQ(refuse("tap 确定#2"),
              "cannot tap \"确定\"#2: covered by alert \"请选择代码类型或数控系统!\"");
    run("tap 确定");  // the alert's, the front-most
    run("select 1 GSK或FANUC");
    run("select 0 2");
    run("tap 确定");  // now the popup's
    EXPECT_THAT(screen(), Not(HasSubstr("popup")));
    run("expect label \"已选: 生成宏代码\"");

    // Back to the list, then the other tab.
    run("back");
    run("expect tab \"加工库\" [selected]");
    run("tap 消息");
    run("expect tab \"消息\" [selected] [badge 3]");

    // A modal with a field on the system keyboard; it covers the tab bar.
    run("tap 写消息");
    run("fill #201 Hello");
    run("type \", world\"");
    EXPECT_EQ(screen(),
              "nav \"写消息\"\n"
              "  button \"关闭\"\n"
              "field #201 \"Hello, world\" [focused]\n"
              "keyboard\n");
    run("tap 关闭");
    run("expect button \"写消息\"");
    run("expect tab \"消息\" [selected]");
}

TEST_F(DriverTest, FillBringsAFieldScrolledAwayOrUnderTheKeypadInSight) {
    auto stack = ui::make<ui::NavigationController>(ui::make<flow::LongFormScreen>());
    auto window = ui::make<ui::Window>();
    window->setRootViewController(stack);
    window->makeKeyAndVisible();
    run("fill #101 1");
    EXPECT_THAT(screen(), Not(HasSubstr("#109")));
    run("fill #106 6");  // in the form's frame, but under the keypad
    run("fill #109 9");  // below the form's frame
    run("expect field #109 \"9\" [focused]");
    EXPECT_THAT(screen(), Not(HasSubstr("#101")));  // scrolled away, and kept its text
    run("fill #101 11");
    run("expect field #101 \"11\" [focused]");
    run("expect field #106 \"6\"");
}

TEST_F(DriverTest, BackSwipeAndBackButtonPop) {
    flow::App app;
    run("tap 矩形螺纹");
    run("swipe right");
    run("expect row \"矩形螺纹\"");
    run("tap 圆弧螺纹");
    run("back");
    run("expect row \"圆弧螺纹\"");
    EXPECT_EQ(refuse("back"), "cannot go back: no back button on screen");
}

TEST_F(DriverTest, RefusesInOneLineWhatAFingerCannotDo) {
    flow::App app;
    run("tap 矩形螺纹");
    const std::pair<const char*, const char*> cases[] = {
        {"tap 保存", "cannot tap \"保存\": covered by label \"新版本可用\""},
        {"tap 提交", "cannot tap \"提交\": disabled"},
        {"tap 删除", "cannot tap \"删除\": hidden"},
        {"tap 看不见", "cannot tap \"看不见\": outside its container"},
        {"tap 没有这个", "cannot tap \"没有这个\": not on screen"},
        {"tap 大径", "cannot tap \"大径\": nothing there responds to a tap"},
        {"tap #999", "cannot tap #999: not on screen"},
        {"fill #999 1", "cannot fill #999: no text field with that tag on screen"},
        {"expect 圆弧螺纹", "expected \"圆弧螺纹\" on screen"},
        {"select 0 1", "cannot select: no picker on screen"},
        {"swipe sideways",
         "swipe takes up or down, an optional #TAG or name and an optional side (left or "
         "right), or left or right, an optional #TAG or name, an optional distance (points, or "
         "N% of the width) and an optional time (SECONDSs)"},
        {"swipe left #3 right",
         "swipe takes up or down, an optional #TAG or name and an optional side (left or "
         "right), or left or right, an optional #TAG or name, an optional distance (points, or "
         "N% of the width) and an optional time (SECONDSs)"},
        // Endless and absurd waits would hang the script.
        {"wait inf", "wait takes 0 to 3600 seconds, not inf"},
        {"wait 1e9", "wait takes 0 to 3600 seconds, not 1e+09"},
        {"wait -1", "wait takes 0 to 3600 seconds, not -1"},
        {"wait nan", "wait takes 0 to 3600 seconds, not nan"},
        {"wait soon", "wait takes a number of seconds"},
        {"jump", "unknown command \"jump\" (help lists the commands)"},
    };
    for (const auto& [command, message] : cases) {
        EXPECT_EQ(refuse(command), message) << command;
    }
    EXPECT_THAT(screen(), Not(HasSubstr("看不见")));
    EXPECT_THAT(screen(), Not(HasSubstr("删除")));
}

// An app's own widget: one describe() and it reads, aims and nests like the platform's.
class StarRating : public ui::Control {
  public:
    int stars = 3;

  protected:
    explicit StarRating(ui::Rect frame) : Control(frame) {
        setAccessibilityLabel("评分");
        addTarget(ui::ControlEvent::TouchUpInside, [this](ui::Control&) { ++stars; });
    }
    void describe(ui::ScreenWriter& out, const ui::ScreenPlace& at) const override {
        if (!at.onScreen()) {
            return out.container(*this, at);
        }
        auto& node =
            out.line(*this, at, ui::kindLine("stars", *this) + " " + std::to_string(stars) + "/5");
        ui::ScreenWriter::aim(node, *this, at.visible, {accessibilityLabel()}, true, isEnabled());
    }
};

class RatedRows : public ui::TableViewDataSource {
  public:
    int numberOfRowsInSection(ui::TableView&, int) override { return 1; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                             ui::IndexPath) override {
        auto cell = ui::make<ui::TableViewCell>();
        cell->textLabel()->setText("好评");
        auto rating = ui::make<StarRating>(ui::Rect{250, 5, 100, 30});
        rating->stars = 4;
        cell->contentView()->addSubview(rating);
        return cell;
    }
};

TEST_F(DriverTest, AWidgetOfTheAppDescribesItselfInOneFunction) {
    auto root = ui::make<ui::ViewController>();
    auto rating = ui::make<StarRating>(ui::Rect{20, 100, 100, 30});
    rating->setTag(7);
    root->view()->addSubview(rating);
    auto rows = std::make_shared<RatedRows>();
    auto table = ui::make<ui::TableView>(ui::Rect{0, 200, 375, 300});
    table->setDataSource(rows);
    root->view()->addSubview(table);
    auto window = ui::make<ui::Window>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();

    EXPECT_EQ(screen(),
              "stars #7 3/5\n"
              "row \"好评\"\n"
              "  stars 4/5\n");  // an element of its own: under the row, not on its line
    run("tap 评分");
    run("tap #7");
    EXPECT_EQ(rating->stars, 5);
    rating->setHidden(true);
    EXPECT_EQ(refuse("tap 评分#2"), "cannot tap \"评分\"#2: there is only 1 on screen");
}

TEST_F(DriverTest, ScriptStopsAtTheFirstFailingLine) {
    flow::App app;
    std::istringstream script(
        "# open a form and look for something that is not there\n"
        "\n"
        "tap 矩形螺纹\n"
        "expect nav \"矩形螺纹\"\n"
        "  expect 公差\n"
        "back\n");
    std::ostringstream echo;
    const auto outcome = driver::Script::run(driver_, script, &echo);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.line, 5);
    EXPECT_EQ(outcome.summary(), "line 5: expected \"公差\" on screen");
    EXPECT_THAT(screen(), HasSubstr("nav \"矩形螺纹\""));  // `back` never ran
    EXPECT_THAT(echo.str(), HasSubstr("> expect 公差\nfailed: expected \"公差\" on screen\n"));

    std::istringstream quits("back\nquit\ntap 矩形螺纹\n");
    const auto done = driver::Script::run(driver_, quits);
    EXPECT_EQ(done.status, 0);
    EXPECT_TRUE(done.quit);
    EXPECT_TRUE(driver_.quitRequested());
    EXPECT_THAT(screen(), HasSubstr("row \"矩形螺纹\""));
}

TEST_F(DriverTest, SelectedProgramTextOffersTheEditMenuAndItsItems) {
    auto stack = ui::make<ui::NavigationController>(ui::make<flow::ProgramScreen>());
    auto window = ui::make<ui::Window>();
    window->setRootViewController(stack);
    window->makeKeyAndVisible();
    // The text view shows the lines in sight (the fourth one in part).
    EXPECT_EQ(screen(),
              "nav \"查看代码\"\n"
              "textview\n"
              "  | T0707\n"
              "  | S500 M3\n"
              "  | G00 X30 Z5\n"
              "  | G32 Z-20 F2\n");

    run("hold G00 X30 Z5");
    EXPECT_THAT(screen(), HasSubstr("menu \"拷贝\" \"全选\" \"粘贴到剪切板\"\n"));
    run("tap 拷贝");
    EXPECT_EQ(ui::Pasteboard::general().string(), "G00");
    EXPECT_THAT(screen(), Not(HasSubstr("menu")));

    run("hold S500 M3");
    run("tap 粘贴到剪切板");
    EXPECT_EQ(ui::Pasteboard::general().string(),
              "T0707\nS500 M3\nG00 X30 Z5\nG32 Z-20 F2\nG00 X32\nM30\n");

    // A tap takes a selection and its menu away; nothing is offered without a selection.
    run("hold G32 Z-20 F2");
    run("tap T0707");
    EXPECT_THAT(screen(), Not(HasSubstr("menu")));
    EXPECT_EQ(refuse("tap 拷贝"), "cannot tap \"拷贝\": not on screen");
}

// Records what a field is asked to take.
class ChangeRecorder : public ui::TextFieldDelegate {
  public:
    std::vector<std::string> replacements;
    bool textFieldShouldChangeCharacters(ui::TextField&, ui::Range,
                                         const std::string& replacement) override {
        replacements.push_back(replacement);
        return true;
    }
};

// A field held offers the edit menu: paste what another app put on the pasteboard (asking the
// field's delegate, as typing does), select all, then cut or copy; with nothing to offer, no menu.
TEST_F(DriverTest, AHeldFieldOffersToPasteWhatAnotherAppCopied) {
    flow::App app;
    run("tap 梯形螺纹");
    auto field = std::dynamic_pointer_cast<ui::TextField>(
        app.tabs->selectedViewController()->view()->window()->viewWithTag(101));
    ASSERT_TRUE(field);
    auto recorder = std::make_shared<ChangeRecorder>();
    field->setDelegate(recorder);

    ui::Pasteboard::general().clear();
    EXPECT_EQ(run("pasteboard"), "pasteboard: empty");
    run("hold #101");
    EXPECT_THAT(screen(), HasSubstr("field #101 placeholder \"请输入数据\" [focused]"));
    EXPECT_THAT(screen(), Not(HasSubstr("menu")));

    run("pasteboard 0");
    run("hold #101");
    EXPECT_THAT(screen(), HasSubstr("menu \"粘贴\"\n"));
    run("tap 粘贴");
    EXPECT_THAT(screen(), HasSubstr("field #101 \"0\" [focused]"));
    EXPECT_THAT(screen(), Not(HasSubstr("menu")));
    EXPECT_THAT(recorder->replacements, ::testing::ElementsAre("0"));

    run("pasteboard \"12.5\"");
    run("hold #101");
    EXPECT_THAT(screen(), HasSubstr("menu \"粘贴\" \"选择\" \"全选\"\n"));
    run("tap 全选");
    EXPECT_THAT(screen(), HasSubstr("menu \"剪切\" \"拷贝\" \"粘贴\"\n"));
    run("tap 粘贴");
    EXPECT_THAT(screen(), HasSubstr("field #101 \"12.5\" [focused]"));
    run("hold #101");
    run("tap 全选");
    run("tap 剪切");
    EXPECT_THAT(screen(), HasSubstr("field #101 placeholder"));
    EXPECT_EQ(run("pasteboard"), "pasteboard: \"12.5\"");
    // Typing puts the menu away.
    run("hold #101");
    run("type 7");
    EXPECT_THAT(screen(), Not(HasSubstr("menu")));

    // What a whole program would print is cut short.
    run("pasteboard " + std::string(250, 'X'));
    EXPECT_EQ(run("pasteboard"),
              "pasteboard: \"" + std::string(200, 'X') + "\" ... (250 characters)");
    EXPECT_THAT(refuse("pasteboard \"open"), HasSubstr("pasteboard takes a text"));
}

// Takes at most `most` characters, and records what it was asked to take.
class BoundedText : public ui::TextViewDelegate {
  public:
    size_t most = 10;
    std::vector<std::string> asked;
    bool textViewShouldChangeText(ui::TextView& view, ui::Range range,
                                  const std::string& text) override {
        asked.push_back(text);
        return ui::characterCount(view.text()) - range.length + ui::characterCount(text) <= most;
    }
};

// A text box that can be edited is held as a field is: it takes the focus and offers the same
// menu, and a paste asks its delegate as typing does; a keyboard manager's tap outside the editing
// leaves it be. One that cannot be edited keeps its own menu.
TEST_F(DriverTest, AHeldTextBoxIsEditedAsAFieldIs) {
    auto& keyboardManager = svc::KeyboardManager::shared();
    keyboardManager.setEnable(true);
    keyboardManager.setShouldResignOnTouchOutside(true);
    auto owner = ui::make<ui::ViewController>();
    auto window = ui::make<ui::Window>();
    window->setRootViewController(ui::make<ui::NavigationController>(owner));
    window->makeKeyAndVisible();
    auto box = ui::make<ui::TextView>(ui::Rect{20, 100, 335, 120});
    box->setTag(301);
    auto bounded = std::make_shared<BoundedText>();
    box->setDelegate(bounded);
    owner->view()->addSubview(box);

    // Held where it holds no text, it takes the focus and offers what another app copied.
    run("pasteboard 车外圆");
    run("hold #301");
    const std::string held = screen();
    EXPECT_THAT(held, HasSubstr("menu \"粘贴\"\n"));
    EXPECT_THAT(held, HasSubstr("textview #301 [focused] [editable]\n"));
    run("tap 粘贴");
    EXPECT_EQ(box->text(), "车外圆");
    EXPECT_THAT(bounded->asked, ::testing::ElementsAre("车外圆"));
    run("hold 车外圆");
    EXPECT_THAT(screen(), HasSubstr("menu \"粘贴\" \"选择\" \"全选\"\n"));
    run("tap 全选");
    EXPECT_THAT(screen(), HasSubstr("menu \"剪切\" \"拷贝\" \"粘贴\"\n"));
    run("tap 剪切");
    EXPECT_EQ(box->text(), "");
    EXPECT_EQ(run("pasteboard"), "pasteboard: \"车外圆\"");

    // Past what the delegate takes, a paste is refused whole, as a typed key would be.
    run("pasteboard 一二三四五六七八九十甲");
    run("hold #301");
    run("tap 粘贴");
    EXPECT_EQ(box->text(), "");
    EXPECT_EQ(bounded->asked.back(), "一二三四五六七八九十甲");
    run("type 车刀");
    run("hold 车刀");
    run("tap 选择");
    run("tap 拷贝");
    EXPECT_EQ(run("pasteboard"), "pasteboard: \"车刀\"");

    // Read-only, it selects the word held and offers nothing to paste.
    box->setEditable(false);
    box->setText("G00 X30");
    run("hold G00 X30");
    EXPECT_THAT(screen(), HasSubstr("menu \"拷贝\" \"全选\"\n"));
    run("tap 拷贝");
    EXPECT_EQ(run("pasteboard"), "pasteboard: \"G00\"");
    EXPECT_THAT(screen(), Not(HasSubstr("[focused]")));
}

// A fill or a typing that the keypad cannot make whole is refused before a key is pressed: the
// field keeps its text (a fill used to clear it and type up to the missing key).
TEST_F(DriverTest, WhatTheKeypadCannotTypeLeavesTheFieldAsItWas) {
    flow::App app;
    run("tap 梯形螺纹");
    run("fill #101 12.5");
    EXPECT_EQ(refuse("fill #101 13a"), "cannot fill #101: the keypad has no key \"a\"");
    EXPECT_EQ(refuse("type 7\\n"), "cannot type: the keypad has no return key");
    run("expect field #101 \"12.5\" [focused]");
}

// Words in quotes are read as one text wherever a command takes them, the empty one too.
TEST_F(DriverTest, QuotedWordsAreReadAsOneTextInEveryCommand) {
    auto& share = svc::Share::shared();
    share.configure("SHARE-APP-KEY");
    share.setQQHandler({"1234567890", "QQ-SECRET-KEY", "http://tornivo.example"});
    run("qq ok OPENID42 \"车工 老王\" \"\"");
    std::optional<svc::Share::LoginResponse> signedIn;
    share.login("qq", nullptr, [&](const svc::Share::LoginResponse& r) { signedIn = r; });
    harness.runFor(0);
    ASSERT_TRUE(signedIn && signedIn->ok());
    EXPECT_EQ(signedIn->account->name, "车工 老王");
    EXPECT_EQ(signedIn->account->iconURL, "");

    const std::pair<const char*, const char*> refused[] = {
        {"qq ok OPENID \"车工 \"\"\"", "qq takes ok OPENID NAME AVATAR_URL, cancel or fail"},
        {"qq ok OPENID \"车工", "qq takes ok OPENID NAME AVATAR_URL, cancel or fail"},
        {"qq \"ok\" OPENID 车工 \"\"", "qq takes ok OPENID NAME AVATAR_URL, cancel or fail"},
        {"pick \"photo.png\"#2", "pick takes a file (in quotes, closed)"},
        {"fill #101 \"12.5\" 3",
         "fill: an unclosed quote, or more after it, in \"\\\"12.5\\\" 3\""},
    };
    for (const auto& [command, message] : refused) {
        EXPECT_EQ(refuse(command), message) << command;
    }
}

// With the keypad up a sideways swipe runs above it, as long and as fast as it says.
TEST_F(DriverTest, ASidewaysSwipeAboveTheKeypadKeepsItsLengthAndTime) {
    flow::App app;
    run("tap 梯形螺纹");
    run("fill #101 5");
    std::vector<double> moved;
    std::vector<double> speeds;
    auto pan = ui::make<ui::PanGestureRecognizer>();
    pan->addTarget([&](ui::GestureRecognizer& recognizer) {
        auto& p = static_cast<ui::PanGestureRecognizer&>(recognizer);
        if (p.state() == ui::GestureRecognizer::State::Ended) {
            moved.push_back(p.translationInView(nullptr).x);
            speeds.push_back(p.velocityInView(nullptr).x);
        }
    });
    app.tabs->selectedViewController()->view()->window()->addGestureRecognizer(pan);
    run("swipe left 50");
    run("swipe left 1s");
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_DOUBLE_EQ(moved[0], -50);
    EXPECT_DOUBLE_EQ(moved[1], -355);
    EXPECT_NEAR(speeds[1], -355, 5);
}

TEST_F(DriverTest, NetworkAndPushReachTheirServicesAndPickItsHandler) {
    run("network wwan");
    EXPECT_EQ(net::Reachability::shared().currentReachabilityStatus(),
              net::NetworkStatus::ReachableViaWWAN);
    run("network none");
    EXPECT_FALSE(net::Reachability::shared().isReachable());

    struct Capture {
        std::vector<std::string> lines;
        Capture() {
            svc::setOutput([this](const std::string& line) { lines.push_back(line); });
        }
        ~Capture() { svc::setOutput({}); }
    } noticed;
    auto app = std::make_shared<PushRecorder>();
    ui::Application::shared().setDelegate(app);
    ui::Application::shared().enterBackground();
    EXPECT_EQ(refuse("push {}"), "push: not delivered, the app has not registered for pushes");
    ui::Application::shared().registerForRemoteNotifications();
    run("push {\"aps\":{\"alert\":\"新回复\"}}");
    ASSERT_EQ(app->payloads.size(), 1u);
    EXPECT_EQ(app->payloads[0]["aps"]["alert"], "新回复");
    EXPECT_EQ(noticed.lines,
              std::vector<std::string>{"notification received: \"新回复\" with sound"});

    EXPECT_EQ(refuse("pick photo.jpg"), "pick: no picker is open");
    std::vector<std::string> picked;
    driver_.setHandler("pick", [&picked](const std::string& file) {
        picked.push_back(file);
        return driver::Result::success();
    });
    run("pick photo.jpg");
    EXPECT_EQ(picked, std::vector<std::string>{"photo.jpg"});

    const std::pair<const char*, const char*> errors[] = {
        {"push not json", "push takes a JSON payload"},
        {"network 4g", "network takes wifi, wwan or none"},
        {"pick", "pick takes a file"},
    };
    for (const auto& [command, message] : errors) {
        EXPECT_EQ(refuse(command), message) << command;
    }
    EXPECT_EQ(app->payloads.size(), 1u);
}

TEST_F(DriverTest, APersonTurnsThePhonePullsTheHeadphonesAndPressesHome) {
    flow::App app;
    auto& device = ui::Device::current();
    device.beginGeneratingDeviceOrientationNotifications();
    run("turn face-up");
    EXPECT_EQ(device.orientation(), ui::DeviceOrientation::FaceUp);
    run("turn landscape-left");
    EXPECT_EQ(device.orientation(), ui::DeviceOrientation::LandscapeLeft);
    EXPECT_EQ(refuse("turn sideways"),
              "turn takes portrait, upside-down, landscape-left, landscape-right, face-up or "
              "face-down");
    device.endGeneratingDeviceOrientationNotifications();

    std::vector<media::RouteChangeReason> routes;
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        media::kAudioSessionRouteChangeNotification, [&](const core::Notification& n) {
            routes.push_back(std::any_cast<media::RouteChange>(n.object).reason);
        });
    run("headphones in");
    run("headphones out");
    harness.runFor(0.1);
    EXPECT_EQ(routes, (std::vector<media::RouteChangeReason>{
                          media::RouteChangeReason::NewDeviceAvailable,
                          media::RouteChangeReason::OldDeviceUnavailable}));
    EXPECT_EQ(refuse("headphones maybe"), "headphones takes in or out");

    auto& application = ui::Application::shared();
    run("app background");
    EXPECT_EQ(application.applicationState(), ui::ApplicationState::Background);
    run("app foreground");
    EXPECT_EQ(application.applicationState(), ui::ApplicationState::Active);
    EXPECT_EQ(refuse("app quit"), "app takes background or foreground");
}

// A swipe along a half aims at that half's middle, so a cover over the view's middle (a player's
// brightness indicator in full screen) refuses only the swipes through it: the one along the
// whole view, and one along a half once the cover lies on that half's middle. Upright and wide.
TEST_F(DriverTest, AnUpwardSwipeRunsAlongTheHalfItIsGivenAndIsRefusedOnlyWhereCovered) {
    flow::App app;
    for (const ui::Rect frame : {ui::Rect{0, 100, 200, 300}, ui::Rect{0, 100, 375, 200}}) {
        SCOPED_TRACE(frame.width());
        auto area = ui::make<ui::View>(frame);
        area->setTag(77);
        std::vector<double> xs;
        auto pan = ui::make<ui::PanGestureRecognizer>();
        pan->addTarget([&](ui::GestureRecognizer& recognizer) {
            if (recognizer.state() == ui::GestureRecognizer::State::Began) {
                xs.push_back(recognizer.locationInView(area.get()).x);
            }
        });
        area->addGestureRecognizer(pan);
        app.window->addSubview(area);
        run("swipe down #77");

        auto cover = ui::make<ui::View>(ui::Rect{0, 0, 60, 60});
        cover->addSubview(flow::label("亮度", {0, 0, 60, 20}));
        cover->setCenter(frame.center());
        app.window->addSubview(cover);
        run("swipe up #77 left");
        run("swipe up #77 right");
        const std::string covered = "cannot swipe #77: covered by the view holding label \"亮度\"";
        EXPECT_EQ(refuse("swipe up #77"), covered);
        cover->setCenter({frame.minX() + frame.width() * 3 / 4, frame.center().y});
        EXPECT_EQ(refuse("swipe down #77 right"), covered);
        run("swipe down #77 left");
        const double w = frame.width();
        EXPECT_EQ(xs, (std::vector<double>{w / 2, w / 4, w * 3 / 4, w / 4}));

        cover->removeFromSuperview();
        area->removeFromSuperview();
    }
}

// ---- auto-waiting, blockers, scrolling, help ----

std::shared_ptr<ui::Button> addButton(ui::View& to, const std::string& title, ui::Rect frame,
                                      std::function<void()> onTap) {
    auto button = ui::make<ui::Button>(frame);
    button->setTitle(title);
    button->addTarget(ui::ControlEvent::TouchUpInside,
                      [onTap = std::move(onTap)](ui::Control&) { onTap(); });
    to.addSubview(button);
    return button;
}

TEST_F(DriverTest, CommandsWaitUntilTheAppIsIdleAndExpectRetriesUntilItsTextShows) {
    flow::App app;
    auto& window = *app.window;
    // A two-second animation, whose end shows its result.
    addButton(window, "开始", {20, 300, 100, 40}, [&] {
        ui::View::animate(2.0, {}, [&](bool) {
            window.addSubview(ui::make<ui::Label>(ui::Rect{20, 350, 100, 20}, "完成"));
        });
    });
    // A result that comes on a timer well after the command.
    addButton(window, "稍后", {140, 300, 100, 40}, [&] {
        core::RunLoop::main().schedule(3.0, [&] {
            window.addSubview(ui::make<ui::Label>(ui::Rect{140, 350, 100, 20}, "到了"));
        });
    });

    const double start = harness.clock().now();
    run("tap 开始");
    EXPECT_THAT(screen(), HasSubstr("label \"完成\""));
    EXPECT_NEAR(harness.clock().now() - start, 2.0, 0.01);

    run("tap 稍后");
    EXPECT_THAT(screen(), Not(HasSubstr("到了")));  // nothing is due soon: the tap is over
    run("expect 到了");
    EXPECT_NEAR(harness.clock().now() - start, 5.0, 0.01);

    // `wait` lets exactly its time pass; an `expect` that never comes gives up at the limit.
    run("wait 1.5");
    EXPECT_NEAR(harness.clock().now() - start, 6.5, 1e-9);
    driver_.options().settleLimit = 4;
    EXPECT_EQ(refuse("expect 永远不来"), "expected \"永远不来\" on screen");
    EXPECT_NEAR(harness.clock().now() - start, 10.5, 0.01);
}

TEST_F(DriverTest, WaitOnAManualClockStandsStillWhileAHoldIsHeldUpToItsLimit) {
    flow::App app;
    auto& loop = core::RunLoop::main();
    core::ClockHold hold;
    std::vector<bool> heldAtTicks;
    core::ScopedTimer ticks(
        loop.scheduleRepeating(1, [&] { heldAtTicks.push_back(hold.isHeld()); }));

    // Another thread's work ends, and time moves on only then.
    driver_.options().settleLimit = 10;
    hold.hold();
    std::thread reader([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        loop.post([&] { hold.release(); });
    });
    double start = harness.clock().now();
    run("wait 3");
    reader.join();
    EXPECT_NEAR(harness.clock().now() - start, 3, 1e-9);
    EXPECT_EQ(heldAtTicks, std::vector<bool>(3, false));

    // Work that never ends holds the clock no longer than the limit.
    driver_.options().settleLimit = 0.05;
    heldAtTicks.clear();
    hold.hold();
    start = harness.clock().now();
    run("wait 2");
    EXPECT_NEAR(harness.clock().now() - start, 2, 1e-9);
    EXPECT_EQ(heldAtTicks, std::vector<bool>(2, true));
}

// A command's settle moves the clock to work due soon only once the hold is let go: a stalled
// movie's retry must not find the reader as far behind as before.
TEST_F(DriverTest, ASettleOnAManualClockMovesToDueWorkOnlyOnceAHoldIsLetGo) {
    flow::App app;
    auto& loop = core::RunLoop::main();
    core::ClockHold hold;
    bool fired = false;
    core::ScopedTimer retry(loop.schedule(0.3, [&] { fired = true; }));
    driver_.options().settleLimit = 10;
    const double start = harness.clock().now();
    double releasedAt = -1;
    hold.hold();
    std::thread reader([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        loop.post([&] {
            releasedAt = harness.clock().now();
            hold.release();
        });
    });
    run("screen");
    reader.join();
    EXPECT_EQ(releasedAt, start) << "the clock stood still while held";
    EXPECT_TRUE(fired);
    EXPECT_NEAR(harness.clock().now() - start, 0.3, 1e-9);
}

// Takes every touch and calls itself what a person would.
class Overlay : public ui::View {
  protected:
    using View::View;
    std::string coverName() const override { return "the loading overlay"; }
};

TEST_F(DriverTest, ARefusedTapNamesItsBlockerAsAPersonSeesIt) {
    flow::App app;
    auto& window = *app.window;
    addButton(window, "底部", {20, 600, 100, 40}, [] {});
    auto field = ui::make<ui::TextField>(ui::Rect{20, 300, 200, 30});
    field->setTag(5);
    window.addSubview(field);

    field->becomeFirstResponder();
    core::RunLoop::main().runFor(1);
    EXPECT_EQ(refuse("tap 底部"), "cannot tap \"底部\": covered by the keyboard");
    EXPECT_THAT(screen(), HasSubstr("button \"底部\" [under the keyboard]\n"));
    field->resignFirstResponder();
    field->setInputView(ui::make<ui::View>(ui::Rect{0, 0, 375, 216}));
    field->becomeFirstResponder();
    core::RunLoop::main().runFor(1);
    EXPECT_EQ(refuse("tap 底部"), "cannot tap \"底部\": covered by the keypad");
    field->resignFirstResponder();
    core::RunLoop::main().runFor(1);

    auto overlay = ui::make<Overlay>(window.bounds());
    window.addSubview(overlay);
    EXPECT_EQ(refuse("tap 底部"), "cannot tap \"底部\": covered by the loading overlay");
    // A cover that goes by itself is waited for.
    const double before = harness.clock().now();
    core::RunLoop::main().schedule(2, [&] { overlay->removeFromSuperview(); });
    run("tap 底部");
    EXPECT_NEAR(harness.clock().now() - before, 2, 0.01);

    // A view of no text of its own is named by what it holds.
    auto panel = ui::make<ui::View>(ui::Rect{0, 580, 375, 87});
    panel->addSubview(ui::make<ui::Label>(ui::Rect{0, 0, 375, 20}, "公告"));
    window.addSubview(panel);
    EXPECT_EQ(refuse("tap 底部"),
              "cannot tap \"底部\": covered by the view holding label \"公告\"");
    panel->removeFromSuperview();

    auto sheet = ui::make<ui::AlertController>(std::nullopt, std::nullopt,
                                               ui::AlertControllerStyle::ActionSheet);
    sheet->addAction(std::make_shared<ui::AlertAction>("举报", ui::AlertActionStyle::Default));
    sheet->addAction(std::make_shared<ui::AlertAction>("分享", ui::AlertActionStyle::Default));
    app.tabs->presentViewController(sheet, true);
    EXPECT_EQ(refuse("tap 底部"), "cannot tap \"底部\": covered by the sheet (举报, 分享, 取消)");
}

TEST_F(DriverTest, AVerticalSwipeScrollsByOneVisiblePageAtMost) {
    flow::App app;
    auto scroll = ui::make<ui::ScrollView>(ui::Rect{0, 100, 375, 450});
    for (int i = 0; i < 60; ++i) {
        scroll->addSubview(
            ui::make<ui::Label>(ui::Rect{0, i * 30.0, 375, 30}, "行 " + std::to_string(i + 1)));
    }
    scroll->setContentSize({375, 60 * 30.0});
    app.window->addSubview(scroll);

    run("swipe up");
    const double page = scroll->contentOffset().y;
    EXPECT_LE(page, 450);
    EXPECT_GE(page, 440);
    run("swipe up");
    EXPECT_NEAR(scroll->contentOffset().y, 2 * page, 1);
    run("swipe down");
    EXPECT_NEAR(scroll->contentOffset().y, page, 1);
}

class CountedRows : public RatedRows, public ui::TableViewDelegate {
  public:
    int selected = 0;
    void didSelectRowAtIndexPath(ui::TableView&, ui::IndexPath) override { ++selected; }
};

TEST_F(DriverTest, ASidewaysSwipeTakesADistanceOrATimeAndSelectsNoRow) {
    flow::App app;
    auto area = ui::make<ui::View>(ui::Rect{0, 100, 200, 200});
    area->setTag(77);
    std::vector<ui::Point> moved;
    std::vector<double> speeds;
    auto pan = ui::make<ui::PanGestureRecognizer>();
    pan->addTarget([&](ui::GestureRecognizer& recognizer) {
        auto& p = static_cast<ui::PanGestureRecognizer&>(recognizer);
        if (p.state() == ui::GestureRecognizer::State::Ended) {
            moved.push_back(p.translationInView(area.get()));
            speeds.push_back(p.velocityInView(area.get()).x);
        }
    });
    area->addGestureRecognizer(pan);
    app.window->addSubview(area);
    run("swipe right #77 50");
    run("swipe left #77 30%");
    run("swipe right #77 2s");
    ASSERT_EQ(moved.size(), 3u);
    EXPECT_DOUBLE_EQ(moved[0].x, 50);
    EXPECT_DOUBLE_EQ(moved[1].x, -60);
    EXPECT_DOUBLE_EQ(moved[2].x, 180);
    EXPECT_NEAR(speeds[2], 90, 1);
    // The view by a name it shows: a finger across the picture in it.
    auto picture = ui::make<ui::ImageView>(ui::Rect{0, 0, 200, 200});
    picture->setImage(ui::Image::named("banner"));
    area->addSubview(picture);
    run("swipe left banner 40");
    ASSERT_EQ(moved.size(), 4u);
    EXPECT_DOUBLE_EQ(moved[3].x, -40);
    EXPECT_EQ(refuse("swipe left 横幅"), "cannot swipe \"横幅\": not on screen");
    for (const char* bad :
         {"swipe right #77 0", "swipe left #77 150%", "swipe left #77 1s 2s", "swipe up #77 50"}) {
        EXPECT_THAT(refuse(bad), HasSubstr("swipe takes")) << bad;
    }

    // A stroke of a length is a drag that stops there: a paged view turns only past half a page;
    // a stroke across flies on and turns it.
    auto pages = ui::make<ui::ScrollView>(ui::Rect{0, 420, 375, 100});
    pages->setTag(88);
    pages->setContentSize({750, 100});
    pages->setPagingEnabled(true);
    app.window->addSubview(pages);
    for (const auto& [swipe, offset] :
         std::vector<std::pair<std::string, double>>{{"swipe left #88 50", 0},
                                                     {"swipe left #88 60%", 375},
                                                     {"swipe right #88 100", 375},
                                                     {"swipe right #88", 0}}) {
        run(swipe);
        EXPECT_EQ(pages->contentOffset().x, offset) << swipe;
    }

    auto rows = std::make_shared<CountedRows>();
    auto table = ui::make<ui::TableView>(ui::Rect{0, 350, 375, 44});
    table->setTag(55);
    table->setDataSource(rows);
    table->setDelegate(rows);
    app.window->addSubview(table);
    run("swipe left #55");
    run("swipe right #55");
    EXPECT_EQ(rows->selected, 0);
    run("tap 好评");
    EXPECT_EQ(rows->selected, 1);
}

TEST_F(DriverTest, HelpPrintsTheCommandTableAndWhatCanBeTappedHere) {
    flow::App app;
    const std::string help = run("help");
    for (const char* line :
         {"  tap TEXT | TEXT#N", "  expect TEXT", "  network wifi|wwan|none", "  help "}) {
        EXPECT_THAT(help, HasSubstr(line));
    }
    EXPECT_THAT(help, HasSubstr("  select COMPONENT ROW            spins the picker's wheel"));
    EXPECT_THAT(help, HasSubstr("  swipe up|down [#TAG|NAME] [left|right] | left|right [#TAG|NAME] "
                                "[DISTANCE|N%] [SECONDSs]\n                                  "
                                "scrolls by a page at most"));
    // In the order of the screen text: the bar, the rows, the tabs ("加工库" is the bar's title
    // and a tab).
    EXPECT_THAT(help, HasSubstr("can be tapped here: \"加工库\" \"编辑\" \"矩形螺纹\" "
                                "\"梯形螺纹\" \"圆弧螺纹\" \"消息\"\n"));
    // Names that are not printed (a label only a screen reader hears) are not offered; a title
    // spaced out for looks answers to its word.
    bool changed = false;
    auto star = addButton(*app.window, "", {20, 500, 40, 40}, [] {});
    star->setImage(ui::Image::named("bbsStar"));
    star->setAccessibilityLabel("点赞");
    addButton(*app.window, "修  改", {100, 500, 100, 40}, [&] { changed = true; });
    auto list = ui::make<ui::ScrollView>(ui::Rect{0, 560, 375, 40});
    list->setTag(402);
    app.window->addSubview(list);
    const std::string names = run("help").substr(run("help").find("can be tapped here"));
    EXPECT_THAT(names, Not(HasSubstr("#402")));
    EXPECT_THAT(names, HasSubstr("\"bbsStar\""));
    EXPECT_THAT(names, Not(HasSubstr("点赞")));
    run("tap 修改");
    EXPECT_TRUE(changed);

    // The host's own commands join the table.
    driver_.setHandler(
        "open", [](const std::string&) { return driver::Result::success(); }, "CLASS",
        "pushes a screen");
    EXPECT_THAT(run("help"), HasSubstr("  open CLASS"));
}

}  // namespace
