/*
 * Plays one video at a time in a player view, above a grid of related videos whose header shows
 * that video's detail and actions. viewDidLoad builds the views and panels, then asks for the
 * detail, the related videos and the comments. A detail reply is used only if its id is still the
 * one awaited. showVideo then replaces model_, starts the movie and reloads the grid. When the
 * detail fails, a completed cache record of the same video is tried instead. The header's buttons
 * are wired again each time the header is handed out. Before touching the screen, the download,
 * favourite and subscribe actions first check that a detail exists, and their server replies check
 * that the same video or uploader is still shown.
 */
#include "video/PlayerVideoViewController.h"

#include <algorithm>
#include <charconv>

#include "base/PagedList.h"
#include "base/PopupHelper.h"
#include "base/Pubilc.h"
#include "base/ScreenRequest.h"
#include "base/ServerToggle.h"
#include "base/UIViewController+Extension.h"
#include "net/RequestHelper.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Weak.h"
#include "platform/services/ImageCache.h"
#include "platform/services/KeyboardManager.h"
#include "platform/services/PopupPresenter.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Text.h"
#include "store/Notifications.h"
#include "store/UserInfo.h"
#include "video/CTPPlayerView.h"
#include "video/KeyedButton.h"
#include "video/MoreVideoCommentsViewController.h"
#include "video/MoreVideoViewController.h"
#include "video/PlayVideoBtn.h"
#include "video/SkillRecommendViewController.h"
#include "video/VideoSuitCell.h"
#include "video/VideoSuitCollectionHeaderView.h"
#include "video/download/DownloadManager.h"

namespace {

// How long the success toast stays up before it dismisses itself.
constexpr double kSuccessSeconds = 1.5;

}  // namespace

// The player's pending control-bar fade is cancelled so it does not outlive the screen.
PlayerVideoViewController::~PlayerVideoViewController() {
    if (playerView_) {
        playerView_->cancelAutoFadeOutControlBar();
    }
    // Orientation notifications end only when this screen began them, which keeps the begin and
    // end calls paired.
    if (generatingOrientation_) {
        ui::Device::current().endGeneratingDeviceOrientationNotifications();
    }
}

// ---- the load ----

void PlayerVideoViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();
    ui::Device::current().beginGeneratingDeviceOrientationNotifications();
    generatingOrientation_ = true;
    // The observer token lives in orientationObserver_ for the screen's lifetime.
    orientationObserver_ = core::NotificationCenter::defaultCenter().addObserver(
        ui::kDeviceOrientationDidChangeNotification,
        core::weakCallback(this, &PlayerVideoViewController::deviceOrientationDidChange));
    setAnalyticsKeyWordsText("视频播放");
    // buildInterface must run first: the rounding, the player setup and every request's reply use
    // the views and panels it makes.
    buildInterface();
    Pubilc::cutRoundView(successView_, 8);
    setupPlayVideo();
    loadVideoDescMsg();
    requestMoreVideo();
    requestVideoComments();

    // The grid's cells, header and layout are registered here; its data source was already set in
    // buildInterface.
    suitCollectionView_->registerClass<VideoSuitCell>(VideoSuitCell::kReuseIdentifier);
    suitCollectionView_->registerSupplementaryView(
        ui::kCollectionElementKindSectionHeader, VideoSuitCollectionHeaderView::kReuseIdentifier,
        [](const std::string& identifier) {
            return ui::make<VideoSuitCollectionHeaderView>(identifier);
        });
    suitCollectionView_->setCollectionViewLayout(SkillRecommendViewController::gridLayout());
}

