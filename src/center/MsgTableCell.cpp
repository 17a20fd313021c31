/*
 * Draws one message row: the thread's newest entry with its author, a grey chip naming the video
 * or post, and one tappable line per reply. calcCellHeight and parseData share the same fonts,
 * widths and spacing constants, so the height a table asks for matches the layout the cell builds.
 * Reply labels are rebuilt on every parseData because cells are reused. Tapping a name in a reply
 * line opens that user's centre through the root view controller set by the owner.
 */
#include "center/MsgTableCell.h"

#include <limits>

#include "base/Pubilc.h"
#include "base/UIViewController+Extension.h"
#include "platform/core/Text.h"
#include "platform/core/Weak.h"
#include "platform/services/ImageCache.h"

namespace {

// The y where the top text starts, just below the 36-point avatar placed at y 10.
constexpr double kTopTextY = 56;
constexpr double kMessageChipGap = 6;       // between the top text and the chip area
constexpr double kMessageChipPadding = 30;  // the chip area's height beyond its text
constexpr double kLinesGap = 10;            // between the chip area and the first reply line
constexpr double kLinePadding = 4;
constexpr double kBottom = 20;
// The height of any row whose kind is neither Video nor BBS.
constexpr double kOtherKindHeight = 56;

// These fonts are shared by measuring and drawing; changing one in only one place would make the
// row heights and layouts disagree.
const ui::Font kTopFont = ui::Font::system(16);
const ui::Font kLineFont = ui::Font::system(14);

double screenWidth() {
    return ui::Screen::size().width;
}
double topWidth() {
    // The top text spans the screen less 30 points. The chip text is 28 points narrower still,
    // inside the chip area.
    return screenWidth() - 30;
}
double chipWidth() {
    return screenWidth() - 58;
}

// The thread's latest entry: its last reply, or the comment itself.
struct TopEntry {
    std::string time;
    std::string text;
    protocol::Person from;
};

// With replies present, the last one wins; otherwise the comment itself is used.
TopEntry topEntry(const protocol::user::Message& message) {
    const auto& list = message.comReplyList;
    if (!list.empty()) {
        const auto& last = list.back();
        return {last.time, last.content, last.from};
    }
    const auto& comment = message.comInfo;
    return {comment.CreateTime, comment.Content, comment.from};
}

}  // namespace

MsgReplyLine MsgReplyLine::of(const protocol::ThreadEntry& reply) {
    // The same texts are formatted and measured: a missing name is empty in both.
    const std::string& from = reply.from.uName;
    const std::string& to = reply.to.uName;
    const std::string separator = " 回复 ";
    MsgReplyLine line;
    // The UTF-16 ranges mark the two names for bolding and tapping. For example, if from is "Al",
    // the replier range is {0, 2}, and the separator (space, two characters, space) is 4 units, so
    // the addressee starts at 6.
    line.text = from + separator + to + ":" + reply.content;
    const size_t fromUnits = core::utf16Length(from);
    line.replier = {0, fromUnits};
    line.addressee = {fromUnits + core::utf16Length(separator), core::utf16Length(to)};
    return line;
}

