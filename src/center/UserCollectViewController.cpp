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
    const auto size = static_cast<float>(megabytes);
    char text[64];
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
    title_->setFrame({145, 10, frame.width() - 160, 40});
    size_->setFrame({frame.width() - 145, 57, 130, 20});
}

void UserCollectVideoTableCell::fill(const protocol::video::FavouriteVideo& video) {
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
    title_->setFrame({50, 6, frame.width() - 65, 20});
    desc_->setFrame({50, 27, frame.width() - 65, 18});
}

// ---- the screen

void UserCollectViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();
    setAnalyticsKeyWordsText(kAnalyticsName);
    const double width = ui::Screen::size().width;
    const double height = ui::Screen::size().height;

    barSegmented_ = ui::make<ui::SegmentedControl>(std::vector<std::string>{"视频", "评论"},
                                                   ui::Rect{(width - 152) / 2, 7, 152, 30});
    barSegmented_->setTintColor(ui::Color::black());
    barSegmented_->setSelectedSegmentIndex(0);
    barSegmented_->addTarget(
        weak_from_this(), ui::ControlEvent::ValueChanged,
        core::weakCallback(this, &UserCollectViewController::segmentValueChanged));
    Pubilc::setBorderRaidus(15, 1, ui::Color::black(), barSegmented_);
    navigationItem().setTitleView(barSegmented_);

    basisView_ = center::makeTabPages(*this);

    videoTable_ = center::makeTable(*this, {0, 8, width, height});
    videoTable_->setRowHeight(UserCollectVideoTableCell::kRowHeight);
    videoTable_->registerClass<UserCollectVideoTableCell>(
        UserCollectVideoTableCell::kReuseIdentifier);
    bbsTable_ = center::makeTable(*this, {width, 8, width, height});
    bbsTable_->setRowHeight(UserCollectBBSTableCell::kRowHeight);
    bbsTable_->registerClass<UserCollectBBSTableCell>(kBBSCellIdentifier);
    basisView_->addSubview(videoTable_);
    basisView_->addSubview(bbsTable_);

    setBaseItemWithObject(
        std::string(center::kEdit),
        core::weakCallback(this, &UserCollectViewController::userClickEditEvents));

    bbsDataArray_.attach(weak_from_this(), bbsTable_,
                         [this](long long page) { requestBBSData(page); });
    bbsDataArray_.addRefresh();
    bbsDataArray_.pullDown();
    videoDataArray_.attach(weak_from_this(), videoTable_,
                           [this](long long page) { requestVideoData(page); });
    videoDataArray_.addRefresh();
    videoDataArray_.pullDown();
}

void UserCollectViewController::segmentValueChanged() {
    center::showTabPage(*barSegmented_, *basisView_);
}

void UserCollectViewController::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
    center::followTabPage(*barSegmented_, *basisView_, scrollView);
}

void UserCollectViewController::requestVideoData(long long page) {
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
    if (barSegmented_->selectedSegmentIndex() == 0) {
        videoTable_->setEditing(!videoTable_->isEditing(), true);
        bbsTable_->setEditing(false, false);
    } else {
        videoTable_->setEditing(false, false);
        bbsTable_->setEditing(!bbsTable_->isEditing(), true);
    }
}

int UserCollectViewController::numberOfRowsInSection(ui::TableView& table, int) {
    return static_cast<int>(&table == videoTable_.get() ? videoDataArray_.size()
                                                        : bbsDataArray_.size());
}

std::shared_ptr<ui::TableViewCell> UserCollectViewController::cellForRowAtIndexPath(
    ui::TableView& table, ui::IndexPath indexPath) {
    const int row = indexPath.row;
    if (&table == videoTable_.get()) {
        auto cell = std::static_pointer_cast<UserCollectVideoTableCell>(
            table.dequeueReusableCellWithIdentifier(UserCollectVideoTableCell::kReuseIdentifier));
        cell->fill(videoDataArray_.at(row));
        return cell;
    }
    auto cell = std::static_pointer_cast<UserCollectBBSTableCell>(
        table.dequeueReusableCellWithIdentifier(kBBSCellIdentifier));
    const auto& entry = bbsDataArray_.at(row);
    cell->collect_BBSDescLabel()->setText(entry.artComContent);
    cell->collect_BBSTitleLabel()->setText(entry.artTitle);
    cell->collect_BBSFirstImage()->setImage(ui::Image::named("item1_3IMG"));
    return cell;
}

void UserCollectViewController::didSelectRowAtIndexPath(ui::TableView& table,
                                                        ui::IndexPath indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
    auto navigation = navigationController();
    if (!navigation) {
        return;
    }
    const int row = indexPath.row;
    std::shared_ptr<ui::ViewController> detail;
    if (&table == videoTable_.get()) {
        const auto& video = videoDataArray_.at(row);
        detail = center::videoDetail(jsonValueText(video.vId), video.vIsuId);
    } else {
        const auto& entry = bbsDataArray_.at(row);
        detail = center::postDetail(entry.artId, entry.artTitle);
    }
    if (detail) {
        navigation->pushViewController(detail, true);
    }
}

std::string UserCollectViewController::titleForDeleteConfirmationButtonForRowAtIndexPath(
    ui::TableView&, ui::IndexPath) {
    return center::kDelete;
}

void UserCollectViewController::commitEditingStyle(ui::TableView& table,
                                                   ui::TableViewCellEditingStyle style,
                                                   ui::IndexPath indexPath) {
    if (style != ui::TableViewCellEditingStyle::Delete) {
        return;
    }
    if (&table == videoTable_.get()) {
        removeVideo(videoDataArray_.at(indexPath.row).vId);
    } else {
        removeComment(bbsDataArray_.at(indexPath.row).artComId);
    }
}

void UserCollectViewController::removeVideo(const core::Json& vId) {
    forum::post<protocol::video::kRemoveFavourites>(
        this,
        {{"uId", UserInfo::shareInstance().uID()},
         {"vIds", center::jsonIdList(core::Json::array({vId}))}},
        [id = jsonValueText(vId)](UserCollectViewController& screen, const protocol::NoData&) {
            screen.videoDataArray_.deleteRecord(id);
        });
}

void UserCollectViewController::removeComment(const core::Json& artComId) {
    forum::post<protocol::article::kUncollect>(
        this,
        {{"uId", UserInfo::shareInstance().uID()},
         {"artComIds", center::jsonIdList(core::Json::array({artComId}))}},
        [id = jsonValueText(artComId)](UserCollectViewController& screen, const protocol::NoData&) {
            screen.bbsDataArray_.deleteRecord(id);
        });
}
