#include "base/PagedList.h"

#include <algorithm>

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
    ask(0);
}

void PagedListPager::pullUp() {
    ask(nextPage());
}

void PagedListPager::reload() {
    ask(0);
}

long long PagedListPager::nextPage() const {
    if (read_ < 0) {
        return 0;
    }
    const auto removed = static_cast<long long>(removals_ - removalsAtRead_);
    if (removed == 0 || pageSize_ == 0) {
        return read_ + 1;
    }
    // The rows up to the end of the page last read stood before the first row not read; those
    // removed since have left their places to the rows after them. A last page read that was
    // short ended the list: counting it as full asks at most for that page again.
    const long long firstNotRead = std::max((read_ + 1) * pageSize_ - removed, 0LL);
    return firstNotRead / pageSize_;
}

PagedListPager::Listing PagedListPager::listingFor(long long page) {
    Listing listing{.page = page, .removals = removals_};
    if (page == 0) {
        ++listing_;
        read_ = -1;
    }
    listing.number = listing_;
    return listing;
}

void PagedListPager::pageRead(const Listing& listing, size_t rows) {
    if (!isCurrent(listing)) {
        return;
    }
    pageSize_ = std::max(pageSize_, static_cast<long long>(rows));
    // The latest reply decides, even one of a page before the last read: a removal may have
    // brought the pull-up back to it, and asking a page again only repeats rows the list holds.
    read_ = listing.page;
    removalsAtRead_ = listing.removals;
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
