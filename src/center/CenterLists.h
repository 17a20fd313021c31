#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/PagedList.h"
#include "platform/core/Json.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

// What the personal centre's lists share besides their paging (base/PagedList): their ids, the
// menu rows' texts, and their tables.
namespace center {

// A JsonIdList: the pretty-printed JSON text of an array of ids.
std::string jsonIdList(const core::Json& ids);

// The text of a menu row's member (MenuRowInfo): a text, a number's decimal text, "" for
// anything missing or null.
inline std::string entryText(const core::Json& row, std::string_view key) {
    return jsonRecordText(row, key);
}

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

// The two lists side by side that a segmented switch flips between (the message centre's and the
// favourites' tabs): a paging scroll view over the whole screen, two screens wide, whose delegate
// is the screen (held weakly), added to the screen's view.
template <class Screen>
std::shared_ptr<ui::ScrollView> makeTabPages(Screen& screen) {
    const double width = ui::Screen::size().width;
    const double height = ui::Screen::size().height;
    auto pages = ui::make<ui::ScrollView>(ui::Rect{0, 0, width, height});
    pages->setContentSize({2 * width, height});
    pages->setPagingEnabled(true);
    pages->setBounces(true);
    pages->setShowsHorizontalScrollIndicator(true);
    pages->setShowsVerticalScrollIndicator(true);
    pages->setBackgroundColor(ui::Color::clear());
    const auto self = std::static_pointer_cast<Screen>(screen.shared_from_this());
    pages->setDelegate(std::shared_ptr<ui::ScrollViewDelegate>(self, &screen));
    screen.view()->addSubview(pages);
    return pages;
}
// The scroll view shows the list the switch names.
void showTabPage(const ui::SegmentedControl& tabs, ui::ScrollView& pages);
// The switch names the list the scroll view came to rest on; another scroll view (a table's own
// scrolling) leaves it alone.
void followTabPage(ui::SegmentedControl& tabs, const ui::ScrollView& pages,
                   const ui::ScrollView& scrolled);

// Pushes `screen` on the navigation stack of `from`, animated, marked to hide the tab bar.
void push(ui::ViewController& from, const std::shared_ptr<ui::ViewController>& screen);

// A post's detail and a video's, screens of other areas made through ScreenNavigation (none when
// their area is not registered). The video's takes its category as the list received it.
std::shared_ptr<ui::ViewController> postDetail(const std::string& artId,
                                               const std::string& artTitle,
                                               const std::string& authorId = {});
std::shared_ptr<ui::ViewController> videoDetail(const std::string& vId, const core::Json& vIsuId);

// A row's delete button text.
inline constexpr const char* kDelete = "删除";
// The right bar button that switches a list's editing mode.
inline constexpr const char* kEdit = "编辑";

}  // namespace center
