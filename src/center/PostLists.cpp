#include "center/PostLists.h"

#include <algorithm>

#include "base/Notifications.h"
#include "base/Pubilc.h"
#include "base/TableRefreshHeader.h"
#include "center/CenterLists.h"
#include "center/UserCenterParts.h"
#include "forum/ExchangeHomeDetailViewController.h"
#include "forum/ForumRequest.h"
#include "forum/PostList.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Weak.h"
#include "platform/services/Refresh.h"
#include "platform/ui/NavigationController.h"
#include "store/UserInfo.h"

namespace {

std::shared_ptr<ExchangeHomeDetailViewController> postDetail(const std::string& artId,
                                                             const std::string& artTitle) {
    auto detail = ui::make<ExchangeHomeDetailViewController>();
    detail->setBbsID(artId);
    detail->setTitlePrefix(artTitle);
    return detail;
}

// The comment list's records are found by their own id when a reply comes.
std::optional<int> rowOfAnswer(const std::vector<std::shared_ptr<UserAnswerModel>>& rows,
                               const std::string& artAnsId) {
    const auto it = std::find_if(rows.begin(), rows.end(),
                                 [&](const auto& answer) { return answer->artAnsId == artAnsId; });
    return it == rows.end() ? std::nullopt : std::optional(static_cast<int>(it - rows.begin()));
}

}  // namespace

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
    requestPageCount_ = 0;
    requestData(0);
}

void UserSubjectViewController::viewWillAppear(bool animated) {
    BasisViewController::viewWillAppear(animated);
    // Every time the list comes on screen (back from a post too) it starts again from page 0.
    addTableRefresh();
    if (auto header = svc::refreshHeader(*table_)) {
        header->beginRefreshing();
    }
}

void UserSubjectViewController::addTableRefresh() {
    center::addRefresh(*table_,
                       core::weakCallback(this,
                                          [](UserSubjectViewController& screen) {
                                              screen.requestPageCount_ = 0;
                                              screen.requestData(0);
                                          }),
                       core::weakCallback(this, [](UserSubjectViewController& screen) {
                           screen.requestData(++screen.requestPageCount_);
                       }));
}

void UserSubjectViewController::requestData(long long page) {
    forum::post<UserSubjectViewController>(
        this, protocol::article::kUserPosts, center::pageFields(page, isOwnList() ? "" : uid_),
        [page](UserSubjectViewController& screen, const core::Json& reply) {
            auto posts = ExchangeModel::modelsWithJSON(center::replyList(reply, "userArticleList"));
            if (page == 0) {
                screen.rows_ = std::move(posts);
            } else {
                screen.rows_.insert(screen.rows_.end(), posts.begin(), posts.end());
            }
            screen.table_->reloadData();
        });
    svc::endRefreshing(*table_);
}

int UserSubjectViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(rows_.size());
}

std::shared_ptr<ui::TableViewCell> UserSubjectViewController::cellForRowAtIndexPath(
    ui::TableView& table, ui::IndexPath indexPath) {
    const auto& post = rows_[static_cast<size_t>(indexPath.row)];
    auto cell = std::dynamic_pointer_cast<UserSubjectTableCell>(
        table.dequeueReusableCellWithIdentifier("subjectCellID"));
    if (!cell) {
        cell = UserSubjectTableCell::cell("subjectCellID");
    }
    const auto screen = shared_from_this();
    cell->setRootViewController(screen);
    cell->parseData(*post);

    const std::weak_ptr<UserSubjectViewController> weak =
        std::static_pointer_cast<UserSubjectViewController>(screen);
    const std::string artId = post->artId;
    const std::string title = post->artTitle;
    const std::string author = post->uId;
    forum::wireButton(*cell->bbsStarBtn(), screen, indexPath.row + 1001, [weak, artId] {
        if (auto self = weak.lock()) {
            self->clickStarEvents(artId);
        }
    });
    forum::wireButton(*cell->bbsCommentBtn(), screen, 0, [weak, artId, title] {
        if (auto self = weak.lock()) {
            self->clickCommentEvents(artId, title);
        }
    });
    forum::wireButton(*cell->bbsConcernBtn(), screen, indexPath.row + 101, [weak, artId, author] {
        if (auto self = weak.lock()) {
            self->clickConcernEvents(artId, author);
        }
    });
    return cell;
}

std::optional<double> UserSubjectViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                         ui::IndexPath indexPath) {
    return UserSubjectTableCell::calcCellHeight(*rows_[static_cast<size_t>(indexPath.row)]);
}

void UserSubjectViewController::didSelectRowAtIndexPath(ui::TableView& table,
                                                        ui::IndexPath indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
    const auto& post = rows_[static_cast<size_t>(indexPath.row)];
    auto detail = postDetail(post->artId, post->artTitle);
    detail->setUid(post->uId);
    if (auto navigation = navigationController()) {
        navigation->pushViewController(detail, true);
    }
}

