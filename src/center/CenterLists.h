#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/BasisViewController.h"
#include "base/PagedListView.h"
#include "base/Pubilc.h"
#include "platform/core/Json.h"
#include "platform/core/Weak.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

// What the personal centre's lists share besides their paging (base/PagedList): their ids, the
// menu rows' texts, and their tables.
namespace center {

// A row's delete button text.
inline constexpr const char* kDelete = "删除";
// The right bar button that switches a list's editing mode.
inline constexpr const char* kEdit = "编辑";

// A JsonIdList: the pretty-printed JSON text of an array of ids.
std::string jsonIdList(const core::Json& ids);

// The text of a menu row's member (MenuRowInfo): a text, a number's decimal text, "" for
// anything missing or null.
inline std::string entryText(const core::Json& row, std::string_view key) {
    return jsonRecordText(row, key);
}

// A plain table over `frame` whose data source and delegate are the screen (held weakly), without
// separator lines, on a clear background (base's makeListTable).
template <class Screen>
std::shared_ptr<ui::TableView> makeTable(Screen& screen, const ui::Rect& frame) {
    return makeListTable(screen.shared_from_this(), &screen, frame);
}

// A user's list page by page in a table (the signed-in user's own when it names no user): what
// the centre's lists of a user's posts, comments and relations share. The screen shows it with
// its rows and its page request (show), and opens it (PagedList::start, or its own way).
template <class List>
class UserList : public BasisViewController {
  protected:
    template <class... Arguments>
    explicit UserList(Arguments&&... arguments) : list_(std::forward<Arguments>(arguments)...) {}

    using Record = typename List::Records::value_type;

    // The table over the screen, paged by `request`. When `editable` says the rows can be
    // deleted now, each row's delete button says `deleteTitle` and deletes its record with
    // `remove`, and "编辑" on the bar switches editing (`animated` or not).
    struct Editing {
        std::function<bool()> editable;
        const char* deleteTitle;
        std::function<void(const Record& record)> remove;
        bool animated;
    };
    void show(typename List::Rows rows, std::function<void(long long page)> request,
              std::optional<Editing> editing = std::nullopt) {
        if (editing) {
            rows.deletable = editing->editable;
            rows.deleteTitle = editing->deleteTitle;
            rows.remove = editing->remove;
        }
        table_ =
            list_.makeTable(*this, *view(), view()->bounds(), std::move(rows), std::move(request));
        if (editing && editing->editable()) {
            setBaseItemWithObject(
                std::string(kEdit),
                core::weakCallback(this, [animated = editing->animated](UserList& screen) {
                    screen.table_->setEditing(!screen.table_->isEditing(), animated);
                }));
        }
    }

    std::shared_ptr<ui::TableView> table_;
    List list_;
};

// The three lists of a user's relations ("userid"; none: the signed-in user's own).
template <class List>
class RelationList : public UserList<List> {
  public:
    const std::string& userid() const { return userid_; }
    void setUserid(std::string userid) { userid_ = std::move(userid); }
    void addTableRefresh() { this->list_.addRefresh(); }
    virtual void requeesetData(long long page) = 0;

    const std::shared_ptr<ui::TableView>& table() const { return this->table_; }
    const auto& dataArray() const { return this->list_.records(); }
    long long pageCount() const { return this->list_.pageCount(); }

  protected:
    using UserList<List>::UserList;
    using typename UserList<List>::Record;

    // The table with `rows`, paged by requeesetData; an own list (no user named) can be edited,
    // its rows' delete buttons saying `deleteTitle` and deleting with `remove`.
    void showRelations(typename List::Rows rows, const char* deleteTitle = nullptr,
                       std::function<void(const Record& record)> remove = {}) {
        std::optional<typename UserList<List>::Editing> editing;
        if (remove) {
            editing = {[this] { return userid_.empty(); }, deleteTitle, std::move(remove), true};
        }
        this->show(
            std::move(rows), [this](long long page) { requeesetData(page); }, std::move(editing));
        this->list_.start();
    }

