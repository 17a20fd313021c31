#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/BasisViewController.h"
#include "base/ScreenNavigation.h"
#include "base/ServerToggle.h"
#include "net/RequestHelper.h"
#include "platform/core/Json.h"
#include "platform/core/NotificationCenter.h"
#include "platform/net/Reachability.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "store/Notifications.h"
#include "video/VideoCommentsPanel.h"
#include "video/VideoModels.h"
#include "video/VideoSharePanel.h"

class CTPPlayerView;
class KeyedButton;
class VideoSuitCollectionHeaderView;

// The one screen on which a video is watched: the player at the top, below it the header (title,
// share, cache, favourite and comments, the uploader with the subscribe button, the category)
// and up to four related videos of the category. The comments come up in a panel from the
// bottom with their input bar (VideoCommentsPanel, writing); the share targets in another
// (VideoSharePanel). It asks before playing over mobile data, and tells the navigation container
// whether the device was last held upright.
//
// Every opener does the same: make it, setVideoID with the video's "vId", setIsuId with its
// skill category (text or number, kept as given), push it.
class PlayerVideoViewController : public BasisViewController,
                                  public ui::CollectionViewDataSource,
                                  public ui::CollectionViewDelegate {
  public:
    static constexpr const char* kMobileDataQuestion = "使用运营商网络,确定观看?";
    static constexpr const char* kKeepWatching = "继续观看";
    static constexpr const char* kCancel = "取消";
    static constexpr const char* kNoNetwork = RequestHelper::kNoNetworkMessage;
    static constexpr const char* kSelfSubscription = "自己不能订阅自己";
    static constexpr const char* kSubscribed = "已添加订阅!";
    static constexpr const char* kCached = "已添加至缓存!";
    static constexpr int kRelatedVideos = 4;
    // What a person names on screen: the player (for its pans) and the comment field.
    static constexpr int kPlayerViewTag = 300;
    static constexpr int kCommentFieldTag = VideoCommentsPanel::kCommentFieldTag;
    // The requestUserCenterData notification, after a subscribe toggle.
    static constexpr const char* kRequestUserCenterData = notifications::kRequestUserCenterData;

  protected:
    PlayerVideoViewController() = default;

  public:
    ~PlayerVideoViewController() override;

    using Base = BasisViewController;
    static constexpr const char* kClassName = ScreenNavigation::kVideoDetail;
    std::string className() const override { return kClassName; }

    // ---- what an opener sets
    const std::string& videoID() const { return videoID_; }
    void setVideoID(std::string id) { videoID_ = std::move(id); }
    const core::Json& isuId() const { return isuId_; }
    void setIsuId(core::Json id) { isuId_ = std::move(id); }

    // True while the device's last reported orientation is portrait; false before the first.
    bool isDirectionofScreen() const { return isDirectionofScreen_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // ---- the load
    void setupPlayVideo();
    // `video::kDetail` of the video set, with the loading overlay: the header and the player's
    // address.
    void loadVideoDescMsg();
    // When the detail of `id` cannot come (no network, no server): the video's file from the
    // offline cache when it holds all of it, titled as its record says; nothing otherwise (the
    // screen stays on the video it shows).
    void playFromCache(const std::string& id);
    // `video::kCategory`, page 0: the related videos.
    void requestMoreVideo();
    // `video::kComments`, page 0: the comments of the panel, of the video shown.
    void requestVideoComments();

    // ---- the network
    void checkNetwork(net::NetworkStatus status);
    void changeNetwork();
    void deviceOrientationDidChange();

    // ---- the header's actions
    void showShareView();
    void downLoadVideo(const std::shared_ptr<ui::Button>& button);
    void collectionEvents(const std::shared_ptr<ui::Button>& button);
    void concerndoc(const std::shared_ptr<ui::Button>& button);
    void lookMoreVideo(const std::shared_ptr<KeyedButton>& button);
    // The panels' close control.
    void dismissPopupView();

    // ---- comments (the panel's own work is VideoCommentsPanel's)
    void showPopupCommentView();
    // The panel's "全部评论": the all-comments screen, the player paused.
    void moreCommentsEvents();

    // ---- the related videos and the header
    int numberOfItemsInSection(ui::CollectionView& collectionView, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(
        ui::CollectionView& collectionView, ui::IndexPath indexPath) override;
    std::shared_ptr<ui::CollectionReusableView> viewForSupplementaryElementOfKind(
        ui::CollectionView& collectionView, const std::string& kind,
        ui::IndexPath indexPath) override;
    std::optional<ui::Size> referenceSizeForHeaderInSection(ui::CollectionView& collectionView,
                                                            int section) override;
    void didSelectItemAtIndexPath(ui::CollectionView& collectionView,
                                  ui::IndexPath indexPath) override;

    // ---- what the screen holds
    const std::shared_ptr<CTPPlayerView>& playerView() const { return playerView_; }
    // The player's own back button: the navigation bar is hidden here.
    std::shared_ptr<ui::View> backControl() const override;
    const std::shared_ptr<ui::CollectionView>& suitCollectionView() const {
        return suitCollectionView_;
    }
    const std::shared_ptr<VideoSharePanel>& shareView() const { return shareView_; }
    const std::shared_ptr<VideoCommentsPanel>& popupCommentView() const {
        return popupCommentView_;
    }
    const std::optional<VideoDescModel>& model() const { return model_; }
    const std::shared_ptr<ui::View>& successView() const { return successView_; }
    const std::shared_ptr<ui::Label>& successLabel() const { return successLabel_; }
    const std::vector<SkillVideoModel>& moreVideoArray() const { return moreVideoArray_; }
    const std::shared_ptr<VideoSuitCollectionHeaderView>& headerView() const { return headerView_; }

  private:
    void buildInterface();
    void buildPanels();
    // The panels rise from the bottom of the screen over the screen; `close` takes them away.
    void presentPanel(const std::shared_ptr<ui::View>& panel,
                      const std::shared_ptr<ui::Button>& close);
    void showSuccess(const std::string& text);
    // The header as the model says, every time the collection hands it out.
    void fillHeader(VideoSuitCollectionHeaderView& header);
    // The detail of `id`: the screen shows that video once it has come. Every part of the
    // screen and every action is the video shown (`videoID_`, `model_`).
    void loadVideo(const std::string& id);
    void showVideo(const std::string& id, VideoDescModel model, const std::string& url);
    // Another video's detail comes: what the last one left on the header goes.
    void resetHeaderState();
    // The subscription to `uploader` as the server holds it, with the count read or moved by a
    // change; false when the video shown is no longer that uploader's.
    bool showSubscription(const std::string& uploader, bool subscribed, const std::string* count);
    // The favourite button and the model back as they were, after a toggle the server refused.
    void revertFavourite(bool selected);

    // The video shown, and the one whose detail is on its way (none: "").
    std::string videoID_;
    std::string loading_;
    core::Json isuId_;
    bool isDirectionofScreen_ = false;
    bool generatingOrientation_ = false;

    std::shared_ptr<CTPPlayerView> playerView_;
    std::shared_ptr<ui::CollectionView> suitCollectionView_;
    std::shared_ptr<VideoSharePanel> shareView_;
    std::shared_ptr<VideoCommentsPanel> popupCommentView_;
    std::optional<VideoDescModel> model_;
    std::shared_ptr<ui::View> successView_;
    std::shared_ptr<ui::Label> successLabel_;
    std::vector<SkillVideoModel> moreVideoArray_;
    std::shared_ptr<VideoSuitCollectionHeaderView> headerView_;
    ServerToggles subscriptions_;

    // The container that hid its bar for this screen: when the screen leaves, it may have left
    // the stack already.
    std::weak_ptr<ui::NavigationController> barOwner_;
    core::ObserverToken orientationObserver_;
    core::ObserverToken networkObserver_;
};
