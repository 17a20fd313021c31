/*
 * Builds one comment row of a forum post: the commenter's avatar, name and time, the comment text,
 * one tappable line per reply, and star and collect buttons. calcCellHeight computes the height
 * statically, and layoutButtons sizes the cell to that same value, so the table and the cell
 * agree. parseData binds a shared CommentReplyGroup, rebuilds the reply views and lays out the
 * buttons. Taps go to the delegate or open the commenter's centre on the root controller. Collect
 * and star requests update the group and redraw the cell only if it still shows that group.
 */
#include "forum/BBSCommentTableCell.h"

#include "base/PagedList.h"
#include "base/Pubilc.h"
#include "base/UIViewController+Extension.h"
#include "forum/ExchangeModel.h"
#include "forum/ForumRequest.h"
#include "forum/PostList.h"
#include "platform/core/Weak.h"
#include "platform/services/ImageCache.h"
#include "platform/ui/GestureRecognizer.h"
#include "store/UserInfo.h"

namespace {

// The row from top to bottom: the commenter's line, the text at kTextTop, the reply lines
// kRepliesGap below the text's measure, the buttons, the hairline.
constexpr double kCommentCellMargin = 15;
// Comment text top; the avatar and name above it take the first 59 points.
constexpr double kTextTop = 59;
constexpr double kRepliesGap = 8;
constexpr double kButtonGap = 14;
constexpr double kButtonHeight = 25;
constexpr double kBottom = 15.5;
// The gap between the text view (its measure + 4 high) and the buttons, before reply lines.
constexpr double kButtonTopMargin = kRepliesGap - 4 + kButtonGap;

ui::Font textFont() {
    return ui::Font::system(16);
}
ui::Font lineFont() {
    return ui::Font::system(14);
}

}  // namespace

// The first item is the comment and the rest are its replies.
CommentReplyGroup::CommentReplyGroup(protocol::Thread items) : items_(std::move(items)) {}

const protocol::ThreadEntry& CommentReplyGroup::comment() const {
    // An empty group returns one shared default entry instead of indexing past the end.
    static const protocol::ThreadEntry kEmpty;
    return items_.empty() ? kEmpty : items_[0];
}

protocol::ThreadEntry& CommentReplyGroup::mutableComment() {
    if (items_.empty()) {
        // Creates the comment on demand, so a write into an empty group becomes its comment and
        // replyCount stays 0.
        items_.emplace_back();
    }
    return items_[0];
}

size_t CommentReplyGroup::replyCount() const {
    // Three items give two replies; an empty group gives none.
    return items_.empty() ? 0 : items_.size() - 1;
}

