#include "center/CenterLists.h"

#include "base/BasisViewController.h"
#include "base/Pubilc.h"
#include "base/TableRefreshFooter.h"
#include "base/TableRefreshHeader.h"
#include "platform/services/Refresh.h"
#include "platform/ui/NavigationController.h"
#include "store/UserInfo.h"

namespace center {

core::Json pageFields(long long page, const std::string& otherUId) {
    core::Json fields = {{"uId", UserInfo::shareInstance().uID()},
                         {"timeFlg", Pubilc::getCurrentTime()},
                         {"offset", page}};
    if (!otherUId.empty()) {
        fields["otherUId"] = otherUId;
    }
    return fields;
}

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

void takePage(std::vector<core::Json>& entries, long long page, const core::Json& list) {
    if (page == 0) {
        entries.clear();
    }
    if (list.is_array()) {
        entries.insert(entries.end(), list.begin(), list.end());
    }
}

std::string jsonIdList(const core::Json& ids) {
    return Pubilc::willObjectToJSONString(ids.is_array() ? ids : core::Json::array());
}

void addRefresh(ui::TableView& table, std::function<void()> pullDown,
                std::function<void()> pullUp) {
    svc::setRefreshHeader(table, ui::make<TableRefreshHeader>(std::move(pullDown)));
    svc::setRefreshFooter(table, ui::make<TableRefreshFooter>(std::move(pullUp)));
}

void removeRefresh(ui::TableView& table) {
    svc::setRefreshHeader(table, nullptr);
    svc::setRefreshFooter(table, nullptr);
}

std::string entryText(const core::Json& entry, std::string_view key) {
    if (!entry.is_object()) {
        return {};
    }
    const auto value = entry.find(key);
    if (value == entry.end() || value->is_null() || value->is_array() || value->is_object()) {
        return {};
    }
    return core::valueText(*value);
}

std::optional<int> rowOf(const std::vector<core::Json>& entries, std::string_view key,
                         const std::string& id) {
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entryText(entries[i], key) == id) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

bool removeRow(ui::TableView& table, std::vector<core::Json>& entries, std::string_view key,
               const std::string& id) {
    const auto row = rowOf(entries, key, id);
    if (!row) {
        return false;
    }
    entries.erase(entries.begin() + *row);
    table.deleteRowsAtIndexPaths({ui::IndexPath::forRow(*row, 0)}, ui::TableViewRowAnimation::Left);
    return true;
}

void push(ui::ViewController& from, const std::shared_ptr<ui::ViewController>& screen) {
    BasisViewController::hideTabbar(screen);
    if (auto navigation = from.navigationController()) {
        navigation->pushViewController(screen, true);
    }
}

}  // namespace center
