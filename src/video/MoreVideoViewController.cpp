/*
 * Lists one category's videos in a grid. Paging goes through videoSourceArray_, a paged grid keyed
 * by each video's vId. makeGrid wires three things: cell filling through VideoDescCell::parseData,
 * selection, which opens the player, and page loading through requestData. pullDown then asks for
 * the first page, and addTableRefresh adds the pull controls.
 */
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
    collectionView_ = videoSourceArray_.makeGrid(
        *this, *view(), SkillRecommendViewController::gridLayout(), backgroundColor(),
        {.cell = decltype(videoSourceArray_)::filledBy(&VideoDescCell::parseData),
         .select =
             [this](const protocol::VideoItem& item) {
                 auto player = ui::make<PlayerVideoViewController>();
                 player->setVideoID(item.vId);
                 // The player takes the category as text, built from the numeric isID_.
                 player->setIsuId(std::to_string(isID_));
                 if (auto navigation = navigationController()) {
                     navigation->pushViewController(player, true);
                 }
             }},
        [this](std::int64_t page) { requestData(page); });
    // This starts the first load, which reaches requestData with page 0.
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
    // Each reply's issuesVideo becomes that page's records, and the grid merges them by page.
    videoSourceArray_.requestPage<protocol::video::kCategory>(
        this, page, {.vIsuId = std::to_string(isID_), .page = PagedListPager::pageFields(page)},
        [](const protocol::video::Category& reply) { return reply.issuesVideo; });
}
