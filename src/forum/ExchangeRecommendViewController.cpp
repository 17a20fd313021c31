#include "forum/ExchangeRecommendViewController.h"

#include "base/BasisWebViewController.h"
#include "base/Notifications.h"
#include "base/Pubilc.h"
#include "base/TableRefreshFooter.h"
#include "base/TableRefreshHeader.h"
#include "forum/ExchangeConcernViewController.h"
#include "forum/ForumRequest.h"
#include "forum/NewBBSViewController.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Weak.h"
#include "platform/ui/NavigationController.h"
#include "store/UserInfo.h"

namespace {

constexpr int kStarTagBase = 1001;
constexpr int kRowTagBase = 101;

}  // namespace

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
    setVcType(VcTypeBBS);

    table_ = ui::make<ui::TableView>(view()->bounds());
    table_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    table_->setBackgroundColor(backgroundColor());
    auto self = std::static_pointer_cast<ExchangeRecommendViewController>(shared_from_this());
    table_->setDataSource(self);
    table_->setDelegate(self);
    view()->addSubview(table_);

    setTableforView();
    setTableforViewData();
    requestPageCount_ = 0;
    addTableRefresh();
    requestData();

    writeButton_ = makeWriteButton(*view());
    writeButton_->addTarget(
        weak_from_this(), ui::ControlEvent::TouchUpInside,
        core::weakCallback(this, &ExchangeRecommendViewController::clickNewBBSEvents));

    core::NotificationCenter::defaultCenter().addObserver(
        std::weak_ptr<const void>(weak_from_this()), notifications::kRefreshTableBbs,
        core::weakCallback(this, &ExchangeRecommendViewController::refreshTable));
}

void ExchangeRecommendViewController::setTableforView() {
    const double width = ui::Screen::size().width;
    auto header = ui::make<ui::View>(ui::Rect{0, 0, width, kBannerHeight});
    header->setBackgroundColor(ui::Color::clear());
    cycleScrollView_ =
        ui::make<svc::BannerCarousel>(ui::Rect{8, 8, width - 16, 142}, "placeholder");
    cycleScrollView_->setShowPageControl(false);
    cycleScrollView_->setAutoScrollTimeInterval(5);
    cycleScrollView_->setDelegate(
        std::static_pointer_cast<ExchangeRecommendViewController>(shared_from_this()));
    Pubilc::cutRoundView(cycleScrollView_, 5);
    header->addSubview(cycleScrollView_);
    table_->setTableHeaderView(header);
}

void ExchangeRecommendViewController::setTableforViewData() {
    forum::post<ExchangeRecommendViewController>(
        this, protocol::manage::kBanner, {},
        [](ExchangeRecommendViewController& self, const core::Json& reply) {
            const auto entries = forum::replyData(reply).value("scrollImg", core::Json::array());
            self.imagesURLStrings_ = entries.is_array() ? entries : core::Json::array();
            std::vector<std::string> pictures;
            std::vector<std::string> titles;
            for (const auto& entry : self.imagesURLStrings_) {
                pictures.push_back(Pubilc::URLEncodedString(forum::textField(entry, "siUrl")));
                titles.push_back(forum::textField(entry, "siTitle"));
            }
            self.cycleScrollView_->setImageURLStrings(std::move(pictures));
            self.cycleScrollView_->setPageLabels(std::move(titles));
        });
}

void ExchangeRecommendViewController::addTableRefresh() {
    svc::setRefreshHeader(*table_, ui::make<TableRefreshHeader>(core::weakCallback(
                                       this, [](ExchangeRecommendViewController& self) {
                                           self.requestPageCount_ = 0;
                                           self.requeesetData(0);
                                       })));
    svc::setRefreshFooter(*table_, ui::make<TableRefreshFooter>(core::weakCallback(
                                       this, [](ExchangeRecommendViewController& self) {
                                           ++self.requestPageCount_;
                                           self.requeesetData(self.requestPageCount_);
                                       })));
}

