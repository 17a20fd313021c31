#include "video/SkillConcernViewController.h"

#include "base/ScreenRequest.h"
#include "base/UIViewController+Extension.h"
#include "net/RequestHelper.h"
#include "platform/core/Weak.h"
#include "platform/ui/NavigationController.h"
#include "video/ConcernCollectionCell.h"
#include "video/PlayerVideoViewController.h"
#include "video/VideoModels.h"

void SkillConcernViewController::viewDidLoad() {
    AddTitleViewController::viewDidLoad();
    setAnalyticsKeyWordsText("技术流-订阅");
    navTitleView()->setHiddenTitle(true);
    navTitleView()->writeBBSBtn()->setHidden(true);
    setVcType(VcType::Skill);

    ui::CollectionViewFlowLayout layout;
    layout.itemSize = {ui::Screen::size().width, ConcernCollectionCell::kHeight};
    layout.sectionInset = {};
    layout.minimumInteritemSpacing = 0;
    layout.minimumLineSpacing = 3;
    concernCollectionView_ = ui::make<ui::CollectionView>(view()->bounds(), layout);
    concernCollectionView_->setBackgroundColor(backgroundColor());
    concernCollectionView_->setAlwaysBounceVertical(true);
    auto self = std::static_pointer_cast<SkillConcernViewController>(shared_from_this());
    concernCollectionView_->setDataSource(
        std::shared_ptr<ui::CollectionViewDataSource>(self, this));
    concernCollectionView_->setDelegate(std::shared_ptr<ui::CollectionViewDelegate>(self, this));
    concernCollectionView_->registerClass<ConcernCollectionCell>(
        ConcernCollectionCell::kReuseIdentifier);
    view()->addSubview(concernCollectionView_);

    dataArray_.attach(weak_from_this(), concernCollectionView_,
                      [this](std::int64_t page) { requeesetData(page); });
    addTableRefresh();
    dataArray_.pullDown();
}

void SkillConcernViewController::viewDidLayoutSubviews() {
    AddTitleViewController::viewDidLayoutSubviews();
    concernCollectionView_->setFrame(view()->bounds());
}

void SkillConcernViewController::addTableRefresh() {
    dataArray_.addRefresh();
}

void SkillConcernViewController::requeesetData(std::int64_t page) {
    dataArray_.requestPage<protocol::user::kSubscribedUploaders>(
        this, page, PagedListPager::pageFields(page),
        [](const protocol::user::Uploaders& reply) { return reply.videoUserFollowList; });
}

int SkillConcernViewController::numberOfItemsInSection(ui::CollectionView&, int) {
    return static_cast<int>(dataArray_.size());
}

std::shared_ptr<ui::CollectionViewCell> SkillConcernViewController::cellForItemAtIndexPath(
    ui::CollectionView& collectionView, ui::IndexPath indexPath) {
    auto cell = std::static_pointer_cast<ConcernCollectionCell>(
        collectionView.dequeueReusableCellWithReuseIdentifier(
            ConcernCollectionCell::kReuseIdentifier, indexPath));
    cell->pastedata(dataArray_.at(indexPath.item()));
    return cell;
}

void SkillConcernViewController::didSelectItemAtIndexPath(ui::CollectionView&,
                                                          ui::IndexPath indexPath) {
    const auto& latest = dataArray_.at(indexPath.item()).latest;
    // An uploader without a video has nothing to open.
    if (!latest || latest->vId.empty()) {
        return;
    }
    auto player = ui::make<PlayerVideoViewController>();
    hideTabbar(player);
    player->setVideoID(latest->vId);
    player->setIsuId(latest->vIsuId);
    if (navTitleView()) {
        navTitleView()->removeFromSuperview();
    }
    if (auto root = rootViewController()) {
        if (auto navigation = root->navigationController()) {
            navigation->pushViewController(player, true);
        }
    }
}
