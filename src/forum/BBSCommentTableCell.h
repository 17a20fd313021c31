#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/ServerToggle.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "protocol/Replies.h"

// A comment on a post with its replies, as one thread: the comment first (with its stars and
// whether the signed-in user collected it), then its replies in reply order. The post detail keeps
// the groups as they arrive, each with the post and the page of comments it came on; the comment
// cell writes its star and collect toggles back into the group, so a refilled row shows the true
// state, and marks a toggle under way so that a second tap sends nothing.
class CommentReplyGroup {
  public:
    explicit CommentReplyGroup(protocol::Thread items);

    const protocol::Thread& items() const { return items_; }
    // The comment (item 0), an empty entry when the group has none.
    const protocol::ThreadEntry& comment() const;
    protocol::ThreadEntry& mutableComment();
    // Items 1 onwards.
    size_t replyCount() const;
    const protocol::ThreadEntry& reply(size_t index) const { return items_.at(index + 1); }

    // Where the group was read: its post ("artId") and the page of comments.
    std::string artId;
    unsigned page = 0;
    ServerToggle star;
    bool collectPending = false;

  private:
    protocol::Thread items_;
};

// What a comment cell tells its screen: the comment or reply line tapped last, which the comment
// bar then answers ("fromId", "uId" and "id" of the tapped item, and its author's name).
class CommentDelegate {
  public:
    virtual ~CommentDelegate() = default;
    virtual void clickCommentFormid(const std::string& formId, const std::string& commentuid,
                                    const std::string& commentID,
                                    const std::string& commentFormName) = 0;
};

// The row of a comment in the post detail: the commenter's avatar, name, the comment's age and
// text, one line per reply ("%@ 回复 %@:%@"), and the star and collect buttons, which send their
// own requests. A tap on the text or on a reply line asks the screen to answer it; a tap on the
// avatar or the name opens the commenter's centre. The height depends on the group alone.
class BBSCommentTableCell : public ui::TableViewCell {
  public:
    static constexpr const char* kReuseIdentifier = "commentCellID";

  protected:
    explicit BBSCommentTableCell(std::string reuseIdentifier = kReuseIdentifier);
    void didMake() override;

  public:
    static std::shared_ptr<BBSCommentTableCell> cell(
        const std::string& reuseIdentifier = kReuseIdentifier);

    // Shows the group only: the reply lines of an earlier fill go, the button gaps start again
    // and the collect button shows again (unless the comment is the signed-in user's own).
    void parseData(const std::shared_ptr<CommentReplyGroup>& group);
    // The content's height in 16 + 67, each reply line's height in 14 + 8, and 54.5.
    static double calcCellHeight(const CommentReplyGroup& group);
    // The text's height in the font at the screen's width less 30.
    static double loadUseroutPuttextLength(const std::string& text, const ui::Font& font);
    // The same plus 4.
    static double insideCommentText(const std::string& text, const ui::Font& font);
    // "%@ 回复 %@:%@": who replied, to whom, what.
    static std::string replyLine(const protocol::ThreadEntry& reply);

    // Taps.
    void clickComment();
    void replyLevel2Comment(size_t reply);
    void pushUserCenterAvatar();
    void pushUserCenterName();
    // Star or un-star the comment (`article::kStarOrDeleteComment`, a ServerToggle read again
    // from the post's pages of comments).
    void clickStarEvents();
    // Collect (type 20) or un-collect (type 21, the id as a one-element JSON list).
    void clickCollectionEvents();

    std::shared_ptr<CommentDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<CommentDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<ui::ViewController> rootViewController() const { return root_.lock(); }
    void setRootViewController(const std::shared_ptr<ui::ViewController>& root) { root_ = root; }

    const std::shared_ptr<ui::ImageView>& userAvatarImg() const { return userAvatarImg_; }
    const std::shared_ptr<ui::Label>& userNameLabel() const { return userNameLabel_; }
    const std::shared_ptr<ui::Label>& releaseTimeLabel() const { return releaseTimeLabel_; }
    const std::shared_ptr<ui::TextView>& bbsCommentDescTextView() const { return textView_; }
    const std::shared_ptr<ui::Button>& bbsStarBtn() const { return bbsStarBtn_; }
    const std::shared_ptr<ui::Button>& bbsCollectionBtn() const { return bbsCollectionBtn_; }
    const std::vector<std::shared_ptr<ui::Label>>& replyLabels() const { return replyLabels_; }
    const std::vector<std::shared_ptr<ui::Button>>& replyButtons() const { return replyButtons_; }
    double viewHeight() const { return viewHeight_; }
    double bbsCommentDescHeight() const { return bbsCommentDescHeight_; }
    double starBtnTopMarin() const { return starBtnTopMarin_; }
    double collectionBtnTopMarin() const { return collectionBtnTopMarin_; }
    const std::shared_ptr<CommentReplyGroup>& group() const { return group_; }

  private:
    void showToggles();
    void layoutButtons();
    void tellDelegate(const protocol::ThreadEntry& item);

    std::weak_ptr<CommentDelegate> delegate_;
    std::weak_ptr<ui::ViewController> root_;
    std::shared_ptr<CommentReplyGroup> group_;

    std::shared_ptr<ui::ImageView> userAvatarImg_;
    std::shared_ptr<ui::Label> userNameLabel_;
    std::shared_ptr<ui::Label> releaseTimeLabel_;
    std::shared_ptr<ui::TextView> textView_;
    std::shared_ptr<ui::Button> bbsStarBtn_;
    std::shared_ptr<ui::Button> bbsCollectionBtn_;
    std::shared_ptr<ui::View> hairline_;
    std::vector<std::shared_ptr<ui::Label>> replyLabels_;
    std::vector<std::shared_ptr<ui::Button>> replyButtons_;
    double viewHeight_ = 0.5;
    double bbsCommentDescHeight_ = 0;
    double starBtnTopMarin_ = 0;
    double collectionBtnTopMarin_ = 0;
};
