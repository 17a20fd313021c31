/*
 * Checks the tab bar controller: which tab's stack is shown, the lifecycle calls that switching
 * sends, how each button reflects its screen's tab item, and how a subclass can refuse tabs and
 * decide rotation. Each tab is a navigation stack rooted in a Recorder. So take() returns the
 * lifecycle calls in order, tagged with the tab's title. Taps go through TouchDispatch at window
 * points, as a finger would.
 */
#include <gmock/gmock.h>

#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TouchDispatch.h"
#include "tests/platform/ui/ScreenTestSupport.h"

namespace {

using screen_test::ScreenTest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class TabBarTest : public ScreenTest {
  protected:
    // Three tabs, each a navigation stack whose root names the tab.
    std::shared_ptr<ui::TabBarController> makeTabs() {
        auto tabs = ui::make<ui::TabBarController>();
        for (const char* name : {"加工库", "技术流", "我"}) {
            tabs->addTab(ui::make<ui::NavigationController>(screen(name)));
        }
        return tabs;
    }
    // Renders each button as its title, plus a star when selected and the badge in parentheses, so
    // one list shows all three.
    static std::vector<std::string> titles(ui::TabBar& bar) {
        std::vector<std::string> out;
        for (const auto& b : bar.buttons()) {
            out.push_back(b->title() + (b->isSelected() ? "*" : "") +
                          (b->badgeValue() ? "(" + *b->badgeValue() + ")" : ""));
        }
        return out;
    }
};

TEST_F(TabBarTest, SelectionSwitchesTheShownStackWithItsLifecycle) {
    auto tabs = makeTabs();
    auto window = show(tabs);
    auto bar = tabs->tabBar();
    EXPECT_THAT(titles(*bar), ElementsAre("加工库*", "技术流", "我"));
    // Only the selected tab's root loads and appears. The others stay unloaded until chosen.
    EXPECT_THAT(take(), ElementsAre("加工库.didLoad", "加工库.willAppear", "加工库.didAppear"));
    // The bar sits at the bottom of the 667-point portrait screen: 667 − 49 = 618.
    EXPECT_EQ(bar->frame(), (ui::Rect{0, 618, 375, 49}));

    // A finger on the third button.
    const auto& third = bar->buttons()[2];
    // The button's centre in window coordinates, where the tap is dispatched. tap returns the view
    // it hit.
    const ui::Point at = third->convertPoint(third->bounds().center(), nullptr);
    EXPECT_EQ(ui::TouchDispatch::tap(at), third);
    EXPECT_EQ(tabs->selectedIndex(), 2u);
    // The newly chosen screen loads first, and both will calls come before the did calls.
    EXPECT_THAT(take(), ElementsAre("我.didLoad", "加工库.willDisappear", "我.willAppear",
                                    "加工库.didDisappear", "我.didAppear"));
    EXPECT_THAT(titles(*bar), ElementsAre("加工库", "技术流", "我*"));
    EXPECT_EQ(window->topViewController()->title(), "我");

    tabs->setSelectedIndex(2);  // already selected: nothing
    tabs->setSelectedIndex(7);  // no such tab: nothing
    EXPECT_THAT(take(), IsEmpty());
}

TEST_F(TabBarTest, BadgesAndItemTitlesShowOnTheirButtons) {
    auto tabs = makeTabs();
    auto window = show(tabs);
    tabs->tabBar()->setTintColor(ui::Color::black());
    const auto& screens = tabs->viewControllers();
    screens[1]->tabBarItem().setBadgeValue("3");
    screens[2]->tabBarItem().setTitle("Me");
    screens[0]->tabBarItem().setImage(ui::Image::named("tabbar1"));
    screens[1]->tabBarItem().setImage(ui::Image::named("tabbar2"));
    screens[0]->tabBarItem().setSelectedImage(ui::Image::named("tabbar1_selected"));
    // The selected first tab shows its selected image. The second, unselected, shows its plain
    // image, and the third has none.
    EXPECT_EQ(tabs->tabBar()->buttons()[0]->imageName(), "tabbar1_selected");
    EXPECT_EQ(tabs->tabBar()->buttons()[1]->imageName(), "tabbar2");
    EXPECT_EQ(tabs->tabBar()->buttons()[2]->imageName(), "");
    // The item's own title replaces the root screen's title on the third button.
    EXPECT_THAT(titles(*tabs->tabBar()), ElementsAre("加工库*", "技术流(3)", "Me"));
    screens[1]->tabBarItem().setBadgeValue(std::nullopt);
    EXPECT_THAT(titles(*tabs->tabBar()), ElementsAre("加工库*", "技术流", "Me"));
    EXPECT_EQ(tabs->tabBar()->tintColor(), ui::Color::black());
}

TEST_F(TabBarTest, TappingTheSelectedTabTakesItsStackBackToTheRoot) {
    auto tabs = makeTabs();
    auto window = show(tabs);
    auto nav = std::static_pointer_cast<ui::NavigationController>(tabs->viewControllers()[0]);
    nav->pushViewController(screen("Detail"), false);
    // Tapping the tab that is already selected pops its stack to the root and keeps the selection.
    tabs->tapTab(0);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(tabs->selectedIndex(), 0u);
}

// A tab bar that answers the orientation queries and refuses a tab, as an app's does.
class AppTabs : public ui::TabBarController {
  public:
    bool playerOnTop = false;
    // Allows portrait only, or every orientation but upside down. Autorotation is allowed only in
    // the second case.
    ui::InterfaceOrientationMask supportedInterfaceOrientations() const override {
        return playerOnTop ? ui::kOrientationMaskAllButUpsideDown : ui::kOrientationMaskPortrait;
    }
    bool shouldAutorotate() const override { return playerOnTop; }
    // Refuses the screen titled like the third tab, so tapping that tab leaves the selection where
    // it was.
    bool shouldSelectViewController(const ui::ViewController& screen) override {
        return screen.title() != "我";
    }
};

TEST_F(TabBarTest, TheAppsTabBarDecidesTheOrientationsAndWhichTabsSelect) {
    auto tabs = ui::make<AppTabs>();
    for (const char* name : {"加工库", "技术流", "我"}) {
        tabs->addTab(ui::make<ui::NavigationController>(screen(name)));
    }
    auto window = show(tabs);
    tabs->tapTab(2);
    EXPECT_EQ(tabs->selectedIndex(), 0u);

    auto& app = ui::Application::shared();
    ui::Device::current().setOrientation(ui::DeviceOrientation::LandscapeRight);
    // Turning the device alone changes nothing while the bar allows portrait only.
    EXPECT_EQ(app.interfaceOrientation(), ui::InterfaceOrientation::Portrait);
    tabs->playerOnTop = true;
    app.attemptRotationToDeviceOrientation();
    // Once the flag is set, the explicit attempt rotates. A device turned landscape right gives
    // the interface orientation landscape left.
    EXPECT_EQ(app.interfaceOrientation(), ui::InterfaceOrientation::LandscapeLeft);
    // In landscape the screen is 667 wide and 375 tall, so the bar sits at 375 − 49 = 326.
    EXPECT_EQ(tabs->tabBar()->frame(), (ui::Rect{0, 326, 667, 49}));
}

}  // namespace
