#include "video/MoreVideoViewController.h"

#include "base/Pubilc.h"
#include "base/ScreenRequest.h"
#include "base/TableRefreshFooter.h"
#include "base/TableRefreshHeader.h"
#include "base/UIViewController+Extension.h"
#include "net/RequestHelper.h"
#include "platform/core/Weak.h"
#include "platform/services/Refresh.h"
#include "platform/ui/NavigationController.h"
#include "store/UserInfo.h"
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

    pageCount_ = 0;
    requestData(pageCount_);
    addTableRefresh();
}

void MoreVideoViewController::viewDidLayoutSubviews() {
    BasisViewController::viewDidLayoutSubviews();
    collectionView_->setFrame(view()->bounds());
}

void MoreVideoViewController::addTableRefresh() {
    svc::setRefreshHeader(*collectionView_, ui::make<TableRefreshHeader>(core::weakCallback(
                                                this, [](MoreVideoViewController& screen) {
                                                    screen.pageCount_ = 0;
                                                    screen.requestData(screen.pageCount_);
                                                })));
    svc::setRefreshFooter(*collectionView_, ui::make<TableRefreshFooter>(core::weakCallback(
                                                this, [](MoreVideoViewController& screen) {
                                                    screen.pageCount_ += 1;
                                                    screen.requestData(screen.pageCount_);
                                                })));
}

void MoreVideoViewController::requestData(std::int64_t page) {
    core::Json fields = {{"vIsuId", isID_},
                         {"uId", UserInfo::shareInstance().uID()},
                         {"timeFlg", Pubilc::getCurrentTime()},
                         {"offset", page}};
    screen_request::post<MoreVideoViewController>(
        this, protocol::video::kCategory, fields,
        [page](MoreVideoViewController& screen, const core::Json& reply) {
            auto videos = replyArray(reply, "issuesVideo");
            if (page == 0) {
                screen.videoSourceArray_ = std::move(videos);
            } else {
                for (auto& video : videos) {
                    screen.videoSourceArray_.push_back(std::move(video));
                }
            }
            screen.collectionView_->reloadData();
        },
        false);
    svc::endRefreshing(*collectionView_);
}

int MoreVideoViewController::numberOfItemsInSection(ui::CollectionView&, int) {
    return static_cast<int>(videoSourceArray_.size());
}

std::shared_ptr<ui::CollectionViewCell> MoreVideoViewController::cellForItemAtIndexPath(
    ui::CollectionView& collectionView, ui::IndexPath indexPath) {
    auto cell = std::static_pointer_cast<VideoDescCell>(
        collectionView.dequeueReusableCellWithReuseIdentifier(VideoDescCell::kReuseIdentifier,
                                                              indexPath));
    cell->parseData(videoSourceArray_[static_cast<size_t>(indexPath.item())]);
    return cell;
}

void MoreVideoViewController::didSelectItemAtIndexPath(ui::CollectionView&,
                                                       ui::IndexPath indexPath) {
    const auto& item = videoSourceArray_[static_cast<size_t>(indexPath.item())];
    auto player = ui::make<PlayerVideoViewController>();
    player->setVideoID(modelText(item, "vId"));
    player->setIsuId(std::to_string(isID_));
    if (auto navigation = navigationController()) {
        navigation->pushViewController(player, true);
    }
}
