/*
 * Shows the message centre as two side-by-side paged tables, videos and posts, switched by a
 * segmented control, with a reply bar pinned at the bottom. Each row's reply button records only
 * the message id. The tap looks that id up in the tab's current list, builds a MsgReplyTarget and
 * focuses the field. Keyboard notifications move the bar to sit above the keyboard and back down
 * again. SendEvents checks the text, posts to the video or article reply operation chosen by the
 * target's tab, and on success clears the field and reloads that tab.
 */
#include "center/MessageViewController.h"

#include <algorithm>

#include "base/CommentType.h"
#include "base/Pubilc.h"
#include "base/UIViewController+Extension.h"
#include "center/CenterLists.h"
#include "forum/ForumRequest.h"
#include "platform/core/Weak.h"
#include "platform/services/KeyboardManager.h"
#include "platform/ui/Keyboard.h"
#include "store/UserInfo.h"

namespace {

// Builds a small red count label with 5-point rounded corners. It starts hidden, and nothing in
// this file shows it.
std::shared_ptr<ui::Label> badge(const ui::Rect& frame, const char* text) {
    auto label = ui::make<ui::Label>(frame);
    label->setText(text);
    label->setTextColor(ui::Color::white());
    label->setFont(ui::Font::system(8));
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setBackgroundColor(ui::Color::rgb(255, 0, 0));
    Pubilc::cutRoundView(label, 5);
    label->setHidden(true);
    return label;
}

}  // namespace

// Used both as the list's lookup key and as the id a row's reply button is wired to.
std::string messageIdOf(const protocol::user::Message& message) {
    return message.comInfo.id;
}

MsgReplyTarget MsgReplyTarget::of(MsgKind kind, const protocol::user::Message& message,
                                  const std::string& me) {
    // Newest first, as the row shows the thread: answering one's own entry would send the reply
    // to oneself.
    struct Entry {
        // Pointers into the message's own entries; they are read only before this function
        // returns.
        const std::string* id;
        const protocol::Person* from;
    };
    std::vector<Entry> entries;
    for (auto reply = message.comReplyList.rbegin(); reply != message.comReplyList.rend();
         ++reply) {
        entries.push_back({&reply->id, &reply->from});
    }
    entries.push_back({&message.comInfo.id, &message.comInfo.from});
    const auto byOther = std::find_if(entries.begin(), entries.end(),
                                      [&me](const Entry& entry) { return entry.from->uId != me; });
    // The comment entry is always pushed, so the list is never empty and front() exists. For
    // example, with replies r1 (by A) and r2 (by me), the entries are r2, r1, comment, and r1 is
    // chosen. With no replies, only the comment is considered.
    const Entry& source = byOther != entries.end() ? *byOther : entries.front();
    const auto& id = *source.id;
    const auto& from = *source.from;
    MsgReplyTarget target;
    target.kind = kind;
    // The message id always comes from the comment, while the ids and user sent with the reply
    // come from the chosen entry.
    target.messageId = messageIdOf(message);
    target.commentId = id;
    target.repliedItem = from.fromId;
    target.repliedUser = from.uId;
    target.repliedName = from.uName;
    return target;
}

void MessageViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();
    setAnalyticsKeyWordsText(kAnalyticsName);
    const double width = ui::Screen::size().width;
    const double height = ui::Screen::size().height;

    // The tab pages must exist first, because makeTab hangs both tables on them.
    basisView_ = center::makeTabPages(*this);
    // The video table fills the first page at x 0 and the post table fills the second page at x =
    // screen width.
    videoTable_ = makeTab(MsgKind::Video, {0, 0, width, height});
    bbsTable_ = makeTab(MsgKind::BBS, {width, 0, width, height});
    setNavBar();

    // The bar rests at height - 64 while no keyboard shows, the same y that willKBHide restores.
    buttomView_ = ui::make<ui::View>(ui::Rect{0, height - 64, width, kBarHeight});
    buttomView_->setBackgroundColor(ui::Color::white());
    view()->addSubview(buttomView_);
    // The field box ends 86 points short of the right edge, leaving room for the 60-wide send
    // button placed at width - 66.
    tfSuperView_ = ui::make<ui::View>(ui::Rect{16, 12, width - 86, 36});
    tfSuperView_->setBackgroundColor(Pubilc::colorWithHexString("ECEFF1"));
    buttomView_->addSubview(tfSuperView_);
    commentTF_ = ui::make<ui::TextField>(
        ui::Rect{10, 0, tfSuperView_->frame().width() - 20, tfSuperView_->frame().height()});
    commentTF_->setTag(kReplyFieldTag);
    commentTF_->setBorderStyle(ui::TextBorderStyle::None);
    commentTF_->setTextColor(ui::Color::black());
    commentTF_->setFont(ui::Font::system(14));
    tfSuperView_->addSubview(commentTF_);
    sendBtn_ = ui::make<ui::Button>(ui::Rect{width - 66, 12, 60, 36});
    sendBtn_->setTitle("评论");
    sendBtn_->setTitleColor(ui::Color::white());
    sendBtn_->titleLabel()->setFont(ui::Font::system(15));
    sendBtn_->setBackgroundColor(ui::Color::black());
    // Bound weakly, so the button's target does not keep the screen alive.
    sendBtn_->addTarget(weak_from_this(), ui::ControlEvent::TouchUpInside,
                        core::weakCallback(this, &MessageViewController::SendEvents));
    buttomView_->addSubview(sendBtn_);

    // registerApns
    auto& center = core::NotificationCenter::defaultCenter();
    // The observer tokens are kept in observers_ for as long as the screen holds them.
    observers_.push_back(center.addObserver(
        ui::kKeyboardWillShowNotification,
        core::weakCallback(this, [](MessageViewController& screen, const core::Notification& note) {
            screen.willKBShow(note);
        })));
    observers_.push_back(
        center.addObserver(ui::kKeyboardWillHideNotification,
                           core::weakCallback(this, &MessageViewController::willKBHide)));

    // A radius of 18 on 36-point-high views gives fully rounded ends.
    Pubilc::cutRoundView(tfSuperView_, 18);
    Pubilc::cutRoundView(sendBtn_, 18);

    // The lists are started only after both tables exist.
    bbsDataArray_.start();
    videoDataArray_.start();
}