void PlayerVideoViewController::buildInterface() {
    // The aliasing pointer lets the collection view share the screen's ownership while pointing at
    // each interface.
    auto self = std::static_pointer_cast<PlayerVideoViewController>(shared_from_this());
    const double width = ui::Screen::size().width;

    // The player starts 16:9 below a 20-point bar: a width of 375 gives a height of 210.9375.
    // viewDidLayoutSubviews sets its frame again.
    playerView_ = ui::make<CTPPlayerView>(ui::Rect{0, 20, width, width * 9 / 16});
    playerView_->setTag(kPlayerViewTag);
    playerView_->setBackgroundColor(ui::Color::black());
    view()->addSubview(playerView_);

    suitCollectionView_ = ui::make<ui::CollectionView>();
    suitCollectionView_->setBackgroundColor(backgroundColor());
    suitCollectionView_->setAlwaysBounceVertical(true);
    suitCollectionView_->setDataSource(std::shared_ptr<ui::CollectionViewDataSource>(self, this));
    suitCollectionView_->setDelegate(std::shared_ptr<ui::CollectionViewDelegate>(self, this));
    view()->addSubview(suitCollectionView_);

    // The success toast is a 160 by 44 dark box, its label filling it with centred text.
    successView_ = ui::make<ui::View>(ui::Rect{0, 0, 160, 44});
    successView_->setBackgroundColor(ui::Color::black(0.8));
    successLabel_ = ui::make<ui::Label>(ui::Rect{0, 0, 160, 44});
    successLabel_->setTextColor(ui::Color::white());
    successLabel_->setTextAlignment(ui::TextAlignment::Center);
    successLabel_->setFont(ui::Font::system(15));
    successView_->addSubview(successLabel_);

    buildPanels();
}

void PlayerVideoViewController::buildPanels() {
    const double width = ui::Screen::size().width;
    // One close callback serves both panels' close buttons.
    const auto close = core::weakCallback(this, &PlayerVideoViewController::dismissPopupView);
    shareView_ = ui::make<VideoSharePanel>(width);
    shareView_->closeBtn()->addTarget(weak_from_this(), ui::ControlEvent::TouchUpInside, close);

    // The comment panel is made for writing, at its fixed writing height, with the screen as its
    // owner.
    popupCommentView_ =
        ui::make<VideoCommentsPanel>(VideoCommentsPanel::Mode::Writing, weak_from_this(),
                                     ui::Rect{0, 0, width, VideoCommentsPanel::kWritingHeight});
    popupCommentView_->allCommentsBtn()->addTarget(
        weak_from_this(), ui::ControlEvent::TouchUpInside,
        core::weakCallback(this, &PlayerVideoViewController::moreCommentsEvents));
    popupCommentView_->closeBtn()->addTarget(weak_from_this(), ui::ControlEvent::TouchUpInside,
                                             close);
}

std::shared_ptr<ui::View> PlayerVideoViewController::backControl() const {
    // Null until the player and its controls exist.
    if (!playerView_ || !playerView_->controllerView()) {
        return nullptr;
    }
    return playerView_->controllerView()->backBtn();
}

void PlayerVideoViewController::setupPlayVideo() {
    playerView_->setPlaceholderImageName("loading_bgView");
    playerView_->setPlayerLayerGravity(1);
    // Going back pops this screen, but only when it sits in a navigation stack.
    playerView_->setGoBackBlock(core::weakCallback(this, [](PlayerVideoViewController& screen) {
        if (auto navigation = screen.navigationController()) {
            navigation->popViewController(true);
        }
    }));
}

void PlayerVideoViewController::viewWillAppear(bool animated) {
    BasisViewController::viewWillAppear(animated);
    if (auto navigation = navigationController()) {
        // The controller that hides the bar is remembered, so viewWillDisappear shows the bar
        // again on that same controller.
        barOwner_ = navigation;
        navigation->setNavigationBarHidden(true, animated);
    }
    svc::KeyboardManager::shared().setEnable(false);
    // The comment panel registers for keyboard notifications each time the screen appears.
    popupCommentView_->registerForKeyboardNotifications();
}

void PlayerVideoViewController::viewWillDisappear(bool animated) {
    BasisViewController::viewWillDisappear(animated);
    if (auto navigation = barOwner_.lock()) {
        navigation->setNavigationBarHidden(false, animated);
    }
    svc::KeyboardManager::shared().setEnable(false);
}

