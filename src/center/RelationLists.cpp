/*
 * Three paged relation lists (subscribed uploaders, followed posts and followers), their row cells
 * and a few local helpers. Each list asks for a page through PagedListPager::userPageFields with
 * userid_, and isOwn picks the own title when userid_ is empty or the signed-in user's. Ending a
 * subscription or a follow runs through server_toggle::tap with three pieces: a toggle entry per
 * id (subscriptions_ or list_.follows), a read that learns the server's state afterwards, and a
 * completion. A row goes when the server reports the relation ended. Removals post a notification
 * so the user centre refetches or redraws.
 */
#include "center/RelationLists.h"

#include "base/Pubilc.h"
#include "base/ServerToggle.h"
#include "center/CenterLists.h"
#include "center/OtherUserCenterViewController.h"
#include "center/UserCenterParts.h"
#include "forum/ForumRequest.h"
#include "forum/PostList.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Weak.h"
#include "platform/services/ImageCache.h"
#include "store/Notifications.h"
#include "store/UserInfo.h"

namespace {

constexpr double kUserRowHeight = 52;

// The own list: no user named, or the signed-in user named.
bool isOwn(const std::string& userid) {
    return userid.empty() || userid == UserInfo::shareInstance().uID();
}

std::shared_ptr<ui::ImageView> roundAvatar() {
    // A 40×40 avatar at x 15, y 6 leaves 6 above and below in the 52-high rows. cutRoundView is
    // given 20, half its side.
    auto avatar = ui::make<ui::ImageView>(ui::Rect{15, 6, 40, 40});
    avatar->setBackgroundColor(ui::Color::rgb(34, 38, 48));
    Pubilc::cutRoundView(avatar, 20);
    return avatar;
}

// The centre opens for any tapped user id, including the signed-in user's own.
void openUserCentre(ui::ViewController& from, const std::string& userId) {
    auto centre = ui::make<OtherUserCenterViewController>();
    centre->setUseriD(userId);
    center::push(from, centre);
}

}  // namespace

// ---- rows

UserZhuisTableCell::UserZhuisTableCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
    avatarImg_ = roundAvatar();
    // With no second line, the name sits at y 16, so its centre (26) lines up with the avatar's
    // centre in the 52-high row.
    uNameLabel_ = ui::make<ui::Label>(ui::Rect{65, 16, 220, 20});
    uNameLabel_->setFont(ui::Font::system(15));
    contentView()->addSubview(avatarImg_);
    contentView()->addSubview(uNameLabel_);
}

void UserZhuisTableCell::fill(const protocol::user::Follower& follower) {
    // The icon address is URL-encoded before the shared image cache sets it on the avatar.
    svc::ImageCache::shared().setImage(avatarImg_, Pubilc::URLEncodedString(follower.uIcon));
    uNameLabel_->setText(follower.uName);
}

UserConcernTableCell::UserConcernTableCell(ui::TableViewCellStyle style,
                                           std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
    avatarimg_ = roundAvatar();
    // The name takes the upper line (y 6) and the update text the lower (y 28). The 60-wide action
    // label runs from x 65, and the title starts right after it at x 125.
    uNameLabel_ = ui::make<ui::Label>(ui::Rect{65, 6, 220, 20});
    uNameLabel_->setFont(ui::Font::system(15));
    actionLabel_ = ui::make<ui::Label>(ui::Rect{65, 28, 60, 18});
    actionLabel_->setFont(ui::Font::system(12));
    actionLabel_->setTextColor(ui::Color::gray());
    actionNameLabel_ = ui::make<ui::Label>(ui::Rect{125, 28, 180, 18});
    actionNameLabel_->setFont(ui::Font::system(12));
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{
             avatarimg_, uNameLabel_, actionLabel_, actionNameLabel_}) {
        contentView()->addSubview(view);
    }
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
}

void UserConcernTableCell::fill(const protocol::user::Uploader& uploader) {
    svc::ImageCache::shared().setImage(avatarimg_, Pubilc::URLEncodedString(uploader.uIcon));
    uNameLabel_->setText(uploader.uName);
    // A missing latest video and a null-or-empty title both show kNoUpdate and clear the title
    // label, so a reused cell keeps no earlier uploader's title.
    if (!uploader.latest || Pubilc::isNullOrEmpty(uploader.latest->vTitle)) {
        actionLabel_->setText(kNoUpdate);
        actionNameLabel_->setText("");
    } else {
        actionLabel_->setText(kUpdated);
        actionNameLabel_->setText(uploader.latest->vTitle);
    }
}

// ---- subscriptions

