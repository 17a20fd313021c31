/*
 * Builds a fixed-layout table row for one uploaded video and fills it from a model. The
 * constructor puts a cover image on the left. To its right go a two-line title and a bottom strip
 * with an upload-time label and a right-aligned size label. A second strip with the same frame
 * holds two small labels and a progress bar, and it starts hidden. parseCellData then writes the
 * cover, title, time and size into those views each time the row is shown.
 */
#include "video/UserUploadVideoTableCell.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>

#include "base/Pubilc.h"
#include "platform/services/ImageCache.h"

namespace {

// With these values the text column starts at x = 8*2 + 120 = 136, and the cover spans y 8 to 79,
// so an 87-high row leaves an 8 margin below it.
constexpr double kUploadCellMargin = 8;
constexpr double kUploadCoverWidth = 120;
constexpr double kUploadCoverHeight = 71;

// "%.2f" of a text read as a single-precision number (its leading number; 0 for none).
std::string twoDecimals(std::string_view text) {
    // from_chars does not skip whitespace, so leading spaces, tabs and newlines are cut first. An
    // all-blank text becomes empty: find_first_not_of gives npos, and min clamps it to the size.
    text.remove_prefix(std::min(text.find_first_not_of(" \t\n"), text.size()));
    float value = 0;
    // When there is no number, from_chars leaves value at 0, giving "0.00"; " 3.1MB" gives "3.10".
    // Even the largest float printed with two decimals fits the 64-byte buffer.
    std::from_chars(text.data(), text.data() + text.size(), value);
    char formatted[64];
    std::snprintf(formatted, sizeof formatted, "%.2f", static_cast<double>(value));
    return formatted;
}

}  // namespace

UserUploadVideoTableCell::UserUploadVideoTableCell(ui::TableViewCellStyle style,
                                                   std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    const double width = ui::Screen::size().width;
    const double textX = kUploadCellMargin * 2 + kUploadCoverWidth;
    // On a 375-wide screen this is 375 - 136 - 16 = 223.
    const double textWidth = width - textX - kUploadCellMargin * 2;
    videoFirstImg_ = ui::make<ui::ImageView>(
        ui::Rect{kUploadCellMargin * 2, kUploadCellMargin, kUploadCoverWidth, kUploadCoverHeight});
    videoFirstImg_->setContentMode(ui::ContentMode::AspectFill);
    videoFirstImg_->setBackgroundColor(Pubilc::colorWithHexString("222630"));
    contentView()->addSubview(videoFirstImg_);
    videoDescLabel_ = ui::make<ui::Label>(ui::Rect{textX, kUploadCellMargin, textWidth, 40});
    videoDescLabel_->setFont(ui::Font::system(15));
    videoDescLabel_->setNumberOfLines(2);
    contentView()->addSubview(videoDescLabel_);

    // y = 8 + 71 - 20 = 59, so this 20-high strip ends level with the cover's bottom edge at 79.
    const ui::Rect bottom{textX, kUploadCellMargin + kUploadCoverHeight - 20, textWidth, 20};
    videoLoadView_ = ui::make<ui::View>(bottom);
    uploadTimeLabel_ = ui::make<ui::Label>(ui::Rect{0, 0, textWidth - 60, 20});
    uploadTimeLabel_->setFont(ui::Font::system(12));
    uploadTimeLabel_->setTextColor(ui::Color::gray());
    videoLoadView_->addSubview(uploadTimeLabel_);
    // The size label takes the strip's last 60 points and the time label the rest, so the two
    // never overlap.
    videoSizeLabel_ = ui::make<ui::Label>(ui::Rect{textWidth - 60, 0, 60, 20});
    videoSizeLabel_->setFont(ui::Font::system(12));
    videoSizeLabel_->setTextColor(ui::Color::gray());
    videoSizeLabel_->setTextAlignment(ui::TextAlignment::Right);
    videoLoadView_->addSubview(videoSizeLabel_);
    contentView()->addSubview(videoLoadView_);

    // Nothing fills the upload's progress.
    videoLoadingView_ = ui::make<ui::View>(bottom);
    videoLoadingView_->setHidden(true);
    videoLoadSizeLabel_ = ui::make<ui::Label>(ui::Rect{0, 0, textWidth / 2, 12});
    videoLoadingView_->addSubview(videoLoadSizeLabel_);
    videoLoadSizeProportionLabel_ =
        ui::make<ui::Label>(ui::Rect{textWidth / 2, 0, textWidth / 2, 12});
    videoLoadingView_->addSubview(videoLoadSizeProportionLabel_);
    uploadProgressView_ = ui::make<ui::ProgressView>(ui::Rect{0, 16, textWidth, 2});
    videoLoadingView_->addSubview(uploadProgressView_);
    contentView()->addSubview(videoLoadingView_);
}

void UserUploadVideoTableCell::parseCellData(const UserUploadVideoModel& model) {
    svc::ImageCache::shared().setImage(videoFirstImg_, model.vCover);
    videoDescLabel_->setText(model.vTitle);
    uploadTimeLabel_->setText(model.vCreateTime + "上传");
    // Every shown field is rewritten on each call, so a reused cell keeps nothing of its previous
    // video; the hidden progress strip is left as it is.
    videoSizeLabel_->setText(twoDecimals(model.vSize));
}
