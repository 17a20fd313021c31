#pragma once

#include <memory>
#include <string>

#include "base/BasisViewController.h"
#include "platform/ui/TableView.h"
#include "protocol/Replies.h"

class CommentTableCell;

// All comments of one video (the first page the server gives), each with its replies, titled
// "'TITLE'下的评论". Its rows take no taps.
class MoreVideoCommentsViewController : public BasisViewController,
                                        public ui::TableViewDataSource,
                                        public ui::TableViewDelegate {
  protected:
    MoreVideoCommentsViewController() = default;

  public:
    std::string className() const override { return "MoreVideoCommentsViewController"; }

    const std::string& titlePre() const { return titlePre_; }
    void setTitlePre(std::string title) { titlePre_ = std::move(title); }
    const std::string& videoID() const { return videoID_; }
    void setVideoID(std::string id) { videoID_ = std::move(id); }
    std::string title() const override { return "'" + titlePre_ + "'下的评论"; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    // `video::kComments`, page 0.
    void requestVideoComments();

    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                             ui::IndexPath indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView,
                                                  ui::IndexPath indexPath) override;

    const std::shared_ptr<ui::TableView>& moreCommentsTable() const { return moreCommentsTable_; }
    const std::vector<protocol::Thread>& tableDataSoureMArray() const {
        return tableDataSoureMArray_;
    }
    const std::shared_ptr<CommentTableCell>& commentcell() const { return commentcell_; }

  private:
    std::string titlePre_;
    std::string videoID_;
    std::shared_ptr<ui::TableView> moreCommentsTable_;
    std::vector<protocol::Thread> tableDataSoureMArray_;
    std::shared_ptr<CommentTableCell> commentcell_;
};
