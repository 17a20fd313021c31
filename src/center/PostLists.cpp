/*
 * Two paged lists of what a user wrote: UserSubjectViewController shows the user's posts in the
 * forum's post rows, and UserAnswerViewController shows the user's comments in UserAnswerTableCell
 * rows. Each requestData asks for a page through PagedListPager::userPageFields and turns the
 * reply's array into shared models for list_. A row's delete action sends a server request, and
 * the record leaves list_ only inside that request's reply callback. The posts list re-adds its
 * refresh controls and begins a pull-down on every appearance, while the comments list adds its
 * controls once in viewDidLoad.
 */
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

void UserSubjectViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();
    setAnalyticsKeyWordsText(kAnalyticsName);
    using Post = std::shared_ptr<ExchangeModel>;
    // showWritings gets the row factory, the height function and the tap handler, plus the delete
    // action as its second argument. The lambda handed to forum::postCells returns 0 for every
    // cell and row.
    showWritings(
        {.cell = forum::postCells(
             this, [](UserSubjectTableCell&, int) { return 0; }, "subjectCellID"),
         .height = forum::postHeight,
         .select =
             [this](const Post& post, int) {
                 // The detail is built from the post's id, title and author id. A tap does nothing
                 // unless there is both a navigation controller and a detail screen.
                 auto navigation = navigationController();
                 if (auto detail = center::postDetail(post->artId, post->artTitle, post->uId);
                     navigation && detail) {
                     navigation->pushViewController(detail, true);
                 }
             }},
        [this](const Post& post) { deletePost(post->artId); });
    // The refresh controls come each time the list comes on screen.
    list_.pullDown();
}

void UserSubjectViewController::viewWillAppear(bool animated) {
    BasisViewController::viewWillAppear(animated);
    // Every time the list comes on screen (back from a post too) it starts again from page 0.
    addTableRefresh();
    list_.beginPullDown();
}

void UserSubjectViewController::requestData(long long page) {
    // The own list sends an empty uid and another user's list sends uid_. The reply's
    // userArticleList becomes shared ExchangeModel records.
    list_.requestPage<protocol::article::kUserPosts>(
        this, page, PagedListPager::userPageFields(page, isOwnList() ? "" : uid_),
        [](const protocol::article::UserPosts& reply) {
            return sharedModels<ExchangeModel>(reply.userArticleList);
        });
}

void UserSubjectViewController::clickStarEvents(const std::string& artId) {
    forum::starPost(this, list_, artId);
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
    // The follow goes through forum::followPost. Its completion reloads the post's row only when a
    // post is handed back (non-null), and it always asks the user centre to fetch its data again.
    forum::followPost<UserSubjectViewController>(
        this, list_, artId, authorId,
        [artId](UserSubjectViewController& screen, ExchangeModel* post) {
            if (post) {
                screen.list_.reloadRecord(artId);
            }
            core::NotificationCenter::defaultCenter().post(notifications::kRequestUserCenterData);
        });
}

void UserSubjectViewController::deletePost(const std::string& artId) {
    // Nothing is removed before the request: the record leaves list_ by artId, and
    // kRefreshTableBbs goes out, only inside the reply callback. The trailing true is passed to
    // forum::post as given.
    forum::post<protocol::article::kDelete>(
        this, {.artId = artId},
        [artId](UserSubjectViewController& screen, const protocol::NoData&) {
            screen.list_.deleteRecord(artId);
            core::NotificationCenter::defaultCenter().post(notifications::kRefreshTableBbs);
        },
        true);
}

// ---- comments

UserAnswerTableCell::UserAnswerTableCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
    // These frames fit a 375-wide row (15 + 345 + 15). setFrame recomputes them from the real
    // width, so they only hold until the first layout.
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

// The margins stay 15 on each side. With a width of 375, the summary spans 345 and the post title
// 250, ending at x 265. The time label starts at 270 and ends at 360, so it sits 5 after the title
// and 15 from the edge, the same as the constructor's frames.
void UserAnswerTableCell::setFrame(const ui::Rect& frame) {
    ui::TableViewCell::setFrame(frame);
    const double width = frame.width();
    summaryLabel_->setFrame({15, 8, width - 30, 40});
    postLabel_->setFrame({15, 52, width - 125, 20});
    timeLabel_->setFrame({width - 105, 52, 90, 20});
}

void UserAnswerTableCell::parseData(const UserAnswerModel& answer) {
    summaryLabel_->setText(answer.artAnsSummary);
    // A comment with no post title leaves the second line empty rather than showing the bare
    // prefix. A reused cell's old title is overwritten either way.
    postLabel_->setText(answer.artTitle.empty() ? "" : "评论了：" + answer.artTitle);
    timeLabel_->setText(Pubilc::changedataFormat(answer.artAnsCreateTime));
}

std::string UserAnswerViewController::title() const {
    return isOwnList() ? "我的评论" : "他的评论";
}

void UserAnswerViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();
    setAnalyticsKeyWordsText(kAnalyticsName);
    // Rows are filled by parseData at the fixed kRowHeight. The delete action sends the comment's
    // artAnsId, the same key the constructor gives the list for finding records, so deleteRecord
    // can match it.
    showWritings(
        {.cell = decltype(list_)::filledBy(&UserAnswerTableCell::parseData),
         .rowHeight = UserAnswerTableCell::kRowHeight},
        [this](const std::shared_ptr<UserAnswerModel>& answer) { deleteAnswer(answer->artAnsId); });
    // Unlike the posts list, the refresh controls are added once here and nothing reloads on
    // viewWillAppear.
    list_.pullDown();
    addTableRefresh();
}

void UserAnswerViewController::requestData(long long page) {
    list_.requestPage<protocol::article::kUserComments>(
        this, page, PagedListPager::userPageFields(page, isOwnList() ? "" : uid_),
        [](const protocol::article::UserComments& reply) {
            return sharedModels<UserAnswerModel>(reply.userArtAnswerList);
        });
}

// The record is removed by artAnsId in the reply callback. Unlike deletePost, no notification is
// posted and no extra flag is passed to forum::post.
void UserAnswerViewController::deleteAnswer(const std::string& artAnsId) {
    forum::post<protocol::article::kDeleteComment>(
        this, {.artAnsId = artAnsId},
        [artAnsId](UserAnswerViewController& screen, const protocol::article::StarredOrDeleted&) {
            screen.list_.deleteRecord(artAnsId);
        });
}