void PlayerVideoViewController::viewDidLayoutSubviews() {
    BasisViewController::viewDidLayoutSubviews();
    const ui::Rect area = view()->bounds();
    // Wider than tall counts as full screen. In portrait, a 375 by 667 area puts the player
    // 210.9375 high below the status bar, and the grid fills what is left.
    if (area.width() > area.height()) {
        // Full screen: the player takes the whole turned screen.
        playerView_->setFrame(area);
        suitCollectionView_->setHidden(true);
    } else {
        const double playerHeight = area.width() * 9 / 16;
        playerView_->setFrame({0, ui::Screen::kStatusBarHeight, area.width(), playerHeight});
        const double top = ui::Screen::kStatusBarHeight + playerHeight;
        // The height is clamped at 0, so the grid never gets a negative height when the area is
        // shorter than the bar plus the player.
        suitCollectionView_->setFrame({0, top, area.width(), std::max(0.0, area.height() - top)});
        suitCollectionView_->setHidden(false);
    }
}

void PlayerVideoViewController::loadVideoDescMsg() {
    loadVideo(videoID_);
}

void PlayerVideoViewController::loadVideo(const std::string& id) {
    // loading_ holds the latest id asked for. Both handlers drop a reply for any other id, so
    // after several quick picks only the last one shows.
    loading_ = id;
    screen_request::post<protocol::video::kDetail>(
        this, {.vId = id},
        [id](PlayerVideoViewController& screen, const protocol::video::Detail& reply) {
            if (screen.loading_ != id) {
                return;  // another video has been asked for since
            }
            screen.loading_.clear();
            // The video address is URL-encoded before the player gets it. downLoadVideo and
            // fillHeader encode it the same way, so cache lookups match.
            screen.showVideo(id, reply.videoDetail,
                             Pubilc::URLEncodedString(reply.videoDetail.vURL));

            // Network checks follow the show. With no network, an alert appears and any earlier
            // observer is dropped. Otherwise the screen watches for changes and checks the current
            // status at once.
            const auto status = net::Reachability::shared().currentReachabilityStatus();
            if (status == net::NetworkStatus::NotReachable) {
                screen.networkObserver_.reset();
                return createAlertforMessage(screen, kNoNetwork);
            }
            // The new token replaces the one from the previous load, so only one is held.
            screen.networkObserver_ = core::NotificationCenter::defaultCenter().addObserver(
                net::Reachability::kChangedNotification,
                core::weakCallback(&screen, &PlayerVideoViewController::changeNetwork));
            screen.checkNetwork(status);
        },
        true, {},
        [id](PlayerVideoViewController& screen) {
            if (screen.loading_ == id) {
                screen.loading_.clear();
                screen.playFromCache(id);
                // No related video stays marked as if it were shown.
                screen.suitCollectionView_->reloadData();
            }
        });
}

void PlayerVideoViewController::showVideo(const std::string& id, VideoDescModel model,
                                          const std::string& url) {
    // This runs only when a video was shown before. It clears the old header marks and resets the
    // player; the first load skips both.
    if (model_) {
        // What the last video left on the header (a cached mark, its comment count) goes with it.
        resetHeaderState();
        playerView_->resetToPlayNewURL();
    }
    videoID_ = id;
    model_ = std::move(model);
    // The movie opens first: its reader works while the header is laid out.
    playerView_->setVideoURL(url);
    playerView_->autoPlayTheVideo();
    suitCollectionView_->reloadData();
    // The first load does not ask for comments again: viewDidLoad already asked for this id.
    if (popupCommentView_->videoID() != id) {
        requestVideoComments();
    }
}

void PlayerVideoViewController::playFromCache(const std::string& id) {
    auto& cache = DownloadManager::sharedInstance();
    // The first finished record of this video whose file is complete is shown. Its url is stored
    // already encoded, so it is passed as it is. With no such record, nothing changes.
    for (const auto& record : cache.downloadedArray()) {
        if (record.vID != id || !cache.isCompletion(record.url)) {
            continue;
        }
        // What the record knows of the video; the uploader and the counts stay unknown.
        VideoDescModel cached;
        cached.vId = record.vID;
        cached.vTitle = record.fileTitle;
        cached.vCover = record.videoAvatarURL;
        cached.vURL = record.url;
        showVideo(id, std::move(cached), record.url);
        return;
    }
}

