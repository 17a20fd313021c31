#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/ScreenRequest.h"
#include "platform/core/Json.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "protocol/Operations.h"

// The text of a JSON value as the lists read it (an id kept as the server sent it): a text, a
// number's decimal text, "" for null or anything that is not a single value.
std::string jsonValueText(const core::Json& value);
// The same of a JSON record's member ("" for a missing one).
std::string jsonRecordText(const core::Json& record, std::string_view key);

// What a paged list can be asked to do differently from the others.
struct PagedListOptions {
    // The pull-up control that asks for the next page. A list that shows one page has none.
    bool pullUp = true;
    // The refresh controls stay on while the list is being edited; otherwise editing takes them
    // off and leaving it puts them back.
    bool refreshWhileEditing = true;
};

// The part of a paged list that does not depend on its records: the pages read so far, the list
// view with its pull-down and pull-up controls, and the screen's page request.
//
// Pages are asked for by number, and a page counts as read only once its reply has come: a pull-up
// whose request fails or is overtaken by a newer first page leaves the list where it was, and the
// next pull-up asks for the same page again. A row the list removes (a deletion the server agreed
// to) moves every later row on the server up by one; the next pull-up then asks for the page where
// the first row not yet read now stands, and the rule by id leaves out the rows of that page the
// list already holds.
//
// A screen owns its list as a member; the controls hold the screen weakly, so a pull after the
// screen has gone does nothing.
class PagedListPager {
  public:
    using Request = std::function<void(long long page)>;

    explicit PagedListPager(PagedListOptions options = {}) : options_(options) {}
    PagedListPager(const PagedListPager&) = delete;
    PagedListPager& operator=(const PagedListPager&) = delete;

    // The form of a page request: "timeFlg" (taken now) and "offset" (the page); the request
    // layer adds the signed-in user and the operation's "type".
    static protocol::Page pageFields(long long page);
    // The same of a user's list, naming whose it is ("otherUId") unless `otherUId` is empty.
    static protocol::UserPage userPageFields(long long page, const std::string& otherUId);

    // The list view whose controls page the list, and the screen's request for one page. The
    // view may come later than the request (setView) or never.
    template <class ListView>
    void attach(std::weak_ptr<const void> owner, const std::shared_ptr<ListView>& view,
                Request request) {
        owner_ = std::move(owner);
        request_ = std::move(request);
        setView(view);
    }
    template <class ListView>
    void setView(const std::shared_ptr<ListView>& view) {
        view_ = view;
        reloadView_ = [weak = std::weak_ptr<ListView>(view)] {
            if (const auto list = weak.lock()) {
                list->reloadData();
            }
        };
    }

    const PagedListOptions& options() const { return options_; }
    // The page last read in the current listing (0 before one has come).
    long long page() const { return std::max(read_, 0LL); }
    // The page a pull-up asks for: the one after the page last read, or, when rows were removed
    // since, the page where the first row not read yet now stands (page 0 before any was read).
    long long nextPage() const;

    // Puts new refresh controls on the view: pull-down (the first page) and, unless the options
    // leave it out, pull-up (nextPage).
    void addRefresh();
    void removeRefresh();
    // How most lists open: the refresh controls on, and the first page asked for.
    void start() {
        addRefresh();
        pullDown();
    }
    // Starts the pull-down control as a pull does, if the view has one.
    void beginPullDown();
    // What the controls do.
    void pullDown();
    void pullUp();
    // The first page again, as a pull-down asks it (after a send that changed the list): the
    // pull-ups after it ask from the second page, so no row past the first is left out.
    void reload();
    // A page request has been handed over: the controls stop at once, not when its reply comes.
    void requested();
    // Editing on or off: the controls follow the options.
    void setEditing(bool editing);

    // A page request as it went out: its page, the listing it belongs to and the rows the list
    // had removed by then. Each request for the first page starts a new listing, which has read
    // nothing yet; replies may come in any order, and one of an earlier listing is stale: showing
    // it would put an older list over a newer one, or add an old page to a new list.
    struct Listing {
        unsigned long long number = 0;
        long long page = 0;
        unsigned long long removals = 0;
    };
    // Called as the request for `page` goes out.
    Listing listingFor(long long page);
    bool isCurrent(const Listing& listing) const { return listing.number == listing_; }

    // Asks the view for every row again.
    void reloadData();
    // Draws a row again, or deletes it (slid to the left); a view that is not a table is
    // reloaded whole.
    void reloadRow(int row);
    void deleteRow(int row);

  protected:
    // The reply to a current request came with `rows` records: its page is read.
    void pageRead(const Listing& listing, size_t rows);
    // Rows the list held were removed, on the server too: the rows after them moved up.
    void rowsRemoved(size_t rows = 1) { removals_ += rows; }

  private:
    void ask(long long page);

    PagedListOptions options_;
    unsigned long long listing_ = 0;
    // The page last read in the current listing (-1: none yet) and the count of removals when
    // its request went out; every removal so far.
    long long read_ = -1;
    unsigned long long removalsAtRead_ = 0;
    unsigned long long removals_ = 0;
    // The longest page read: the server's page size for this list once one page was full (a
    // shorter one ended the list). Learnt from the replies, since lists may page differently.
    long long pageSize_ = 0;
    std::weak_ptr<const void> owner_;
    std::weak_ptr<ui::ScrollView> view_;
    std::function<void()> reloadView_;
    Request request_;
};

