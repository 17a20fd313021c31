#include "center/PostLists.h"

#include "base/Pubilc.h"
#include "center/CenterLists.h"
#include "center/UserCenterParts.h"
#include "forum/ForumRequest.h"
#include "forum/PostList.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Weak.h"
#include "platform/ui/NavigationController.h"
#include "store/Notifications.h"
#include "store/UserInfo.h"

// ---- posts

std::string UserSubjectViewController::title() const {
    return isOwnList() ? "我的帖子" : "他的帖子";
}

bool UserSubjectViewController::isOwnList() const {
    return Pubilc::isNullOrEmpty(uid_);
}

void UserSubjectViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();
    setAnalyticsKeyWordsText(kAnalyticsName);
    table_ = center::makeTable(*this, view()->bounds());
    table_->setTableFooterView(ui::make<ui::View>());
    view()->addSubview(table_);
    if (isOwnList()) {
        setBaseItemWithObject(std::string(center::kEdit),
                              core::weakCallback(this, [](UserSubjectViewController& screen) {
                                  screen.table_->setEditing(!screen.table_->isEditing(), false);
                              }));
    }
    rows_.attach(weak_from_this(), table_, [this](long long page) { requestData(page); });
    rows_.pullDown();
}

void UserSubjectViewController::viewWillAppear(bool animated) {
    BasisViewController::viewWillAppear(animated);
    // Every time the list comes on screen (back from a post too) it starts again from page 0.
    addTableRefresh();
    rows_.beginPullDown();
}

void UserSubjectViewController::addTableRefresh() {
    rows_.addRefresh();
}

void UserSubjectViewController::requestData(long long page) {
    rows_.requestPage<protocol::article::kUserPosts>(
        this, page, PagedListPager::pageFields(page, isOwnList() ? "" : uid_),
        [](const protocol::article::UserPosts& reply) {
            return sharedModels<ExchangeModel>(reply.userArticleList);
        });
}

int UserSubjectViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(rows_.size());
}

std::shared_ptr<ui::TableViewCell> UserSubjectViewController::cellForRowAtIndexPath(
    ui::TableView& table, ui::IndexPath indexPath) {
    const auto& post = *rows_.at(indexPath.row);
    auto cell = forum::postCell(table, shared_from_this(), post, "subjectCellID");
    forum::wirePostRow(this, *cell, post, indexPath.row, 0);
    return cell;
}

std::optional<double> UserSubjectViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                         ui::IndexPath indexPath) {
    return UserSubjectTableCell::calcCellHeight(*rows_.at(indexPath.row));
}

void UserSubjectViewController::didSelectRowAtIndexPath(ui::TableView& table,
                                                        ui::IndexPath indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
    const auto& post = rows_.at(indexPath.row);
    auto navigation = navigationController();
    if (auto detail = center::postDetail(post->artId, post->artTitle, post->uId);
        navigation && detail) {
        navigation->pushViewController(detail, true);
    }
}

void UserSubjectViewController::clickStarEvents(const std::string& artId) {
    forum::starPost(this, rows_, artId);
}

void UserSubjectViewController::clickCommentEvents(const std::string& artId,
                                                   const std::string& artTitle) {
    forum::openComments(*this, artId, artTitle);
}

void UserSubjectViewController::clickConcernEvents(const std::string& artId,
                                                   const std::string& authorId) {
    // The own list's follow button does nothing.
    if (isOwnList()) {
        return;
    }
    forum::followPost<UserSubjectViewController>(
        this, rows_, artId, authorId,
        [artId](UserSubjectViewController& screen, ExchangeModel* post) {
            if (post) {
                screen.rows_.reloadRecord(artId);
            }
            core::NotificationCenter::defaultCenter().post(notifications::kRequestUserCenterData);
        });
}

bool UserSubjectViewController::canEditRowAtIndexPath(ui::TableView&, ui::IndexPath) {
    return isOwnList();
}

std::string UserSubjectViewController::titleForDeleteConfirmationButtonForRowAtIndexPath(
    ui::TableView&, ui::IndexPath) {
    return center::kDelete;
}

void UserSubjectViewController::commitEditingStyle(ui::TableView&,
                                                   ui::TableViewCellEditingStyle style,
                                                   ui::IndexPath indexPath) {
    if (style == ui::TableViewCellEditingStyle::Delete && isOwnList()) {
        deletePost(rows_.at(indexPath.row)->artId);
    }
}

void UserSubjectViewController::deletePost(const std::string& artId) {
    forum::post<protocol::article::kDelete>(
        this, {{"uId", UserInfo::shareInstance().uID()}, {"artId", artId}},
        [artId](UserSubjectViewController& screen, const protocol::NoData&) {
            screen.rows_.deleteRecord(artId);
            core::NotificationCenter::defaultCenter().post(notifications::kRefreshTableBbs);
        },
        true);
}

// ---- comments

