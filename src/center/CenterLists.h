#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Json.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

// What the personal centre's lists share: their page requests, their refresh controls, and rows
// found by the record's own id when a reply comes, never by where the row stood when it was
// filled.
namespace center {

// The fields of one page: "uId" (the signed-in user), "timeFlg" (taken now), "offset" (the page)
// and, when `otherUId` is not empty, "otherUId".
core::Json pageFields(long long page, const std::string& otherUId = {});

// The list "data".KEY of a reply; an empty list when it is missing or not a list.
core::Json replyList(const core::Json& reply, std::string_view key);

// Page 0 replaces the entries, any later page is appended to them.
void takePage(std::vector<core::Json>& entries, long long page, const core::Json& list);

// A JsonIdList: the pretty-printed JSON text of an array of ids.
std::string jsonIdList(const core::Json& ids);

// The pull-down control (`pullDown`) and the pull-up control (`pullUp`) on the table; each
// callback is the screen's, held weakly by the caller.
void addRefresh(ui::TableView& table, std::function<void()> pullDown, std::function<void()> pullUp);
// Takes both controls off the table.
void removeRefresh(ui::TableView& table);

// The row of the entry whose `key` reads `id` (as valueText reads it), if the list holds it.
std::optional<int> rowOf(const std::vector<core::Json>& entries, std::string_view key,
                         const std::string& id);
// The text of an entry's member as a record takes it: a text, a number's decimal text, "" for
// anything missing or null.
std::string entryText(const core::Json& entry, std::string_view key);

// Removes the entry whose `key` reads `id` and deletes its row (slid to the left); nothing when
// the list no longer holds it. Whether it was there.
bool removeRow(ui::TableView& table, std::vector<core::Json>& entries, std::string_view key,
               const std::string& id);

// A plain table over `frame` whose data source and delegate are the screen (held weakly), without
// separator lines, on a clear background.
template <class Screen>
std::shared_ptr<ui::TableView> makeTable(Screen& screen, const ui::Rect& frame) {
    auto table = ui::make<ui::TableView>(frame);
    const auto self = std::static_pointer_cast<Screen>(screen.shared_from_this());
    table->setDataSource(std::shared_ptr<ui::TableViewDataSource>(self, &screen));
    table->setDelegate(std::shared_ptr<ui::TableViewDelegate>(self, &screen));
    table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    table->setBackgroundColor(ui::Color::clear());
    return table;
}

// Pushes `screen` on the navigation stack of `from`, animated, marked to hide the tab bar.
void push(ui::ViewController& from, const std::shared_ptr<ui::ViewController>& screen);

// A row's delete button text.
inline constexpr const char* kDelete = "删除";
// The right bar button that switches a list's editing mode.
inline constexpr const char* kEdit = "编辑";

}  // namespace center
