#include "forum/ExchangeConcernViewController.h"

#include "forum/ExchangeHomeDetailViewController.h"
#include "forum/ExchangeRecommendViewController.h"
#include "forum/ForumRequest.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Weak.h"
#include "platform/ui/NavigationController.h"
#include "store/Notifications.h"

void ExchangeConcernViewController::viewDidLoad() {
    AddTitleViewController::viewDidLoad();
    setAnalyticsKeyWordsText("机械圈-关注");
    setVcType(VcType::BBS);

    table_ = ui::make<ui::TableView>(view()->bounds());
    table_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    table_->setBackgroundColor(backgroundColor());
    auto self = std::static_pointer_cast<ExchangeConcernViewController>(shared_from_this());
    table_->setDataSource(self);
    table_->setDelegate(self);
    view()->addSubview(table_);
    DataArray_.attach(weak_from_this(), table_, [this](unsigned page) { requeesetData(page); });
    addTableRefresh();
    DataArray_.pullDown();

    writeButton_ = makeWriteButton(*view());
    writeButton_->addTarget(
        weak_from_this(), ui::ControlEvent::TouchUpInside,
        core::weakCallback(this, &ExchangeConcernViewController::clickNewBBSEvents));
}

void ExchangeConcernViewController::addTableRefresh() {
    DataArray_.addRefresh();
}

void ExchangeConcernViewController::requeesetData(unsigned page) {
    DataArray_.requestPage<protocol::article::kFollowed>(
        this, page, PagedListPager::pageFields(page), forum::postsOf);
}

int ExchangeConcernViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(DataArray_.size());
}

std::shared_ptr<ui::TableViewCell> ExchangeConcernViewController::cellForRowAtIndexPath(
    ui::TableView& tableView, ui::IndexPath indexPath) {
    const auto& post = *DataArray_.at(indexPath.row);
    auto cell = forum::postCell(tableView, shared_from_this(), post);
    // The comment button keeps the tag it has.
    forum::wirePostRow(this, *cell, post, indexPath.row, cell->bbsCommentBtn()->tag());
    return cell;
}

std::optional<double> ExchangeConcernViewController::heightForRowAtIndexPath(
    ui::TableView&, ui::IndexPath indexPath) {
    return UserSubjectTableCell::calcCellHeight(*DataArray_.at(indexPath.row));
}

void ExchangeConcernViewController::didSelectRowAtIndexPath(ui::TableView& tableView,
                                                            ui::IndexPath indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    const auto& post = *DataArray_.at(indexPath.row);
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
    forum::starPost(this, DataArray_, bbsID);
}

void ExchangeConcernViewController::clickCommentEvents(const std::string& bbsID,
                                                       const std::string& bbsTitle) {
    forum::openComments(*this, bbsID, bbsTitle);
}

void ExchangeConcernViewController::clickConcernEvents(const std::string& bbsID,
                                                       const std::string& bbsUID) {
    forum::followPost<ExchangeConcernViewController>(
        this, DataArray_, bbsID, bbsUID,
        [bbsID](ExchangeConcernViewController& self, ExchangeModel* post) {
            if (!post) {
                return;
            }
            // A post no longer followed leaves the list of followed posts.
            if (post->artIsFocused) {
                self.DataArray_.reloadRecord(bbsID);
                return;
            }
            self.DataArray_.erase(bbsID);
            self.DataArray_.reloadData();
            core::NotificationCenter::defaultCenter().post(notifications::kRequestUserCenterData);
        });
}

void ExchangeConcernViewController::clickNewBBSEvents() {
    forum::openComposer(*this);
}