void PlayerVideoViewController::requestMoreVideo() {
    // The related videos come from page 0 of the category and are appended to the list.
    // numberOfItemsInSection caps how many appear.
    screen_request::post<protocol::video::kCategory>(
        this, {.vIsuId = core::valueText(isuId_), .page = PagedListPager::pageFields(0)},
        [](PlayerVideoViewController& screen, const protocol::video::Category& reply) {
            screen.moreVideoArray_.insert(screen.moreVideoArray_.end(), reply.issuesVideo.begin(),
                                          reply.issuesVideo.end());
            screen.suitCollectionView_->reloadData();
        },
        false);
}

void PlayerVideoViewController::requestVideoComments() {
    // The panel is given the current id before it asks, so its reply belongs to that video.
    popupCommentView_->setVideoID(videoID_);
    popupCommentView_->requestVideoComments();
}

// ---- the network, the device ----

void PlayerVideoViewController::checkNetwork(net::NetworkStatus status) {
    switch (status) {
        // On mobile data, playback pauses and the user is asked. Keep watching resumes it, and
        // cancel leaves it paused.
        case net::NetworkStatus::ReachableViaWWAN: {
            playerView_->pause();
            auto alert =
                ui::make<ui::AlertController>(std::string(kMobileDataQuestion), std::nullopt);
            alert->addAction(ui::AlertAction::make(
                kKeepWatching, ui::AlertActionStyle::Cancel,
                core::weakCallback(
                    this, [](PlayerVideoViewController& screen) { screen.playerView_->play(); })));
            alert->addAction(ui::AlertAction::make(kCancel));
            presentViewController(alert, true);
            break;
        }
        case net::NetworkStatus::NotReachable:
            createAlertforMessage(*this, kNoNetwork);
            break;
        // Wi-Fi needs nothing.
        case net::NetworkStatus::ReachableViaWiFi:
            break;
    }
}

void PlayerVideoViewController::changeNetwork() {
    checkNetwork(net::Reachability::shared().currentReachabilityStatus());
}

void PlayerVideoViewController::deviceOrientationDidChange() {
    // Only Portrait counts; every other orientation the device reports sets false.
    isDirectionofScreen_ = ui::Device::current().orientation() == ui::DeviceOrientation::Portrait;
}

// ---- the related videos and the header ----

int PlayerVideoViewController::numberOfItemsInSection(ui::CollectionView&, int) {
    // The count never exceeds kRelatedVideos, nor the number of videos fetched.
    return std::min(static_cast<int>(moreVideoArray_.size()), kRelatedVideos);
}

std::shared_ptr<ui::CollectionViewCell> PlayerVideoViewController::cellForItemAtIndexPath(
    ui::CollectionView& collectionView, ui::IndexPath indexPath) {
    auto cell = std::static_pointer_cast<VideoSuitCell>(
        collectionView.dequeueReusableCellWithReuseIdentifier(VideoSuitCell::kReuseIdentifier,
                                                              indexPath));
    // The index is always within moreVideoArray_, because the item count never exceeds its size.
    cell->parseData(moreVideoArray_[static_cast<size_t>(indexPath.item())]);
    return cell;
}

std::shared_ptr<ui::CollectionReusableView>
PlayerVideoViewController::viewForSupplementaryElementOfKind(ui::CollectionView& collectionView,
                                                             const std::string& kind,
                                                             ui::IndexPath indexPath) {
    // Only section headers are provided; any other kind gets null.
    if (kind != ui::kCollectionElementKindSectionHeader) {
        return nullptr;
    }
    // The last header handed out is kept, so resetHeaderState, revertFavourite and
    // showSubscription can update it later.
    headerView_ = std::static_pointer_cast<VideoSuitCollectionHeaderView>(
        collectionView.dequeueReusableSupplementaryViewOfKind(
            kind, VideoSuitCollectionHeaderView::kReuseIdentifier, indexPath));
    fillHeader(*headerView_);
    return headerView_;
}

