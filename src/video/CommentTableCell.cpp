/*
 * Lays out a comment row in three parts: fixed avatar, name and age at the top, the comment's text
 * from kTextTop measured to its wrapped height, and one attributed label with a tap area per reply
 * stacked below it. calcCellHeight uses the same measurement and fonts, so a row's height and its
 * layout agree. Each tap area carries four values, and a tap hands them through tell to the weakly
 * held delegate.
 */
#include "video/CommentTableCell.h"

#include "base/Pubilc.h"
#include "platform/core/Weak.h"
#include "platform/services/ImageCache.h"
#include "platform/ui/Text.h"
#include "video/VideoModels.h"

namespace {

// kReplyGap separates the comment's text from the first reply in the layout. kBottomGap and
// kLastGap enter only the height, and kReplyPadding enters both.
constexpr double kReplyGap = 6;
constexpr double kReplyPadding = 4;
constexpr double kBottomGap = 15;
constexpr double kLastGap = 7;

const ui::Font kCommentFont = ui::Font::system(16);
const ui::Font kReplyFont = ui::Font::system(14);

// The width text wraps at: the screen's width less the side inset on each side, so 345 on a
// 375-wide screen.
double lineWidth() {
    return ui::Screen::size().width - 2 * CommentTableCell::kSideInset;
}

}  // namespace

CommentTableCell::CommentTableCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
    userAvatarImg_ = ui::make<ui::ImageView>(ui::Rect{15, 12, 40, 40});
    userNameLabel_ = ui::make<ui::Label>(ui::Rect{65, 12, 200, 20});
    userNameLabel_->setFont(ui::Font::system(14));
    releaseTimeLabel_ = ui::make<ui::Label>(ui::Rect{65, 34, 200, 16});
    releaseTimeLabel_->setFont(ui::Font::system(12));
    releaseTimeLabel_->setTextColor(ui::Color::gray());
    descLabel_ = ui::make<ui::Label>(ui::Rect{kSideInset, kTextTop, lineWidth(), 20});
    descLabel_->setFont(kCommentFont);
    descLabel_->setNumberOfLines(0);
    starBtn_ = ui::make<ui::Button>(ui::Rect{0, 12, 40, 30});
    starBtn_->setImage(ui::Image::named("commentStar"));
    starBtn_->setHidden(true);  // the interface's star: nothing uses it
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{
             userAvatarImg_, userNameLabel_, releaseTimeLabel_, descLabel_, starBtn_}) {
        contentView()->addSubview(view);
    }
}

void CommentTableCell::didMake() {
    ui::TableViewCell::didMake();
    // awakeFromNib
    userAvatarImg_->setBackgroundColor(Pubilc::colorWithHexString("#222630"));
    // A radius of 20 on the 40-point avatar makes it a circle.
    Pubilc::cutRoundView(userAvatarImg_, 20);
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
}

void CommentTableCell::setFrame(const ui::Rect& frame) {
    ui::TableViewCell::setFrame(frame);
    // Keeps the star button 10 points from the row's right edge, whatever the row's width.
    starBtn_->setFrame({frame.width() - 50, 12, 40, 30});
}

double CommentTableCell::loadUseroutPuttextLength(const std::string& text, const ui::Font& font) {
    return ui::TextLayout::measure(text, font, lineWidth()).height;
}

std::string CommentTableCell::replyLine(const protocol::ThreadEntry& reply) {
    return reply.from.uName + " 回复 " + reply.to.uName + ":" + reply.content;
}

// An empty group gives 61 + 15 + 7 = 83. A comment 20 high with two replies 17 high each gives 20
// + 61 + 15 + 21 + 21 + 7 = 145.
double CommentTableCell::calcCellHeight(const protocol::Thread& items) {
    if (items.empty()) {
        return kTextTop + kBottomGap + kLastGap;
    }
    double height =
        loadUseroutPuttextLength(items[0].content, kCommentFont) + kTextTop + kBottomGap;
    for (size_t i = 1; i < items.size(); ++i) {
        height += loadUseroutPuttextLength(replyLine(items[i]), kReplyFont) + kReplyPadding;
    }
    return height + kLastGap;
}

