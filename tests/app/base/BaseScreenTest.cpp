/*
 * Tests the base screen every app screen derives from, inside the app's navigation controller: its
 * look, the back button given to each pushed screen, bar buttons built by setBaseItemWithObject,
 * hideTabbar, and page logging to analytics. The fixture's showStack puts a one-screen stack in
 * the window and keeps that root in first for later comparison; leftButton reads the custom view
 * behind a screen's left bar item.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "app/BasisNavigationController.h"
#include "app/base/ShellScreens.h"
#include "base/BasisViewController.h"
#include "base/UIViewController+Extension.h"
#include "center/MessageViewController.h"
#include "machining/MachiningViewController.h"
#include "platform/services/Analytics.h"
#include "platform/ui/BarItems.h"

namespace {

using shell_test::ShellScreens;

class BaseScreen : public ShellScreens {
  protected:
    // A stack of plain base screens in the window.
    std::shared_ptr<ui::NavigationController> showStack() {
        first = ui::make<BasisViewController>();
        auto navigation = ui::make<BasisNavigationController>(first);
        show(navigation);
        return navigation;
    }
    // Returns null both when the screen has no left item and when its custom view is not a button.
    static std::shared_ptr<ui::Button> leftButton(ui::ViewController& screen) {
        auto item = screen.navigationItem().leftBarButtonItem();
        return item ? std::dynamic_pointer_cast<ui::Button>(item->customView()) : nullptr;
    }

    std::shared_ptr<BasisViewController> first;
};

TEST_F(BaseScreen, LoadsGreyOpaqueAndScreenSized) {
    auto navigation = showStack();
    EXPECT_EQ(first->view()->backgroundColor(), ui::Color::rgb(244, 244, 244));
    // No extended edges and an opaque bar keep the content below the navigation bar.
    EXPECT_EQ(first->edgesForExtendedLayout(), ui::kRectEdgeNone);
    EXPECT_FALSE(navigation->navigationBar()->isTranslucent());
    EXPECT_EQ(first->view()->frame().width(), ui::Screen::size().width);
}

TEST_F(BaseScreen, EveryPushedScreenGetsTheBackButtonAndGoesAwayWhenPopped) {
    auto navigation = showStack();
    // The root of a stack gets no back button.
    EXPECT_EQ(leftButton(*first), nullptr);

    auto second = ui::make<BasisViewController>();
    navigation->pushViewController(second, false);
    auto back = leftButton(*second);
    ASSERT_TRUE(back);
    EXPECT_EQ(back, second->backBtn());
    EXPECT_EQ(back->currentImageName(), "backItemIcon");
    EXPECT_EQ(back->frame().size, (ui::Size{40, 40}));
    // A left inset of -30 moves the icon toward the screen's edge within the 40-point button.
    EXPECT_EQ(back->contentEdgeInsets(), (ui::EdgeInsets{0, -30, 0, 0}));
    EXPECT_FALSE(back->isHidden());

    // Made anew when the screen shows again.
    auto third = ui::make<BasisViewController>();
    // A hidden back button is still placed, only hidden, and the bar's own back button stays off.
    third->setHiddenBackBtn(true);
    navigation->pushViewController(third, false);
    ASSERT_TRUE(leftButton(*third));
    EXPECT_TRUE(leftButton(*third)->isHidden());
    EXPECT_FALSE(navigation->navigationBar()->showsBackButton());
    std::weak_ptr<ui::ViewController> thirdGone = third;
    third.reset();
    navigation->popViewController(false);
    EXPECT_TRUE(thirdGone.expired());
    ASSERT_TRUE(leftButton(*second));
    // The second screen, showing again, holds a different button object than before.
    EXPECT_NE(leftButton(*second), back);

    // The back button pops, animated; the screen goes when the animation is over.
    std::weak_ptr<ui::ViewController> secondGone = second;
    second.reset();
    tap(leftButton(*navigation->topViewController()));
    harness.runFor(1);
    EXPECT_EQ(navigation->topViewController(), first);
    EXPECT_TRUE(secondGone.expired());
}

// setBaseItemWithObject takes text, an image or nothing, a side and an action; text defaults to
// the right side.
TEST_F(BaseScreen, BarButtonsShowTextOrPictureAndRunTheAction) {
    auto navigation = showStack();
    int edits = 0;
    first->setBaseItemWithObject(std::string("编辑"), [&] { ++edits; });
    auto item = first->navigationItem().rightBarButtonItem();
    ASSERT_TRUE(item);
    auto button = std::dynamic_pointer_cast<ui::Button>(item->customView());
    ASSERT_TRUE(button);
    EXPECT_EQ(button->currentTitle(), "编辑");
    EXPECT_EQ(button->currentTitleColor(), ui::Color::black());
    EXPECT_EQ(button->titleLabel()->font(), ui::Font::system(15));
    EXPECT_EQ(button->contentHorizontalAlignment(), ui::ContentHorizontalAlignment::Right);
    // Text buttons are 50 points wide; picture buttons, below, are 100.
    EXPECT_EQ(button->frame().width(), 50);
    EXPECT_EQ(button->contentEdgeInsets(), (ui::EdgeInsets{0, -30, 0, 0}));
    tap(button);
    EXPECT_EQ(edits, 1);

    int shares = 0;
    first->setBaseItemWithObject(ui::Image::named("shareiMG"), BarItemDirection::Left,
                                 [&] { ++shares; });
    auto left = first->navigationItem().leftBarButtonItem();
    ASSERT_TRUE(left);
    auto picture = std::dynamic_pointer_cast<ui::Button>(left->customView());
    EXPECT_EQ(picture->currentImageName(), "shareiMG");
    EXPECT_EQ(picture->frame().width(), 100);
    // The action is the latest one, whichever button runs it.
    tap(button);
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(shares, 1);

    // Nothing to show clears that side; an unknown side places nothing but keeps the action.
    first->setBaseItemWithObject(std::monostate{}, BarItemDirection::Left, {});
    EXPECT_FALSE(first->navigationItem().leftBarButtonItem());
    // 103 is not a named side.
    first->setBaseItemWithObject(std::string("完成"), static_cast<BarItemDirection>(103),
                                 [&] { ++edits; });
    // The right item is left as it was.
    EXPECT_EQ(first->navigationItem().rightBarButtonItem(), item);
    // baseHandle runs the stored action directly: the last one set, even though no button shows
    // it.
    first->baseHandle();
    EXPECT_EQ(edits, 2);
    // The action counted an edit without popping or pushing anything.
    EXPECT_EQ(navigation->topViewController(), first);
}

TEST_F(BaseScreen, AScreenMarkedByHideTabbarHidesTheTabBarWhileItIsOnTheStack) {
    auto tabs = showTabs();
    auto navigation = stack(*tabs, 3);
    tabs->setSelectedIndex(3);
    auto message = ui::make<MessageViewController>();
    BasisViewController::hideTabbar(message);
    // hideTabbar works through hidesBottomBarWhenPushed, so the tab bar hides while the screen is
    // on the stack and returns when it is popped.
    EXPECT_TRUE(message->hidesBottomBarWhenPushed());
    navigation->pushViewController(message, false);
    EXPECT_FALSE(tabs->isTabBarVisible());
    navigation->popViewController(false);
    EXPECT_TRUE(tabs->isTabBarVisible());
    // A null screen is accepted and changes nothing.
    BasisViewController::hideTabbar(nullptr);  // nothing to mark
}

TEST_F(BaseScreen, PagesAreLoggedWhileTheyAreShown) {
    auto& analytics = svc::Analytics::shared();
    // Turns page begin and end events into "+page" and "-page", in order, and clears them, so each
    // check sees only events since the last one.
    auto pages = [&] {
        std::vector<std::string> out;
        for (const auto& event : analytics.events()) {
            if (event.kind == svc::Analytics::Event::Kind::PageBegin) {
                out.push_back("+" + event.page);
            } else if (event.kind == svc::Analytics::Event::Kind::PageEnd) {
                out.push_back("-" + event.page);
            }
        }
        analytics.clearEvents();
        return out;
    };
    auto tabs = showTabs();
    EXPECT_THAT(pages(), ::testing::ElementsAre("+加工库"));

    // Covered by a pushed screen, a page ends and begins again when it comes back.
    auto machining = root<MachiningViewController>(*tabs, 0);
    // Pushing another user's centre ends the covered page and begins the new one once the push has
    // run.
    pushUserCenter(*machining, "12");
    harness.runFor(1);
    EXPECT_THAT(pages(), ::testing::ElementsAre("-加工库", "+别人的个人中心"));
    auto unnamed = ui::make<BasisViewController>();
    stack(*tabs, 0)->pushViewController(unnamed, false);
    stack(*tabs, 0)->popToRootViewController(false);
    // The unnamed base screen still logs a begin and an end, with no page name; popping to root
    // ends it and begins the first tab's page again.
    EXPECT_THAT(pages(), ::testing::ElementsAre("-别人的个人中心", "+", "-", "+加工库"));

    tabs->setSelectedIndex(1);
    // Changing tab ends one root's page and begins the other's.
    EXPECT_THAT(pages(), ::testing::ElementsAre("-加工库", "+技术流-推荐"));
}

}  // namespace
