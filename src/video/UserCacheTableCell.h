#pragma once

#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/TableViewCell.h"
#include "video/download/DownloadModel.h"

// A row of the offline cache: the cover and the title, then either the finished layout (the
// "未观看" flag and the size) or the unfinished one (written of total, and a progress bar).
class UserCacheTableCell : public ui::TableViewCell {
  public:
    static constexpr double kRowHeight = 87;

  protected:
    explicit UserCacheTableCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
                                std::string reuseIdentifier = {});

  public:
    // Keeps the record and fills both layouts from it and from its file's size now.
    void setDownloadVideoModel(DownloadModel model);
    const DownloadModel& downloadVideoModel() const { return downloadVideoModel_; }
    // The unfinished layout's texts as a progress report gives them.
    void showProgress(double fraction, const std::string& written, const std::string& total);

    const std::shared_ptr<ui::ImageView>& videoFirstImage() const { return videoFirstImage_; }
    const std::shared_ptr<ui::Label>& videoDescLabel() const { return videoDescLabel_; }
    const std::shared_ptr<ui::View>& downLoadView() const { return downLoadView_; }
    const std::shared_ptr<ui::Label>& downLoadWatchFlagLabel() const {
        return downLoadWatchFlagLabel_;
    }
    const std::shared_ptr<ui::Label>& downLoadSizeLabel() const { return downLoadSizeLabel_; }
    const std::shared_ptr<ui::View>& downLoadingView() const { return downLoadingView_; }
    const std::shared_ptr<ui::Label>& downLoadProgressSizeLabel() const {
        return downLoadProgressSizeLabel_;
    }
    const std::shared_ptr<ui::ProgressView>& downLoadingProgressView() const {
        return downLoadingProgressView_;
    }

  private:
    DownloadModel downloadVideoModel_;
    std::shared_ptr<ui::ImageView> videoFirstImage_;
    std::shared_ptr<ui::Label> videoDescLabel_;
    std::shared_ptr<ui::View> downLoadView_;
    std::shared_ptr<ui::Label> downLoadWatchFlagLabel_;
    std::shared_ptr<ui::Label> downLoadSizeLabel_;
    std::shared_ptr<ui::View> downLoadingView_;
    std::shared_ptr<ui::Label> downLoadProgressSizeLabel_;
    std::shared_ptr<ui::ProgressView> downLoadingProgressView_;
};