void PlayerVideoViewController::fillHeader(VideoSuitCollectionHeaderView& header) {
    // The screen's identity serves as the key: removeTarget drops what an earlier call added for
    // it before adding again.
    const void* key = static_cast<const ui::ViewController*>(this);
    const auto wire = [&](const std::shared_ptr<ui::Button>& button, auto action) {
        // Once per button, however often the header is handed out.
        button->removeTarget(key);
        // A weak pointer is used because the closure is stored on that same button; a strong one
        // would make the button own itself.
        std::weak_ptr<ui::Button> weakButton = button;
        button->addTarget(
            weak_from_this(), ui::ControlEvent::TouchUpInside,
            core::weakCallback(this, [weakButton, action](PlayerVideoViewController& screen) {
                if (auto tapped = weakButton.lock()) {
                    action(screen, tapped);
                }
            }));
    };
    using Button = std::shared_ptr<ui::Button>;
    wire(header.shareBtn(), [](PlayerVideoViewController& s, const Button&) { s.showShareView(); });
    wire(header.CommentBtn(),
         [](PlayerVideoViewController& s, const Button&) { s.showPopupCommentView(); });
    wire(header.downLoadVideoBtn(),
         [](PlayerVideoViewController& s, const Button& b) { s.downLoadVideo(b); });
    wire(header.starBtn(),
         [](PlayerVideoViewController& s, const Button& b) { s.collectionEvents(b); });
    wire(header.addConcernBtn(),
         [](PlayerVideoViewController& s, const Button& b) { s.concerndoc(b); });
    wire(header.lookMoreVideoBtn(), [](PlayerVideoViewController& s, const Button& b) {
        s.lookMoreVideo(std::static_pointer_cast<KeyedButton>(b));
    });

    // These values are read back by lookMoreVideo on a tap. The name stays empty until a detail
    // has come.
    header.lookMoreVideoBtn()->setValue("isuId", isuId_);
    header.lookMoreVideoBtn()->setValue("isuName", model_ ? model_->isuName : std::string());
    Pubilc::cutRoundView(header.addConcernBtn(), 15);
    Pubilc::cutRoundView(header.DOCAvatatImage(), 18);
    // The buttons are wired even before a detail exists; only the content waits for it.
    if (!model_) {
        return;  // nothing to show before the first detail
    }
    // A fully cached video gets a selected, disabled download button. resetHeaderState undoes this
    // when the next video is shown.
    if (DownloadManager::sharedInstance().isCompletion(Pubilc::URLEncodedString(model_->vURL))) {
        header.downLoadVideoBtn()->setSelected(true);
        header.downLoadVideoBtn()->setEnabled(false);
    }
    svc::ImageCache::shared().setImage(header.DOCAvatatImage(),
                                       Pubilc::URLEncodedString(model_->uIcon));
    header.DOCNameLabel()->setText(model_->uName);
    // An empty count shows no text, not just the suffix.
    header.DOCFansNumberLabel()->setText(
        model_->followCount.empty() ? std::string() : model_->followCount + "粉丝");
    header.addConcernBtn()->setSelected(model_->alreadyFollow);
    header.starBtn()->setSelected(model_->alreadyCollect);
    header.videoDescTitleLabel()->setText(model_->vTitle);
    header.collectionGroupLabel()->setText(model_->isuName);
    // A count whose integer value is 0 keeps the default title; "12" shows "评论(12)".
    if (core::integerValue(model_->commentCount) != 0) {
        header.CommentBtn()->setTitle("评论(" + model_->commentCount + ")");
    }
}

void PlayerVideoViewController::resetHeaderState() {
    if (!headerView_) {
        return;
    }
    headerView_->downLoadVideoBtn()->setSelected(false);
    headerView_->downLoadVideoBtn()->setEnabled(true);
    // The default comment title comes back until the next detail fills the header.
    headerView_->CommentBtn()->setTitle(VideoSuitCollectionHeaderView::kCommentTitle);
}

std::optional<ui::Size> PlayerVideoViewController::referenceSizeForHeaderInSection(
    ui::CollectionView&, int) {
    // The header spans the full screen width at a fixed height.
    return ui::Size{ui::Screen::size().width, VideoSuitCollectionHeaderView::kHeight};
}

