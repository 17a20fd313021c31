#include "video/MoreVideoViewController.h"

#include "base/ScreenRequest.h"
#include "base/UIViewController+Extension.h"
#include "net/RequestHelper.h"
#include "platform/core/Weak.h"
#include "platform/ui/NavigationController.h"
#include "video/PlayerVideoViewController.h"
#include "video/SkillRecommendViewController.h"
#include "video/VideoDescCell.h"
#include "video/VideoModels.h"

void MoreVideoViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();
    collectionView_ =
        ui::make<ui::CollectionView>(view()->bounds(), SkillRecommendViewController::gridLayout());
    collectionView_->setBackgroundColor(backgroundColor());
    collectionView_->setAlwaysBounceVertical(true);
    auto self = std::static_pointer_cast<MoreVideoViewController>(shared_from_this());
    collectionView_->setDataSource(std::shared_ptr<ui::CollectionViewDataSource>(self, this));
    collectionView_->setDelegate(std::shared_ptr<ui::CollectionViewDelegate>(self, this));
    collectionView_->registerClass<VideoDescCell>(VideoDescCell::kReuseIdentifier);
    view()->addSubview(collectionView_);

    videoSourceArray_.attach(weak_from_this(), collectionView_,
                             [this](std::int64_t page) { requestData(page); });
    videoSourceArray_.pullDown();
    addTableRefresh();
}

void MoreVideoViewController::viewDidLayoutSubviews() {
    BasisViewController::viewDidLayoutSubviews();
    collectionView_->setFrame(view()->bounds());
}

void MoreVideoViewController::addTableRefresh() {
    videoSourceArray_.addRefresh();
}

void MoreVideoViewController::requestData(std::int64_t page) {
    core::Json fields = PagedListPager::pageFields(page);
    fields["vIsuId"] = isID_;
    videoSourceArray_.requestPage<protocol::video::kCategory>(
        this, page, fields,
        [](const protocol::video::Category& reply) { return reply.issuesVideo; });
}

int MoreVideoViewController::numberOfItemsInSection(ui::CollectionView&, int) {
    return static_cast<int>(videoSourceArray_.size());
}

std::shared_ptr<ui::CollectionViewCell> MoreVideoViewController::cellForItemAtIndexPath(
    ui::CollectionView& collectionView, ui::IndexPath indexPath) {
    auto cell = std::static_pointer_cast<VideoDescCell>(
        collectionView.dequeueReusableCellWithReuseIdentifier(VideoDescCell::kReuseIdentifier,
                                                              indexPath));
    cell->parseData(videoSourceArray_.at(indexPath.item()));
    return cell;
}

void MoreVideoViewController::didSelectItemAtIndexPath(ui::CollectionView&,
                                                       ui::IndexPath indexPath) {
    const auto& item = videoSourceArray_.at(indexPath.item());
    auto player = ui::make<PlayerVideoViewController>();
    player->setVideoID(item.vId);
    player->setIsuId(std::to_string(isID_));
    if (auto navigation = navigationController()) {
        navigation->pushViewController(player, true);
    }
}
