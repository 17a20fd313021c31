#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/BasisViewController.h"
#include "base/PagedListView.h"
#include "base/ScreenNavigation.h"
#include "center/CenterLists.h"
#include "center/MsgTableCell.h"
#include "platform/core/Json.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

// The reply being written: the message it answers and its tab, and what the reply sends. It is
// taken when a row's reply button is tapped, and a send goes to the operation of that tab.
struct MsgReplyTarget {
    MsgKind kind = MsgKind::Video;  // the tab
    std::string messageId;          // "comInfo" -> "id" of the message answered
    core::Json commentId;           // "vComId" / "artComId"
    core::Json repliedItem;         // "vComRId" / "artComRId"
    core::Json repliedUser;         // "vComRUId" / "artComRUId"
    std::string repliedName;        // shown in the placeholder only

    // The message the row stands for: the thread's newest entry (its last reply, else its
    // comment) that someone other than `me` wrote; the newest entry when all are `me`'s.
    static MsgReplyTarget of(MsgKind kind, const protocol::user::Message& message,
                             const std::string& me);
};

// A message's id: "comInfo" -> "id".
std::string messageIdOf(const protocol::user::Message& message);

// A tab's paged list of messages, found by their ids.
using Messages = PagedTable<protocol::user::Message>;

// The message centre: the comments and replies other users addressed to the signed-in user, in
// two tabs, "技术流" (videos) and "机械圈" (posts), each a paged list of threads. A row's reply
// button brings up a reply bar above the keyboard that answers the one who wrote to the user
// (MsgReplyTarget::of).
class MessageViewController : public center::TabbedLists<Messages, Messages> {
  public:
    static constexpr const char* kAnalyticsName = "消息";
    static constexpr const char* kEmptyReply = "请输入评论!";
    static constexpr double kBarHeight = 60;
    // The reply field's tag, by which the driver fills it.
    static constexpr int kReplyFieldTag = 800;

  protected:
    // A tab reloaded after a reply keeps its page number. The threads are found by
    // "comInfo" -> "id".
    MessageViewController() : TabbedLists({}, messageIdOf, messageIdOf) {}

  public:
    using Base = BasisViewController;
    static constexpr const char* kClassName = ScreenNavigation::kMessageCentre;
    std::string className() const override { return kClassName; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void requeesetVideoData(long long page);
    void requeesetBBSData(long long page);
    void addVideoTableRefresh();
    void addBBSTableRefresh();
    void segmentValueChanged() override;
    // A row's reply button, for the message it was wired to.
    void replyVideoComment(const std::string& messageId);
    void replyBBSComment(const std::string& messageId);
    // The send button: the reply to the target prepared last, on its tab's operation.
    void SendEvents();

    const std::shared_ptr<ui::Label>& videoDebgLabel() const { return videoDebgLabel_; }
    const std::shared_ptr<ui::Label>& bbsDebgLabel() const { return bbsDebgLabel_; }
    double kbHeight() const { return kbHeight_; }
    const std::optional<MsgReplyTarget>& replyTarget() const { return target_; }
    const std::shared_ptr<ui::View>& buttomView() const { return buttomView_; }
    const std::shared_ptr<ui::TextField>& commentTF() const { return commentTF_; }
    const std::shared_ptr<ui::Button>& sendBtn() const { return sendBtn_; }

  private:
    // A tab's table, its rows answered from its list.
    std::shared_ptr<ui::TableView> makeTab(MsgKind kind, const ui::Rect& frame);
    std::shared_ptr<ui::TableViewCell> messageRow(ui::TableView& table, MsgKind kind,
                                                  const protocol::user::Message& message);
    void prepareReply(MsgKind kind, const std::string& messageId);
    void placeBar(double y);
    void willKBShow(const core::Notification& notification);
    void willKBHide();
    void setNavBar();
    void replied(MsgKind kind);
    Messages& list(MsgKind kind);

    std::shared_ptr<ui::Label> videoDebgLabel_;
    std::shared_ptr<ui::Label> bbsDebgLabel_;
    std::shared_ptr<MsgTableCell> msgCell_;
    double kbHeight_ = 0;
    std::optional<MsgReplyTarget> target_;
    std::shared_ptr<ui::View> buttomView_;
    std::shared_ptr<ui::View> tfSuperView_;
    std::shared_ptr<ui::TextField> commentTF_;
    std::shared_ptr<ui::Button> sendBtn_;
    std::vector<core::ObserverToken> observers_;
};