void PlayerVideoViewController::didSelectItemAtIndexPath(ui::CollectionView&,
                                                         ui::IndexPath indexPath) {
    // The video shown waits, still the screen's, until the new one's detail comes; when it
    // cannot come, the screen stays on it.
    playerView_->pause();
    loadVideo(moreVideoArray_[static_cast<size_t>(indexPath.item())].vId);
}

// ---- the header's actions ----

void PlayerVideoViewController::presentPanel(const std::shared_ptr<ui::View>& panel,
                                             const std::shared_ptr<ui::Button>& close) {
    PopupHelper::sharedInstance().showContentView(panel, close);
}

void PlayerVideoViewController::dismissPopupView() {
    // Editing ends in the popup window first, so a keyboard open in a panel goes with it.
    if (const auto& window = PopupHelper::sharedInstance().window()) {
        window->endEditing(true);
    }
    PopupHelper::sharedInstance().dismissContentView();
}

void PlayerVideoViewController::showSuccess(const std::string& text) {
    successLabel_->setText(text);
    // The toast does not dim the screen and dismisses itself after kSuccessSeconds.
    svc::PopupPresenter::shared().show(successView_, true,
                                       {.dimAlpha = 0, .autoDismissAfter = kSuccessSeconds});
}

void PlayerVideoViewController::showShareView() {
    presentPanel(shareView_, shareView_->closeBtn());
}

void PlayerVideoViewController::downLoadVideo(const std::shared_ptr<ui::Button>& button) {
    if (!model_) {
        return;  // no video known yet: nothing to cache
    }
    // The toast is shown before the download is asked for, whatever happens next.
    showSuccess(kCached);
    std::weak_ptr<ui::Button> weakButton = button;
    const std::string url = Pubilc::URLEncodedString(model_->vURL);
    // The details give the file's size in bytes: a reply that says none stops there.
    std::int64_t announced = 0;
    const std::string& size = model_->vSize;
    // from_chars reads a leading run of digits: "1048576" gives 1048576, "12MB" gives 12, and an
    // empty or non-numeric text fails, leaving 0.
    if (std::from_chars(size.data(), size.data() + size.size(), announced).ec != std::errc()) {
        announced = 0;
    }
    DownloadManager::sharedInstance().announceLength(url, announced);
    // The encoded address is also the key that fillHeader checks with isCompletion.
    DownloadManager::sharedInstance().download(
        url, model_->vId, isuId_, model_->vTitle, model_->vCover,
        [weakButton](double, const std::string&, const std::string&, const std::string&,
                     const std::string&) {
            // Each progress call posts to the main loop to disable the tapped button; a button
            // already gone is skipped. State reports are ignored.
            core::RunLoop::main().post([weakButton] {
                if (auto tapped = weakButton.lock()) {
                    tapped->setEnabled(false);
                }
            });
        },
        [](DownloadState) {});
}

void PlayerVideoViewController::collectionEvents(const std::shared_ptr<ui::Button>& button) {
    if (!model_) {
        return;  // no video shown yet: nothing to collect
    }
    // The star and the model flip before the request goes out. Only a failure undoes them, and
    // only while the same video is shown. The alert shows either way.
    const bool before = button->isSelected();
    button->setSelected(!before);
    model_->alreadyCollect = !before;
    // A toggle the server did not take is undone, so the star tells the truth, if the screen
    // still shows that video.
    const std::string id = videoID_;
    RequestHelper::Failure failed = core::weakCallback(
        this, [before, id](PlayerVideoViewController& screen, int, const std::string& message) {
            if (screen.videoID_ == id) {
                screen.revertFavourite(before);
            }
            createAlertforFailure(screen, message);
        });
    auto& requests = RequestHelper::shareInstance();
    // Not collected before means add. Otherwise the video is removed, its id sent as a one-item
    // JSON array.
    if (!before) {
        requests.post<protocol::video::kAddFavourite>({.vId = id}, {}, std::move(failed), false);
    } else {
        requests.post<protocol::video::kRemoveFavourites>(
            {.vIds = Pubilc::willObjectToJSONString(core::Json::array({id}))}, {},
            std::move(failed), false);
    }
}

// Both the model and the star return to the state before the tap.
void PlayerVideoViewController::revertFavourite(bool selected) {
    if (model_) {
        model_->alreadyCollect = selected;
    }
    if (headerView_) {
        headerView_->starBtn()->setSelected(selected);
    }
}

