/*
 * Tests the navigation title bar that the tab roots put in their navigation bars: the badge read
 * from the stored "tips" value, the parts each root shows, the two-button switch with its
 * underline, the modal search, and the message button that clears new push messages. TitleBar
 * extends ShellScreens, so every test starts with the screens registered and a user signed in. It
 * also starts a fake server that answers each script, then points the "server" setting at it so
 * the roots' first-page requests get replies. The tests show the tabs, select a tab, let the forum
 * settle, tap the parts through ShellScreens::tap and then run the harness clock so that
 * animations and pushes finish.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/BasisNavigationController.h"
#include "app/base/ShellScreens.h"
#include "base/AddTitleViewController.h"
#include "center/MessageViewController.h"
#include "center/SearchViewController.h"
#include "forum/ExchangeRecommendViewController.h"
#include "machining/MachiningViewController.h"
#include "platform/core/Settings.h"
#include "platform/core/UserDefaults.h"
#include "store/DBInfo.h"
#include "support/FakeServer.h"
#include "video/SkillRecommendViewController.h"

namespace {

using shell_test::ShellScreens;

// A push payload for DBInfo::savePushMsg; each save adds one new message to the count that the
// badge shows.
const core::Json kPush = {{"ios", {{"alert", "有人回复了你"}, {"extras", {{"pushType", 1}}}}}};

// Gives nullopt when nothing is stored under "tips" or the stored value is not a string.
std::optional<std::string> storedTips() {
    return core::UserDefaults::standard().stringForKey("tips");
}

// The forum's and the video tab's roots (and the search) ask for their first pages: a server
// answers them.
class TitleBar : public ShellScreens {
  protected:
    // answerAll covers every request of the four scripts, and the centre record is answered with
    // the signed-in user's profile, so no root waits on an unanswered call.
    TitleBar() {
        for (const auto script : {protocol::kArticleScript, protocol::kManageScript,
                                  protocol::kVideoScript, protocol::kUserScript}) {
            server.answerAll(script);
        }
        server.answer<protocol::user::kCentreRecord>(shell_test::signedInCentre());
        // Without this setting the screens' requests would not reach the fake server.
        core::Settings::shared().set("server", server.baseUrl());
    }
    // Lets the forum's first page come and its overlay go.
    void settleForum() {
        // runUntilIdle delivers the queued replies; the extra second lets the forum's loading
        // overlay finish leaving.
        harness.runUntilIdle();
        harness.runFor(1);
    }

    testing_support::FakeServer server;
};

TEST_F(TitleBar, TheBadgeFirstShowsTheStoredTips) {
    struct Case {
        std::optional<std::string> tips;
        bool shown;
    };
    // Only a stored "3" shows; "0", the literal "(null)" and a missing value all leave the badge
    // hidden.
    const Case cases[] = {{"3", true}, {"0", false}, {"(null)", false}, {std::nullopt, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tips.value_or("no value"));
        // A null Json stands for "no value" under "tips".
        core::UserDefaults::standard().setObject(c.tips ? core::Json(*c.tips) : core::Json(),
                                                 "tips");
        auto title = ui::make<BasisNavigationTitleView>(ui::Rect{0, 0, 375, 44});
        EXPECT_EQ(title->tipsNumberLabel()->isHidden(), !c.shown);
        if (c.shown) {
            EXPECT_EQ(title->tipsNumberLabel()->text(), *c.tips);
        }
        // The badge text comes straight from the store, so tipsNumber stays 0 whichever value was
        // read.
        EXPECT_EQ(title->tipsNumber(), 0);
    }

    // A count shows and is stored; 0 hides the badge and leaves "tips" alone.
    auto title = ui::make<BasisNavigationTitleView>(ui::Rect{0, 0, 375, 44});
    title->setTipsNumber(12);
    EXPECT_FALSE(title->tipsNumberLabel()->isHidden());
    EXPECT_EQ(title->tipsNumberLabel()->text(), "12");
    // The check after relaunch shows that setTipsNumber writes "12" to the defaults and that the
    // value is kept past a relaunch.
    harness.relaunch();
    EXPECT_EQ(storedTips(), "12");
    // Zero only hides the label; the stored value is still the last nonzero count.
    title->setTipsNumber(0);
    EXPECT_TRUE(title->tipsNumberLabel()->isHidden());
    EXPECT_EQ(storedTips(), "12");
}

TEST_F(TitleBar, EachRootShowsItsOwnParts) {
    auto tabs = showTabs();
    // Selecting tabs 0, 1 and 2 in turn loads each root, so its navTitleView exists before it is
    // dereferenced below.
    for (size_t i = 0; i < 3; ++i) {
        tabs->setSelectedIndex(i);
    }
    const auto& machining = *root<MachiningViewController>(*tabs, 0)->navTitleView();
    const auto& skill = *root<SkillRecommendViewController>(*tabs, 1)->navTitleView();
    const auto& forum = *root<ExchangeRecommendViewController>(*tabs, 2)->navTitleView();

    EXPECT_FALSE(machining.navTitleLabel()->isHidden());
    EXPECT_EQ(machining.navTitleLabel()->text(), "加工库");
    EXPECT_TRUE(machining.recommendBtn()->isHidden());
    EXPECT_TRUE(machining.concernBtn()->isHidden());
    EXPECT_TRUE(machining.lineView()->isHidden());
    EXPECT_TRUE(machining.searchBtn()->isHidden());
    EXPECT_FALSE(machining.messageTipsBtn()->isHidden());

    // Both the video root and the forum root show the recommend/concern switch with recommend
    // selected; only the concern button's title tells them apart.
    for (const auto* title : {&skill, &forum}) {
        EXPECT_TRUE(title->navTitleLabel()->isHidden());
        EXPECT_FALSE(title->recommendBtn()->isHidden());
        EXPECT_TRUE(title->recommendBtn()->isSelected());
        EXPECT_FALSE(title->concernBtn()->isSelected());
        EXPECT_FALSE(title->searchBtn()->isHidden());
        EXPECT_FALSE(title->messageTipsBtn()->isHidden());
    }
    EXPECT_EQ(skill.concernBtn()->currentTitle(), "订阅");
    EXPECT_EQ(forum.concernBtn()->currentTitle(), "关注");
    EXPECT_EQ(root<SkillRecommendViewController>(*tabs, 1)->vcType(), VcType::Skill);
    EXPECT_EQ(root<ExchangeRecommendViewController>(*tabs, 2)->vcType(), VcType::BBS);

    for (const auto* title : {&machining, &skill, &forum}) {
        EXPECT_TRUE(title->writeBBSBtn()->isHidden());
        EXPECT_FALSE(title->writeBBSBtn()->isEnabled());
        // The badge lies over the message button.
        const auto& parts = title->subviews();
        // As the last subview the badge is drawn above the message button it overlaps.
        EXPECT_EQ(parts.back(), title->tipsNumberLabel());
        EXPECT_EQ(title->tipsNumberLabel()->frame(), (ui::Rect{345, 5, 20, 14}));
    }
}

TEST_F(TitleBar, TheSwitchSelectsTheTappedButtonAndSlidesTheUnderline) {
    auto tabs = showTabs();
    tabs->setSelectedIndex(2);
    settleForum();
    auto forum = root<ExchangeRecommendViewController>(*tabs, 2);
    const auto& title = *forum->navTitleView();
    // At first the underline sits under the recommend button; the concern button starts at x 60.
    EXPECT_EQ(title.lineView()->frame(), (ui::Rect{2, 40, 46, 2.5}));
    EXPECT_EQ(title.concernBtn()->frame().x(), 60);

    tap(title.concernBtn());
    harness.runFor(0.2);
    EXPECT_TRUE(title.concernBtn()->isSelected());
    EXPECT_FALSE(title.recommendBtn()->isSelected());
    EXPECT_EQ(forum->befornBtn(), title.concernBtn());
    // The underline keeps its 46-point width and moves to 57, 3 points left of the concern
    // button's x.
    EXPECT_EQ(title.lineView()->frame(), (ui::Rect{57, 40, 46, 2.5}));

    // Tapping the already selected button keeps it selected and leaves the underline where it is.
    tap(title.concernBtn());
    harness.runFor(0.2);
    EXPECT_TRUE(title.concernBtn()->isSelected());
    EXPECT_EQ(title.lineView()->frame().x(), 57);

    tap(title.recommendBtn());
    harness.runFor(0.2);
    EXPECT_TRUE(title.recommendBtn()->isSelected());
    EXPECT_FALSE(title.concernBtn()->isSelected());
    EXPECT_EQ(title.lineView()->frame().x(), 2);
}

TEST_F(TitleBar, TheSearchOpensModallyOnTheRootsContentKind) {
    auto tabs = showTabs();
    struct Case {
        size_t tab;
        VcType type;
        bool posts;
    };
    // The search takes the root's vcType, and only the forum root's search covers posts.
    for (const auto& c : {Case{1, VcType::Skill, false}, Case{2, VcType::BBS, true}}) {
        SCOPED_TRACE(c.tab);
        tabs->setSelectedIndex(c.tab);
        settleForum();
        auto titled = root<AddTitleViewController>(*tabs, c.tab);
        tap(titled->navTitleView()->searchBtn());
        harness.runFor(1);
        auto presented =
            std::dynamic_pointer_cast<BasisNavigationController>(tabs->presentedViewController());
        ASSERT_TRUE(presented);
        auto search =
            std::dynamic_pointer_cast<SearchViewController>(presented->topViewController());
        ASSERT_TRUE(search);
        EXPECT_EQ(search->type(), c.type);
        EXPECT_EQ(search->searchesPosts(), c.posts);
        EXPECT_EQ(window->topViewController(), search);

        // The local strong references are dropped before the clock runs, so an expired weak
        // pointer shows that the cancelled search is released once it is dismissed.
        std::weak_ptr<ui::ViewController> gone = search;
        tap(search->cancelBtn());
        search.reset();
        presented.reset();
        harness.runFor(1);
        EXPECT_FALSE(tabs->presentedViewController());
        EXPECT_TRUE(gone.expired());
    }
}

TEST_F(TitleBar, TheMessageButtonClearsTheMessagesAndOpensTheCentreWithoutTheTabBar) {
    auto tabs = showTabs();
    // Two saved pushes make the badge read "2".
    ASSERT_TRUE(DBInfo::savePushMsg(kPush));
    ASSERT_TRUE(DBInfo::savePushMsg(kPush));
    auto navigation = stack(*tabs, 0);
    auto machining = root<MachiningViewController>(*tabs, 0);
    auto title = machining->navTitleView();
    EXPECT_EQ(navigation->navigationBar()->titleView(), title);
    EXPECT_EQ(title->tipsNumberLabel()->text(), "2");

    // One tap sets the new-message count in the database to 0, stores "0" as the tips, hides the
    // badge and pushes the message centre. The tab bar is hidden and the title view is taken off
    // the navigation bar.
    tap(title->messageTipsBtn());
    harness.runFor(1);
    EXPECT_EQ(DBInfo::selectNewPushmsg(), 0);
    EXPECT_EQ(storedTips(), "0");
    EXPECT_TRUE(title->tipsNumberLabel()->isHidden());
    auto message =
        std::dynamic_pointer_cast<MessageViewController>(navigation->topViewController());
    ASSERT_TRUE(message);
    EXPECT_FALSE(tabs->isTabBarVisible());
    EXPECT_EQ(title->superview(), nullptr);

    // Back on the root, its title bar shows again; the message centre is gone.
    std::weak_ptr<ui::ViewController> gone = message;
    message.reset();
    // The back button is the custom view of the message centre's left bar button item.
    tap(navigation->topViewController()->navigationItem().leftBarButtonItem()->customView());
    harness.runFor(1);
    EXPECT_EQ(navigation->topViewController(), machining);
    EXPECT_TRUE(gone.expired());
    EXPECT_TRUE(tabs->isTabBarVisible());
    EXPECT_NE(title->superview(), nullptr);

    // A tap on the badge opens the centre too.
    ASSERT_TRUE(DBInfo::savePushMsg(kPush));
    ASSERT_FALSE(title->tipsNumberLabel()->isHidden());
    // The badge itself takes taps and leads to the same clearing and push as the message button.
    tap(title->tipsNumberLabel());
    harness.runFor(1);
    EXPECT_TRUE(std::dynamic_pointer_cast<MessageViewController>(navigation->topViewController()));
    EXPECT_EQ(DBInfo::selectNewPushmsg(), 0);
}

}  // namespace