void UserSubjectViewController::clickStarEvents(const std::string& artId) {
    forum::post<UserSubjectViewController>(
        this, protocol::article::kStarPost,
        {{"uId", UserInfo::shareInstance().uID()}, {"artId", artId}},
        [artId](UserSubjectViewController& screen, const core::Json&) {
            if (auto post = forum::findPost(screen.rows_, artId)) {
                forum::toggleStar(*post);
                forum::reloadPost(*screen.table_, screen.rows_, artId);
            }
        });
}

void UserSubjectViewController::clickCommentEvents(const std::string& artId,
                                                   const std::string& artTitle) {
    auto detail = postDetail(artId, artTitle);
    detail->setIsBecomeFister(true);
    center::push(*this, detail);
}

void UserSubjectViewController::clickConcernEvents(const std::string& artId,
                                                   const std::string& authorId) {
    // The own list's follow button does nothing, nor does that of one's own post.
    if (isOwnList() || authorId == UserInfo::shareInstance().uID()) {
        return;
    }
    forum::post<UserSubjectViewController>(
        this, protocol::article::kFollowPost,
        {{"uId", UserInfo::shareInstance().uID()}, {"artId", artId}},
        [artId](UserSubjectViewController& screen, const core::Json&) {
            if (auto post = forum::findPost(screen.rows_, artId)) {
                post->artIsFocused = !post->artIsFocused;
                forum::reloadPost(*screen.table_, screen.rows_, artId);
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
        deletePost(rows_[static_cast<size_t>(indexPath.row)]->artId);
    }
}

void UserSubjectViewController::deletePost(const std::string& artId) {
    forum::post<UserSubjectViewController>(
        this, protocol::article::kDelete,
        {{"uId", UserInfo::shareInstance().uID()}, {"artId", artId}},
        [artId](UserSubjectViewController& screen, const core::Json&) {
            if (const auto row = forum::rowOfPost(screen.rows_, artId)) {
                screen.rows_.erase(screen.rows_.begin() + *row);
                screen.table_->deleteRowsAtIndexPaths({ui::IndexPath::forRow(*row, 0)},
                                                      ui::TableViewRowAnimation::Left);
            }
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
    requestPageCount_ = 0;
    requestData(0);
    addTableRefresh();
}

void UserAnswerViewController::addTableRefresh() {
    center::addRefresh(*table_,
                       core::weakCallback(this,
                                          [](UserAnswerViewController& screen) {
                                              screen.requestPageCount_ = 0;
                                              screen.requestData(0);
                                          }),
                       core::weakCallback(this, [](UserAnswerViewController& screen) {
                           screen.requestData(++screen.requestPageCount_);
                       }));
}

void UserAnswerViewController::requestData(long long page) {
    forum::post<UserAnswerViewController>(
        this, protocol::article::kUserComments, center::pageFields(page, isOwnList() ? "" : uid_),
        [page](UserAnswerViewController& screen, const core::Json& reply) {
            auto answers =
                UserAnswerModel::modelsWithJSON(center::replyList(reply, "userArtAnswerList"));
            if (page == 0) {
                screen.rows_ = std::move(answers);
            } else {
                screen.rows_.insert(screen.rows_.end(), answers.begin(), answers.end());
            }
            screen.table_->reloadData();
        });
    svc::endRefreshing(*table_);
}

int UserAnswerViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(rows_.size());
}

std::shared_ptr<ui::TableViewCell> UserAnswerViewController::cellForRowAtIndexPath(
    ui::TableView& table, ui::IndexPath indexPath) {
    auto cell = std::static_pointer_cast<UserAnswerTableCell>(
        table.dequeueReusableCellWithIdentifier(UserAnswerTableCell::kReuseIdentifier));
    cell->parseData(*rows_[static_cast<size_t>(indexPath.row)]);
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
        deleteAnswer(rows_[static_cast<size_t>(indexPath.row)]->artAnsId);
    }
}

void UserAnswerViewController::deleteAnswer(const std::string& artAnsId) {
    forum::post<UserAnswerViewController>(
        this, protocol::article::kDeleteComment,
        {{"uId", UserInfo::shareInstance().uID()}, {"artAnsId", artAnsId}},
        [artAnsId](UserAnswerViewController& screen, const core::Json&) {
            if (const auto row = rowOfAnswer(screen.rows_, artAnsId)) {
                screen.rows_.erase(screen.rows_.begin() + *row);
                screen.table_->deleteRowsAtIndexPaths({ui::IndexPath::forRow(*row, 0)},
                                                      ui::TableViewRowAnimation::Left);
            }
        });
}
