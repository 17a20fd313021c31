#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/BasisViewController.h"
#include "base/PagedListView.h"
#include "center/CenterLists.h"
#include "platform/core/Json.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "protocol/Replies.h"

// The signed-in user's browsing history ("最近浏览"): the videos and posts the server recorded,
// page by page. Its entries open nothing; "编辑" marks entries (or "全选" all that are loaded)
// and the bottom bar's "删除" removes them on the server.
class UserRecordViewController : public BasisViewController {
  public:
    static constexpr const char* kTitle = "最近浏览";
    static constexpr const char* kCellIdentifier = "userRecordCellID";
    static constexpr double kBarHeight = 60;

  protected:
    UserRecordViewController() = default;

  public:
    using Base = BasisViewController;
    static constexpr const char* kClassName = "UserRecordViewController";
    std::string className() const override { return kClassName; }
    std::string title() const override { return kTitle; }

    void viewDidLoad() override;
    void requestData(long long page);
    void addTableRefresh();

    // "编辑": in or out of editing (nothing while the list is empty).
    void userClickEditEvents();
    // "全选": every loaded entry marked, in list order.
    void selectAll();
    // The bar's "删除": leaves editing and asks the server to delete the marked entries; they
    // leave the list once it agrees.
    void deleteAll();

    const std::shared_ptr<ui::TableView>& userRecordTable() const { return table_; }
    const std::vector<protocol::user::RecentView>& tableDataArray() const {
        return rows_.records();
    }
    const std::vector<protocol::user::RecentView>& deleteArray() const { return marked_; }
    const std::shared_ptr<ui::Button>& editBtn() const { return editBtn_; }
    const std::shared_ptr<ui::Button>& otherBtn() const { return otherBtn_; }
    const std::shared_ptr<ui::View>& allDeleteView() const { return allDeleteView_; }
    long long requestPageCount() const { return rows_.pageCount(); }

  private:
    // Out of editing: the bar below the screen, "全选" hidden, the refresh controls back.
    void leaveEditing();
    // A row marked or unmarked while editing.
    void mark(const protocol::user::RecentView& entry, int row);
    void unmark(const protocol::user::RecentView& entry);

    std::shared_ptr<ui::TableView> table_;
    // Nothing pages while entries are being marked.
    PagedTable<protocol::user::RecentView> rows_{
        {.refreshWhileEditing = false},
        [](const protocol::user::RecentView& entry) { return jsonValueText(entry.recvId); }};
    std::shared_ptr<ui::Button> editBtn_;
    std::shared_ptr<ui::Button> otherBtn_;
    std::shared_ptr<ui::View> allDeleteView_;
    std::vector<protocol::user::RecentView> marked_;
};

// The drafts ("草稿箱"): a table without rows and an "编辑" button. No screen opens it.
class UserDraftsViewController : public BasisViewController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate {
  public:
    static constexpr const char* kCellIdentifier = "userDraftsCellID";

  protected:
    UserDraftsViewController() = default;

  public:
    using Base = BasisViewController;
    static constexpr const char* kClassName = "UserDraftsViewController";
    std::string className() const override { return kClassName; }
    std::string title() const override { return "草稿箱"; }

    void viewDidLoad() override;

    int numberOfRowsInSection(ui::TableView&, int) override { return 0; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             ui::IndexPath indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    bool canEditRowAtIndexPath(ui::TableView&, ui::IndexPath) override { return true; }
    std::string titleForDeleteConfirmationButtonForRowAtIndexPath(ui::TableView&,
                                                                  ui::IndexPath) override;

    const std::shared_ptr<ui::TableView>& userDraftsTable() const { return table_; }

  private:
    std::shared_ptr<ui::TableView> table_;
};