BBSCommentTableCell::BBSCommentTableCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {
    // There is no selection highlight; taps are handled by the recognizers and buttons.
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    const double width = ui::Screen::size().width;
    const auto& content = contentView();

    userAvatarImg_ = ui::make<ui::ImageView>(ui::Rect{kCommentCellMargin, 12, 40, 40});
    Pubilc::cutRoundView(userAvatarImg_, 20);
    // Turns on touches so the tap recognizers added in didMake receive them; the name label below
    // needs the same.
    userAvatarImg_->setUserInteractionEnabled(true);
    userNameLabel_ = ui::make<ui::Label>(ui::Rect{65, 14, width - 180, 18});
    userNameLabel_->setFont(ui::Font::system(15));
    userNameLabel_->setUserInteractionEnabled(true);
    releaseTimeLabel_ = ui::make<ui::Label>(ui::Rect{65, 34, 150, 16});
    releaseTimeLabel_->setFont(ui::Font::system(12));
    releaseTimeLabel_->setTextColor(Pubilc::colorWithHexString("B0BEC5"));

    // Insets of -5 and -10 around the container widen its lines to the screen less 30.
    textView_ = ui::make<ui::TextView>(
        ui::Rect{kCommentCellMargin, kTextTop, width - 2 * kCommentCellMargin - 5, 0});
    // Not editable or selectable, so a tap reaches the recognizer that answers the comment.
    textView_->setEditable(false);
    textView_->setSelectable(false);
    textView_->setTextColor(ui::Color::black());
    textView_->setFont(textFont());
    textView_->setBackgroundColor(ui::Color::clear());
    textView_->setContentOffset({0, 0});
    textView_->setTextContainerInset({0, -5, 0, -10});
    // With scrolling off, the frame height set from the measure shows the whole text.
    textView_->setScrollEnabled(false);

    // The buttons get no frame here; layoutButtons places them once the text and reply heights are
    // known.
    bbsStarBtn_ = ui::make<ui::Button>();
    bbsStarBtn_->setImage(ui::Image::named("commentStar"));
    bbsStarBtn_->setImage(ui::Image::named("commentStarSelected"), ui::ControlState::Selected);
    bbsStarBtn_->setTitleColor(Pubilc::colorWithHexString("77909D"));
    bbsStarBtn_->titleLabel()->setFont(ui::Font::system(13));
    bbsStarBtn_->setAccessibilityLabel("赞评论");
    bbsCollectionBtn_ = ui::make<ui::Button>();
    bbsCollectionBtn_->setImage(ui::Image::named("commentCollect"));
    bbsCollectionBtn_->setImage(ui::Image::named("commentCollectSelected"),
                                ui::ControlState::Selected);
    bbsCollectionBtn_->setAccessibilityLabel("收藏评论");
    hairline_ = ui::make<ui::View>();
    hairline_->setBackgroundColor(Pubilc::colorWithHexString("D6D6D6"));

    for (const std::shared_ptr<ui::View>& view :
         {std::static_pointer_cast<ui::View>(userAvatarImg_),
          std::static_pointer_cast<ui::View>(userNameLabel_),
          std::static_pointer_cast<ui::View>(releaseTimeLabel_),
          std::static_pointer_cast<ui::View>(textView_),
          std::static_pointer_cast<ui::View>(bbsStarBtn_),
          std::static_pointer_cast<ui::View>(bbsCollectionBtn_), hairline_}) {
        content->addSubview(view);
    }
}

// Targets are attached here rather than in the constructor because weak_from_this is empty until a
// shared_ptr owns the cell.
void BBSCommentTableCell::didMake() {
    ui::TableViewCell::didMake();
    const std::weak_ptr<const void> self = weak_from_this();
    const auto tap = [&](const std::shared_ptr<ui::View>& view,
                         void (BBSCommentTableCell::*action)()) {
        auto recognizer = ui::make<ui::TapGestureRecognizer>();
        recognizer->addTarget(self, core::weakCallback(this, action));
        view->addGestureRecognizer(recognizer);
    };
    tap(userAvatarImg_, &BBSCommentTableCell::pushUserCenterAvatar);
    tap(userNameLabel_, &BBSCommentTableCell::pushUserCenterName);
    tap(textView_, &BBSCommentTableCell::clickComment);
    bbsStarBtn_->addTarget(self, ui::ControlEvent::TouchUpInside,
                           core::weakCallback(this, &BBSCommentTableCell::clickStarEvents));
    bbsCollectionBtn_->addTarget(
        self, ui::ControlEvent::TouchUpInside,
        core::weakCallback(this, &BBSCommentTableCell::clickCollectionEvents));
}

std::shared_ptr<BBSCommentTableCell> BBSCommentTableCell::cell(const std::string& reuseIdentifier) {
    return ui::make<BBSCommentTableCell>(reuseIdentifier);
}

std::string BBSCommentTableCell::replyLine(const protocol::ThreadEntry& reply) {
    // The attribute ranges in parseData depend on this layout: "A 回复 B:hi" for A replying "hi" to
    // B.
    return reply.from.uName + " 回复 " + reply.to.uName + ":" + reply.content;
}

double BBSCommentTableCell::loadUseroutPuttextLength(const std::string& text,
                                                     const ui::Font& font) {
    // Measured at screen width less 30 with no line limit, the width the text view's insets give
    // its lines.
    return ui::TextLayout::measure(text, font, ui::Screen::size().width - 2 * kCommentCellMargin)
        .height;
}

double BBSCommentTableCell::insideCommentText(const std::string& text, const ui::Font& font) {
    return loadUseroutPuttextLength(text, font) + 4;
}

