/*
 * Runs the recommended-posts tab root: a paged table under a banner carousel, a floating write
 * button, and an observer that restarts the list on the refresh notification. viewDidLoad creates
 * the table first, because setTableforView hangs the banner on table_, and then requests the first
 * page. Star, follow and detail callbacks all edit the records held by tableDataArray_ in place
 * and redraw the touched record by its id. The title switch lays a child page over the root
 * through showPage; once page_ is set, refreshTable stops reloading this list.
 */
#include "forum/ExchangeRecommendViewController.h"

#include "base/BasisWebViewController.h"
#include "base/Pubilc.h"
#include "forum/ExchangeConcernViewController.h"
#include "forum/ForumRequest.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Weak.h"
#include "platform/ui/NavigationController.h"
#include "store/Notifications.h"

// The 56-point square sits 16 points in from the list's bottom-right corner. On 375×667 bounds its
// origin is (303, 595), and the 28-point corner radius, half its side, makes it a circle.
std::shared_ptr<ui::Button> makeWriteButton(ui::View& list) {
    const ui::Rect bounds = list.bounds();
    auto button = ui::make<ui::Button>(ui::Rect{bounds.width() - 72, bounds.height() - 72, 56, 56});
    button->setImage(ui::Image::named("newBBS"));
    button->setAccessibilityLabel("发帖");
    button->setBackgroundColor(Pubilc::colorWithHexString("FFC200"));
    Pubilc::cutRoundView(button, 28);
    list.addSubview(button);
    return button;
}

void ExchangeRecommendViewController::viewDidLoad() {
    AddTitleViewController::viewDidLoad();
    setAnalyticsKeyWordsText("机械圈-推荐");
    navTitleView()->setHiddenTitle(true);
    navTitleView()->recommendBtn()->setSelected(true);
    setBefornBtn(navTitleView()->recommendBtn());
    setVcType(VcType::BBS);

    using Post = std::shared_ptr<ExchangeModel>;
    // Each row's tag is its index plus forum::kRowTagBase. The final lambda is what the pager
    // calls for a further page, and it sends that page without the loading overlay through
    // requeesetData.
    table_ = tableDataArray_.makeTable(
        *this, *view(), view()->bounds(),
        {.cell = forum::postCells(
             this, [](UserSubjectTableCell&, int row) { return row + forum::kRowTagBase; }),
         .height = forum::postHeight,
         .select =
             [this](const Post& post, int row) {
                 // The configure callback makes this controller the detail's BBSDetailDelegate, so
                 // stars and follows made there return through operationStarSuccess and
                 // operationConcernSuccess; it also passes along the tapped record's author id.
                 forum::openPost(*this, *post, row,
                                 [this, &post](ExchangeHomeDetailViewController& detail) {
                                     detail.setDeletate(
                                         std::static_pointer_cast<ExchangeRecommendViewController>(
                                             shared_from_this()));
                                     detail.setUid(post->uId);
                                 });
             }},
        [this](unsigned page) { requeesetData(page); });
    table_->setBackgroundColor(backgroundColor());

    // The order matters. setTableforView needs table_ to exist, and setTableforViewData fills
    // cycleScrollView_, which only setTableforView creates.
    setTableforView();
    setTableforViewData();
    addTableRefresh();
    requestData();

    // The button is added after the table so it lies above the list, and its action is bound
    // through a weak reference to this controller.
    writeButton_ = makeWriteButton(*view());
    writeButton_->addTarget(
        weak_from_this(), ui::ControlEvent::TouchUpInside,
        core::weakCallback(this, &ExchangeRecommendViewController::clickNewBBSEvents));

    // The observer is registered with a weak owner, so the center's entry does not hold this
    // controller alive.
    core::NotificationCenter::defaultCenter().addObserver(
        std::weak_ptr<const void>(weak_from_this()), notifications::kRefreshTableBbs,
        core::weakCallback(this, &ExchangeRecommendViewController::refreshTable));
}

