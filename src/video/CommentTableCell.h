#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "protocol/Replies.h"
#include "video/KeyedButton.h"

// Told which comment or reply line of a comment row was tapped: its "from" -> "fromId", its
// author's "from" -> "uId", its "id" and its author's name, as the server sent them.
class VideoCommentsDelegate {
  public:
    virtual ~VideoCommentsDelegate() = default;
    virtual void clickVideoCommentFormid(const std::string& formid, const std::string& commentuid,
                                         const std::string& commentID,
                                         const std::string& commentFormName) = 0;
};

// One comment on a video with all replies to it: avatar, name, age and text of the comment,
// then a line "NAME 回复 NAME:TEXT" per reply. The comment's text and each reply line can be
// tapped; the row tells its delegate which. It measures its own height from the group.
class CommentTableCell : public ui::TableViewCell {
  public:
    static constexpr const char* kDetailIdentifier = "cellIdentifiers";
    static constexpr const char* kAllCommentsIdentifier = "cellIdentifier";
    // Where the comment's text starts, and the gaps the height adds around the lines.
    static constexpr double kTextTop = 61;
    static constexpr double kSideInset = 15;

  protected:
    explicit CommentTableCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
                              std::string reuseIdentifier = kDetailIdentifier);

  public:
    // Fills the row from a group: the comment first, then its replies. A row filled again shows
    // only the lines and tap areas of its new group.
    void parseData(const protocol::Thread& group);
    // The row's height for a group; it needs no row.
    static double calcCellHeight(const protocol::Thread& group);
    // The height of a text in a font, wrapped at the screen's width less 30.
    static double loadUseroutPuttextLength(const std::string& text, const ui::Font& font);
    // "%@ 回复 %@:%@" of a reply.
    static std::string replyLine(const protocol::ThreadEntry& reply);

    std::shared_ptr<VideoCommentsDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<VideoCommentsDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // The taps: each hands its area's four values to the delegate.
    void level2Comments(const KeyedButton& button);
    void replyLevel2Comment(const KeyedButton& button);

    const std::shared_ptr<ui::ImageView>& userAvatarImg() const { return userAvatarImg_; }
    const std::shared_ptr<ui::Label>& userNameLabel() const { return userNameLabel_; }
    const std::shared_ptr<ui::Label>& releaseTimeLabel() const { return releaseTimeLabel_; }
    const std::shared_ptr<ui::Label>& descLabel() const { return descLabel_; }
    const std::shared_ptr<ui::Button>& starBtn() const { return starBtn_; }
    // The tap areas and reply lines of the group shown, in the order they were added.
    const std::vector<std::shared_ptr<TapArea>>& tapAreas() const { return tapAreas_; }
    const std::vector<std::shared_ptr<ui::Label>>& replyLabels() const { return replyLabels_; }

    void setFrame(const ui::Rect& frame) override;

  protected:
    void didMake() override;

  private:
    std::shared_ptr<TapArea> addTapArea(const ui::Rect& frame, const std::string& text,
                                        const protocol::ThreadEntry& entry, bool comment);
    void tell(const KeyedButton& button);

    std::weak_ptr<VideoCommentsDelegate> delegate_;
    std::shared_ptr<ui::ImageView> userAvatarImg_;
    std::shared_ptr<ui::Label> userNameLabel_;
    std::shared_ptr<ui::Label> releaseTimeLabel_;
    std::shared_ptr<ui::Label> descLabel_;
    std::shared_ptr<ui::Button> starBtn_;
    std::vector<std::shared_ptr<TapArea>> tapAreas_;
    std::vector<std::shared_ptr<ui::Label>> replyLabels_;
};
