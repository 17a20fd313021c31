/*
 * Tests the tab bar shell: its four tabs and their root screens, the screen class registry, the
 * push-count badges on the title bars, what a person sees and taps, the rotation rules tied to the
 * video player, and the back pan. Every test uses VideoTabShell. It points the settings at a fake
 * server before the test body calls showTabs, so screens that load lists as they appear get
 * replies from it. Time moves only through harness.runFor and runUntil, so animations, fades and
 * replies happen where a test steps them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/BasisNavigationController.h"
#include "app/base/ShellScreens.h"
#include "base/AddTitleViewController.h"
#include "center/MyPersonalCenterViewController.h"
#include "forum/ExchangeRecommendViewController.h"
#include "machining/CodeGeneratorViewController.h"
#include "machining/MachiningViewController.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Settings.h"
#include "platform/driver/Driver.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextField.h"
#include "store/DBInfo.h"
#include "support/FakeServer.h"
#include "video/CTPPlayerView.h"
#include "video/PlayerVideoViewController.h"
#include "video/SkillRecommendViewController.h"

namespace {

using shell_test::ShellScreens;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// A stored push payload: each DBInfo::savePushMsg of it adds one to the count the title bars show,
// so one save reads "1" and two read "2".
const core::Json kReplyPush = {{"ios", {{"alert", "有人回复了你"}, {"extras", {{"pushType", 1}}}}}};

// The tabs with a server for the video tab, whose screens load their lists as they show: empty
// ones, so that no alert covers what a test touches next.
class VideoTabShell : public ShellScreens {
  protected:
    // Runs before any test body, so the server is set and answered before showTabs makes the
    // screens that send requests.
    VideoTabShell() {
        server.answerAll(protocol::kVideoScript);
        server.answerAll(protocol::kUserScript);
        // The centre record gets a signed-in reply.
        server.answer<protocol::user::kCentreRecord>(shell_test::signedInCentre());
        core::Settings::shared().set("server", server.baseUrl());
    }
    // Lets the pushed screens' requests be answered and their loading overlay fade, so that the
    // overlay does not swallow the next touch however slowly the replies come.
    void settle() {
        // runUntil yields false if requests are still in flight when it gives up. A fatal
        // assertion in a helper returns only from settle, but gtest still marks the test failed.
        ASSERT_TRUE(
            harness.runUntil([] { return net::HttpClient::shared().inFlightCount() == 0; }));
        // One second covers the overlay's half-second fade after the last step of its spin.
        harness.runFor(1);
    }
    testing_support::FakeServer server;
};

using Tabs = VideoTabShell;

// Checks the tab bar's layout: four navigation stacks with their titles, images and root classes,
// no tab badge, the first tab selected, and the title bar style shared by the stacks.
TEST_F(Tabs, FourTabsOfTheFourSubsystemsOnTheFirst) {
    auto tabs = showTabs();
    ASSERT_EQ(tabs->viewControllers().size(), 4u);
    std::vector<std::string> titles, images, roots;
    for (const auto& button : tabs->tabBar()->buttons()) {
        titles.push_back(button->title());
        images.push_back(button->imageName());
    }
    for (size_t i = 0; i < 4; ++i) {
        // stack returns the navigation controller of tab i; the cast checks that it is the app's
        // own navigation class.
        auto navigation = std::dynamic_pointer_cast<BasisNavigationController>(stack(*tabs, i));
        ASSERT_TRUE(navigation);
        // The tab items carry no badge; the push count is shown in the root title bars instead.
        EXPECT_FALSE(navigation->tabBarItem().badgeValue());
        roots.push_back(navigation->viewControllers().front()->className());
    }
    EXPECT_THAT(titles, ElementsAre("加工库", "技术流", "机械圈", "我"));
    EXPECT_THAT(images, ElementsAre("tabbar1", "tabbar2", "tabbar3", "tabbar4"));
    EXPECT_THAT(roots,
                ElementsAre("MachiningViewController", "SkillRecommendViewController",
                            "ExchangeRecommendViewController", "MyPersonalCenterViewController"));
    EXPECT_EQ(tabs->selectedIndex(), 0u);
    EXPECT_EQ(tabs->tabBar()->tintColor(), ui::Color::black());
    // The first tab's root is what the window shows once the tabs are up.
    EXPECT_EQ(window->topViewController(), root<MachiningViewController>(*tabs, 0));

    // The first three roots follow the stored push messages; "我" has no title bar.
    EXPECT_EQ(core::NotificationCenter::defaultCenter().observerCount(DBInfo::kReceivePushMsg), 3u);

    const auto bar = stack(*tabs, 0)->navigationBar();
    EXPECT_EQ(bar->barTintColor(), ui::Color::white());
    EXPECT_EQ(bar->tintColor(), ui::Color::black());
    EXPECT_EQ(bar->titleTextAttributes().font, ui::Font::system(15));
    EXPECT_EQ(bar->titleTextAttributes().foregroundColor, ui::Color::black());
    ASSERT_TRUE(bar->shadowImage());
    // A shadow image is set but has no width, so it draws nothing under the bar.
    EXPECT_EQ(bar->shadowImage()->pixelWidth(), 0);
}

// For each listed screen, the registry must build an instance by name, report the given direct
// base, and answer isKindOf for AddTitleViewController the same way a C++ dynamic cast does.
TEST_F(Tabs, ScreensAreRegisteredUnderTheirNamesWithTheirDirectBases) {
    const auto& registry = ui::ClassRegistry::shared();
    const std::vector<std::pair<std::string, std::string>> screens = {
        {"BasisViewController", "ViewController"},
        {"AddTitleViewController", "BasisViewController"},
        {"MachiningViewController", "AddTitleViewController"},
        {"SkillRecommendViewController", "AddTitleViewController"},
        {"ExchangeRecommendViewController", "AddTitleViewController"},
        {"MyPersonalCenterViewController", "BasisViewController"},
        {"PlayerVideoViewController", "BasisViewController"},
        {"ExchangeHomeDetailViewController", "BasisViewController"},
        {"OtherUserCenterViewController", "BasisViewController"},
        {"SearchViewController", "BasisViewController"},
        {"MessageViewController", "BasisViewController"},
    };
    for (const auto& [name, base] : screens) {
        // SCOPED_TRACE names the screen in any failure inside this loop pass.
        SCOPED_TRACE(name);
        auto screen = registry.create(name);
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->className(), name);
        EXPECT_TRUE(registry.isDirectBase(name, base));
        EXPECT_EQ(registry.isKindOf(name, "AddTitleViewController"),
                  std::dynamic_pointer_cast<AddTitleViewController>(screen) != nullptr);
    }
    // An unregistered name yields an empty pointer rather than a screen.
    EXPECT_FALSE(registry.create("NoSuchViewController"));
}

// A screen class others derive from, and whether a screen is one.
struct BaseScreenKind {
    // Compared with the registry's recorded base names, so it must match the class's kClassName.
    const char* name;
    // A plain function pointer: the captureless lambda in baseScreenKind converts to one.
    bool (*holds)(const ui::ViewController& screen);
};
template <class Screen>
BaseScreenKind baseScreenKind() {
    // The check is the real C++ inheritance, found by dynamic_cast on the screen the registry
    // built.
    return {Screen::kClassName, [](const ui::ViewController& screen) {
                return dynamic_cast<const Screen*>(&screen) != nullptr;
            }};
}

// Every registration, whichever area made it: the screen made under a name is that class, and
// the bases recorded for it are the classes it derives from. Each base a screen names must be
// one listed here, so that a wrong or skipped base is seen.
TEST_F(Tabs, EveryRegisteredScreenIsItsNamedClassOnItsRealBases) {
    // The only direct bases a registered screen may name; a registration with any other base fails
    // the any_of check below.
    const BaseScreenKind bases[] = {
        baseScreenKind<ui::ViewController>(),
        baseScreenKind<BasisViewController>(),
        baseScreenKind<AddTitleViewController>(),
        baseScreenKind<CodeGeneratorViewController>(),
    };
    const auto& registry = ui::ClassRegistry::shared();
    const auto names = registry.names();
    ASSERT_FALSE(names.empty());
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        const auto screen = registry.create(name);
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->className(), name);
        // value_or yields a string that can be compared and printed even when the registry records
        // no base.
        const auto direct = registry.directBaseClass(name).value_or("");
        EXPECT_TRUE(std::ranges::any_of(
            bases, [&](const BaseScreenKind& base) { return direct == base.name; }))
            << "a base this test does not list: " << direct;
        for (const auto& base : bases) {
            // For every listed base, the registry's recorded ancestry must agree with the real
            // class, so a wrong base recorded deeper in the chain is also caught.
            EXPECT_EQ(registry.isKindOf(name, base.name), base.holds(*screen)) << base.name;
        }
    }
}

// The stored push count reaches the title bars of the first three roots at once and clears with
// deletePushmsg; replacing the tab bar releases the old roots and their observations.
TEST_F(Tabs, TheThreeTitleBarsShowTheStoredPushCountAtOnce) {
    auto tabs = showTabs();
    // Folds the hidden state into the label text, so one string comparison covers both "shows N"
    // and "hidden".
    auto badge = [&](size_t tab) {
        const auto& label =
            root<AddTitleViewController>(*tabs, tab)->navTitleView()->tipsNumberLabel();
        return label->isHidden() ? std::string("hidden") : label->text();
    };
    // The third root has not been shown yet: it takes the count from "tips" when it is.
    tabs->setSelectedIndex(1);
    // Roots 0 and 1 have loaded their views (shown first, then selected), so both update as soon
    // as the message is saved.
    ASSERT_TRUE(DBInfo::savePushMsg(kReplyPush));
    EXPECT_EQ(badge(0), "1");
    EXPECT_EQ(badge(1), "1");
    EXPECT_FALSE(root<AddTitleViewController>(*tabs, 2)->isViewLoaded());
    tabs->setSelectedIndex(2);
    // The third root reads the stored count when it first loads, so it shows "1" without a new
    // save.
    EXPECT_EQ(badge(2), "1");

    ASSERT_TRUE(DBInfo::savePushMsg(kReplyPush));
    EXPECT_EQ(badge(0), "2");
    EXPECT_EQ(badge(1), "2");
    EXPECT_EQ(badge(2), "2");

    // Deleting the stored messages hides the count on every root, the late-loaded one too.
    ASSERT_TRUE(DBInfo::deletePushmsg());
    EXPECT_EQ(badge(0), "hidden");
    EXPECT_EQ(badge(1), "hidden");
    EXPECT_EQ(badge(2), "hidden");

    // A new tab bar (the next sign-in) goes with its roots and their observations.
    auto& center = core::NotificationCenter::defaultCenter();
    // One refresh observer: the forum root, whose view has now loaded.
    EXPECT_EQ(center.observerCount(ExchangeRecommendViewController::kRefreshTableBbs), 1u);
    // A weak pointer lets the test see the old root freed without keeping it alive.
    std::weak_ptr<ui::ViewController> oldRoot = root<AddTitleViewController>(*tabs, 1);
    tabs.reset();
    showTabs();
    harness.runFor(1);
    EXPECT_TRUE(oldRoot.expired());
    // The new tab bar's three title-bar roots observe again, while the forum refresh observer is
    // gone, since the new forum root has not been shown.
    EXPECT_EQ(center.observerCount(DBInfo::kReceivePushMsg), 3u);
    EXPECT_EQ(center.observerCount(ExchangeRecommendViewController::kRefreshTableBbs), 0u);
}

// Works through the driver as a person would: reading the screen as text lines and tapping by
// label or icon name.
TEST_F(Tabs, APersonReachesTheTitleBarsPartsOnScreen) {
    auto tabs = showTabs();
    driver::Driver person;
    ASSERT_TRUE(DBInfo::savePushMsg(kReplyPush));
    // Lines are matched in order with their indentation: the title, then the message button and
    // the count label under it.
    EXPECT_TRUE(person.expect("label \"加工库\"\n  button <messageIcon>\n  label \"1\""));
    EXPECT_THAT(person.screen(), Not(HasSubstr("searchIcon")));

    ASSERT_TRUE(person.tap("技术流"));
    ASSERT_TRUE(person.tap("订阅"));
    // The tapped segment is the button with tag 102, now marked selected.
    EXPECT_TRUE(person.expect("button #102 \"订阅\" [selected]"));
    ASSERT_TRUE(person.tap("searchIcon"));
    ASSERT_TRUE(person.tap("取消"));
    // Cancelling the search comes back to the same tab.
    EXPECT_TRUE(person.expect("tab \"技术流\" [selected]"));

    ASSERT_TRUE(person.tap("messageIcon"));
    // The message screen hides the tab bar, so no tab line is on screen while it shows.
    EXPECT_THAT(person.screen(), Not(HasSubstr("tab \"技术流\"")));
    ASSERT_TRUE(person.back());
    EXPECT_TRUE(person.expect("tab \"技术流\" [selected]"));
    // After the message screen has been visited, the count label no longer shows.
    EXPECT_THAT(person.screen(), Not(HasSubstr("label \"1\"")));
}

// Where the video player stands, and what the tab bar then allows.
struct RotationCase {
    // Also names the gtest case, so it must be a valid identifier.
    const char* name;
    std::vector<bool> skillStack;  // above the root, true for a player
    // Same meaning as skillStack, for the forum tab.
    std::vector<bool> forumStack;
    // Lock the player on top of the video tab before asking the tab bar.
    bool locked;
    // Index of the tab selected before the tab bar is asked.
    size_t selected;
    // Expected supportedInterfaceOrientations of the tab bar.
    ui::InterfaceOrientationMask orientations;
    // Expected shouldAutorotate of the tab bar.
    bool autorotates;
};

class Rotation : public VideoTabShell, public ::testing::WithParamInterface<RotationCase> {};

TEST_P(Rotation, FollowsThePlayerOfTheVideoTabAndTheForumStack) {
    const auto& c = GetParam();
    auto tabs = showTabs();
    // Pushes bottom to top, without animation, a player for each true and a plain base screen for
    // each false.
    auto fill = [&](size_t tab, const std::vector<bool>& screens) {
        for (bool player : screens) {
            std::shared_ptr<ui::ViewController> screen;
            if (player) {
                screen = ui::make<PlayerVideoViewController>();
            } else {
                screen = ui::make<BasisViewController>();
            }
            stack(*tabs, tab)->pushViewController(screen, false);
        }
    };
    fill(1, c.skillStack);
    fill(2, c.forumStack);
    tabs->setSelectedIndex(c.selected);
    if (c.locked) {
        // The player in front of the video tab is locked (in full screen, by its lock button).
        auto player = std::dynamic_pointer_cast<PlayerVideoViewController>(
            stack(*tabs, BasisTabBarController::kSkillTab)->topViewController());
        ASSERT_TRUE(player);
        // Loading the view first makes the player view and its lock button exist.
        player->view();
        player->playerView()->lockScreenAction(player->playerView()->controllerView()->lockBtn());
        ASSERT_TRUE(player->playerView()->isLocked());
    }
    EXPECT_EQ(tabs->supportedInterfaceOrientations(), c.orientations);
    EXPECT_EQ(tabs->shouldAutorotate(), c.autorotates);

    // Turning the device turns the interface only when both allow it.
    ui::Device::current().setOrientation(ui::DeviceOrientation::LandscapeLeft);
    // Landscape needs both answers: autorotation on and the wide mask.
    EXPECT_EQ(ui::isLandscape(ui::Application::shared().interfaceOrientation()),
              c.autorotates && c.orientations == ui::kOrientationMaskAllButUpsideDown);
}

// The wide mask comes when the video tab's top screen is a player, or when the forum stack holds a
// player, at the top or below another screen. Autorotation comes only from an unlocked player on
// top of the video tab, whichever tab is selected: PlayerOnTopWhileOnMe has tab 3 selected and
// still rotates. A player covered on the video tab gives portrait only and no autorotation.
INSTANTIATE_TEST_SUITE_P(
    Tabs, Rotation,
    ::testing::Values(
        RotationCase{"NoPlayer", {}, {false}, false, 0, ui::kOrientationMaskPortrait, false},
        RotationCase{
            "PlayerOnTop", {true}, {}, false, 1, ui::kOrientationMaskAllButUpsideDown, true},
        RotationCase{
            "PlayerLocked", {true}, {}, true, 1, ui::kOrientationMaskAllButUpsideDown, false},
        RotationCase{"PlayerOnTopWhileOnMe",
                     {true},
                     {},
                     false,
                     3,
                     ui::kOrientationMaskAllButUpsideDown,
                     true},
        RotationCase{
            "PlayerCovered", {true, false}, {}, false, 1, ui::kOrientationMaskPortrait, false},
        RotationCase{"PlayerDeepInForum",
                     {},
                     {true, false},
                     false,
                     2,
                     ui::kOrientationMaskAllButUpsideDown,
                     false},
        RotationCase{"PlayerOnTopOfForum",
                     {},
                     {true},
                     false,
                     2,
                     ui::kOrientationMaskAllButUpsideDown,
                     false}),
    [](const ::testing::TestParamInfo<RotationCase>& param) { return param.param.name; });

using BackPan = VideoTabShell;

TEST_F(BackPan, APanAnywherePopsAPushedScreenAndPutsTheKeyboardAway) {
    auto tabs = showTabs();
    auto navigation = stack(*tabs, 0);
    // A rightward swipe across most of the screen, then time for the pop animation to finish.
    auto swipe = [&] {
        ui::TouchDispatch::swipe({150, 300}, {360, 300});
        harness.runFor(1);
    };

    swipe();  // on the tab root: nothing to go back to
    EXPECT_EQ(navigation->viewControllers().size(), 1u);

    auto form = ui::make<BasisViewController>();
    navigation->pushViewController(form, false);
    // Becoming first responder brings up the shared keyboard.
    auto field = ui::make<ui::TextField>(ui::Rect{20, 20, 200, 30});
    form->view()->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    std::weak_ptr<ui::ViewController> gone = form;
    // Only the navigation stack holds the form now, so expiry below shows that the pop freed it.
    form.reset();
    // The keyboard goes as soon as the pan begins, before the screen has left.
    ui::TouchDispatch::touchDown({150, 300});
    // Five moves of 10 points, 0.02 s apart, take the pan from x 150 to 200: far enough to begin,
    // not to finish.
    for (double x = 160; x <= 200; x += 10) {
        harness.runFor(0.02);
        ui::TouchDispatch::touchMove({x, 300});
    }
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(ui::Keyboard::shared().isVisible());
    // The pan is still under way, so the form is still on the stack.
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    // Eight more moves, 20 points each, carry the finger to x 360 before it lifts.
    for (double x = 220; x <= 360; x += 20) {
        harness.runFor(0.02);
        ui::TouchDispatch::touchMove({x, 300});
    }
    ui::TouchDispatch::touchUp();
    harness.runFor(1);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_TRUE(gone.expired());
}

// A pushed player pops on the back pan only while isDirectionofScreen holds, which follows the
// device orientation.
TEST_F(BackPan, ThePlayerGoesBackOnlyWhileTheDeviceIsUpright) {
    auto tabs = showTabs();
    tabs->setSelectedIndex(1);
    auto navigation = stack(*tabs, 1);
    auto player = ui::make<PlayerVideoViewController>();
    navigation->pushViewController(player, false);
    // Without settling, the player's loading overlay could take the swipes.
    settle();
    auto swipe = [&] {
        ui::TouchDispatch::swipe({150, 300}, {360, 300});
        harness.runFor(1);
    };

    swipe();  // no orientation reported yet
    EXPECT_EQ(navigation->topViewController(), player);

    auto& device = ui::Device::current();
    device.setOrientation(ui::DeviceOrientation::LandscapeLeft);
    // Landscape turns isDirectionofScreen off, so the swipe leaves the player on top.
    EXPECT_FALSE(player->isDirectionofScreen());
    swipe();
    EXPECT_EQ(navigation->topViewController(), player);

    device.setOrientation(ui::DeviceOrientation::Portrait);
    EXPECT_TRUE(player->isDirectionofScreen());
    std::weak_ptr<ui::ViewController> gone = player;
    player.reset();
    swipe();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_TRUE(gone.expired());
    // Once the player has been popped and freed, the device no longer generates orientation
    // notifications.
    EXPECT_FALSE(device.isGeneratingDeviceOrientationNotifications());
}

}  // namespace
