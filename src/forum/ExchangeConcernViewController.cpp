#include "forum/ExchangeConcernViewController.h"

#include "base/Notifications.h"
#include "base/TableRefreshFooter.h"
#include "base/TableRefreshHeader.h"
#include "forum/ExchangeHomeDetailViewController.h"
#include "forum/ExchangeRecommendViewController.h"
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

void ExchangeConcernViewController::viewDidLoad() {
    AddTitleViewController::viewDidLoad();
    setAnalyticsKeyWordsText("机械圈-关注");
    requestPageCount_ = 0;
    setVcType(VcTypeBBS);

    table_ = ui::make<ui::TableView>(view()->bounds());
    table_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    table_->setBackgroundColor(backgroundColor());
    auto self = std::static_pointer_cast<ExchangeConcernViewController>(shared_from_this());
    table_->setDataSource(self);
    table_->setDelegate(self);
    view()->addSubview(table_);
    addTableRefresh();
    requeesetData(0);

    writeButton_ = makeWriteButton(*view());
    writeButton_->addTarget(
        weak_from_this(), ui::ControlEvent::TouchUpInside,
        core::weakCallback(this, &ExchangeConcernViewController::clickNewBBSEvents));
}

void ExchangeConcernViewController::addTableRefresh() {
    svc::setRefreshHeader(*table_, ui::make<TableRefreshHeader>(core::weakCallback(
                                       this, [](ExchangeConcernViewController& self) {
                                           self.requestPageCount_ = 0;
                                           self.requeesetData(0);
                                       })));
    svc::setRefreshFooter(*table_, ui::make<TableRefreshFooter>(core::weakCallback(
                                       this, [](ExchangeConcernViewController& self) {
                                           ++self.requestPageCount_;
                                           self.requeesetData(self.requestPageCount_);
                                       })));
}

void ExchangeConcernViewController::requeesetData(unsigned page) {
    forum::post<ExchangeConcernViewController>(
        this, protocol::article::kFollowed, forum::pageFields(page),
        [page](ExchangeConcernViewController& self, const core::Json& reply) {
            forum::takePage(self.DataArray_, page, reply);
            self.table_->reloadData();
        });
    svc::endRefreshing(*table_);
}

int ExchangeConcernViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(DataArray_.size());
}

std::shared_ptr<ui::TableViewCell> ExchangeConcernViewController::cellForRowAtIndexPath(
    ui::TableView& tableView, ui::IndexPath indexPath) {
    const auto& post = *DataArray_.at(static_cast<size_t>(indexPath.row));
    auto self = shared_from_this();
    auto cell = forum::postCell(tableView, self, post);
    const std::string id = post.artId;
    const std::string title = post.artTitle;
    const std::string author = post.uId;
    const int row = indexPath.row;
    forum::wireButton(*cell->bbsStarBtn(), self, row + kStarTagBase,
                      core::weakCallback(this, [id](ExchangeConcernViewController& screen) {
                          screen.clickStarEvents(id);
                      }));
    forum::wireButton(*cell->bbsCommentBtn(), self, cell->bbsCommentBtn()->tag(),
                      core::weakCallback(this, [id, title](ExchangeConcernViewController& screen) {
                          screen.clickCommentEvents(id, title);
                      }));
    forum::wireButton(*cell->bbsConcernBtn(), self, row + kRowTagBase,
                      core::weakCallback(this, [id, author](ExchangeConcernViewController& screen) {
                          screen.clickConcernEvents(id, author);
                      }));
    return cell;
}

std::optional<double> ExchangeConcernViewController::heightForRowAtIndexPath(
    ui::TableView&, ui::IndexPath indexPath) {
    return UserSubjectTableCell::calcCellHeight(*DataArray_.at(static_cast<size_t>(indexPath.row)));
}

void ExchangeConcernViewController::didSelectRowAtIndexPath(ui::TableView& tableView,
                                                            ui::IndexPath indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    const auto& post = *DataArray_.at(static_cast<size_t>(indexPath.row));
    auto detail = ui::make<ExchangeHomeDetailViewController>();
    hideTabbar(detail);
    forum::removeTitleViewFromBar(*this);
    detail->setBbsID(post.artId);
    detail->setTitlePrefix(post.artTitle);
    detail->setIndex(indexPath.row);
    if (auto navigation = navigationController()) {
        navigation->pushViewController(detail, true);
    }
}

void ExchangeConcernViewController::clickStarEvents(const std::string& bbsID) {
    forum::post<ExchangeConcernViewController>(
        this, protocol::article::kStarPost,
        {{"artId", bbsID}, {"uId", UserInfo::shareInstance().uID()}},
        [bbsID](ExchangeConcernViewController& self, const core::Json&) {
            if (auto post = forum::findPost(self.DataArray_, bbsID)) {
                forum::toggleStar(*post);
                forum::reloadPost(*self.table_, self.DataArray_, bbsID);
            }
        });
}

void ExchangeConcernViewController::clickCommentEvents(const std::string& bbsID,
                                                       const std::string& bbsTitle) {
    auto detail = ui::make<ExchangeHomeDetailViewController>();
    forum::removeTitleViewFromBar(*this);
    hideTabbar(detail);
    detail->setBbsID(bbsID);
    detail->setTitlePrefix(bbsTitle);
    detail->setIsBecomeFister(true);
    if (auto navigation = navigationController()) {
        navigation->pushViewController(detail, true);
    }
}

void ExchangeConcernViewController::clickConcernEvents(const std::string& bbsID,
                                                       const std::string& bbsUID) {
    if (bbsUID == UserInfo::shareInstance().uID()) {
        return;
    }
    forum::post<ExchangeConcernViewController>(
        this, protocol::article::kFollowPost,
        {{"artId", bbsID}, {"uId", UserInfo::shareInstance().uID()}},
        [bbsID](ExchangeConcernViewController& self, const core::Json&) {
            auto post = forum::findPost(self.DataArray_, bbsID);
            if (!post) {
                return;
            }
            post->artIsFocused = !post->artIsFocused;
            if (post->artIsFocused) {
                forum::reloadPost(*self.table_, self.DataArray_, bbsID);
                return;
            }
            std::erase(self.DataArray_, post);
            self.table_->reloadData();
            core::NotificationCenter::defaultCenter().post(notifications::kRequestUserCenterData);
        });
}

void ExchangeConcernViewController::clickNewBBSEvents() {
    auto composer = ui::make<NewBBSViewController>();
    hideTabbar(composer);
    forum::removeTitleViewFromBar(*this);
    if (auto navigation = navigationController()) {
        navigation->pushViewController(composer, true);
    }
}