    std::string userid_;
};

// The two lists of what a user wrote ("uid"; none: the signed-in user's own, which can be edited).
template <class List>
class WrittenList : public UserList<List> {
  public:
    const std::string& uid() const { return uid_; }
    void setUid(std::string uid) { uid_ = std::move(uid); }
    void addTableRefresh() { this->list_.addRefresh(); }
    virtual void requestData(long long page) = 0;

    const auto& tableDataArray() const { return this->list_.records(); }
    long long requestPageCount() const { return this->list_.pageCount(); }

  protected:
    using UserList<List>::UserList;
    using typename UserList<List>::Record;

    bool isOwnList() const { return Pubilc::isNullOrEmpty(uid_); }
    // The table with `rows`, paged by requestData; the own list can be edited, its rows'
    // delete buttons deleting with `remove`.
    void showWritings(typename List::Rows rows, std::function<void(const Record& record)> remove) {
        this->show(
            std::move(rows), [this](long long page) { requestData(page); },
            typename UserList<List>::Editing{[this] { return isOwnList(); }, kDelete,
                                             std::move(remove), false});
        this->table_->setTableFooterView(ui::make<ui::View>());
    }

    std::string uid_;
};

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
// The black switch of two titles over `frame`, the first one selected.
std::shared_ptr<ui::SegmentedControl> makeTabSwitch(std::vector<std::string> titles,
                                                    const ui::Rect& frame);

// A list of videos and a list of posts side by side, that a switch on the bar flips between (the
// message centre's tabs, the favourites'): the switch, the pages and the two paged tables.
template <class VideoList, class BBSList>
class TabbedLists : public BasisViewController, public ui::ScrollViewDelegate {
  public:
    // The switch: the page it names is shown.
    virtual void segmentValueChanged() { showTabPage(*barSegmented_, *basisView_); }
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override {
        followTabPage(*barSegmented_, *basisView_, scrollView);
    }

    const std::shared_ptr<ui::SegmentedControl>& barSegmented() const { return barSegmented_; }
    const std::shared_ptr<ui::ScrollView>& basisView() const { return basisView_; }
    const std::shared_ptr<ui::TableView>& videoTable() const { return videoTable_; }
    const std::shared_ptr<ui::TableView>& bbsTable() const { return bbsTable_; }
    const auto& videoDataArray() const { return videoDataArray_.records(); }
    const auto& bbsDataArray() const { return bbsDataArray_.records(); }
    long long requestvideoPageCount() const { return videoDataArray_.pageCount(); }
    long long requestBBSPageCount() const { return bbsDataArray_.pageCount(); }

  protected:
    TabbedLists(PagedListOptions options, typename VideoList::IdOf videoId,
                typename BBSList::IdOf bbsId)
        : videoDataArray_(options, std::move(videoId)), bbsDataArray_(options, std::move(bbsId)) {}

    // The switch of the two titles over `frame`, flipping the pages.
    void makeSwitch(std::vector<std::string> titles, const ui::Rect& frame) {
        barSegmented_ = makeTabSwitch(std::move(titles), frame);
        barSegmented_->addTarget(weak_from_this(), ui::ControlEvent::ValueChanged,
                                 core::weakCallback(this, &TabbedLists::segmentValueChanged));
    }

    std::shared_ptr<ui::SegmentedControl> barSegmented_;
    std::shared_ptr<ui::ScrollView> basisView_;
    std::shared_ptr<ui::TableView> videoTable_;
    std::shared_ptr<ui::TableView> bbsTable_;
    VideoList videoDataArray_;
    BBSList bbsDataArray_;
};

// Pushes `screen` on the navigation stack of `from`, animated, marked to hide the tab bar.
void push(ui::ViewController& from, const std::shared_ptr<ui::ViewController>& screen);

// A post's detail and a video's, screens of other areas made through ScreenNavigation (none when
// their area is not registered). The video's takes its category as the list received it.
std::shared_ptr<ui::ViewController> postDetail(const std::string& artId,
                                               const std::string& artTitle,
                                               const std::string& authorId = {});
std::shared_ptr<ui::ViewController> videoDetail(const std::string& vId, const core::Json& vIsuId);

}  // namespace center
