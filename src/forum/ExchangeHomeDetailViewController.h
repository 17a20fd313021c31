#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/BasisViewController.h"
#include "base/CommentType.h"
#include "base/PagedListView.h"
#include "base/ScreenNavigation.h"
#include "base/ServerToggle.h"
#include "forum/BBSCommentTableCell.h"
#include "forum/BBSDetailTableCell.h"
#include "forum/ExchangeModel.h"
#include "forum/PostBody.h"
#include "forum/PostPictureLoader.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

// What the detail tells the list it was opened from about the post it shows. The list looks the
// post up by its id when told, and does nothing once it no longer holds it.
class BBSDetailDelegate {
  public:
    virtual ~BBSDetailDelegate() = default;
    virtual void operationStarSuccess(bool alreadyStarred, const std::string& artStarCount,
                                      const std::string& bbsID) = 0;
    virtual void operationConcernSuccess(bool artIsFocused, const std::string& bbsID) = 0;
};

// One forum post with its comments: the post (its body with the pictures in place) and one row
// per comment with its replies, loaded page by page, above a comment bar. The signed-in user
// comments, replies, stars, follows, reports and shares the post. Every post row of the
// application opens it:
//
//     auto detail = ui::make<ExchangeHomeDetailViewController>();
//     detail->setBbsID(post.artId);
//     detail->setTitlePrefix(post.artTitle);   // the navigation title
//     detail->setIsBecomeFister(true);         // from a comment button: the keyboard comes up
//     navigationController()->pushViewController(detail, true);
class ExchangeHomeDetailViewController : public BasisViewController,
                                         public ui::TableViewDataSource,
                                         public ui::TableViewDelegate,
                                         public ui::TextFieldDelegate,
                                         public CommentDelegate {
  public:
    static constexpr const char* kPlaceholder = "说点儿啥吧...";
    static constexpr const char* kEmptyComment = "请填写评论!";
    static constexpr const char* kReported = "举报成功!";
    static constexpr const char* kReport = "举报";
    static constexpr const char* kShare = "分享";
    // The comment bar's height and the share panel's.
    static constexpr double kCommentBarHeight = 50;
    static constexpr double kSharePanelHeight = 340;
    // The comment field's tag, by which the driver fills it.
    static constexpr int kCommentFieldTag = 900;

  protected:
    ExchangeHomeDetailViewController() = default;

  public:
    ~ExchangeHomeDetailViewController() override;

    using Base = BasisViewController;
    static constexpr const char* kClassName = ScreenNavigation::kPostDetail;
    std::string className() const override { return kClassName; }
    // The post's title as the opener knows it.
    std::string title() const override { return titlePrefix_; }

    // Entry values, set before the screen is pushed.
    const std::string& bbsID() const { return bbsID_; }
    void setBbsID(std::string id) { bbsID_ = std::move(id); }
    const std::string& titlePrefix() const { return titlePrefix_; }
    void setTitlePrefix(std::string title) { titlePrefix_ = std::move(title); }
    const std::string& uid() const { return uid_; }
    void setUid(std::string uid) { uid_ = std::move(uid); }
    long index() const { return index_; }
    void setIndex(long index) { index_ = index; }
    std::shared_ptr<BBSDetailDelegate> deletate() const { return deletate_.lock(); }
    void setDeletate(std::weak_ptr<BBSDetailDelegate> delegate) { deletate_ = std::move(delegate); }
    bool isBecomeFister() const { return isBecomeFister_; }
    void setIsBecomeFister(bool focus) { isBecomeFister_ = focus; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // One page of the post and its comments (`article::kDetail`); page 0 replaces them.
    void requestData(unsigned page);
    void addTableRefresh();

    // The comment bar.
    void clickCommentEvents();
    void clickCommentFormid(const std::string& formId, const std::string& commentuid,
                            const std::string& commentID,
                            const std::string& commentFormName) override;
    void textFieldDidEndEditing(ui::TextField& textField) override;
    void keyboardWasShown(double keyboardHeight);
    void keyboardWillBeHidden();

    // The post's buttons.
    void starEvents();
    void concernEvents();
    // The menu: "举报" and "分享".
    void showMenu();
    void report();
    void shareToQQZone();
    void shareToQQ() {}
    void shareToFriends() {}
    void shareToWechat() {}
    void dimissShareView();

    // The post row (the body with its pictures): fill, height, rendering.
    void parseData(const HomeDetailTitleModel& post);
    double calcCellHeight(const HomeDetailTitleModel& post);
    static double loadUseroutPuttextLength(const std::string& text, const ui::Font& font);
    // The body with each picture in place of its name (all pictures loaded).
    ui::AttributedString replaceSymbolStringWithSymbol(const std::vector<std::string>& names,
                                                       const std::string& text);
    // "OPENBIGIMAGE" (posted as soon as a finger touches a picture): the picture, when this
    // screen is the one on top, waits for the touch to end as a tap.
    void openBigImage(const core::Notification& notification);
    // The picture recogniser's action, on a tap: the picture touched opens full screen.
    void openTextViewBigImage();
    // A drag that began on a picture opens nothing.
    void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;

    int numberOfSectionsInTableView(ui::TableView& tableView) override;
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                             ui::IndexPath indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView,
                                                  ui::IndexPath indexPath) override;
    std::optional<double> heightForHeaderInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView& tableView,
                                                     int section) override;

    const std::shared_ptr<ui::TableView>& bbsDetailTable() const { return table_; }
    const std::shared_ptr<ui::TextField>& commentTF() const { return commentTF_; }
    const std::shared_ptr<ui::Button>& commentBtn() const { return commentBtn_; }
    const std::shared_ptr<ui::View>& tfSuperView() const { return tfSuperView_; }
    const std::shared_ptr<ui::View>& popSelectShareView() const { return shareView_; }
    double commentViewHeight() const { return commentViewHeight_; }
    unsigned requestPageCount() const { return answerlistData_.pageCount(); }
    const std::vector<std::shared_ptr<HomeDetailTitleModel>>& titleArray() const {
        return titleArray_;
    }
    const std::vector<std::shared_ptr<CommentReplyGroup>>& answerlistData() const {
        return answerlistData_.records();
    }
    const std::shared_ptr<BBSDetailTableCell>& detailCell() const { return detailCell_; }
    CommentType commentType() const { return commentType_; }
    const std::string& commentFormid() const { return commentFormid_; }
    const std::string& commentuid() const { return commentuid_; }
    const std::string& commentid() const { return commentid_; }
    // The body's pictures loaded so far, by address.
    const PostPictureLoader::Pictures& downLoadImgArray() const { return pictures_.loaded(); }
    double imgHeight() const { return imgHeight_; }

  private:
    void buildCommentBar();
    void buildSharePanel();
    // A picture of the post came: once all have, the post row is filled and measured again.
    void pictureArrived();
    // What the body view shows: the rendered body once every picture is in, else the text.
    ui::AttributedString bodyText(const HomeDetailTitleModel& post);
    void reloadPostRow();
    // The star and the follow of the post as the server holds them: the star's count as read,
    // or moved by a change; `tapped` when a tap reached the follow.
    void showStar(bool starred, const std::string* count);
    void showFollow(bool focused, bool tapped);
    void sendComment(CommentType type, const std::string& text);

    std::string bbsID_;
    std::string titlePrefix_;
    std::string uid_;
    long index_ = 0;
    std::weak_ptr<BBSDetailDelegate> deletate_;
    bool isBecomeFister_ = false;

    std::shared_ptr<ui::TableView> table_;
    std::shared_ptr<ui::View> commentBar_;
    std::shared_ptr<ui::View> tfSuperView_;
    std::shared_ptr<ui::TextField> commentTF_;
    std::shared_ptr<ui::Button> commentBtn_;
    std::shared_ptr<ui::View> shareView_;
    std::shared_ptr<ui::Button> shareCancel_;  // the share panel's way out
    double commentViewHeight_ = 0;
    std::vector<std::shared_ptr<HomeDetailTitleModel>> titleArray_;
    // Found by the comment heading each group.
    PagedList<std::shared_ptr<CommentReplyGroup>, unsigned> answerlistData_{
        {}, [](const std::shared_ptr<CommentReplyGroup>& group) { return group->comment().id; }};
    std::shared_ptr<BBSDetailTableCell> detailCell_;
    std::shared_ptr<BBSCommentTableCell> commentCell_;
    CommentType commentType_ = CommentType::Comment;
    std::string commentFormid_;
    std::string commentuid_;
    std::string commentid_;
    std::string commentFormName_;
    bool sending_ = false;
    PostPictureLoader pictures_;
    ServerToggle star_;
    ServerToggle follow_;
    double imgHeight_ = 0;
    bool observingPictures_ = false;
    std::shared_ptr<ui::Image> touchedPicture_;
    core::ObserverToken keyboardShows_;
    core::ObserverToken keyboardHides_;
    core::ObserverToken openBigImage_;
};