double BBSCommentTableCell::calcCellHeight(const CommentReplyGroup& group) {
    // Example: with a 20-point text and one reply measuring 17: 20 + 59 + 8 = 87, plus 17 + 8 =
    // 112, plus 14 + 25 + 15.5 = 166.5. parseData advances by the same measure + 8 per reply.
    double height =
        loadUseroutPuttextLength(group.comment().content, textFont()) + kTextTop + kRepliesGap;
    for (size_t i = 0; i < group.replyCount(); ++i) {
        height += loadUseroutPuttextLength(replyLine(group.reply(i)), lineFont()) + 4 + 4;
    }
    return height + kButtonGap + kButtonHeight + kBottom;
}

void BBSCommentTableCell::parseData(const std::shared_ptr<CommentReplyGroup>& group) {
    group_ = group;
    // A reused cell still holds the previous group's reply views; they are removed so lines do not
    // pile up.
    for (const auto& label : replyLabels_) {
        label->removeFromSuperview();
    }
    for (const auto& button : replyButtons_) {
        button->removeFromSuperview();
    }
    replyLabels_.clear();
    replyButtons_.clear();
    // Both margins restart at the base gap and grow by each reply line below.
    starBtnTopMarin_ = kButtonTopMargin;
    collectionBtnTopMarin_ = kButtonTopMargin;
    // Visible again first because cells are reused; only the viewer's own comment hides it.
    bbsCollectionBtn_->setHidden(false);

    const auto& comment = group_->comment();
    if (comment.from.uId == UserInfo::shareInstance().uID()) {
        bbsCollectionBtn_->setHidden(true);
    }
    svc::ImageCache::shared().setImage(userAvatarImg_,
                                       Pubilc::URLEncodedString(comment.from.uIcon));
    userNameLabel_->setText(comment.from.uName);
    releaseTimeLabel_->setText(Pubilc::changedataFormat(comment.time));

    const std::string content = comment.content;
    const double width = ui::Screen::size().width;
    textView_->setText(content);
    const double textHeight = loadUseroutPuttextLength(content, textFont());
    // Stored for layoutButtons, which puts the text's bottom at 59 plus this height.
    bbsCommentDescHeight_ = textHeight + 4;
    textView_->setFrame(
        {kCommentCellMargin, kTextTop, width - 2 * kCommentCellMargin - 5, bbsCommentDescHeight_});
    showToggles();

    // The first reply line starts 8 points below the measured text.
    double y = textHeight + kTextTop + kRepliesGap;
    const auto self = std::static_pointer_cast<BBSCommentTableCell>(shared_from_this());
    for (size_t i = 0; i < group_->replyCount(); ++i) {
        const auto& reply = group_->reply(i);
        const std::string line = replyLine(reply);
        // Each line's label is its measure + 8 tall, and y advances by the same amount.
        const double h = insideCommentText(line, lineFont());
        const ui::Rect frame{kCommentCellMargin, y, width - 2 * kCommentCellMargin, h + 4};

        const std::string& replier = reply.from.uName;
        const std::string& addressee = reply.to.uName;
        ui::TextAttributes plain;
        plain.font = lineFont();
        plain.foregroundColor = Pubilc::colorWithHexString("77909D");
        ui::AttributedString text(line, plain);
        ui::TextAttributes name;
        name.font = ui::Font::boldSystem(14);
        name.foregroundColor = Pubilc::colorWithHexString("000000");
        const size_t replierLength = ui::characterCount(replier);
        text.addAttributes(name, {0, replierLength});
        // Bolds the replier's name from 0 and the addressee's from replierLength + 4, past the
        // four characters of " 回复 ".
        text.addAttributes(name, {replierLength + 4, ui::characterCount(addressee)});

        auto label = ui::make<ui::Label>(frame);
        label->setTextAlignment(ui::TextAlignment::Left);
        label->setNumberOfLines(0);
        label->setFont(lineFont());
        label->setBackgroundColor(ui::Color::clear());
        label->setTextColor(Pubilc::colorWithHexString("77909D"));
        label->setAttributedText(std::move(text));
        contentView()->addSubview(label);

        // A clear button with the label's frame makes the whole line tappable.
        auto button = ui::make<ui::Button>(frame);
        button->setBackgroundColor(ui::Color::clear());
        button->setAccessibilityLabel(line);
        button->addTarget(weak_from_this(), ui::ControlEvent::TouchUpInside,
                          core::weakCallback(self, [i](BBSCommentTableCell& cell) {
                              cell.replyLevel2Comment(i);
                          }));
        contentView()->addSubview(button);
        replyLabels_.push_back(std::move(label));
        replyButtons_.push_back(std::move(button));

        y += h + 4;
        starBtnTopMarin_ += h + 4;
        collectionBtnTopMarin_ += h + 4;
    }
    layoutButtons();
}

