#pragma once

#include <memory>
#include <string>

#include "base/BasisViewController.h"
#include "platform/ui/TableView.h"
#include "protocol/Replies.h"
#include "video/VideoCommentsPanel.h"

// All comments of one video (the first page the server gives), each with its replies, titled
// "'TITLE'下的评论": the comments panel reading, over the whole screen. Its rows take no taps.
class MoreVideoCommentsViewController : public BasisViewController {
  protected:
    MoreVideoCommentsViewController() = default;

  public:
    using Base = BasisViewController;
    static constexpr const char* kClassName = "MoreVideoCommentsViewController";
    std::string className() const override { return kClassName; }

    const std::string& titlePre() const { return titlePre_; }
    void setTitlePre(std::string title) { titlePre_ = std::move(title); }
    const std::string& videoID() const { return videoID_; }
    void setVideoID(std::string id) { videoID_ = std::move(id); }
    std::string title() const override { return "'" + titlePre_ + "'下的评论"; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    // `video::kComments`, page 0.
    void requestVideoComments();

    const std::shared_ptr<VideoCommentsPanel>& commentsPanel() const { return panel_; }
    const std::shared_ptr<ui::TableView>& moreCommentsTable() const {
        return panel_->commentTable();
    }
    const std::vector<protocol::Thread>& tableDataSoureMArray() const {
        return panel_->tableDataSoureMArray();
    }
    const std::shared_ptr<CommentTableCell>& commentcell() const { return panel_->commentcell(); }

  private:
    std::string titlePre_;
    std::string videoID_;
    std::shared_ptr<VideoCommentsPanel> panel_;
};
