/*
 * Builds the favourites screen: the cells for video and comment rows, and the two paged lists.
 * viewDidLoad creates the segment switch, the side-by-side pages, and one table per list. Each
 * table is wired to a cell builder, a row opener, a delete action and a page loader. Only after
 * that are both lists started. A delete goes to the server first, and the row is removed by the
 * id's text only in the reply's callback. That text comes from the same jsonValueText the
 * constructor gives as each list's record key.
 */
#include "center/UserCollectViewController.h"

#include <cmath>
#include <cstdio>

#include "base/Pubilc.h"
#include "center/CenterLists.h"
#include "forum/ForumRequest.h"
#include "platform/core/Weak.h"
#include "platform/services/ImageCache.h"
#include "platform/ui/NavigationController.h"
#include "store/UserInfo.h"

namespace {

// "%.3f" of a size read as a single-precision number ("vSize" 12.5 shows 12.500; none 0.000).
std::string sizeText(double megabytes) {
    // The value is narrowed to float first, so it prints at float precision. 12.5 is exact and
    // prints 12.500.
    const auto size = static_cast<float>(megabytes);
    char text[64];
    // Infinity or NaN prints 0.000. The largest finite float prints 39 digits plus ".000" and the
    // terminator, 44 characters, which fits in 64.
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(std::isfinite(size) ? size : 0));
    return text;
}

}  // namespace

// ---- rows

UserCollectVideoTableCell::UserCollectVideoTableCell(ui::TableViewCellStyle style,
                                                     std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
    image_ = ui::make<ui::ImageView>(ui::Rect{15, 10, 120, 67});
    image_->setContentMode(ui::ContentMode::AspectFill);
    image_->setClipsToBounds(true);
    title_ = ui::make<ui::Label>(ui::Rect{145, 10, 215, 40});
    title_->setFont(ui::Font::system(15));
    title_->setNumberOfLines(2);
    watched_ = ui::make<ui::Label>(ui::Rect{145, 57, 80, 20});
    watched_->setFont(ui::Font::system(12));
    size_ = ui::make<ui::Label>(ui::Rect{230, 57, 130, 20});
    size_->setFont(ui::Font::system(12));
    size_->setTextColor(Pubilc::colorWithHexString("B0BEC5"));
    size_->setTextAlignment(ui::TextAlignment::Right);
    for (const auto& view :
         std::initializer_list<std::shared_ptr<ui::View>>{image_, title_, watched_, size_}) {
        contentView()->addSubview(view);
    }
}

void UserCollectVideoTableCell::setFrame(const ui::Rect& frame) {
    ui::TableViewCell::setFrame(frame);
    // Widths follow the cell: title 145 from the left with 15 to spare, size label ending 15 from
    // the right. At width 375 the title is 215 wide and the size sits at x 230, the same as the
    // constructor's frames.
    title_->setFrame({145, 10, frame.width() - 160, 40});
    size_->setFrame({frame.width() - 145, 57, 130, 20});
}

void UserCollectVideoTableCell::fill(const protocol::video::FavouriteVideo& video) {
    // The cover address is URL-encoded before it goes to the image cache.
    svc::ImageCache::shared().setImage(image_, Pubilc::URLEncodedString(video.vCover));
    title_->setText(video.vTitle);
    watched_->setText(video.colWatched ? "已观看" : "未观看");
    watched_->setTextColor(Pubilc::colorWithHexString(video.colWatched ? "B0BEC5" : "1194F6"));
    size_->setText(sizeText(video.vSize));
}

UserCollectBBSTableCell::UserCollectBBSTableCell(ui::TableViewCellStyle style,
                                                 std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
    image_ = ui::make<ui::ImageView>(ui::Rect{15, 15, 21, 21});
    title_ = ui::make<ui::Label>(ui::Rect{50, 6, 310, 20});
    title_->setFont(ui::Font::system(15));
    desc_ = ui::make<ui::Label>(ui::Rect{50, 27, 310, 18});
    desc_->setFont(ui::Font::system(12));
    desc_->setTextColor(Pubilc::colorWithHexString("77909D"));
    for (const auto& view :
         std::initializer_list<std::shared_ptr<ui::View>>{image_, title_, desc_}) {
        contentView()->addSubview(view);
    }
}

void UserCollectBBSTableCell::setFrame(const ui::Rect& frame) {
    ui::TableViewCell::setFrame(frame);
    // Both labels keep 50 on the left and 15 on the right. At width 375 that gives 310, the same
    // as the constructor.
    title_->setFrame({50, 6, frame.width() - 65, 20});
    desc_->setFrame({50, 27, frame.width() - 65, 18});
}

// ---- the screen

void UserCollectViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();
    setAnalyticsKeyWordsText(kAnalyticsName);
    const double width = ui::Screen::size().width;
    const double height = ui::Screen::size().height;

    // The switch is centred in the bar. At width 375 it starts at x 111.5. Segment 0 is "视频",
    // which the edit button relies on.
    makeSwitch({"视频", "评论"}, {(width - 152) / 2, 7, 152, 30});
    navigationItem().setTitleView(barSegmented_);

    basisView_ = center::makeTabPages(*this);

    using Video = protocol::video::FavouriteVideo;
    using Comment = protocol::article::CollectedComment;
    // Each page's delete button says "删除"; the server takes the entry out first.
    videoTable_ = videoDataArray_.makeTable(
        *this, *basisView_, {0, 8, width, height},
        {.cell = decltype(videoDataArray_)::filledBy(&UserCollectVideoTableCell::fill),
         .rowHeight = UserCollectVideoTableCell::kRowHeight,
         .select = [this](
                       const Video& video,
                       int) { open(center::videoDetail(jsonValueText(video.vId), video.vIsuId)); },
         .deleteTitle = center::kDelete,
         .remove = [this](const Video& video) { removeVideo(video.vId); }},
        [this](long long page) { requestVideoData(page); });
    // The comment page starts one screen width to the right of the video page.
    bbsTable_ = bbsDataArray_.makeTable(
        *this, *basisView_, {width, 8, width, height},
        {.cell =
             [](ui::TableView& table, ui::IndexPath indexPath, const Comment& entry) {
                 // The identifier is registered below. registerClass needs bbsTable_, which exists
                 // only after makeTable returns.
                 auto cell =
                     reusedCell<UserCollectBBSTableCell>(table, indexPath, kBBSCellIdentifier);
                 cell->collect_BBSDescLabel()->setText(entry.artComContent);
                 cell->collect_BBSTitleLabel()->setText(entry.artTitle);
                 // Every comment row shows the same bundled picture.
                 cell->collect_BBSFirstImage()->setImage(ui::Image::named("item1_3IMG"));
                 return std::shared_ptr<ui::TableViewCell>(cell);
             },
         .rowHeight = UserCollectBBSTableCell::kRowHeight,
         .select = [this](const Comment& entry,
                          int) { open(center::postDetail(entry.artId, entry.artTitle)); },
         .deleteTitle = center::kDelete,
         .remove = [this](const Comment& entry) { removeComment(entry.artComId); }},
        [this](long long page) { requestBBSData(page); });
    bbsTable_->registerClass<UserCollectBBSTableCell>(kBBSCellIdentifier);

    setBaseItemWithObject(
        std::string(center::kEdit),
        core::weakCallback(this, &UserCollectViewController::userClickEditEvents));

    // Both lists start only after both tables and the edit button exist.
    bbsDataArray_.start();
    videoDataArray_.start();
}

void UserCollectViewController::requestVideoData(long long page) {
    // The page's fields come from PagedListPager, and only collectVideoList is taken from the
    // reply.
    videoDataArray_.requestPage<protocol::video::kFavourites>(
        this, page, PagedListPager::pageFields(page),
        [](const protocol::video::Favourites& reply) { return reply.collectVideoList; });
}

void UserCollectViewController::requestBBSData(long long page) {
    bbsDataArray_.requestPage<protocol::article::kFavourites>(
        this, page, PagedListPager::pageFields(page),
        [](const protocol::article::Favourites& reply) { return reply.collectArtComList; });
}

void UserCollectViewController::userClickEditEvents() {
    // Only the shown page toggles, with animation. The other page is forced out of editing without
    // animation. So if videos are being edited and the user taps "编辑" on the comments page, videos
    // stop editing and comments start.
    if (barSegmented_->selectedSegmentIndex() == 0) {
        videoTable_->setEditing(!videoTable_->isEditing(), true);
        bbsTable_->setEditing(false, false);
    } else {
        videoTable_->setEditing(false, false);
        bbsTable_->setEditing(!bbsTable_->isEditing(), true);
    }
}

void UserCollectViewController::open(const std::shared_ptr<ui::ViewController>& detail) {
    auto navigation = navigationController();
    // Nothing is opened without a navigation controller or a detail screen.
    if (navigation && detail) {
        navigation->pushViewController(detail, true);
    }
}

void UserCollectViewController::removeVideo(const core::Json& vId) {
    // The id goes out as a one-element list built from the Json as stored. The callback gets the
    // screen as a parameter and removes the record by the id's text.
    forum::post<protocol::video::kRemoveFavourites>(
        this, {.vIds = center::jsonIdList(core::Json::array({vId}))},
        [id = jsonValueText(vId)](UserCollectViewController& screen, const protocol::NoData&) {
            screen.videoDataArray_.deleteRecord(id);
        });
}

void UserCollectViewController::removeComment(const core::Json& artComId) {
    forum::post<protocol::article::kUncollect>(
        this, {.artComIds = center::jsonIdList(core::Json::array({artComId}))},
        [id = jsonValueText(artComId)](UserCollectViewController& screen, const protocol::NoData&) {
            screen.bbsDataArray_.deleteRecord(id);
        });
}