std::string UserConcernViewController::title() const {
    return isOwn(userid_) ? "我的订阅" : "他的订阅";
}

void UserConcernViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();
    using Uploader = protocol::user::Uploader;
    // Rows are keyed by uploader uId, as set in the constructor. A tap opens that uploader's
    // centre, and the action labelled kCancel ends the subscription.
    showRelations(
        {.cell = decltype(list_)::filledBy(&UserConcernTableCell::fill),
         .rowHeight = kUserRowHeight,
         .select = [this](const Uploader& uploader, int) { openUserCentre(*this, uploader.uId); },
         .keepSelection = true},
        kCancel, [this](const Uploader& uploader) { cancelSubscription(uploader.uId); });
}

void UserConcernViewController::requeesetData(long long page) {
    // The reply's videoUserFollowList, taken by member pointer, becomes the page's records.
    list_.requestPage<protocol::user::kSubscribedUploaders>(
        this, page, PagedListPager::userPageFields(page, userid_),
        &protocol::user::Uploaders::videoUserFollowList);
}

void UserConcernViewController::cancelSubscription(const std::string& uploaderId) {
    using Self = UserConcernViewController;
    // The toggle entry is this uploader's in subscriptions_. The read walks the own list from page
    // 0 with an empty seen set to learn whether the subscription still stands. The completion
    // removes the row with tapped = true once the result is not subscribed.
    server_toggle::tap<Self>(
        subscriptions_[uploaderId], this, false,
        [weak = weak_from_this(), uploaderId](auto got, ServerToggle::Failed failed) {
            // The read holds the screen weakly. If the screen is gone, got is not called.
            if (auto screen = std::static_pointer_cast<Self>(weak.lock())) {
                screen->readSubscription(uploaderId, 0, std::make_shared<std::set<std::string>>(),
                                         std::move(got), std::move(failed));
            }
        },
        server_toggle::subscription(uploaderId),
        [uploaderId](Self& screen, bool subscribed) {
            if (!subscribed) {
                screen.removeSubscription(uploaderId, true);
            }
        });
}

void UserConcernViewController::readSubscription(const std::string& uploaderId, long long page,
                                                 std::shared_ptr<std::set<std::string>> seen,
                                                 std::function<void(std::optional<bool>)> got,
                                                 ServerToggle::Failed failed) {
    using Self = UserConcernViewController;
    // The pages asked for are always the signed-in user's (empty uid), whatever userid_ is,
    // because the state checked is the own subscription.
    RequestHelper::shareInstance().post<protocol::user::kSubscribedUploaders>(
        PagedListPager::userPageFields(page, {}),
        core::weakCallback(this,
                           [uploaderId, page, seen, got, failed](
                               Self& screen, const protocol::user::Uploaders& reply) {
                               // more records whether this page brought any uploader id not met on
                               // earlier pages. For example, page 0 holds A and B, and page 1
                               // brings A and B again without the wanted C. Then more stays false,
                               // the walk stops, the row goes and got(false) runs. An empty page
                               // ends the walk the same way.
                               bool more = false;
                               for (const auto& row : reply.videoUserFollowList) {
                                   if (row.uId == uploaderId) {
                                       return got(true);
                                   }
                                   // The insert comes first so that every id of the page is
                                   // recorded. Written the other way round, || would skip the
                                   // insert once more was true.
                                   more = seen->insert(row.uId).second || more;
                               }
                               if (!more) {
                                   // Not found: the row goes with tapped = false, so the centre
                                   // hears of it only if the row was still there.
                                   screen.removeSubscription(uploaderId, false);
                                   return got(false);
                               }
                               // The walk moves to the next page with the same seen set, got and
                               // failed. It continues until the uploader is found or a page brings
                               // nothing new.
                               screen.readSubscription(uploaderId, page + 1, seen, got, failed);
                           }),
        failed, false);
}

void UserConcernViewController::removeSubscription(const std::string& uploaderId, bool tapped) {
    // deleteRecord's result tells whether the row was there. A tap notifies the centre even when
    // the row was already gone.
    if (list_.deleteRecord(uploaderId) || tapped) {
        core::NotificationCenter::defaultCenter().post(notifications::kRequestUserCenterData);
    }
}

// ---- followed posts

std::string UserStarViewController::title() const {
    return isOwn(userid_) ? "我的关注" : "他的关注";
}

void UserStarViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();
    using Post = std::shared_ptr<ExchangeModel>;
    // Rows are built by postRow so each can be wired to this screen. A tap opens the post detail
    // from its id and title only, and the kCancel action stops following the post.
    showRelations(
        {.cell = [this](ui::TableView& table, ui::IndexPath indexPath,
                        const Post& post) { return postRow(table, *post, indexPath.row); },
         .height = forum::postHeight,
         .select =
             [this](const Post& post, int) {
                 center::push(*this, center::postDetail(post->artId, post->artTitle));
             }},
        kCancel, [this](const Post& post) { stopFollowing(post->artId); });
}

void UserStarViewController::requeesetData(long long page) {
    // forum::postsOf turns the reply into the list's records.
    list_.requestPage<protocol::article::kFollowed>(
        this, page, PagedListPager::userPageFields(page, userid_), forum::postsOf);
}

std::shared_ptr<ui::TableViewCell> UserStarViewController::postRow(ui::TableView& table,
                                                                   const ExchangeModel& post,
                                                                   int row) {
    // A reused cell of another type, or none at all, leaves cell null, and a new
    // UserSubjectTableCell is made.
    auto cell = std::dynamic_pointer_cast<UserSubjectTableCell>(
        table.dequeueReusableCellWithIdentifier(UserSubjectTableCell::kReuseIdentifier));
    if (!cell) {
        cell = UserSubjectTableCell::cell();
    }
    // bbsCell_ keeps the last row built and is readable through bbsCell().
    bbsCell_ = cell;
    cell->setUserId(userid_);
    cell->setRootViewController(shared_from_this());
    cell->parseData(post);
    // Only the own list (empty userid_) wires the row's buttons, with its row index, to this
    // screen. Another user's rows are filled but not wired.
    if (userid_.empty()) {
        forum::wirePostRow(this, *cell, post, row, 0);
    }
    return cell;
}

void UserStarViewController::clickStarEvents(const std::string& artId) {
    forum::starPost(this, list_, artId);
}

void UserStarViewController::clickConcernEvents(const std::string& artId,
                                                const std::string& authorId) {
    // The ExchangeModel pointer the completion gets is ignored here. erase returns true when the
    // post was in the list, and only then is the table reloaded.
    forum::followPost<UserStarViewController>(
        this, list_, artId, authorId, [artId](UserStarViewController& screen, ExchangeModel*) {
            auto& center = core::NotificationCenter::defaultCenter();
            center.post(notifications::kRequestUserCenterData);
            center.post(notifications::kRefreshTableBbs);
            // Whichever way the follow went, the post leaves the list.
            if (screen.list_.erase(artId)) {
                screen.list_.reloadData();
            }
        });
}

void UserStarViewController::clickCommentEvents(const std::string& artId,
                                                const std::string& artTitle) {
    forum::openComments(*this, artId, artTitle);
}

void UserStarViewController::stopFollowing(const std::string& artId) {
    using Self = UserStarViewController;
    // A tap that reached the end of the follow always tells the header; a read only when the row
    // was still there.
    const auto stopped = [artId](Self& screen, bool focused, bool tapped) {
        // focused is the post's follow state after the tap or read. Only a false state removes the
        // row or notifies.
        if (!focused && (screen.list_.deleteRecord(artId) || tapped)) {
            // The header is redrawn from the stored user; the counts are not asked for again.
            core::NotificationCenter::defaultCenter().post(notifications::kChangeUserData);
        }
    };
    // The toggle entry is list_.follows[artId]. The read fetches the post detail, calls stopped
    // with tapped = false and returns artIsFocused as the server's state. The completion calls
    // stopped with tapped = true.
    server_toggle::tap<Self>(
        list_.follows[artId], this, false,
        forum::readPost<Self>(this, artId,
                              [stopped](Self& screen, const protocol::PostDetail& read) {
                                  stopped(screen, read.artIsFocused, false);
                                  return read.artIsFocused;
                              }),
        server_toggle::postFollow(artId),
        [stopped](Self& screen, bool focused) { stopped(screen, focused, true); });
}

// ---- followers

std::string UserZhuisViewController::title() const {
    return isOwn(userid_) ? "我的追随" : "他的追随";
}

void UserZhuisViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();
    // Followers are keyed by folUId in the constructor and opened by it here. This list has no
    // delete action.
    showRelations({.cell = decltype(list_)::filledBy(&UserZhuisTableCell::fill),
                   .rowHeight = kUserRowHeight,
                   .select = [this](const protocol::user::Follower& follower, int) {
                       openUserCentre(*this, follower.folUId);
                   }});
}

void UserZhuisViewController::requeesetData(long long page) {
    // The reply's followList becomes the page's records.
    list_.requestPage<protocol::user::kFollowers>(this, page,
                                                  PagedListPager::userPageFields(page, userid_),
                                                  &protocol::user::Followers::followList);
}