UserAnswerTableCell::UserAnswerTableCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
    summaryLabel_ = ui::make<ui::Label>(ui::Rect{15, 8, 345, 40});
    summaryLabel_->setFont(ui::Font::system(15));
    summaryLabel_->setNumberOfLines(2);
    postLabel_ = ui::make<ui::Label>(ui::Rect{15, 52, 250, 20});
    postLabel_->setFont(ui::Font::system(12));
    postLabel_->setTextColor(Pubilc::colorWithHexString("77909D"));
    timeLabel_ = ui::make<ui::Label>(ui::Rect{270, 52, 90, 20});
    timeLabel_->setFont(ui::Font::system(12));
    timeLabel_->setTextColor(Pubilc::colorWithHexString("B0BEC5"));
    timeLabel_->setTextAlignment(ui::TextAlignment::Right);
    for (const auto& view :
         std::initializer_list<std::shared_ptr<ui::View>>{summaryLabel_, postLabel_, timeLabel_}) {
        contentView()->addSubview(view);
    }
}

void UserAnswerTableCell::setFrame(const ui::Rect& frame) {
    ui::TableViewCell::setFrame(frame);
    const double width = frame.width();
    summaryLabel_->setFrame({15, 8, width - 30, 40});
    postLabel_->setFrame({15, 52, width - 125, 20});
    timeLabel_->setFrame({width - 105, 52, 90, 20});
}

void UserAnswerTableCell::parseData(const UserAnswerModel& answer) {
    summaryLabel_->setText(answer.artAnsSummary);
    postLabel_->setText(answer.artTitle.empty() ? "" : "评论了：" + answer.artTitle);
    timeLabel_->setText(Pubilc::changedataFormat(answer.artAnsCreateTime));
}

std::string UserAnswerViewController::title() const {
    return isOwnList() ? "我的评论" : "他的评论";
}

bool UserAnswerViewController::isOwnList() const {
    return Pubilc::isNullOrEmpty(uid_);
}

void UserAnswerViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();
    setAnalyticsKeyWordsText(kAnalyticsName);
    table_ = center::makeTable(*this, view()->bounds());
    table_->setTableFooterView(ui::make<ui::View>());
    table_->setRowHeight(UserAnswerTableCell::kRowHeight);
    table_->registerClass<UserAnswerTableCell>(UserAnswerTableCell::kReuseIdentifier);
    view()->addSubview(table_);
    if (isOwnList()) {
        setBaseItemWithObject(std::string(center::kEdit),
                              core::weakCallback(this, [](UserAnswerViewController& screen) {
                                  screen.table_->setEditing(!screen.table_->isEditing(), false);
                              }));
    }
    rows_.attach(weak_from_this(), table_, [this](long long page) { requestData(page); });
    rows_.pullDown();
    addTableRefresh();
}

void UserAnswerViewController::addTableRefresh() {
    rows_.addRefresh();
}

void UserAnswerViewController::requestData(long long page) {
    rows_.requestPage<protocol::article::kUserComments>(
        this, page, PagedListPager::pageFields(page, isOwnList() ? "" : uid_),
        [](const protocol::article::UserComments& reply) {
            return sharedModels<UserAnswerModel>(reply.userArtAnswerList);
        });
}

int UserAnswerViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(rows_.size());
}

std::shared_ptr<ui::TableViewCell> UserAnswerViewController::cellForRowAtIndexPath(
    ui::TableView& table, ui::IndexPath indexPath) {
    auto cell = std::static_pointer_cast<UserAnswerTableCell>(
        table.dequeueReusableCellWithIdentifier(UserAnswerTableCell::kReuseIdentifier));
    cell->parseData(*rows_.at(indexPath.row));
    return cell;
}

void UserAnswerViewController::didSelectRowAtIndexPath(ui::TableView& table,
                                                       ui::IndexPath indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
}

bool UserAnswerViewController::canEditRowAtIndexPath(ui::TableView&, ui::IndexPath) {
    return isOwnList();
}

std::string UserAnswerViewController::titleForDeleteConfirmationButtonForRowAtIndexPath(
    ui::TableView&, ui::IndexPath) {
    return center::kDelete;
}

void UserAnswerViewController::commitEditingStyle(ui::TableView&,
                                                  ui::TableViewCellEditingStyle style,
                                                  ui::IndexPath indexPath) {
    if (style == ui::TableViewCellEditingStyle::Delete && isOwnList()) {
        deleteAnswer(rows_.at(indexPath.row)->artAnsId);
    }
}

void UserAnswerViewController::deleteAnswer(const std::string& artAnsId) {
    forum::post<protocol::article::kDeleteComment>(
        this, {{"uId", UserInfo::shareInstance().uID()}, {"artAnsId", artAnsId}},
        [artAnsId](UserAnswerViewController& screen, const protocol::article::StarredOrDeleted&) {
            screen.rows_.deleteRecord(artAnsId);
        });
}
