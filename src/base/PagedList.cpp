#include "base/PagedList.h"

#include "base/Pubilc.h"
#include "base/TableRefreshFooter.h"
#include "base/TableRefreshHeader.h"
#include "platform/services/Refresh.h"

std::string jsonValueText(const core::Json& value) {
    if (value.is_null() || value.is_array() || value.is_object()) {
        return {};
    }
    return core::valueText(value);
}

std::string jsonRecordText(const core::Json& record, std::string_view key) {
    if (!record.is_object()) {
        return {};
    }
    const auto value = record.find(key);
    return value == record.end() ? std::string() : jsonValueText(*value);
}

protocol::Page PagedListPager::pageFields(long long page) {
    return {.timeFlg = Pubilc::getCurrentTime(), .offset = page};
}

protocol::UserPage PagedListPager::userPageFields(long long page, const std::string& otherUId) {
    protocol::UserPage form{.page = pageFields(page)};
    if (!otherUId.empty()) {
        form.otherUId = otherUId;
    }
    return form;
}

void PagedListPager::addRefresh() {
    const auto view = view_.lock();
    if (!view) {
        return;
    }
    // The list is a member of its owner: while the owner lives, so does `this`.
    const auto whileOwned = [this, owner = owner_](void (PagedListPager::*action)()) {
        return [this, owner, action] {
            if (const auto alive = owner.lock()) {
                (this->*action)();
            }
        };
    };
    svc::setRefreshHeader(*view,
                          ui::make<TableRefreshHeader>(whileOwned(&PagedListPager::pullDown)));
    if (options_.pullUp) {
        svc::setRefreshFooter(*view,
                              ui::make<TableRefreshFooter>(whileOwned(&PagedListPager::pullUp)));
    }
}

void PagedListPager::removeRefresh() {
    if (const auto view = view_.lock()) {
        svc::setRefreshHeader(*view, nullptr);
        svc::setRefreshFooter(*view, nullptr);
    }
}

void PagedListPager::beginPullDown() {
    if (const auto view = view_.lock()) {
        if (const auto header = svc::refreshHeader(*view)) {
            header->beginRefreshing();
        }
    }
}

void PagedListPager::pullDown() {
    page_ = 0;
    ask(page_);
}

void PagedListPager::pullUp() {
    ++page_;
    ask(page_);
}

void PagedListPager::reload() {
    if (!options_.keepPageOnReload) {
        page_ = 0;
    }
    ask(0);
}

void PagedListPager::ask(long long page) {
    if (request_) {
        request_(page);
    }
}

void PagedListPager::requested() {
    if (const auto view = view_.lock()) {
        svc::endRefreshing(*view);
    }
}

void PagedListPager::setEditing(bool editing) {
    if (options_.refreshWhileEditing) {
        return;
    }
    if (editing) {
        removeRefresh();
    } else {
        addRefresh();
    }
}

void PagedListPager::reloadData() {
    if (reloadView_) {
        reloadView_();
    }
}

void PagedListPager::reloadRow(int row) {
    const auto view = view_.lock();
    if (auto* table = dynamic_cast<ui::TableView*>(view.get())) {
        table->reloadRowsAtIndexPaths({ui::IndexPath::forRow(row, 0)},
                                      ui::TableViewRowAnimation::None);
    } else {
        reloadData();
    }
}

void PagedListPager::deleteRow(int row) {
    const auto view = view_.lock();
    if (auto* table = dynamic_cast<ui::TableView*>(view.get())) {
        table->deleteRowsAtIndexPaths({ui::IndexPath::forRow(row, 0)},
                                      ui::TableViewRowAnimation::Left);
    } else {
        reloadData();
    }
}
