/*
 * Builds the subscribed-uploaders page. viewDidLoad sets up the title view and hands a one-column
 * grid to dataArray_. That grid calls requeesetData for each page and openLatest for a tapped
 * uploader. requeesetData asks for a page of subscribed uploaders and returns the reply's follow
 * list as the page's records. openLatest pushes a player for the uploader's latest video onto the
 * root screen's navigation stack, because this page lies over that root.
 */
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
    // Each item is the full screen width at the cell's fixed height, so the grid has one column,
    // with 3 points between rows.
    layout.itemSize = {ui::Screen::size().width, ConcernCollectionCell::kHeight};
    layout.sectionInset = {};
    layout.minimumInteritemSpacing = 0;
    layout.minimumLineSpacing = 3;
    // makeGrid gets the cell filler, the tap handler and the page loader, and returns the
    // collection view that viewDidLayoutSubviews later sizes to the view's bounds.
    concernCollectionView_ = dataArray_.makeGrid(
        *this, *view(), layout, backgroundColor(),
        {.cell = decltype(dataArray_)::filledBy(&ConcernCollectionCell::pastedata),
         .select = [this](const protocol::user::Uploader& uploader) { openLatest(uploader); }},
        [this](std::int64_t page) { requeesetData(page); });
    dataArray_.start();
}

void SkillConcernViewController::viewDidLayoutSubviews() {
    AddTitleViewController::viewDidLayoutSubviews();
    concernCollectionView_->setFrame(view()->bounds());
}

void SkillConcernViewController::addTableRefresh() {
    dataArray_.addRefresh();
}

void SkillConcernViewController::requeesetData(std::int64_t page) {
    // userPageFields builds the request fields for this page number. The lambda gives the reply's
    // videoUserFollowList as the page's uploaders.
    dataArray_.requestPage<protocol::user::kSubscribedUploaders>(
        this, page, PagedListPager::userPageFields(page, {}),
        [](const protocol::user::Uploaders& reply) { return reply.videoUserFollowList; });
}

void SkillConcernViewController::openLatest(const protocol::user::Uploader& uploader) {
    const auto& latest = uploader.latest;
    // An uploader without a video has nothing to open.
    if (!latest || latest->vId.empty()) {
        return;
    }
    auto player = ui::make<PlayerVideoViewController>();
    hideTabbar(player);
    player->setVideoID(latest->vId);
    player->setIsuId(latest->vIsuId);
    // navTitleView is checked for null before its view is taken out, ahead of the push.
    if (navTitleView()) {
        navTitleView()->removeFromSuperview();
    }
    // The push goes through the root's navigation controller. If the weakly held root is gone or
    // has no navigation controller, the tap does nothing beyond building the player.
    if (auto root = rootViewController()) {
        if (auto navigation = root->navigationController()) {
            navigation->pushViewController(player, true);
        }
    }
}