void BBSCommentTableCell::showToggles() {
    const auto& comment = group_->comment();
    // A missing flag shows as unselected.
    bbsCollectionBtn_->setSelected(comment.artComIsCollected.value_or(false));
    bbsStarBtn_->setSelected(comment.alreadyStarred.value_or(false));
    bbsStarBtn_->setTitle("  " + comment.artComStarCount);
}

void BBSCommentTableCell::layoutButtons() {
    const double width = ui::Screen::size().width;
    const double textBottom = kTextTop + bbsCommentDescHeight_;
    // Both buttons sit below the text by their margins, which include every reply line.
    bbsStarBtn_->setFrame({width - 200, textBottom + starBtnTopMarin_, 90, kButtonHeight});
    bbsCollectionBtn_->setFrame(
        {width - 100, textBottom + collectionBtnTopMarin_, 85, kButtonHeight});
    // Uses the same static calculation as the table, then stretches the cell and its content view
    // to it.
    const double height = calcCellHeight(*group_);
    hairline_->setFrame(
        {kCommentCellMargin, height - viewHeight_, width - kCommentCellMargin, viewHeight_});
    auto frame = this->frame();
    frame.size = {width, height};
    setFrame(frame);
    contentView()->setFrame({0, 0, width, height});
    layoutIfNeeded();
}

void BBSCommentTableCell::tellDelegate(const protocol::ThreadEntry& item) {
    if (auto delegate = delegate_.lock()) {
        // Nothing happens when the delegate is gone.
        delegate->clickCommentFormid(item.from.fromId, item.from.uId, item.id, item.from.uName);
    }
}

void BBSCommentTableCell::clickComment() {
    if (group_) {
        tellDelegate(group_->comment());
    }
}

void BBSCommentTableCell::replyLevel2Comment(size_t reply) {
    if (group_ && reply < group_->replyCount()) {
        tellDelegate(group_->reply(reply));
    }
}

void BBSCommentTableCell::pushUserCenterAvatar() {
    pushUserCenterName();
}

void BBSCommentTableCell::pushUserCenterName() {
    // Nothing happens when the root controller or the group is gone.
    auto root = root_.lock();
    if (root && group_) {
        pushUserCenter(*root, group_->comment().from.uId);
    }
}