void PlayerVideoViewController::concerndoc(const std::shared_ptr<ui::Button>&) {
    if (!model_) {
        return;
    }
    // Users cannot subscribe to their own videos; they get an alert instead.
    if (UserInfo::shareInstance().uID() == model_->uId) {
        return createAlertforMessage(*this, kSelfSubscription);
    }
    using Self = PlayerVideoViewController;
    const std::string uploader = model_->uId;
    // The toggle gets several things. It gets this uploader's entry in subscriptions_ and the
    // wanted state, the opposite of the current one. It gets a reader that rereads the shown
    // video's detail, which returns no answer when the uploader has changed. It also gets a
    // handler for the settled state.
    server_toggle::tap<Self>(
        subscriptions_[uploader], this, !model_->alreadyFollow,
        // The detail of the video shown says whether its uploader is subscribed to.
        server_toggle::read<protocol::video::kDetail>(
            this, {.vId = videoID_},
            [uploader](Self& screen, const protocol::video::Detail& reply) -> std::optional<bool> {
                const auto& read = reply.videoDetail;
                if (read.uId != uploader) {
                    return std::nullopt;
                }
                screen.showSubscription(uploader, read.alreadyFollow, &read.followCount);
                return read.alreadyFollow;
            }),
        server_toggle::subscription(uploader), [uploader](Self& screen, bool subscribed) {
            core::NotificationCenter::defaultCenter().post(notifications::kRequestUserCenterData);
            // The user centre is told to refresh every time. The toast appears only for a
            // subscription, and only while the same uploader is shown.
            if (screen.showSubscription(uploader, subscribed, nullptr) && subscribed) {
                screen.showSuccess(kSubscribed);
            }
        });
}

bool PlayerVideoViewController::showSubscription(const std::string& uploader, bool subscribed,
                                                 const std::string* count) {
    // Returns false when no video is shown, or when the video shown has another uploader.
    if (!model_ || model_->uId != uploader) {
        return false;  // another video's uploader by now
    }
    // A real change moves the count by one: "10" becomes "11" on subscribing and "9" on
    // unsubscribing.
    if (model_->alreadyFollow != subscribed) {
        model_->alreadyFollow = subscribed;
        model_->followCount =
            std::to_string(core::integerValue(model_->followCount) + (subscribed ? 1 : -1));
        if (count) {
            // The server's count moved without this screen: the centre's counts did too.
            core::NotificationCenter::defaultCenter().post(notifications::kRequestUserCenterData);
        }
    }
    // A count from the server replaces the one just adjusted locally.
    if (count) {
        model_->followCount = *count;
    }
    if (headerView_) {
        headerView_->addConcernBtn()->setSelected(subscribed);
        headerView_->DOCFansNumberLabel()->setText(model_->followCount + "粉丝");
    }
    return true;
}

void PlayerVideoViewController::lookMoreVideo(const std::shared_ptr<KeyedButton>& button) {
    auto more = ui::make<MoreVideoViewController>();
    // The values are those fillHeader attached, so the new screen opens on this video's category.
    more->setIsID(core::integerValue(button->value("isuId")));
    more->setIsName(modelText(button->value("isuName")));
    if (auto navigation = navigationController()) {
        navigation->pushViewController(more, true);
    }
}

// ---- comments ----

void PlayerVideoViewController::showPopupCommentView() {
    // The comment panel opens with its own close button; unlike the header's other actions, it
    // needs no detail.
    presentPanel(popupCommentView_, popupCommentView_->closeBtn());
}

void PlayerVideoViewController::moreCommentsEvents() {
    // The panel closes and playback pauses before the full comments screen is pushed. Before a
    // detail has come, its title prefix is empty.
    PopupHelper::sharedInstance().dismissContentView();
    playerView_->pause();
    auto all = ui::make<MoreVideoCommentsViewController>();
    all->setTitlePre(model_ ? model_->vTitle : std::string());
    all->setVideoID(videoID_);
    if (auto navigation = navigationController()) {
        navigation->pushViewController(all, true);
    }
}