std::shared_ptr<ui::TableView> MessageViewController::makeTab(MsgKind kind, const ui::Rect& frame) {
    using Message = protocol::user::Message;
    // Row heights come from MsgTableCell::calcCellHeight, which uses the same measurements
    // parseData lays out with. Pages are requested by the tab's kind.
    auto tab = list(kind).makeTable(
        *this, *basisView_, frame,
        {.cell = [this, kind](ui::TableView& table, ui::IndexPath,
                              const Message& message) { return messageRow(table, kind, message); },
         .height =
             [kind](const Message& message) {
                 return MsgTableCell::calcCellHeight(kind, message);
             }},
        [this, kind](long long page) {
            kind == MsgKind::Video ? requeesetVideoData(page) : requeesetBBSData(page);
        });
    // Dragging a table dismisses the keyboard, which in turn brings the bar down through
    // willKBHide.
    tab->setKeyboardDismissMode(ui::KeyboardDismissMode::OnDrag);
    tab->registerClass<MsgTableCell>(MsgTableCell::kReuseIdentifier);
    return tab;
}

void MessageViewController::viewWillAppear(bool animated) {
    BasisViewController::viewWillAppear(animated);
    // The shared keyboard manager is kept off here; this screen moves its own bar from the
    // keyboard notifications.
    svc::KeyboardManager::shared().setEnable(false);
}

void MessageViewController::viewWillDisappear(bool animated) {
    BasisViewController::viewWillDisappear(animated);
    svc::KeyboardManager::shared().setEnable(false);
}

void MessageViewController::setNavBar() {
    const double width = ui::Screen::size().width;
    // The title view is 160 wide and centred. The badges sit at x 10 and x 130, over the left and
    // right halves of the 152-wide switch.
    auto titleView = ui::make<ui::View>(ui::Rect{(width - 160) / 2, 0, 160, 44});
    titleView->setBackgroundColor(ui::Color::clear());
    makeSwitch({"技术流", "机械圈"}, {4, 7, 152, 30});
    titleView->addSubview(barSegmented_);
    videoDebgLabel_ = badge({10, 12, 20, 10}, "99+");
    bbsDebgLabel_ = badge({130, 12, 20, 10}, "88+");
    titleView->addSubview(videoDebgLabel_);
    titleView->addSubview(bbsDebgLabel_);
    navigationItem().setTitleView(titleView);
}

void MessageViewController::addVideoTableRefresh() {
    videoDataArray_.addRefresh();
}

void MessageViewController::addBBSTableRefresh() {
    bbsDataArray_.addRefresh();
}

void MessageViewController::requeesetVideoData(long long page) {
    // Each reply's list field becomes the page's rows: videoPushData for videos, articlePushData
    // for posts.
    videoDataArray_.requestPage<protocol::user::kVideoMessages>(
        this, page, PagedListPager::pageFields(page),
        [](const protocol::user::VideoMessages& reply) { return reply.videoPushData; });
}

void MessageViewController::requeesetBBSData(long long page) {
    bbsDataArray_.requestPage<protocol::user::kPostMessages>(
        this, page, PagedListPager::pageFields(page),
        [](const protocol::user::PostMessages& reply) { return reply.articlePushData; });
}

Messages& MessageViewController::list(MsgKind kind) {
    // Any kind other than Video maps to the post list.
    return kind == MsgKind::Video ? videoDataArray_ : bbsDataArray_;
}

void MessageViewController::segmentValueChanged() {
    TabbedLists::segmentValueChanged();
    // Both tables reload after the base class has switched pages.
    bbsTable_->reloadData();
    videoTable_->reloadData();
}