namespace {

// The cell shows the group again, if it still shows it.
void refill(const std::weak_ptr<BBSCommentTableCell>& weakCell,
            const std::shared_ptr<CommentReplyGroup>& group) {
    auto shown = weakCell.lock();
    // Cells are reused, so a late reply refreshes this cell only while it still shows the same
    // group.
    if (shown && shown->group() == group) {
        shown->parseData(group);
    }
}

// Sends one collect toggle of a comment for the cell. The group is held until the reply comes, so
// the toggle lands in the group the screen holds even when the cell shows another one by then; the
// cell and its screen are held weakly.
template <const protocol::Operation& Entry>
void sendCollect(BBSCommentTableCell& cell, protocol::Request<Entry> form) {
    auto group = cell.group();
    // Only one collect request per group at a time; a tap while one is pending is ignored.
    if (!group || group->collectPending) {
        return;
    }
    group->collectPending = true;
    std::weak_ptr<BBSCommentTableCell> weakCell =
        std::static_pointer_cast<BBSCommentTableCell>(cell.shared_from_this());
    std::weak_ptr<ui::ViewController> weakRoot = cell.rootViewController();
    RequestHelper::shareInstance().post<Entry>(
        std::move(form),
        [group, weakCell](const protocol::Reply<Entry>&) {
            group->collectPending = false;
            auto& comment = group->mutableComment();
            // Success flips the stored flag relative to its current value rather than reading it
            // from the reply.
            comment.artComIsCollected = !comment.artComIsCollected.value_or(false);
            refill(weakCell, group);
        },
        [group, weakRoot](int, const std::string& message) {
            // On failure the flag is left as it was; the alert shows only if the screen still
            // exists.
            group->collectPending = false;
            if (auto root = weakRoot.lock()) {
                createAlertforFailure(*root, message);
            }
        },
        false);
}

// How many pages past its own a comment is looked for: newer comments push it back.
constexpr unsigned kPagesAhead = 3;

// The comment's star as the post's pages of comments give it: the page it came on, then the next
// ones, until it is found (none when a page comes empty or the pages looked at run out). What is
// read goes into the group and the cell.
void readStar(std::weak_ptr<ui::ViewController> root, std::weak_ptr<BBSCommentTableCell> weakCell,
              std::shared_ptr<CommentReplyGroup> group, unsigned page,
              std::function<void(std::optional<bool>)> got, ServerToggle::Failed failed) {
    protocol::Request<protocol::article::kDetail> form{.artId = group->artId,
                                                       .page = PagedListPager::pageFields(page)};
    RequestHelper::shareInstance().post<protocol::article::kDetail>(
        std::move(form),
        [root, weakCell, group, page, got, failed](const protocol::article::Detail& reply) {
            // When the screen is gone the chain stops and got is never called.
            if (!root.lock()) {
                return;
            }
            const auto& threads = reply.artComReply.commentReply;
            for (const auto& thread : threads) {
                // A thread matches when its first entry has the comment's id.
                if (!thread.empty() && thread.front().id == group->comment().id) {
                    auto& comment = group->mutableComment();
                    comment.alreadyStarred = thread.front().alreadyStarred.value_or(false);
                    comment.artComStarCount = thread.front().artComStarCount;
                    refill(weakCell, group);
                    return got(comment.alreadyStarred);
                }
            }
            // Stops on an empty page or after group->page + 3; starting from page 2, pages 2, 3, 4
            // and 5 are read at most.
            if (threads.empty() || page >= group->page + kPagesAhead) {
                return got(std::nullopt);
            }
            // Asks for the next page only after this one's reply, one request at a time.
            readStar(root, weakCell, group, page + 1, got, failed);
        },
        failed, false);
}

}  // namespace

void BBSCommentTableCell::clickStarEvents() {
    auto root = root_.lock();
    if (!group_ || !root) {
        return;
    }
    const auto group = group_;
    const std::weak_ptr<ui::ViewController> weakRoot = root;
    const std::weak_ptr<BBSCommentTableCell> weakCell =
        std::static_pointer_cast<BBSCommentTableCell>(shared_from_this());
    // Asks for the opposite of the shown star state. readStar is the way to re-read the server's
    // state, and the last callback applies the result.
    server_toggle::tap<ui::ViewController>(
        group->star, root.get(), !group->comment().alreadyStarred.value_or(false),
        [weakRoot, weakCell, group](auto got, ServerToggle::Failed failed) {
            readStar(weakRoot, weakCell, group, group->page, std::move(got), std::move(failed));
        },
        server_toggle::commentStar(group->comment().id),
        [weakCell, group](ui::ViewController&, bool starred) {
            auto& comment = group->mutableComment();
            // The count changes only when the state really changes, so a result equal to the shown
            // state does not count twice.
            if (comment.alreadyStarred.value_or(false) != starred) {
                comment.alreadyStarred = starred;
                comment.artComStarCount =
                    forum::countPlus(comment.artComStarCount, starred ? 1 : -1);
            }
            refill(weakCell, group);
        });
}

void BBSCommentTableCell::clickCollectionEvents() {
    if (!group_) {
        return;
    }
    const std::string id = group_->comment().id;
    // The button's selected state, set from artComIsCollected in showToggles, picks the operation:
    // uncollect takes a JSON array string of ids, collect takes a single id.
    if (bbsCollectionBtn_->isSelected()) {
        sendCollect<protocol::article::kUncollect>(
            *this, {.artComIds = Pubilc::willObjectToJSONString(core::Json::array({id}))});
    } else {
        sendCollect<protocol::article::kCollect>(*this, {.artComId = id});
    }
}