void ExchangeRecommendViewController::requestData() {
    sendPage(0, true);
}

void ExchangeRecommendViewController::requeesetData(unsigned page) {
    sendPage(page, false);
}

void ExchangeRecommendViewController::sendPage(unsigned page, bool showHUD) {
    forum::post<ExchangeRecommendViewController>(
        this, protocol::article::kRecommended, forum::pageFields(page),
        [page](ExchangeRecommendViewController& self, const core::Json& reply) {
            forum::takePage(self.tableDataArray_, page, reply);
            self.table_->reloadData();
        },
        showHUD);
    svc::endRefreshing(*table_);
}

void ExchangeRecommendViewController::refreshTable() {
    if (page_) {
        return;
    }
    if (auto header = svc::refreshHeader(*table_)) {
        header->beginRefreshing();
    }
}

int ExchangeRecommendViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(tableDataArray_.size());
}

std::shared_ptr<ui::TableViewCell> ExchangeRecommendViewController::cellForRowAtIndexPath(
    ui::TableView& tableView, ui::IndexPath indexPath) {
    const auto& post = *tableDataArray_.at(static_cast<size_t>(indexPath.row));
    auto self = shared_from_this();
    auto cell = forum::postCell(tableView, self, post);
    const std::string id = post.artId;
    const std::string title = post.artTitle;
    const std::string author = post.uId;
    const int row = indexPath.row;
    forum::wireButton(*cell->bbsStarBtn(), self, row + kStarTagBase,
                      core::weakCallback(this, [id](ExchangeRecommendViewController& screen) {
                          screen.clickStarEvents(id);
                      }));
    forum::wireButton(
        *cell->bbsCommentBtn(), self, row + kRowTagBase,
        core::weakCallback(this, [id, title, row](ExchangeRecommendViewController& screen) {
            screen.clickCommentEvents(id, title, row);
        }));
    forum::wireButton(
        *cell->bbsConcernBtn(), self, row + kRowTagBase,
        core::weakCallback(this, [id, author](ExchangeRecommendViewController& screen) {
            screen.clickConcernEvents(id, author);
        }));
    return cell;
}

std::optional<double> ExchangeRecommendViewController::heightForRowAtIndexPath(
    ui::TableView&, ui::IndexPath indexPath) {
    return UserSubjectTableCell::calcCellHeight(
        *tableDataArray_.at(static_cast<size_t>(indexPath.row)));
}

void ExchangeRecommendViewController::didSelectRowAtIndexPath(ui::TableView& tableView,
                                                              ui::IndexPath indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    const auto& post = *tableDataArray_.at(static_cast<size_t>(indexPath.row));
    auto detail = ui::make<ExchangeHomeDetailViewController>();
    detail->setDeletate(
        std::static_pointer_cast<ExchangeRecommendViewController>(shared_from_this()));
    hideTabbar(detail);
    forum::removeTitleViewFromBar(*this);
    detail->setBbsID(post.artId);
    detail->setUid(post.uId);
    detail->setTitlePrefix(post.artTitle);
    detail->setIndex(indexPath.row);
    if (auto navigation = navigationController()) {
        navigation->pushViewController(detail, true);
    }
}

void ExchangeRecommendViewController::clickStarEvents(const std::string& bbsID) {
    forum::post<ExchangeRecommendViewController>(
        this, protocol::article::kStarPost,
        {{"artId", bbsID}, {"uId", UserInfo::shareInstance().uID()}},
        [bbsID](ExchangeRecommendViewController& self, const core::Json&) {
            if (auto post = forum::findPost(self.tableDataArray_, bbsID)) {
                forum::toggleStar(*post);
                forum::reloadPost(*self.table_, self.tableDataArray_, bbsID);
            }
        });
}