std::shared_ptr<ui::TableViewCell> MessageViewController::messageRow(
    ui::TableView& table, MsgKind kind, const protocol::user::Message& message) {
    const bool videos = kind == MsgKind::Video;
    auto cell = std::static_pointer_cast<MsgTableCell>(
        table.dequeueReusableCellWithIdentifier(MsgTableCell::kReuseIdentifier));
    // Holds only the row built last.
    msgCell_ = cell;
    cell->parseData(kind, message);
    cell->setRootViewController(shared_from_this());
    // The button answers the message it was wired to, wherever that stands when it is tapped.
    const auto key = static_cast<const void*>(this);
    auto& button = *cell->replyBtn();
    // A dequeued cell may still carry this screen's action for an earlier message. That action is
    // removed first, so the tap answers only the row's current message.
    button.removeTarget(key, ui::ControlEvent::TouchUpInside);
    // Only the id is captured. The message itself is looked up again at tap time, since the list
    // may have changed since.
    const std::string messageId = messageIdOf(message);
    button.addTarget(weak_from_this(), ui::ControlEvent::TouchUpInside,
                     core::weakCallback(this, [videos, messageId](MessageViewController& screen) {
                         videos ? screen.replyVideoComment(messageId)
                                : screen.replyBBSComment(messageId);
                     }));
    return cell;
}

void MessageViewController::replyVideoComment(const std::string& messageId) {
    prepareReply(MsgKind::Video, messageId);
}

void MessageViewController::replyBBSComment(const std::string& messageId) {
    prepareReply(MsgKind::BBS, messageId);
}

void MessageViewController::prepareReply(MsgKind kind, const std::string& messageId) {
    // A missing id leaves the previous target and the bar unchanged.
    const auto* message = list(kind).find(messageId);
    if (!message) {
        return;  // the list was reloaded without it meanwhile
    }
    target_ = MsgReplyTarget::of(kind, *message, UserInfo::shareInstance().uID());
    commentTF_->setPlaceholder("回复:" + target_->repliedName);
    commentTF_->becomeFirstResponder();
    // kbHeight_ is whatever the last keyboard notification gave, and 0 before the first one. For
    // example, with a screen height of 812 and a 300-point keyboard, y = 812 - 64 - 60 - 300 =
    // 388. willKBShow moves the bar again once the real height arrives.
    placeBar(ui::Screen::size().height - 64 - kBarHeight - kbHeight_);
}

void MessageViewController::placeBar(double y) {
    auto frame = buttomView_->frame();
    buttomView_->setFrame({frame.x(), y, frame.width(), frame.height()});
}

void MessageViewController::willKBShow(const core::Notification& notification) {
    // A notification without a KeyboardInfo leaves the previous height in place.
    if (const auto* info = std::any_cast<ui::KeyboardInfo>(&notification.object)) {
        kbHeight_ = info->height;
    }
    // A reply being prepared: the bar goes right above the keyboard of the new height.
    if (target_) {
        placeBar(ui::Screen::size().height - 64 - kBarHeight - kbHeight_);
    }
}

void MessageViewController::willKBHide() {
    // The bar comes down whether or not a reply is prepared. target_ itself is kept.
    placeBar(ui::Screen::size().height - 64);
}

void MessageViewController::SendEvents() {
    const std::string text = commentTF_->text();
    // Empty text is reported before the target is checked, so the alert shows even when no reply
    // was chosen.
    if (Pubilc::isNullOrEmpty(text)) {
        createAlertforMessage(*this, std::string(kEmptyReply));
        return;
    }
    if (!target_) {
        return;  // nothing was chosen to answer
    }
    const auto& target = *target_;
    // The same bounds as a comment's on the video or the post, told before anything is sent.
    const bool video = target.kind == MsgKind::Video;
    // When the text is over the limit, nothing is posted and the field keeps its text.
    if (!checkTextLimit(*this, text, kCommentName,
                        video ? protocol::limits::kVideoComment : protocol::limits::kPostComment)) {
        return;
    }
    if (video) {
        // The JSON ids are sent as their text values. The callback runs on this screen only if the
        // post succeeds and the screen still lives.
        forum::post<protocol::video::kReply>(
            this,
            {.vComId = core::valueText(target.commentId),
             .vComRId = core::valueText(target.repliedItem),
             .vComRUId = core::valueText(target.repliedUser),
             .vComRContent = text},
            [](MessageViewController& screen, const protocol::NoData&) {
                screen.replied(MsgKind::Video);
            });
    } else {
        forum::post<protocol::article::kReply>(
            this,
            {.artComId = core::valueText(target.commentId),
             .artComRId = core::valueText(target.repliedItem),
             .artComRUId = core::valueText(target.repliedUser),
             .artComRContent = text},
            [](MessageViewController& screen, const protocol::article::Replied&) {
                screen.replied(MsgKind::BBS);
            },
            true);
    }
}

void MessageViewController::replied(MsgKind kind) {
    // target_ stays set, so a later send answers the same person again.
    commentTF_->setText("");
    view()->endEditing(true);
    // The tab's first page again; its page number keeps its value.
    list(kind).reload();
}