MsgTableCell::MsgTableCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
    const double width = screenWidth();
    userAvatarImage_ = ui::make<ui::ImageView>(ui::Rect{kSideInset, 10, 36, 36});
    userNameLabel_ = ui::make<ui::Label>(ui::Rect{61, 10, width - 136, 18});
    userNameLabel_->setFont(ui::Font::system(14));
    releaseTimeLabel_ = ui::make<ui::Label>(ui::Rect{61, 30, 150, 16});
    releaseTimeLabel_->setFont(ui::Font::system(12));
    releaseTimeLabel_->setTextColor(Pubilc::colorWithHexString("B0BEC5"));
    // This x assumes the screen width; setFrame moves the button to the cell's real width.
    replyBtn_ = ui::make<ui::Button>(ui::Rect{width - 65, 10, 50, 30});
    replyBtn_->setTitle("回复");
    replyBtn_->setTitleColor(Pubilc::colorWithHexString("4A4A4A"));
    replyBtn_->titleLabel()->setFont(ui::Font::system(14));
    firstCommentsLabel_ = ui::make<ui::Label>(ui::Rect{kSideInset, kTopTextY, topWidth(), 20});
    firstCommentsLabel_->setFont(kTopFont);
    firstCommentsLabel_->setNumberOfLines(0);
    // The chip area's frames here are placeholders; layoutTop sets the real frames for each
    // message.
    chipArea_ =
        ui::make<ui::View>(ui::Rect{kSideInset, kTopTextY, topWidth(), kMessageChipPadding});
    chipArea_->setBackgroundColor(Pubilc::colorWithHexString("F5F7F8"));
    descLabel_ = ui::make<ui::Label>(ui::Rect{14, 15, chipWidth(), 0});
    descLabel_->setFont(kTopFont);
    descLabel_->setNumberOfLines(0);
    chipArea_->addSubview(descLabel_);
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{
             userAvatarImage_, userNameLabel_, releaseTimeLabel_, replyBtn_, firstCommentsLabel_,
             chipArea_}) {
        contentView()->addSubview(view);
    }
}

void MsgTableCell::didMake() {
    ui::TableViewCell::didMake();
    // awakeFromNib
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    // A radius of 18 on the 36-point avatar makes it a circle.
    Pubilc::cutRoundView(userAvatarImage_, 18);
    userAvatarImage_->setBackgroundColor(Pubilc::colorWithHexString("#222630"));
}

void MsgTableCell::setFrame(const ui::Rect& frame) {
    ui::TableViewCell::setFrame(frame);
    // Keeps the reply button 65 points from the cell's right edge at any width.
    replyBtn_->setFrame({frame.width() - 65, 10, 50, 30});
}

double MsgTableCell::loadUseroutPuttextLength(const std::string& text, const ui::Font& font,
                                              double width) {
    // Returns the wrapped height of the text at the given width; the width is not changed.
    return ui::TextLayout::measure(text, font, width).height;
}

std::string MsgTableCell::chipText(MsgKind kind, const protocol::user::Message& message) {
    const auto& comment = message.comInfo;
    if (kind == MsgKind::BBS) {
        // A missing article or video still yields the leading label with nothing after it.
        return " 帖子  " + (comment.article ? comment.article->artSummary : std::string());
    }
    return " 视频  " + (comment.video ? comment.video->vTitle : std::string());
}

std::string MsgTableCell::topText(const protocol::user::Message& message) {
    return topEntry(message).text;
}

double MsgTableCell::calcCellHeight(MsgKind kind, const protocol::user::Message& message) {
    if (kind != MsgKind::Video && kind != MsgKind::BBS) {
        return kOtherKindHeight;
    }
    // Kinds other than Video and BBS stop at the fixed height above.
    const double topHeight = loadUseroutPuttextLength(topText(message), kTopFont, topWidth());
    const double chipHeight =
        loadUseroutPuttextLength(chipText(kind, message), kTopFont, chipWidth());
    double lines = 0;
    for (const auto& reply : message.comReplyList) {
        lines += loadUseroutPuttextLength(MsgReplyLine::of(reply).text, kLineFont, topWidth()) +
                 kLinePadding;
    }
    // For example, with top text 20, chip 20 and two 17-point reply lines: 20 + 56 + 6 + (20 + 30
    // + 10) + (21 + 21) + 20 = 204. This is parseData's final y plus the bottom margin.
    return topHeight + kTopTextY + kMessageChipGap +
           (chipHeight + kMessageChipPadding + kLinesGap) + lines + kBottom;
}

void MsgTableCell::layoutTop(double topHeight, double chipHeight) {
    firstCommentsLabel_->setFrame({kSideInset, kTopTextY, topWidth(), topHeight});
    // The chip area is 30 points taller than its text. Its label sits 15 points from the top,
    // centring the text.
    viewHiehgt_ = chipHeight + kMessageChipPadding;
    chipArea_->setFrame(
        {kSideInset, kTopTextY + topHeight + kMessageChipGap, topWidth(), viewHiehgt_});
    descLabel_->setFrame({14, kMessageChipPadding / 2, chipWidth(), chipHeight});
}

