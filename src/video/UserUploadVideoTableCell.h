/*
 * Declares the upload-list row that a table creates under kReuseIdentifier, sizes to kRowHeight
 * and fills row by row through parseCellData. The subviews it builds are kept as shared pointers,
 * and a few of them are exposed read-only.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/TableViewCell.h"
#include "protocol/Replies.h"

// One video of a user's uploads, an item of "userVideo" of `video::kUserVideos`.
using UserUploadVideoModel = protocol::video::UserVideo;

// A row of a user's uploads: cover, title, "…上传" and the size. It also holds an upload-progress
// layout that stays hidden.
class UserUploadVideoTableCell : public ui::TableViewCell {
  public:
    static constexpr const char* kReuseIdentifier = "uploadVidelCellID";
    // 87 = 8 top margin + 71 cover height + 8 bottom margin, matching the layout the constructor
    // builds.
    static constexpr double kRowHeight = 87;

  protected:
    // Protected, so only the class and its subclasses can call it directly; the defaults give the
    // Default style and kReuseIdentifier.
    explicit UserUploadVideoTableCell(
        ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
        std::string reuseIdentifier = kReuseIdentifier);

  public:
    void parseCellData(const UserUploadVideoModel& model);

    // Returned by const reference, so callers see the cell's own pointers, which stay valid while
    // the cell lives.
    const std::shared_ptr<ui::ImageView>& videoFirstImg() const { return videoFirstImg_; }
    const std::shared_ptr<ui::Label>& videoDescLabel() const { return videoDescLabel_; }
    const std::shared_ptr<ui::Label>& uploadTimeLabel() const { return uploadTimeLabel_; }
    const std::shared_ptr<ui::Label>& videoSizeLabel() const { return videoSizeLabel_; }
    const std::shared_ptr<ui::View>& videoLoadView() const { return videoLoadView_; }
    const std::shared_ptr<ui::View>& videoLoadingView() const { return videoLoadingView_; }

  private:
    std::shared_ptr<ui::ImageView> videoFirstImg_;
    std::shared_ptr<ui::Label> videoDescLabel_;
    std::shared_ptr<ui::View> videoLoadView_;
    std::shared_ptr<ui::Label> uploadTimeLabel_;
    std::shared_ptr<ui::Label> videoSizeLabel_;
    // Shares the frame of videoLoadView_ and starts hidden.
    std::shared_ptr<ui::View> videoLoadingView_;
    std::shared_ptr<ui::Label> videoLoadSizeLabel_;
    std::shared_ptr<ui::Label> videoLoadSizeProportionLabel_;
    std::shared_ptr<ui::ProgressView> uploadProgressView_;
};
