/*
 * The browsing-history screen builds a paged table of RecentView entries and asks for page 0 when
 * it loads. Later pages come back through the pager's page callback into requestData. The edit
 * button turns on the table's multi-selection editing, slides the delete bar up from below the
 * screen and shows the select-all button; leaveEditing undoes all three. While editing, selecting
 * and deselecting rows adds to and removes from marked_. deleteAll turns marked_ into an id list
 * for the server and erases rows only in the success callback. The drafts screen is a data source
 * with zero rows; its one action toggles editing.
 */
#include "center/UserRecordViewController.h"

#include <algorithm>

#include "base/Pubilc.h"
#include "center/CenterLists.h"
#include "center/UserCollectViewController.h"
#include "forum/ForumRequest.h"
#include "platform/core/Weak.h"
#include "platform/ui/BarItems.h"
#include "store/UserInfo.h"

void UserRecordViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();
    setAnalyticsKeyWordsText(kTitle);
    // Both sizes are read once here. The delete bar is placed at y = height, just below the
    // visible screen.
    const double width = ui::Screen::size().width;
    const double height = ui::Screen::size().height;

    using Entry = protocol::user::RecentView;
    table_ = rows_.makeTable(
        *this, *view(), view()->bounds(),
        {.cell =
             [](ui::TableView& table, ui::IndexPath indexPath, const Entry& entry) {
                 auto cell = reusedCell<UserCollectBBSTableCell>(table, indexPath, kCellIdentifier);
                 cell->collect_BBSTitleLabel()->setText(entry.recvTitle);
                 cell->collect_BBSDescLabel()->setText(entry.recvDescribe);
                 // Only recvType 1 picks the video icon; every other value, including unknown
                 // ones, gets the post picture.
                 const bool video = entry.recvType == 1;
                 cell->collect_BBSFirstImage()->setImage(
                     ui::Image::named(video ? "me_video" : "item1_2IMG"));
                 return std::shared_ptr<ui::TableViewCell>(cell);
             },
         .rowHeight = UserCollectBBSTableCell::kRowHeight,
         .select = [this](const Entry& entry, int row) { mark(entry, row); },
         .keepSelection = true,
         .deselect = [this](const Entry& entry, int) { unmark(entry); }},
        [this](long long page) { requestData(page); });
    table_->registerClass<UserCollectBBSTableCell>(kCellIdentifier);
    addTableRefresh();

    editBtn_ = textBarButton({0, 0, 35, 44}, center::kEdit, ui::Color::black());
    editBtn_->setBackgroundColor(ui::Color::clear());
    editBtn_->addTarget(weak_from_this(), ui::ControlEvent::TouchUpInside,
                        core::weakCallback(this, &UserRecordViewController::userClickEditEvents));
    otherBtn_ = textBarButton({0, 0, 60, 44}, "全选", Pubilc::colorWithHexString("FF3344"));
    otherBtn_->setBackgroundColor(ui::Color::clear());
    // Hidden until editing starts; leaveEditing hides it again.
    otherBtn_->setHidden(true);
    otherBtn_->addTarget(weak_from_this(), ui::ControlEvent::TouchUpInside,
                         core::weakCallback(this, &UserRecordViewController::selectAll));
    navigationItem().setRightBarButtonItems({std::make_shared<ui::BarButtonItem>(editBtn_),
                                             std::make_shared<ui::BarButtonItem>(otherBtn_)});

    // Starts off screen at y = height. Entering editing animates it up to height - kBarHeight -
    // 64; for a height of 667 it moves from 667 to 543.
    allDeleteView_ = ui::make<ui::View>(ui::Rect{0, height, width, kBarHeight});
    allDeleteView_->setBackgroundColor(ui::Color::white());
    Pubilc::addRoundView(allDeleteView_, {1, 5});
    // Centred horizontally: for a width of 375, x = (375 - 160) / 2 = 107.5. The corner radius of
    // 20 below is half the 40-point height, which gives a pill shape.
    auto deleteButton = ui::make<ui::Button>(ui::Rect{(width - 160) / 2, 10, 160, 40});
    deleteButton->setTitle(center::kDelete);
    deleteButton->setTitleColor(ui::Color::white());
    deleteButton->titleLabel()->setFont(ui::Font::system(15));
    deleteButton->setBackgroundColor(Pubilc::colorWithHexString("FF3344"));
    Pubilc::cutRoundView(deleteButton, 20);
    deleteButton->addTarget(weak_from_this(), ui::ControlEvent::TouchUpInside,
                            core::weakCallback(this, &UserRecordViewController::deleteAll));
    allDeleteView_->addSubview(deleteButton);
    view()->addSubview(allDeleteView_);

    requestData(0);
}

void UserRecordViewController::addTableRefresh() {
    rows_.addRefresh();
}

void UserRecordViewController::requestData(long long page) {
    // pageFields(page) builds the paging part of the request, and the lambda takes the entry list
    // out of each reply.
    rows_.requestPage<protocol::user::kRecentViews>(
        this, page, PagedListPager::pageFields(page),
        [](const protocol::user::RecentViews& reply) { return reply.recentViewList; });
}

