#include "center/CenterLists.h"

#include "base/BasisViewController.h"
#include "base/Pubilc.h"
#include "base/ScreenNavigation.h"
#include "platform/ui/NavigationController.h"

namespace center {

core::Json replyList(const core::Json& reply, std::string_view key) {
    if (reply.is_object()) {
        const auto data = reply.find("data");
        if (data != reply.end() && data->is_object()) {
            const auto list = data->find(key);
            if (list != data->end() && list->is_array()) {
                return *list;
            }
        }
    }
    return core::Json::array();
}

std::vector<core::Json> replyEntries(const core::Json& reply, std::string_view key) {
    const auto list = replyList(reply, key);
    return {list.begin(), list.end()};
}

std::string jsonIdList(const core::Json& ids) {
    return Pubilc::willObjectToJSONString(ids.is_array() ? ids : core::Json::array());
}

void showTabPage(const ui::SegmentedControl& tabs, ui::ScrollView& pages) {
    pages.setContentOffset({tabs.selectedSegmentIndex() * pages.frame().width(), 0}, false);
}

void followTabPage(ui::SegmentedControl& tabs, const ui::ScrollView& pages,
                   const ui::ScrollView& scrolled) {
    if (&scrolled != &pages) {
        return;
    }
    tabs.setSelectedSegmentIndex(static_cast<int>(pages.contentOffset().x / pages.frame().width()));
}

void push(ui::ViewController& from, const std::shared_ptr<ui::ViewController>& screen) {
    if (!screen) {
        return;
    }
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
    if (!authorId.empty()) {
        parameters[ScreenNavigation::kPostUserIdParameter] = authorId;
    }
    return ScreenNavigation::makeScreen(ScreenNavigation::kPostDetail, parameters);
}

std::shared_ptr<ui::ViewController> videoDetail(const core::Json& entry) {
    return ScreenNavigation::makeScreen(
        ScreenNavigation::kVideoDetail,
        {{ScreenNavigation::kVideoIdParameter, entryText(entry, "vId")},
         {ScreenNavigation::kSkillIdParameter, entry.value("vIsuId", core::Json())}});
}

const core::Json& member(const core::Json& object, const char* key) {
    static const core::Json kNone;
    if (!object.is_object()) {
        return kNone;
    }
    const auto it = object.find(key);
    return it == object.end() ? kNone : *it;
}

}  // namespace center
