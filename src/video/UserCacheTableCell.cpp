/*
 * Builds one offline-cache row with fixed frames worked out from the screen width: a cover on the
 * left, a two-line title beside it, and two overlapping bottom areas. One area is the finished
 * view with a flag and a size; the other is the in-progress view with a text and a bar.
 * setDownloadVideoModel fills both from a record and from the cache file's current size on disk.
 * showProgress later overwrites only the progress text and bar. The owning table decides which
 * area is hidden.
 */
#include "video/UserCacheTableCell.h"

#include <sys/stat.h>

#include "base/Pubilc.h"
#include "platform/services/ImageCache.h"
#include "video/download/DownloadManager.h"

namespace {

// The cover is 120 by 71 with 8-point margins, so a row is 8 + 71 + 8 = 87 high, matching
// kRowHeight.
constexpr double kCacheCoverWidth = 120;
constexpr double kCacheCoverHeight = 71;
constexpr double kCacheCellMargin = 8;

// The bytes of a record's cache file now; 0 when there is none.
std::uint64_t bytesOnDisk(const DownloadModel& model) {
    const auto path = DownloadManager::cacheFilePath(model.url);
    // The stat struct starts zeroed. With no cache path, or when stat fails, the size counts as 0.
    struct stat info {};
    return path && ::stat(path->c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

}  // namespace

UserCacheTableCell::UserCacheTableCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    const double width = ui::Screen::size().width;
    // The text starts right of the cover at 8 * 2 + 120 = 136. On a 375-wide screen it is 375 -
    // 136 - 16 = 223 wide.
    const double textX = kCacheCellMargin * 2 + kCacheCoverWidth;
    const double textWidth = width - textX - kCacheCellMargin * 2;
    videoFirstImage_ = ui::make<ui::ImageView>(
        ui::Rect{kCacheCellMargin * 2, kCacheCellMargin, kCacheCoverWidth, kCacheCoverHeight});
    videoFirstImage_->setContentMode(ui::ContentMode::AspectFill);
    videoFirstImage_->setBackgroundColor(Pubilc::colorWithHexString("222630"));
    contentView()->addSubview(videoFirstImage_);
    videoDescLabel_ = ui::make<ui::Label>(ui::Rect{textX, kCacheCellMargin, textWidth, 40});
    videoDescLabel_->setFont(ui::Font::system(15));
    videoDescLabel_->setNumberOfLines(2);
    contentView()->addSubview(videoDescLabel_);

    // The 20-high bottom strip ends level with the cover's bottom, at y = 8 + 71 - 20 = 59.
    const ui::Rect bottom{textX, kCacheCellMargin + kCacheCoverHeight - 20, textWidth, 20};
    downLoadView_ = ui::make<ui::View>(bottom);
    downLoadWatchFlagLabel_ = ui::make<ui::Label>(ui::Rect{0, 0, 60, 20});
    downLoadWatchFlagLabel_->setFont(ui::Font::system(12));
    downLoadView_->addSubview(downLoadWatchFlagLabel_);
    // The size label takes the strip's last 100 points, right-aligned.
    downLoadSizeLabel_ = ui::make<ui::Label>(ui::Rect{textWidth - 100, 0, 100, 20});
    downLoadSizeLabel_->setFont(ui::Font::system(12));
    downLoadSizeLabel_->setTextColor(ui::Color::gray());
    downLoadSizeLabel_->setTextAlignment(ui::TextAlignment::Right);
    downLoadView_->addSubview(downLoadSizeLabel_);
    contentView()->addSubview(downLoadView_);

    // The in-progress area starts 8 above the strip (y 51) and is 28 high, so it also ends at 79.
    // Its label is on top and its 2-point bar sits at y 22.
    downLoadingView_ = ui::make<ui::View>(ui::Rect{textX, bottom.y() - 8, textWidth, 28});
    downLoadProgressSizeLabel_ = ui::make<ui::Label>(ui::Rect{0, 0, textWidth, 18});
    downLoadProgressSizeLabel_->setFont(ui::Font::system(12));
    downLoadProgressSizeLabel_->setTextColor(ui::Color::gray());
    downLoadingView_->addSubview(downLoadProgressSizeLabel_);
    downLoadingProgressView_ = ui::make<ui::ProgressView>(ui::Rect{0, 22, textWidth, 2});
    downLoadingProgressView_->setProgressTintColor(Pubilc::colorWithHexString("1194F6"));
    downLoadingView_->addSubview(downLoadingProgressView_);
    contentView()->addSubview(downLoadingView_);
}

void UserCacheTableCell::setDownloadVideoModel(DownloadModel model) {
    downloadVideoModel_ = std::move(model);
    const DownloadModel& record = downloadVideoModel_;
    videoDescLabel_->setText(record.fileTitle);
    svc::ImageCache::shared().setImage(videoFirstImage_, record.videoAvatarURL);
    // The size is read from disk at every fill, so a reused cell shows the file as it is now. For
    // example, 25,000,000 bytes of a 100,000,000 totalLength gives progress 0.25.
    const std::uint64_t written = bytesOnDisk(record);
    downLoadProgressSizeLabel_->setText(DownloadModel::sizeText(written) + "/" + record.totalSize);
    // A record whose total is not known yet shows nothing done.
    downLoadingProgressView_->setProgress(record.totalLength > 0
                                              ? static_cast<double>(written) /
                                                    static_cast<double>(record.totalLength)
                                              : 0.0);
    downLoadSizeLabel_->setText(record.totalSize);
}

// Both texts arrive already formatted. The fraction goes to the bar unchanged.
void UserCacheTableCell::showProgress(double fraction, const std::string& written,
                                      const std::string& total) {
    downLoadProgressSizeLabel_->setText(written + "/" + total);
    downLoadingProgressView_->setProgress(fraction);
}
