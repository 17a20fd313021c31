/*
 * Shows one video's comments as a table. In Writing mode it also lets the user comment or reply,
 * with a title bar above the table and an input bar below it. Construction only stores the mode
 * and a weak link to the owning screen. didMake builds the views and layoutPanel places them.
 * setVideoID followed by requestVideoComments loads page 0, and replies for an older id are
 * dropped. A tapped comment line switches the input to reply mode by storing the target ids, which
 * the send path consumes; a finished send clears the field and loads the comments again. Keyboard
 * notifications move the input bar by setting inputBarBottom_ and laying the panel out again.
 */
#include "video/VideoCommentsPanel.h"

#include <any>

#include "base/BasisViewController.h"
#include "base/PagedList.h"
#include "base/Pubilc.h"
#include "base/UIViewController+Extension.h"
#include "net/RequestHelper.h"
#include "platform/core/Weak.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "video/PanelButton.h"
#include "video/VideoModels.h"

// Views are built in didMake rather than here, because the delegate pointers need
// shared_from_this().
VideoCommentsPanel::VideoCommentsPanel(Mode mode, std::weak_ptr<ui::ViewController> screen,
                                       ui::Rect frame)
    : ui::View(frame), mode_(mode), screen_(std::move(screen)) {}

void VideoCommentsPanel::didMake() {
    ui::View::didMake();
    auto self = std::static_pointer_cast<VideoCommentsPanel>(shared_from_this());
    const bool writing = mode_ == Mode::Writing;
    // This must match the identifier cellForRowAtIndexPath dequeues, which is chosen by the same
    // mode test.
    const char* identifier =
        writing ? CommentTableCell::kDetailIdentifier : CommentTableCell::kAllCommentsIdentifier;
    if (writing) {
        setBackgroundColor(ui::Color::white());
        buildTitleBar();
    }
    table_ = ui::make<ui::TableView>(bounds());
    if (writing) {
        table_->setTag(kCommentTableTag);
    }
    // Aliasing pointers share the panel's ownership while pointing at its data-source and delegate
    // bases.
    table_->setDataSource(std::shared_ptr<ui::TableViewDataSource>(self, this));
    table_->setDelegate(std::shared_ptr<ui::TableViewDelegate>(self, this));
    table_->registerCell(identifier, [](const std::string& reuseIdentifier) {
        return ui::make<CommentTableCell>(ui::TableViewCellStyle::Default, reuseIdentifier);
    });
    table_->setTableFooterView(ui::make<ui::View>());
    addSubview(table_);
    // The input bar is added after the table, so it sits above it in subview order. It also has to
    // exist before layoutPanel, which uses its views in Writing mode.
    if (writing) {
        buildInputBar();
    }
    layoutPanel();
}

void VideoCommentsPanel::buildTitleBar() {
    const double width = bounds().width();
    auto title = ui::make<ui::Label>(ui::Rect{15, 8, 120, 24}, kTitle);
    title->setFont(ui::Font::boldSystem(15));
    addSubview(title);
    allCommentsBtn_ = panelTextButton(kAllComments);
    // On a 375-wide panel these buttons span x 225 to 305 and x 315 to 365.
    allCommentsBtn_->setFrame({width - 150, 4, 80, 32});
    addSubview(allCommentsBtn_);
    closeBtn_ = panelTextButton(kClose);
    closeBtn_->setFrame({width - 60, 4, 50, 32});
    addSubview(closeBtn_);
    auto line = ui::make<ui::View>(ui::Rect{0, 40, width, 0.5});
    line->setBackgroundColor(Pubilc::colorWithHexString("#E0E0E0"));
    addSubview(line);
}

void VideoCommentsPanel::buildInputBar() {
    auto self = std::static_pointer_cast<VideoCommentsPanel>(shared_from_this());
    // Frames are left to layoutPanel, which sets them on each layout pass.
    commentTextFiledSuperView_ = ui::make<ui::View>();
    commentTextFiledSuperView_->setBackgroundColor(ui::Color::white());
    commentTextFiled_ = ui::make<ui::TextField>();
    commentTextFiled_->setTag(kCommentFieldTag);
    commentTextFiled_->setPlaceholder(kCommentPlaceholder);
    commentTextFiled_->setBackgroundColor(BasisViewController::backgroundColor());
    commentTextFiled_->setDelegate(std::shared_ptr<ui::TextFieldDelegate>(self, this));
    sendCommentBtn_ = panelTextButton(kSend);
    sendCommentBtn_->setBackgroundColor(Pubilc::colorWithHexString("#FF3344"));
    sendCommentBtn_->setTitleColor(ui::Color::white());
    sendCommentBtn_->addTarget(
        weak_from_this(), ui::ControlEvent::TouchUpInside,
        core::weakCallback(this, &VideoCommentsPanel::clickSendCommentEvents));
    commentTextFiledSuperView_->addSubview(commentTextFiled_);
    commentTextFiledSuperView_->addSubview(sendCommentBtn_);
    addSubview(commentTextFiledSuperView_);
    Pubilc::cutRoundView(commentTextFiled_, 15);
    Pubilc::cutRoundView(sendCommentBtn_, 15);
    Pubilc::addRoundView(commentTextFiledSuperView_, {1, 5});
}