void ExchangeRecommendViewController::setTableforView() {
    const double width = ui::Screen::size().width;
    auto header = ui::make<ui::View>(ui::Rect{0, 0, width, kBannerHeight});
    header->setBackgroundColor(ui::Color::clear());
    // The carousel is inset 8 points on the sides and top; 8 + 142 leaves 8 points of the
    // 158-point header below it.
    cycleScrollView_ =
        ui::make<svc::BannerCarousel>(ui::Rect{8, 8, width - 16, 142}, "placeholder");
    cycleScrollView_->setShowPageControl(false);
    cycleScrollView_->setAutoScrollTimeInterval(5);
    // Taps arrive at cycleScrollViewDidSelectItemAtIndex, which reads imagesURLStrings_ by the
    // same index the carousel shows.
    cycleScrollView_->setDelegate(
        std::static_pointer_cast<ExchangeRecommendViewController>(shared_from_this()));
    Pubilc::cutRoundView(cycleScrollView_, 5);
    header->addSubview(cycleScrollView_);
    table_->setTableHeaderView(header);
}

void ExchangeRecommendViewController::setTableforViewData() {
    forum::post<protocol::manage::kBanner>(
        this, {}, [](ExchangeRecommendViewController& self, const protocol::manage::Banner& reply) {
            // The entries are stored before the carousel is filled, so a tapped index matches
            // imagesURLStrings_. Pictures are URL-encoded for loading, while siWWWUrl is handed to
            // the web page unchanged.
            self.imagesURLStrings_ = reply.scrollImg;
            std::vector<std::string> pictures;
            std::vector<std::string> titles;
            for (const auto& entry : self.imagesURLStrings_) {
                pictures.push_back(Pubilc::URLEncodedString(entry.siUrl));
                titles.push_back(entry.siTitle);
            }
            self.cycleScrollView_->setImageURLStrings(std::move(pictures));
            self.cycleScrollView_->setPageLabels(std::move(titles));
        });
}

void ExchangeRecommendViewController::addTableRefresh() {
    tableDataArray_.addRefresh();
}

void ExchangeRecommendViewController::requestData() {
    sendPage(0, true);
}

void ExchangeRecommendViewController::requeesetData(unsigned page) {
    sendPage(page, false);
}

// Both entry points meet here. pageFields(page) builds the paging fields of the request, and
// forum::postsOf picks the post records out of the kRecommended reply for the pager.
void ExchangeRecommendViewController::sendPage(unsigned page, bool showHUD) {
    tableDataArray_.requestPage<protocol::article::kRecommended>(
        this, page, PagedListPager::pageFields(page), forum::postsOf, showHUD);
}

void ExchangeRecommendViewController::refreshTable() {
    // showPage always leaves page_ set, so after the first switch this root never pulls down again
    // on the notification.
    if (page_) {
        return;
    }
    tableDataArray_.beginPullDown();
}

void ExchangeRecommendViewController::clickStarEvents(const std::string& bbsID) {
    forum::starPost(this, tableDataArray_, bbsID);
}

void ExchangeRecommendViewController::clickCommentEvents(const std::string& bbsID,
                                                         const std::string& bbsTitle, int row) {
    forum::openComments(*this, bbsID, bbsTitle, row);
}

void ExchangeRecommendViewController::clickConcernEvents(const std::string& bbsID,
                                                         const std::string& bbsUID) {
    forum::followPost<ExchangeRecommendViewController>(
        this, tableDataArray_, bbsID, bbsUID,
        [bbsID](ExchangeRecommendViewController& self, ExchangeModel* post) {
            // With no record for bbsID there is nothing to redraw and no notification is posted.
            if (!post) {
                return;
            }
            // The row keeps its place; only its button follows.
            const auto row = self.tableDataArray_.rowOf(bbsID);
            // The cast yields null when no cell of this kind is shown for the row; then only the
            // record holds the new follow state.
            if (auto cell = std::dynamic_pointer_cast<UserSubjectTableCell>(
                    self.table_->cellForRowAtIndexPath(ui::IndexPath::forRow(*row, 0)))) {
                cell->bbsConcernBtn()->setSelected(post->artIsFocused);
            }
            // This is posted only after a follow whose record was found.
            core::NotificationCenter::defaultCenter().post(notifications::kRequestUserCenterData);
        });
}

