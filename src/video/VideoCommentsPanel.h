#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/CommentType.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "protocol/Replies.h"
#include "video/CommentTableCell.h"

// The comments of one video, the first page the server gives, one row per comment with its
// replies (CommentTableCell), each row measured from its comment alone. Both video screens show
// them through this panel:
// - the all-comments screen reads them (Mode::Reading): the list fills the panel and its rows
//   take no taps;
// - the detail screen's panel, which rises from the bottom, writes them too (Mode::Writing): a
//   title bar with "全部评论" and "关闭" over the list, and an input bar at the bottom that the
//   keyboard lifts. The field writes a new comment; after a tap on a comment or reply line it
//   answers that line, with "回复:NAME" as its placeholder, until its editing ends.
//
// The panel sends its requests for its screen, which shows their failures and checks; the
// screen wires the title bar's two buttons.
class VideoCommentsPanel : public ui::View,
                           public ui::TableViewDataSource,
                           public ui::TableViewDelegate,
                           public VideoCommentsDelegate,
                           public ui::TextFieldDelegate {
  public:
    enum class Mode { Reading, Writing };

    static constexpr const char* kTitle = "评论";
    static constexpr const char* kAllComments = "全部评论";
    static constexpr const char* kClose = "关闭";
    static constexpr const char* kSend = "发送";
    static constexpr const char* kEmptyComment = "请输入评论!";
    static constexpr const char* kCommentPlaceholder = "说点儿啥吧...";
    // The writing panel's height, its title bar's and its input bar's.
    static constexpr double kWritingHeight = 340;
    static constexpr double kTitleBarHeight = 40.5;
    static constexpr double kInputBarHeight = 50;
    // What a person names on screen: the comment field and the list of the writing panel.
    static constexpr int kCommentFieldTag = 401;
    static constexpr int kCommentTableTag = 402;

  protected:
    // `screen` shows the requests' failures and the checks of a text before it is sent.
    VideoCommentsPanel(Mode mode, std::weak_ptr<ui::ViewController> screen, ui::Rect frame);
    void didMake() override;

  public:
    Mode mode() const { return mode_; }
    const std::string& videoID() const { return videoID_; }
    // Another video's: the last one's comments and the line they answered go.
    void setVideoID(std::string id);

    // `video::kComments`, page 0: the list becomes the reply's comments, if the panel is still
    // that video's.
    void requestVideoComments();

    // ---- writing
    // A row's comment or reply line was tapped: the field answers it.
    void clickVideoCommentFormid(const std::string& formid, const std::string& commentuid,
                                 const std::string& commentID,
                                 const std::string& commentFormName) override;
    // The send button: the field's text as a comment or a reply, as the field stands.
    void clickSendCommentEvents();
    // Checks the text ("请输入评论!", the length) and sends it as `type` says.
    void commentEventsType(CommentType type, const std::string& commentText,
                           const std::string& formID, const std::string& commentID,
                           const std::string& commentForuid);
    void textFieldDidEndEditing(ui::TextField& field) override;
    // The keyboard lifts the input bar while it is up; the screen registers when it appears.
    void registerForKeyboardNotifications();
    void AdjustTextViewtheFollowing(double height);

    // ---- the list
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                             ui::IndexPath indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView,
                                                  ui::IndexPath indexPath) override;

    // ---- what the panel holds (the writing panel's bars are none while reading)
    const std::shared_ptr<ui::TableView>& commentTable() const { return table_; }
    const std::vector<protocol::Thread>& tableDataSoureMArray() const {
        return tableDataSoureMArray_;
    }
    const std::shared_ptr<CommentTableCell>& commentcell() const { return commentcell_; }
    const std::shared_ptr<ui::Button>& allCommentsBtn() const { return allCommentsBtn_; }
    const std::shared_ptr<ui::Button>& closeBtn() const { return closeBtn_; }
    const std::shared_ptr<ui::View>& commentTextFiledSuperView() const {
        return commentTextFiledSuperView_;
    }
    const std::shared_ptr<ui::TextField>& commentTextFiled() const { return commentTextFiled_; }
    const std::shared_ptr<ui::Button>& sendCommentBtn() const { return sendCommentBtn_; }
    CommentType commentType() const { return commentType_; }
    const std::string& formID() const { return formID_; }
    const std::string& formUID() const { return formUID_; }
    const std::string& formcID() const { return formcID_; }
    // The input bar's distance from the panel's bottom.
    double inputBarBottom() const { return inputBarBottom_; }

    void layoutSubviews() override;

  private:
    void buildTitleBar();
    void buildInputBar();
    void layoutPanel();
    void sendComment(const std::string& text);
    void sendReply(const std::string& text, const std::string& formID, const std::string& commentID,
                   const std::string& commentForuid);
    void commentSent(bool newComment);

    Mode mode_;
    std::weak_ptr<ui::ViewController> screen_;
    std::string videoID_;

    std::shared_ptr<ui::TableView> table_;
    std::vector<protocol::Thread> tableDataSoureMArray_;
    std::shared_ptr<CommentTableCell> commentcell_;

    std::shared_ptr<ui::Button> allCommentsBtn_;
    std::shared_ptr<ui::Button> closeBtn_;
    std::shared_ptr<ui::View> commentTextFiledSuperView_;
    std::shared_ptr<ui::TextField> commentTextFiled_;
    std::shared_ptr<ui::Button> sendCommentBtn_;
    CommentType commentType_ = CommentType::Comment;
    std::string formID_;
    std::string formUID_;
    std::string formcID_;
    double inputBarBottom_ = 0;
    core::ObserverToken keyboardShowObserver_;
    core::ObserverToken keyboardHideObserver_;
};