void VideoCommentsPanel::layoutSubviews() {
    ui::View::layoutSubviews();
    layoutPanel();
}

void VideoCommentsPanel::layoutPanel() {
    const double width = bounds().width();
    if (mode_ == Mode::Reading) {
        table_->setFrame(bounds());
        return;
    }
    // inputBarBottom_ is the keyboard height, so a 300-high keyboard lifts the bar 300 above its
    // resting y. With no keyboard the bar sits at the bottom of the writing height.
    const double barY = kWritingHeight - kInputBarHeight - inputBarBottom_;
    // The table keeps the space between the title bar and the resting input bar, and it does not
    // shrink for the keyboard.
    table_->setFrame(
        {0, kTitleBarHeight, width, kWritingHeight - kTitleBarHeight - kInputBarHeight});
    commentTextFiledSuperView_->setFrame({0, barY, width, kInputBarHeight});
    // 10 + (width - 90) ends at width - 80. That leaves a 10 gap, the 60-wide button and a 10
    // right margin.
    commentTextFiled_->setFrame({10, 8, width - 90, 34});
    sendCommentBtn_->setFrame({width - 70, 8, 60, 34});
}

// ---- the list ----

void VideoCommentsPanel::setVideoID(std::string id) {
    // Setting the same id again keeps the list and any reply target.
    if (id == videoID_) {
        return;
    }
    videoID_ = std::move(id);
    // Old comments go at once, before any new request; loading them is left to
    // requestVideoComments.
    tableDataSoureMArray_.clear();
    table_->reloadData();
    formID_.clear();
    formUID_.clear();
    formcID_.clear();
    if (commentTextFiled_) {
        commentTextFiled_->setPlaceholder(kCommentPlaceholder);
    }
    commentType_ = CommentType::Comment;
}

void VideoCommentsPanel::requestVideoComments() {
    RequestHelper::shareInstance().post<protocol::video::kComments>(
        {.vId = videoID_, .page = PagedListPager::pageFields(0)},
        core::weakCallback(
            this,
            [id = videoID_](VideoCommentsPanel& panel, const protocol::video::Comments& reply) {
                // The id captured at send time guards against a reply that arrives after
                // setVideoID has switched videos.
                if (panel.videoID_ != id) {
                    return;  // the panel shows another video's comments by now
                }
                panel.tableDataSoureMArray_ = reply.commentAndReply;
                panel.table_->reloadData();
            }),
        alertFailureOn(screen_), false);
}

int VideoCommentsPanel::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(tableDataSoureMArray_.size());
}

std::shared_ptr<ui::TableViewCell> VideoCommentsPanel::cellForRowAtIndexPath(
    ui::TableView& tableView, ui::IndexPath indexPath) {
    const bool writing = mode_ == Mode::Writing;
    // commentcell_ holds only the cell most recently handed out.
    commentcell_ =
        std::static_pointer_cast<CommentTableCell>(tableView.dequeueReusableCellWithIdentifier(
            writing ? CommentTableCell::kDetailIdentifier
                    : CommentTableCell::kAllCommentsIdentifier));
    if (writing) {
        // Only the writing panel answers a tapped line.
        auto self = std::static_pointer_cast<VideoCommentsPanel>(shared_from_this());
        commentcell_->setDelegate(std::shared_ptr<VideoCommentsDelegate>(self, this));
    }
    // The table asks only for rows below numberOfRowsInSection's count, which reads this same
    // array.
    commentcell_->parseData(tableDataSoureMArray_[static_cast<size_t>(indexPath.row)]);
    return commentcell_;
}

std::optional<double> VideoCommentsPanel::heightForRowAtIndexPath(ui::TableView&,
                                                                  ui::IndexPath indexPath) {
    return CommentTableCell::calcCellHeight(
        tableDataSoureMArray_[static_cast<size_t>(indexPath.row)]);
}

// ---- writing ----

