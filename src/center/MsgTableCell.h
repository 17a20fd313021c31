#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/services/TappableLabel.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Text.h"
#include "platform/ui/ViewController.h"
#include "protocol/Replies.h"

// Which tab a message belongs to.
enum class MsgKind {
    Video = 1001,
    BBS = 1002,
};

// One reply line of a message: "NAME 回复 NAME:TEXT", with where the two names stand in UTF-16
// units (a missing name is empty, in the line and in its range alike).
struct MsgReplyLine {
    std::string text;
    ui::Range replier;
    ui::Range addressee;

    static MsgReplyLine of(const protocol::ThreadEntry& reply);
};

// A row of the message centre: one comment thread addressed to the signed-in user. On top the
// thread's latest entry (its last reply, or the comment) with its author's avatar, name and age;
// below it a chip naming the video or post; then one line per reply, whose two names open those
// users' centres. The row's reply button belongs to the message centre. It sizes itself from the
// message alone.
class MsgTableCell : public ui::TableViewCell {
  public:
    static constexpr const char* kReuseIdentifier = "msgTableCell";
    static constexpr double kSideInset = 15;
    // The chip's word: the first four characters, white on black.
    static constexpr size_t kChipWordLength = 4;

  protected:
    explicit MsgTableCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
                          std::string reuseIdentifier = kReuseIdentifier);
    void didMake() override;

  public:
    // Fills the row: MsgKind::BBS a post message, any other kind a video message. A row filled
    // again shows only the reply lines of its new message.
    void parseData(MsgKind kind, const protocol::user::Message& message);
    // The row's height: topH + 56 + 6 + (chipH + 30 + 10) + the reply lines + 20; 56 for a kind
    // that is neither.
    static double calcCellHeight(MsgKind kind, const protocol::user::Message& message);
    // The height of the text in the font at that width.
    static double loadUseroutPuttextLength(const std::string& text, const ui::Font& font,
                                           double width);
    // The chip's text: " 视频  TITLE" or " 帖子  TITLE".
    static std::string chipText(MsgKind kind, const protocol::user::Message& message);
    // The top entry: the last reply, else the comment.
    static std::string topText(const protocol::user::Message& message);

    // The screen that opens the centres of tapped names. Not owned.
    std::shared_ptr<ui::ViewController> rootViewController() const { return root_.lock(); }
    void setRootViewController(const std::shared_ptr<ui::ViewController>& root) { root_ = root; }

    const std::shared_ptr<ui::ImageView>& userAvatarImage() const { return userAvatarImage_; }
    const std::shared_ptr<ui::Label>& userNameLabel() const { return userNameLabel_; }
    const std::shared_ptr<ui::Label>& releaseTimeLabel() const { return releaseTimeLabel_; }
    const std::shared_ptr<ui::Label>& firstCommentsLabel() const { return firstCommentsLabel_; }
    const std::shared_ptr<ui::Label>& descLabel() const { return descLabel_; }
    // The chip area's height.
    double viewHiehgt() const { return viewHiehgt_; }
    const std::shared_ptr<ui::Button>& replyBtn() const { return replyBtn_; }
    const std::vector<std::shared_ptr<svc::TappableLabel>>& replyLabels() const {
        return replyLabels_;
    }

    void setFrame(const ui::Rect& frame) override;

  private:
    // A tapped name: the replier's (from the line's start) or the addressee's.
    void nameTapped(const protocol::ThreadEntry& reply, ui::Range range);
    void layoutTop(double topHeight, double chipHeight);

    std::weak_ptr<ui::ViewController> root_;
    std::shared_ptr<ui::ImageView> userAvatarImage_;
    std::shared_ptr<ui::Label> userNameLabel_;
    std::shared_ptr<ui::Label> releaseTimeLabel_;
    std::shared_ptr<ui::Label> firstCommentsLabel_;
    std::shared_ptr<ui::View> chipArea_;
    std::shared_ptr<ui::Label> descLabel_;
    double viewHiehgt_ = 30;
    std::shared_ptr<ui::Button> replyBtn_;
    std::vector<std::shared_ptr<svc::TappableLabel>> replyLabels_;
};
