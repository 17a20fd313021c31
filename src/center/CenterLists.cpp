/*
 * Small pieces for the personal centre's screens: the id list text, the paging between two tabs
 * and their segmented switch, pushes, and the detail screens that other areas provide.
 */
#include "center/CenterLists.h"

#include "base/BasisViewController.h"
#include "base/Pubilc.h"
#include "base/ScreenNavigation.h"
#include "platform/ui/NavigationController.h"

namespace center {

std::string jsonIdList(const core::Json& ids) {
    // Anything but an array becomes an empty array, so the text is always a JSON array.
    return Pubilc::willObjectToJSONString(ids.is_array() ? ids : core::Json::array());
}

void showTabPage(const ui::SegmentedControl& tabs, ui::ScrollView& pages) {
    // Example: segment 1 on pages 375 wide scrolls without animation to x 375.
    pages.setContentOffset({tabs.selectedSegmentIndex() * pages.frame().width(), 0}, false);
}

void followTabPage(ui::SegmentedControl& tabs, const ui::ScrollView& pages,
                   const ui::ScrollView& scrolled) {
    // Compared by identity, so only the pages' own scrolling moves the switch.
    if (&scrolled != &pages) {
        return;
    }
    // The offset is divided by the page width and cut to an int: 375 over 375 selects segment 1.
    tabs.setSelectedSegmentIndex(static_cast<int>(pages.contentOffset().x / pages.frame().width()));
}

std::shared_ptr<ui::SegmentedControl> makeTabSwitch(std::vector<std::string> titles,
                                                    const ui::Rect& frame) {
    auto tabs = ui::make<ui::SegmentedControl>(std::move(titles), frame);
    tabs->setTintColor(ui::Color::black());
    tabs->setSelectedSegmentIndex(0);
    Pubilc::setBorderRaidus(15, 1, ui::Color::black(), tabs);
    return tabs;
}

void push(ui::ViewController& from, const std::shared_ptr<ui::ViewController>& screen) {
    if (!screen) {
        return;
    }
    // The screen is marked to hide the tab bar even when from has no navigation controller and
    // nothing is pushed.
    BasisViewController::hideTabbar(screen);
    if (auto navigation = from.navigationController()) {
        navigation->pushViewController(screen, true);
    }
}

std::shared_ptr<ui::ViewController> postDetail(const std::string& artId,
                                               const std::string& artTitle,
                                               const std::string& authorId) {
    core::Json parameters = {{ScreenNavigation::kPostIdParameter, artId},
                             {ScreenNavigation::kPostTitleParameter, artTitle}};
    // An empty author id leaves the user id parameter out.
    if (!authorId.empty()) {
        parameters[ScreenNavigation::kPostUserIdParameter] = authorId;
    }
    return ScreenNavigation::makeScreen(ScreenNavigation::kPostDetail, parameters);
}

std::shared_ptr<ui::ViewController> videoDetail(const std::string& vId, const core::Json& vIsuId) {
    return ScreenNavigation::makeScreen(ScreenNavigation::kVideoDetail,
                                        {{ScreenNavigation::kVideoIdParameter, vId},
                                         {ScreenNavigation::kSkillIdParameter, vIsuId}});
}

}  // namespace center
