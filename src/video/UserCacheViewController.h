#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/BasisViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "video/download/DownloadManager.h"

class UserCacheTableCell;

// "我的缓存": the offline cache, the finished videos first, then the unfinished ones whose
// progress it follows while shown. A tap opens the video; "编辑" enters a mode where rows are
// marked (one by one or with "全选") and deleted from the cache with the bar at the bottom.
// Opened by class name from the personal centre's menu; it needs nothing from its opener.
class UserCacheViewController : public BasisViewController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate,
                                public DownloadDelegate {
  public:
    static constexpr const char* kTitle = "我的缓存";
    static constexpr const char* kFinishedCellID = "cacheCellID";
    static constexpr const char* kUnfinishedCellID = "downloadCellID";
    static constexpr const char* kNotWatched = "未观看";
    static constexpr const char* kDeleteTitle = "删除";
    // The delete bar's height, and the table's distance from the bottom while editing.
    static constexpr double kDeleteBarHeight = 60;

  protected:
    UserCacheViewController() = default;

  public:
    using Base = BasisViewController;
    static constexpr const char* kClassName = "UserCacheViewController";
    std::string className() const override { return kClassName; }
    std::string title() const override { return kTitle; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // Takes the engine's lists again and shows the finished records, then the unfinished ones.
    void initData();
    // Switches the editing mode (a list that has become empty leaves it).
    void userClickEditEvents();
    void selectAll();
    void clickDelectEvents();

    // DownloadDelegate: a record that received data (on the main loop).
    void downloadResponse(const DownloadModel& model) override;

    int numberOfRowsInSection(ui::TableView&, int) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             ui::IndexPath indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    void didDeselectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;

    const std::shared_ptr<ui::TableView>& userCacheTable() const { return userCacheTable_; }
    const std::shared_ptr<ui::Button>& editBtn() const { return editBtn_; }
    const std::shared_ptr<ui::Button>& otherBtn() const { return otherBtn_; }
    const std::shared_ptr<ui::View>& deleteView() const { return deleteView_; }
    const std::shared_ptr<ui::Button>& deleteBtn() const { return deleteBtn_; }
    const std::vector<DownloadModel>& userCacheDataSoureArray() const { return rows_; }
    const std::vector<DownloadModel>& loadIngArray() const { return loadIngArray_; }
    const std::vector<DownloadModel>& loadArray() const { return loadArray_; }
    // The addresses of the records marked for deletion.
    const std::vector<std::string>& deleteArray() const { return deleteArray_; }
    double tableButtomLayoutHeight() const { return tableButtomLayoutHeight_; }

  private:
    bool isFinished(const std::string& url) const;
    std::optional<size_t> rowOf(const std::string& url) const;
    // The cell showing the record's row now, if the row is in sight.
    std::shared_ptr<UserCacheTableCell> cellOf(const std::string& url) const;
    void showEditing(bool editing);
    // The table above the delete bar's room while editing, the bar at the bottom.
    void layoutTable();

    std::shared_ptr<ui::TableView> userCacheTable_;
    std::shared_ptr<ui::Button> editBtn_;
    std::shared_ptr<ui::Button> otherBtn_;
    std::shared_ptr<ui::View> deleteView_;
    std::shared_ptr<ui::Button> deleteBtn_;
    std::vector<DownloadModel> rows_;
    std::vector<DownloadModel> loadIngArray_;
    std::vector<DownloadModel> loadArray_;
    std::vector<std::string> deleteArray_;
    double tableButtomLayoutHeight_ = 0;
};