void ExchangeRecommendViewController::clickCommentEvents(const std::string& bbsID,
                                                         const std::string& bbsTitle, int row) {
    auto detail = ui::make<ExchangeHomeDetailViewController>();
    forum::removeTitleViewFromBar(*this);
    hideTabbar(detail);
    detail->setBbsID(bbsID);
    detail->setTitlePrefix(bbsTitle);
    detail->setIsBecomeFister(true);
    detail->setIndex(row);
    if (auto navigation = navigationController()) {
        navigation->pushViewController(detail, true);
    }
}

void ExchangeRecommendViewController::clickConcernEvents(const std::string& bbsID,
                                                         const std::string& bbsUID) {
    if (bbsUID == UserInfo::shareInstance().uID()) {
        return;
    }
    forum::post<ExchangeRecommendViewController>(
        this, protocol::article::kFollowPost,
        {{"artId", bbsID}, {"uId", UserInfo::shareInstance().uID()}},
        [bbsID](ExchangeRecommendViewController& self, const core::Json&) {
            auto post = forum::findPost(self.tableDataArray_, bbsID);
            if (!post) {
                return;
            }
            post->artIsFocused = !post->artIsFocused;
            // The row keeps its place; only its button follows.
            const auto row = forum::rowOfPost(self.tableDataArray_, bbsID);
            if (auto cell = std::dynamic_pointer_cast<UserSubjectTableCell>(
                    self.table_->cellForRowAtIndexPath(ui::IndexPath::forRow(*row, 0)))) {
                cell->bbsConcernBtn()->setSelected(post->artIsFocused);
            }
            core::NotificationCenter::defaultCenter().post(notifications::kRequestUserCenterData);
        });
}

void ExchangeRecommendViewController::operationStarSuccess(bool alreadyStarred,
                                                           const std::string& artStarCount,
                                                           const std::string& bbsID) {
    if (auto post = forum::findPost(tableDataArray_, bbsID)) {
        post->alreadyStarred = alreadyStarred;
        post->artStarCount = artStarCount;
        forum::reloadPost(*table_, tableDataArray_, bbsID);
    }
}

void ExchangeRecommendViewController::operationConcernSuccess(bool artIsFocused,
                                                              const std::string& bbsID) {
    if (auto post = forum::findPost(tableDataArray_, bbsID)) {
        post->artIsFocused = artIsFocused;
        forum::reloadPost(*table_, tableDataArray_, bbsID);
    }
}

void ExchangeRecommendViewController::cycleScrollViewDidSelectItemAtIndex(svc::BannerCarousel&,
                                                                          int index) {
    if (index < 0 || static_cast<size_t>(index) >= imagesURLStrings_.size()) {
        return;
    }
    const auto& entry = imagesURLStrings_[static_cast<size_t>(index)];
    auto web = ui::make<BasisWebViewController>();
    web->setWebURL(forum::textField(entry, "siWWWUrl"));
    web->setWebTitle(forum::textField(entry, "siTitle"));
    forum::removeTitleViewFromBar(*this);
    hideTabbar(web);
    if (auto navigation = navigationController()) {
        navigation->pushViewController(web, true);
    }
}

void ExchangeRecommendViewController::changeVC(const std::shared_ptr<ui::Button>& button) {
    AddTitleViewController::changeVC(button);
    if (button->tag() == TitleSwitchConcern) {
        showPage(ui::make<ExchangeConcernViewController>());
    } else if (button->tag() == TitleSwitchRecommend) {
        showPage(ui::make<ExchangeRecommendViewController>());
    }
}

void ExchangeRecommendViewController::showPage(std::shared_ptr<ui::ViewController> page) {
    const bool shown = isVisible();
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
    auto composer = ui::make<NewBBSViewController>();
    hideTabbar(composer);
    forum::removeTitleViewFromBar(*this);
    if (auto navigation = navigationController()) {
        navigation->pushViewController(composer, true);
    }
}