// A paged list of records: page 0 replaces them, a later page is appended; a record is found by
// its own id when a reply comes, never by where its row stood when the request went out. A later
// page adds only the records the list does not hold yet: pages are offsets over the server's
// newest rows, so a row written between two pulls moves the next page back by one, and the row
// that ended the last page comes again at its start; a page asked for again after a removal
// brings back the rows before the ones that moved into it. Records leave the list only through
// erase (deleteRecord), which tells the pager. A list screen shows it in a table or a grid
// (PagedTable, PagedGrid in base/PagedListView.h), which attach it; the screen's page request
// hands one page over to requestPage:
//
//     void UserZhuisViewController::requeesetData(long long page) {
//         list_.requestPage<protocol::user::kFollowers>(
//             this, page, PagedListPager::userPageFields(page, userid_),
//             &protocol::user::Followers::followList);
//     }
template <class Record, class Page = long long>
class PagedList : public PagedListPager {
  public:
    using Records = std::vector<Record>;
    using IdOf = std::function<std::string(const Record&)>;

    // Every list names its records' id: `idOf` gives it (a record without one, "", is never
    // taken for another).
    PagedList(PagedListOptions options, IdOf idOf)
        : PagedListPager(options), idOf_(std::move(idOf)) {}

    // The id of a JSON record: the text of its member `key`.
    static IdOf byKey(std::string key) requires std::is_same_v<Record, core::Json> {
        return [key = std::move(key)](const core::Json& record) {
            return jsonRecordText(record, key);
        };
    }

    template <class ListView>
    void attach(std::weak_ptr<const void> owner, const std::shared_ptr<ListView>& view,
                std::function<void(Page)> request) {
        PagedListPager::attach(owner, view, [request = std::move(request)](long long page) {
            request(static_cast<Page>(page));
        });
    }
    // The same for the screen that owns the list.
    template <class Screen, class ListView>
    requires requires(Screen& screen) { screen.weak_from_this(); }
    void attach(Screen& screen, const std::shared_ptr<ListView>& view,
                std::function<void(Page)> request) {
        attach(std::weak_ptr<const void>(screen.weak_from_this()), view, std::move(request));
    }

    Page pageCount() const { return static_cast<Page>(page()); }
    const Records& records() const { return records_; }
    size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }
    const Record& at(int row) const { return records_.at(static_cast<size_t>(row)); }

    // The records of the reply to `listing`'s request, unless it is stale: whether they were
    // taken.
    bool takePage(const Listing& listing, Records records) {
        if (!isCurrent(listing)) {
            return false;
        }
        pageRead(listing, records.size());
        if (listing.page == 0) {
            records_ = std::move(records);
            return true;
        }
        std::unordered_set<std::string> held;
        for (const auto& record : records_) {
            held.insert(idOf_(record));
        }
        for (auto& record : records) {
            const std::string id = idOf_(record);
            if (id.empty() || held.insert(id).second) {
                records_.push_back(std::move(record));
            }
        }
        return true;
    }
    // takePage, then the view reloads.
    void showPage(const Listing& listing, Records records) {
        if (takePage(listing, std::move(records))) {
            reloadData();
        }
    }

    // A screen's request for page `page`: `form` is sent as the operation `Entry`; when it
    // succeeds, the records `recordsOf` takes from its reply are shown (showPage) unless a newer
    // request for the first page has gone out since; a failure is handled as screen_request says
    // and leaves the list and the pages read as they are. The controls stop as soon as the
    // request is handed over.
    template <const protocol::Operation& Entry, class Screen>
    void requestPage(
        Screen* screen, Page page, protocol::Request<Entry> form,
        std::type_identity_t<std::function<Records(const protocol::Reply<Entry>& reply)>> recordsOf,
        bool showHUD = false) {
        // The reply comes only while the screen, and so its list, lives.
        screen_request::post<Entry, Screen>(
            screen, std::move(form),
            [this, listing = listingFor(page), recordsOf = std::move(recordsOf)](
                Screen&, const protocol::Reply<Entry>& reply) {
                showPage(listing, recordsOf(reply));
            },
            showHUD);
        requested();
    }

    std::optional<int> rowOf(const std::string& id) const {
        const auto it = std::find_if(records_.begin(), records_.end(),
                                     [&](const Record& record) { return idOf_(record) == id; });
        return it == records_.end() ? std::nullopt
                                    : std::optional(static_cast<int>(it - records_.begin()));
    }
    // The record now holding `id`, or none once the list no longer holds it.
    Record* find(const std::string& id) {
        const auto row = rowOf(id);
        return row ? &records_[static_cast<size_t>(*row)] : nullptr;
    }
    // Takes the record out of the list, once the server no longer lists it either; the row it
    // stood in, if the list held it.
    std::optional<int> erase(const std::string& id) {
        const auto row = rowOf(id);
        if (row) {
            records_.erase(records_.begin() + *row);
            rowsRemoved();
        }
        return row;
    }
    // Draws the record's row again, if the list holds it.
    void reloadRecord(const std::string& id) {
        if (const auto row = rowOf(id)) {
            reloadRow(*row);
        }
    }
    // Takes the record out and deletes its row; whether the list held it.
    bool deleteRecord(const std::string& id) {
        const auto row = erase(id);
        if (row) {
            deleteRow(*row);
        }
        return row.has_value();
    }

  private:
    Records records_;
    IdOf idOf_;
};