void VideoCommentsPanel::clickVideoCommentFormid(const std::string& formid,
                                                 const std::string& commentuid,
                                                 const std::string& commentID,
                                                 const std::string& commentFormName) {
    // These ids stay set until setVideoID or the next tapped line replaces them. Ending editing
    // resets only the type and the placeholder.
    formID_ = formid;
    formUID_ = commentuid;
    formcID_ = commentID;
    commentTextFiled_->setPlaceholder("回复:" + commentFormName);
    // Raising the keyboard fires the show notification that lifts the input bar.
    commentTextFiled_->becomeFirstResponder();
    commentType_ = CommentType::Reply;
}

void VideoCommentsPanel::textFieldDidEndEditing(ui::TextField&) {
    commentTextFiled_->setPlaceholder(kCommentPlaceholder);
    commentType_ = CommentType::Comment;
}

void VideoCommentsPanel::clickSendCommentEvents() {
    commentEventsType(commentType_, commentTextFiled_->text(), formID_, formcID_, formUID_);
}

void VideoCommentsPanel::commentEventsType(CommentType type, const std::string& commentText,
                                           const std::string& formID, const std::string& commentID,
                                           const std::string& commentForuid) {
    // With the screen gone there is nowhere to show an alert, so nothing is sent.
    auto screen = screen_.lock();
    if (!screen) {
        return;
    }
    if (Pubilc::isNullOrEmpty(commentText)) {
        return createAlertforMessage(*screen, kEmptyComment);
    }
    // A text over protocol::limits::kVideoComment stops here; checkTextLimit is given the screen
    // to report on.
    if (!checkTextLimit(*screen, commentText, kCommentName, protocol::limits::kVideoComment)) {
        return;
    }
    if (type == CommentType::Reply) {
        sendReply(commentText, formID, commentID, commentForuid);
    } else {
        sendComment(commentText);
    }
}

void VideoCommentsPanel::sendComment(const std::string& text) {
    RequestHelper::shareInstance().post<protocol::video::kComment>(
        {.vId = videoID_, .vComContent = text},
        core::weakCallback(this, [](VideoCommentsPanel& panel,
                                    const protocol::NoData&) { panel.commentSent(true); }),
        alertFailureOn(screen_), false);
}

void VideoCommentsPanel::sendReply(const std::string& text, const std::string& formID,
                                   const std::string& commentID, const std::string& commentForuid) {
    // The argument order differs from the field order: commentID fills vComId and formID fills
    // vComRId.
    RequestHelper::shareInstance().post<protocol::video::kReply>(
        {.vComId = commentID, .vComRId = formID, .vComRUId = commentForuid, .vComRContent = text},
        core::weakCallback(this, [](VideoCommentsPanel& panel,
                                    const protocol::NoData&) { panel.commentSent(false); }),
        alertFailureOn(screen_), false);
}

// newComment is true after a new comment and false after a reply. Both paths clear the field, end
// editing and load page 0 again.
void VideoCommentsPanel::commentSent(bool newComment) {
    if (newComment) {
        // The keyboard goes down with the screen's editing, which turns the field back to
        // comments.
        if (auto screen = screen_.lock()) {
            screen->view()->endEditing(true);
        }
        endEditing(true);
        commentTextFiled_->setText("");
        requestVideoComments();
    } else {
        requestVideoComments();
        commentTextFiled_->setText("");
        endEditing(true);
    }
}

void VideoCommentsPanel::registerForKeyboardNotifications() {
    auto& center = core::NotificationCenter::defaultCenter();
    keyboardShowObserver_ = center.addObserver(
        ui::kKeyboardWillShowNotification,
        core::weakCallback(this, [](VideoCommentsPanel& panel, const core::Notification& n) {
            // The pointer form of any_cast gives null when the notification carries no
            // KeyboardInfo, and height 0 then puts the bar back at rest.
            const auto* info = std::any_cast<ui::KeyboardInfo>(&n.object);
            panel.AdjustTextViewtheFollowing(info ? info->height : 0);
        }));
    keyboardHideObserver_ = center.addObserver(
        ui::kKeyboardWillHideNotification, core::weakCallback(this, [](VideoCommentsPanel& panel) {
            // Height 0 returns the bar to its resting place.
            panel.AdjustTextViewtheFollowing(0);
        }));
}

void VideoCommentsPanel::AdjustTextViewtheFollowing(double height) {
    // With zero duration the new frame applies without a visible slide.
    ui::View::animate(0, [this, height] {
        inputBarBottom_ = height;
        layoutPanel();
    });
}