void ExchangeRecommendViewController::operationStarSuccess(bool alreadyStarred,
                                                           const std::string& artStarCount,
                                                           const std::string& bbsID) {
    // find gives a pointer to the stored record or null, so a post no longer in the list is
    // ignored.
    if (auto* post = tableDataArray_.find(bbsID)) {
        (*post)->alreadyStarred = alreadyStarred;
        (*post)->artStarCount = artStarCount;
        tableDataArray_.reloadRecord(bbsID);
    }
}

void ExchangeRecommendViewController::operationConcernSuccess(bool artIsFocused,
                                                              const std::string& bbsID) {
    if (auto* post = tableDataArray_.find(bbsID)) {
        (*post)->artIsFocused = artIsFocused;
        tableDataArray_.reloadRecord(bbsID);
    }
}

void ExchangeRecommendViewController::cycleScrollViewDidSelectItemAtIndex(svc::BannerCarousel&,
                                                                          int index) {
    // The index comes from the carousel, so it is checked against the stored entries. With three
    // entries, -1 or 3 return without opening anything.
    if (index < 0 || static_cast<size_t>(index) >= imagesURLStrings_.size()) {
        return;
    }
    const auto& entry = imagesURLStrings_[static_cast<size_t>(index)];
    auto web = ui::make<BasisWebViewController>();
    web->setWebURL(entry.siWWWUrl);
    web->setWebTitle(entry.siTitle);
    // The title view is taken off the bar and the tab bar is hidden before the web page is pushed.
    forum::removeTitleViewFromBar(*this);
    hideTabbar(web);
    // Without a navigation controller the web page is built but never shown.
    if (auto navigation = navigationController()) {
        navigation->pushViewController(web, true);
    }
}

void ExchangeRecommendViewController::changeVC(const std::shared_ptr<ui::Button>& button) {
    AddTitleViewController::changeVC(button);
    // Only the two switch positions open a page; any other value leaves page_ as it was after the
    // base class has handled the button.
    const auto which = BasisNavigationTitleView::switchOf(*button);
    if (which == TitleSwitch::Concern) {
        // Each switch builds a new controller, so returning to a side starts that page afresh
        // instead of reusing the earlier one.
        showPage(ui::make<ExchangeConcernViewController>());
    } else if (which == TitleSwitch::Recommend) {
        showPage(ui::make<ExchangeRecommendViewController>());
    }
}

void ExchangeRecommendViewController::showPage(std::shared_ptr<ui::ViewController> page) {
    // Appearance transitions are forwarded by hand only while this root is visible, so a hidden
    // root does not make its children appear or disappear.
    const bool shown = isVisible();
    // std::exchange clears page_ first. The old page's view is removed and its parent link dropped
    // before the new page is attached.
    if (auto covered = std::exchange(page_, nullptr)) {
        if (shown) {
            covered->beginAppearanceTransition(false, false);
        }
        covered->viewIfLoaded()->removeFromSuperview();
        if (shown) {
            covered->endAppearanceTransition();
        }
        covered->removeFromParentViewController();
    }
    page_ = std::move(page);
    // The new page follows the containment order: it becomes a child, its view is added inside the
    // appearance transition, and then it is told it moved to this parent.
    addChildViewController(page_);
    if (shown) {
        page_->beginAppearanceTransition(true, false);
    }
    view()->addSubview(page_->view());
    if (shown) {
        page_->endAppearanceTransition();
    }
    page_->didMoveToParentViewController(this);
}

void ExchangeRecommendViewController::clickNewBBSEvents() {
    forum::openComposer(*this);
}
