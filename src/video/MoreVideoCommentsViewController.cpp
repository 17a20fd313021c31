/*
 * Shows one video's comments in a table that fills the screen. viewDidLoad makes the table, makes
 * the screen its data source and delegate, registers the comment cell and asks for page 0 of the
 * comments. The reply replaces the stored list and reloads the table. The row count, each cell and
 * each height all read that one list by row index, so they stay in step only while the list is
 * changed just by that reply.
 */
#include "video/MoreVideoCommentsViewController.h"

#include "base/PagedList.h"
#include "base/Pubilc.h"
#include "base/ScreenRequest.h"
#include "base/UIViewController+Extension.h"
#include "net/RequestHelper.h"
#include "platform/core/Weak.h"
#include "store/UserInfo.h"
#include "video/CommentTableCell.h"
#include "video/VideoModels.h"

void MoreVideoCommentsViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();
    moreCommentsTable_ = ui::make<ui::TableView>(view()->bounds());
    auto self = std::static_pointer_cast<MoreVideoCommentsViewController>(shared_from_this());
    // The aliasing constructor shares the screen's ownership but points at this interface, so the
    // table keeps the screen alive through its data source and delegate.
    moreCommentsTable_->setDataSource(std::shared_ptr<ui::TableViewDataSource>(self, this));
    moreCommentsTable_->setDelegate(std::shared_ptr<ui::TableViewDelegate>(self, this));
    moreCommentsTable_->registerCell(
        CommentTableCell::kAllCommentsIdentifier, [](const std::string& identifier) {
            return ui::make<CommentTableCell>(ui::TableViewCellStyle::Default, identifier);
        });
    moreCommentsTable_->setTableFooterView(ui::make<ui::View>());
    view()->addSubview(moreCommentsTable_);
    requestVideoComments();
}

void MoreVideoCommentsViewController::viewDidLayoutSubviews() {
    BasisViewController::viewDidLayoutSubviews();
    moreCommentsTable_->setFrame(view()->bounds());
}

void MoreVideoCommentsViewController::requestVideoComments() {
    // The handler receives the screen as a reference, so it writes straight into its members.
    screen_request::post<protocol::video::kComments>(
        this, {.vId = videoID_, .page = PagedListPager::pageFields(0)},
        [](MoreVideoCommentsViewController& screen, const protocol::video::Comments& reply) {
            // The whole list is replaced, not appended to: this screen asks only for the first
            // page.
            screen.tableDataSoureMArray_ = reply.commentAndReply;
            screen.moreCommentsTable_->reloadData();
        },
        false);
}

int MoreVideoCommentsViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(tableDataSoureMArray_.size());
}

std::shared_ptr<ui::TableViewCell> MoreVideoCommentsViewController::cellForRowAtIndexPath(
    ui::TableView& tableView, ui::IndexPath indexPath) {
    // The cell just dequeued is kept in commentcell_; after a reload it is the last row asked for.
    commentcell_ = std::static_pointer_cast<CommentTableCell>(
        tableView.dequeueReusableCellWithIdentifier(CommentTableCell::kAllCommentsIdentifier));
    commentcell_->parseData(tableDataSoureMArray_[static_cast<size_t>(indexPath.row)]);
    return commentcell_;
}

std::optional<double> MoreVideoCommentsViewController::heightForRowAtIndexPath(
    ui::TableView&, ui::IndexPath indexPath) {
    // The height is worked out from the same entry the cell parses, so a row's height matches its
    // content.
    return CommentTableCell::calcCellHeight(
        tableDataSoureMArray_[static_cast<size_t>(indexPath.row)]);
}