void UserRecordViewController::userClickEditEvents() {
    // With no rows the button does nothing, so the delete bar never appears over an empty list.
    if (rows_.empty()) {
        return;
    }
    table_->setAllowsMultipleSelectionDuringEditing(true);
    // Toggles the editing state; the new state decides which branch follows.
    table_->setEditing(!table_->isEditing(), true);
    if (!table_->isEditing()) {
        // Leaving goes through leaveEditing, which also hides the bar and select-all. Its own
        // setEditing call is skipped because the table has already left editing.
        return leaveEditing();
    }
    // Each editing session starts with no marks, so selections from an earlier session are not
    // carried over.
    marked_.clear();
    const double height = ui::Screen::size().height;
    ui::View::animate(0.1, [bar = allDeleteView_, height] {
        auto frame = bar->frame();
        bar->setFrame({frame.x(), height - kBarHeight - 64, frame.width(), frame.height()});
    });
    otherBtn_->setHidden(false);
    // rows_ was built with refreshWhileEditing false, so paging pauses until leaveEditing resets
    // this.
    rows_.setEditing(true);
}

void UserRecordViewController::leaveEditing() {
    // deleteAll calls this while the table is still editing; from the edit toggle the table has
    // already left editing, so the check avoids a second toggle.
    if (table_->isEditing()) {
        table_->setEditing(false, true);
    }
    const double height = ui::Screen::size().height;
    ui::View::animate(0.1, [bar = allDeleteView_, height] {
        auto frame = bar->frame();
        // Back to y = height, below the screen, where viewDidLoad first put it.
        bar->setFrame({frame.x(), height, frame.width(), frame.height()});
    });
    otherBtn_->setHidden(true);
    rows_.setEditing(false);
}

void UserRecordViewController::selectAll() {
    marked_.clear();
    // Only loaded rows are selected; entries on pages not yet loaded stay unmarked.
    for (int row = 0; row < static_cast<int>(rows_.size()); ++row) {
        table_->selectRowAtIndexPath(ui::IndexPath::forRow(row, 0), true,
                                     ui::TableViewScrollPosition::Top);
    }
    // Whatever was marked before, marked_ ends as exactly the loaded records in list order.
    marked_ = rows_.records();
}

void UserRecordViewController::deleteAll() {
    // Editing ends before the request goes out, so the bar slides away and select-all hides at
    // once.
    leaveEditing();
    core::Json ids = core::Json::array();
    std::vector<std::string> gone;
    for (const auto& entry : marked_) {
        // ids keeps the raw JSON values for the request. gone keeps their text form, the same key
        // the rows_ key lambda derives from recvId, so erase can find each entry.
        ids.push_back(entry.recvId);
        gone.push_back(jsonValueText(entry.recvId));
    }
    // Marks are dropped at once: after a failed request the rows remain but none is marked. With
    // nothing marked, the request still goes out with an empty id list.
    marked_.clear();
    // The entries stay until the server has deleted them: a refused or failed delete keeps them.
    forum::post<protocol::user::kDeleteRecentViews>(
        this, {.recentIds = center::jsonIdList(ids)},
        [gone](UserRecordViewController& screen, const protocol::NoData&) {
            // Each through the list, which counts what it loses; an entry listed twice goes
            // wholly.
            for (const auto& id : gone) {
                while (screen.rows_.erase(id)) {
                }
            }
            // Reloads only after erasing, so the table matches rows_.
            screen.table_->reloadData();
        });
}

void UserRecordViewController::mark(const protocol::user::RecentView& entry, int row) {
    if (!table_->isEditing()) {
        // Outside editing the selection is undone right away and nothing is recorded.
        return table_->deselectRowAtIndexPath(ui::IndexPath::forRow(row, 0), true);
    }
    marked_.push_back(entry);
}

void UserRecordViewController::unmark(const protocol::user::RecentView& entry) {
    if (!table_->isEditing()) {
        return;
    }
    // Matches with RecentView's equality and removes only the first equal entry.
    const auto it = std::find(marked_.begin(), marked_.end(), entry);
    if (it != marked_.end()) {
        marked_.erase(it);
    }
}

// ---- drafts

void UserDraftsViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();
    setAnalyticsKeyWordsText("我的草稿箱");
    table_ = center::makeTable(*this, view()->bounds());
    table_->setRowHeight(UserCollectBBSTableCell::kRowHeight);
    table_->registerClass<UserCollectBBSTableCell>(kCellIdentifier);
    view()->addSubview(table_);
    // The bar item only flips the table's editing state; there are no rows to edit.
    setBaseItemWithObject(std::string(center::kEdit),
                          core::weakCallback(this, [](UserDraftsViewController& screen) {
                              screen.table_->setEditing(!screen.table_->isEditing(), true);
                          }));
}

std::shared_ptr<ui::TableViewCell> UserDraftsViewController::cellForRowAtIndexPath(
    ui::TableView& table, ui::IndexPath) {
    return table.dequeueReusableCellWithIdentifier(kCellIdentifier);
}

void UserDraftsViewController::didSelectRowAtIndexPath(ui::TableView& table,
                                                       ui::IndexPath indexPath) {
    // Deselects at once, so a tap leaves no highlight.
    table.deselectRowAtIndexPath(indexPath, true);
}

std::string UserDraftsViewController::titleForDeleteConfirmationButtonForRowAtIndexPath(
    ui::TableView&, ui::IndexPath) {
    // The swipe-to-delete button is labelled with the shared delete text.
    return center::kDelete;
}
