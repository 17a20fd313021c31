#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/BasisViewController.h"
#include "base/PagedListView.h"
#include "base/ServerToggle.h"
#include "center/CenterLists.h"
#include "forum/ExchangeModel.h"
#include "forum/PostList.h"
#include "forum/UserSubjectTableCell.h"
#include "platform/core/Json.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

// The three lists the centre header's counters open, each a user's ("userid"; empty for the
// signed-in user's own subscriptions and followed posts), page by page:
//   UserConcernViewController  the uploaders the user subscribes to ("订阅"),
//   UserStarViewController     the posts the user follows ("关注"),
//   UserZhuisViewController    the users who follow the user ("追随").
// Only the own subscriptions and followed posts can be edited: a swipe (or "编辑") ends a
// subscription or the following of a post, once the server agrees.

// A follower row: the follower's avatar and nickname.
class UserZhuisTableCell : public ui::TableViewCell {
  public:
    static constexpr const char* kReuseIdentifier = "cellID";

  protected:
    explicit UserZhuisTableCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
                                std::string reuseIdentifier = kReuseIdentifier);

  public:
    void fill(const protocol::user::Follower& follower);
    const std::shared_ptr<ui::ImageView>& avatarImg() const { return avatarImg_; }
    const std::shared_ptr<ui::Label>& uNameLabel() const { return uNameLabel_; }

  private:
    std::shared_ptr<ui::ImageView> avatarImg_;
    std::shared_ptr<ui::Label> uNameLabel_;
};

// A subscription row: the uploader's avatar and nickname, and "更新了" with the title of the
// uploader's latest video, or "暂无更新".
class UserConcernTableCell : public ui::TableViewCell {
  public:
    static constexpr const char* kReuseIdentifier = "concernCellID";
    static constexpr const char* kUpdated = "更新了";
    static constexpr const char* kNoUpdate = "暂无更新";

  protected:
    explicit UserConcernTableCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
                                  std::string reuseIdentifier = kReuseIdentifier);

  public:
    void fill(const protocol::user::Uploader& uploader);
    const std::shared_ptr<ui::ImageView>& avatarimg() const { return avatarimg_; }
    const std::shared_ptr<ui::Label>& uNameLabel() const { return uNameLabel_; }
    const std::shared_ptr<ui::Label>& actionLabel() const { return actionLabel_; }
    const std::shared_ptr<ui::Label>& actionNameLabel() const { return actionNameLabel_; }

  private:
    std::shared_ptr<ui::ImageView> avatarimg_;
    std::shared_ptr<ui::Label> uNameLabel_;
    std::shared_ptr<ui::Label> actionLabel_;
    std::shared_ptr<ui::Label> actionNameLabel_;
};

// The uploaders a user subscribes to (`user::kSubscribedUploaders`, "videoUserFollowList").
class UserConcernViewController
    : public center::RelationList<PagedTable<protocol::user::Uploader>> {
  public:
    static constexpr const char* kCancel = "取消订阅";

  protected:
    UserConcernViewController()
        : RelationList(PagedListOptions{},
                       [](const protocol::user::Uploader& uploader) { return uploader.uId; }) {}

  public:
    using Base = BasisViewController;
    static constexpr const char* kClassName = "UserConcernViewController";
    std::string className() const override { return kClassName; }
    std::string title() const override;

    void viewDidLoad() override;
    void requeesetData(long long page) override;

  private:
    // Ends the subscription to the uploader (a ServerToggle); the row goes once the server agrees.
    void cancelSubscription(const std::string& uploaderId);
    // Whether the signed-in user subscribes to the uploader: the own list's pages from `page` on,
    // until one holds the uploader or one brings no uploader not `seen` before (the list's end),
    // when the row goes.
    void readSubscription(const std::string& uploaderId, long long page,
                          std::shared_ptr<std::set<std::string>> seen,
                          std::function<void(std::optional<bool>)> got,
                          ServerToggle::Failed failed);
    // The row goes; the centre is told when it was there or a tap ended the subscription.
    void removeSubscription(const std::string& uploaderId, bool tapped);

    ServerToggles subscriptions_;
};

// The posts a user follows (`article::kFollowed`, "articles"), in the forum's post rows. In the
// own list a row's star and follow buttons star and stop following the post.
class UserStarViewController : public center::RelationList<forum::PostPages<long long>> {
  public:
    static constexpr const char* kCancel = "取消关注";

  protected:
    UserStarViewController() = default;

  public:
    using Base = BasisViewController;
    static constexpr const char* kClassName = "UserStarViewController";
    std::string className() const override { return kClassName; }
    std::string title() const override;

    void viewDidLoad() override;
    void requeesetData(long long page) override;
    // The row buttons of the own list, for the post they were wired to.
    void clickStarEvents(const std::string& artId);
    void clickConcernEvents(const std::string& artId, const std::string& authorId);
    void clickCommentEvents(const std::string& artId, const std::string& artTitle);

    const std::shared_ptr<UserSubjectTableCell>& bbsCell() const { return bbsCell_; }

  private:
    std::shared_ptr<ui::TableViewCell> postRow(ui::TableView& table, const ExchangeModel& post,
                                               int row);
    void stopFollowing(const std::string& artId);

    std::shared_ptr<UserSubjectTableCell> bbsCell_;
};

// The users who follow a user (`user::kFollowers`, "followList").
class UserZhuisViewController : public center::RelationList<PagedTable<protocol::user::Follower>> {
  protected:
    UserZhuisViewController()
        : RelationList(PagedListOptions{},
                       [](const protocol::user::Follower& follower) { return follower.folUId; }) {}

  public:
    using Base = BasisViewController;
    static constexpr const char* kClassName = "UserZhuisViewController";
    std::string className() const override { return kClassName; }
    std::string title() const override;

    void viewDidLoad() override;
    void requeesetData(long long page) override;
};