void MsgTableCell::parseData(MsgKind kind, const protocol::user::Message& message) {
    // A row filled again shows only its new message's lines.
    for (const auto& label : replyLabels_) {
        label->removeFromSuperview();
    }
    replyLabels_.clear();

    const auto top = topEntry(message);
    svc::ImageCache::shared().setImage(userAvatarImage_, Pubilc::URLEncodedString(top.from.uIcon));
    userNameLabel_->setText(top.from.uName);
    releaseTimeLabel_->setText(Pubilc::changedataFormat(top.time));
    firstCommentsLabel_->setText(top.text);

    // Any kind other than BBS is drawn as a video chip, whatever calcCellHeight gave it.
    const MsgKind shownKind = kind == MsgKind::BBS ? MsgKind::BBS : MsgKind::Video;
    const std::string chip = chipText(shownKind, message);
    descLabel_->setText(chip);
    descLabel_->setTextColor(Pubilc::colorWithHexString("4A4A4A"));
    ui::TextAttributes plain;
    plain.font = kTopFont;
    plain.foregroundColor = Pubilc::colorWithHexString("4A4A4A");
    ui::AttributedString chipShown(chip, plain);
    ui::TextAttributes word;
    word.foregroundColor = ui::Color::white();
    word.backgroundColor = ui::Color::black();
    // The first kChipWordLength units of the chip are drawn white on black.
    chipShown.addAttributes(word, {0, kChipWordLength});
    descLabel_->setAttributedText(std::move(chipShown));

    const double topHeight = loadUseroutPuttextLength(top.text, kTopFont, topWidth());
    const double chipHeight = loadUseroutPuttextLength(chip, kTopFont, chipWidth());
    layoutTop(topHeight, chipHeight);

    // This starting y repeats calcCellHeight's sum without the reply lines and bottom margin.
    double y =
        topHeight + kTopTextY + kMessageChipGap + (chipHeight + kMessageChipPadding) + kLinesGap;
    for (const auto& reply : message.comReplyList) {
        const auto line = MsgReplyLine::of(reply);
        const double lineHeight = loadUseroutPuttextLength(line.text, kLineFont, topWidth());
        auto label = ui::make<svc::TappableLabel>(
            ui::Rect{kSideInset, y, topWidth(), lineHeight + kLinePadding});
        label->setTextAlignment(ui::TextAlignment::Left);
        label->setNumberOfLines(0);
        label->setFont(kLineFont);
        label->setBackgroundColor(ui::Color::clear());
        label->setTextColor(Pubilc::colorWithHexString("77909D"));
        ui::TextAttributes lineText;
        lineText.font = kLineFont;
        lineText.foregroundColor = Pubilc::colorWithHexString("77909D");
        ui::AttributedString shown(line.text, lineText);
        ui::TextAttributes name;
        name.font = ui::Font::boldSystem(14);
        name.foregroundColor = Pubilc::colorWithHexString("000000");
        shown.addAttributes(name, ui::characterRangeOfUtf16(line.text, line.replier));
        shown.addAttributes(name, ui::characterRangeOfUtf16(line.text, line.addressee));
        label->setAttributedText(std::move(shown));
        // Only the two names respond to taps.
        label->setTapRanges({line.replier, line.addressee});
        label->setTapHandler(
            core::weakCallback(this, [reply](MsgTableCell& cell, const std::string&,
                                             ui::Range range) { cell.nameTapped(reply, range); }));
        contentView()->addSubview(label);
        replyLabels_.push_back(label);
        y += lineHeight + kLinePadding;
    }
}

void MsgTableCell::nameTapped(const protocol::ThreadEntry& reply, ui::Range range) {
    auto root = rootViewController();
    // Without a root view controller, the tap does nothing.
    if (!root) {
        return;
    }
    // The replier's name starts the line.
    pushUserCenter(*root, range.location == 0 ? reply.from.uId : reply.to.uId);
}