std::shared_ptr<TapArea> CommentTableCell::addTapArea(const ui::Rect& frame,
                                                      const std::string& text,
                                                      const protocol::ThreadEntry& entry,
                                                      bool comment) {
    // The four values stored under these keys are read back by tell under the same keys.
    auto area = ui::make<TapArea>(frame, text);
    area->setValue("CommentFromID", entry.from.fromId);
    area->setValue("CommentuID", entry.from.uId);
    area->setValue("Cid", entry.id);
    area->setValue("FormName", entry.from.uName);
    // The callback holds the area only weakly; tapAreas_ and the content view are what keep it
    // alive.
    std::weak_ptr<TapArea> weakArea = area;
    area->addTarget(weak_from_this(), ui::ControlEvent::TouchUpInside,
                    core::weakCallback(this, [weakArea, comment](CommentTableCell& cell) {
                        if (auto tapped = weakArea.lock()) {
                            // The flag only chooses the handler; both handlers end in tell.
                            comment ? cell.level2Comments(*tapped)
                                    : cell.replyLevel2Comment(*tapped);
                        }
                    }));
    contentView()->addSubview(area);
    tapAreas_.push_back(area);
    return area;
}

void CommentTableCell::parseData(const protocol::Thread& items) {
    // A reused row shows only its new group's lines and tap areas.
    for (const auto& area : tapAreas_) {
        area->removeFromSuperview();
    }
    for (const auto& label : replyLabels_) {
        label->removeFromSuperview();
    }
    tapAreas_.clear();
    replyLabels_.clear();

    // An empty group fills the row from a default entry, so every field shows what that entry
    // holds.
    const protocol::ThreadEntry none;
    const auto& comment = items.empty() ? none : items[0];
    const std::string& content = comment.content;
    const double textHeight = loadUseroutPuttextLength(content, kCommentFont);

    svc::ImageCache::shared().setImage(userAvatarImg_,
                                       Pubilc::URLEncodedString(comment.from.uIcon));
    userNameLabel_->setText(comment.from.uName);
    descLabel_->setText(content);
    descLabel_->setFrame({kSideInset, kTextTop, lineWidth(), textHeight});
    releaseTimeLabel_->setText(Pubilc::changedataFormat(comment.time));
    addTapArea({kSideInset, kTextTop, lineWidth(), textHeight}, content, comment, true);

    // Replies start below the measured comment text plus kReplyGap.
    double y = textHeight + kTextTop + kReplyGap;
    for (size_t i = 1; i < items.size(); ++i) {
        const auto& reply = items[i];
        const std::string line = replyLine(reply);
        const double lineHeight = loadUseroutPuttextLength(line, kReplyFont);
        const ui::Rect frame{kSideInset, y, lineWidth(), lineHeight + kReplyPadding};
        auto label = ui::make<ui::Label>(frame);
        label->setTextAlignment(ui::TextAlignment::Left);
        label->setNumberOfLines(0);
        label->setFont(kReplyFont);
        label->setBackgroundColor(ui::Color::clear());
        label->setTextColor(Pubilc::colorWithHexString("77909D"));

        ui::TextAttributes plain;
        plain.font = kReplyFont;
        plain.foregroundColor = Pubilc::colorWithHexString("77909D");
        ui::AttributedString text(line, plain);
        ui::TextAttributes name;
        name.font = ui::Font::boldSystem(14);
        name.foregroundColor = Pubilc::colorWithHexString("000000");
        const auto replier = ui::characterCount(reply.from.uName);
        const auto addressee = ui::characterCount(reply.to.uName);
        text.addAttributes(name, {0, replier});
        // The addressee's range starts after the replier's name and " 回复 ", which is 4 characters:
        // with a replier named "Ann" it starts at 7.
        text.addAttributes(name, {replier + 4, addressee});
        label->setAttributedText(std::move(text));
        contentView()->addSubview(label);
        replyLabels_.push_back(label);

        // y grows by the label's full frame height, so consecutive reply lines touch.
        y += lineHeight + kReplyPadding;
        addTapArea(frame, line, reply, false);
    }
}

void CommentTableCell::tell(const KeyedButton& button) {
    // With the delegate gone, the tap does nothing.
    if (auto listener = delegate()) {
        listener->clickVideoCommentFormid(
            modelText(button.value("CommentFromID")), modelText(button.value("CommentuID")),
            modelText(button.value("Cid")), modelText(button.value("FormName")));
    }
}

void CommentTableCell::level2Comments(const KeyedButton& button) {
    tell(button);
}

void CommentTableCell::replyLevel2Comment(const KeyedButton& button) {
    tell(button);
}
