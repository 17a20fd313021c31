// The message centre with its two tabs and replies, and its rows.
#include "app/center/CentreScreens.h"
#include "base/Pubilc.h"
#include "center/MessageViewController.h"
#include "center/MsgTableCell.h"
#include "center/OtherUserCenterViewController.h"
#include "platform/services/KeyboardManager.h"
#include "platform/ui/Keyboard.h"

namespace {

using namespace centre_test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

// Checks the message centre: how `MsgTableCell` fills, measures and stacks a thread, how
// `MsgReplyTarget` picks the entry a reply answers, and how `MessageViewController` pages video
// messages (user script, type 12) and post messages (type 13) and sends replies through the video
// script (type 11) or the article script (type 6). The JSON builders make raw threads and
// `received` reads them into `protocol::user::Message` as a reply would. `MessageRow` tests cells
// and targets alone; `Messages` primes both lists and the user centre record, and `openMessages`
// waits until both first loads have been sent.
core::Json user(const std::string& id, const std::string& name) {
    // `fromId` is "f" plus the user id; the reply target sends it as the replied item, e.g. "f31"
    // for 小李.
    return {{"uId", id}, {"uName", name}, {"uIcon", ""}, {"fromId", "f" + id}};
}
core::Json replyOf(const std::string& id, const core::Json& from, const core::Json& to,
                   const std::string& content) {
    return {{"id", id},
            {"time", "2020-01-01 09:00:00"},
            {"content", content},
            {"from", from},
            {"to", to}};
}
// A thread of a video (or, with `post`, of a post) whose comment `id` came from `from`.
core::Json message(const std::string& id, const core::Json& from, const std::string& content,
                   std::vector<core::Json> replies, bool post = false,
                   const std::string& title = "车削基础") {
    // The comment uses capitalised `CreateTime` and `Content`, unlike the reply fields; a post
    // carries `article.artSummary` and a video `video.vTitle`, which the chip shows after its
    // word.
    core::Json comment = {
        {"id", id}, {"CreateTime", "2020-01-01 08:00:00"}, {"Content", content}, {"from", from}};
    if (post) {
        comment["article"] = {{"artSummary", title}};
    } else {
        comment["video"] = {{"vTitle", title}};
    }
    return {{"comInfo", comment}, {"comReplyList", std::move(replies)}};
}

const core::Json kLi = user("31", "小李");
const core::Json kZhang = user("32", "小张");
// `kMe`'s id "7" is the `uId` every request is expected to carry and the user whose own entries a
// reply skips.
const core::Json kMe = user("7", "老王");

// A comment without replies, and one whose first reply is not its last.
const core::Json kLonely = message("c1", kLi, "这个视频讲得清楚", {});
// The last reply, r3 from 小李, is the entry the row shows on top and the one a reply answers.
const core::Json kThread =
    message("c2", kLi, "请问怎么对刀",
            {replyOf("r1", kZhang, kMe, "先对外圆"), replyOf("r2", kMe, kZhang, "谢谢指点"),
             replyOf("r3", kLi, kMe, "我也想学")});
const core::Json kPostThread = message("c3", kZhang, "梯形螺纹的牙型角是多少",
                                       {replyOf("r4", kLi, kZhang, "三十度")}, true, "梯形螺纹");

// A message as the message centre receives it from the reply.
protocol::user::Message received(const core::Json& message) {
    // Goes through the protocol reader, so the cells see the same record the controller would.
    return protocol::readRecord<protocol::user::Message>(message);
}

// Heights are measured with the cell's own function at a given width, so the expectations follow
// the font rather than fixed numbers.
double h16(const std::string& text, double width) {
    return MsgTableCell::loadUseroutPuttextLength(text, ui::Font::system(16), width);
}
double h14(const std::string& text, double width) {
    return MsgTableCell::loadUseroutPuttextLength(text, ui::Font::system(14), width);
}
double width() {
    return ui::Screen::size().width;
}

// The rows on their own, as the message centre fills them.
class MessageRow : public CentreScreens {
  protected:
    // A fresh cell filled the way the controller fills it.
    std::shared_ptr<MsgTableCell> filled(MsgKind kind, const core::Json& data) {
        auto cell = ui::make<MsgTableCell>();
        cell->parseData(kind, received(data));
        return cell;
    }
    static std::vector<std::string> lines(const MsgTableCell& cell) {
        std::vector<std::string> texts;
        for (const auto& label : cell.replyLabels()) {
            texts.push_back(label->text());
        }
        return texts;
    }
    // The bold ranges of a label's text, in characters.
    static std::vector<ui::Range> boldRuns(const ui::Label& label) {
        std::vector<ui::Range> found;
        for (const auto& [range, attributes] : label.attributedText()->runs()) {
            // Every bold run must also be black (000000).
            if (attributes.font && attributes.font->bold) {
                EXPECT_EQ(attributes.foregroundColor, Pubilc::colorWithHexString("000000"));
                found.push_back(range);
            }
        }
        return found;
    }
};

TEST_F(MessageRow, HeightsFollowTheTopEntryTheChipAndEveryReplyLine) {
    // Top-entry and reply-line text is measured at width - 30 (the lines start at x 15) and the
    // chip text at width - 58.
    const double top = width() - 30;
    const double chip = width() - 58;
    const core::Json longComment =
        message("c9", kLi, std::string(40, 'W') + " 这条评论很长很长，要折好几行才能放得下",
                {replyOf("r9", kZhang, kLi, "短")});
    struct Case {
        const char* name;
        MsgKind kind;
        core::Json data;
        double height;
    };
    // Height = top entry + 56 + 6 + (chip + 30) + 10 + each line (h14 + 4) + 20; with no lines the
    // constants add to 56 + 6 + 30 + 10 + 20 = 122, and an unknown kind gives 56 alone.
    const Case cases[] = {
        {"no replies", MsgKind::Video, kLonely,
         h16("这个视频讲得清楚", top) + h16(" 视频  车削基础", chip) + 122},
        {"three replies, the last on top", MsgKind::Video, kThread,
         h16("我也想学", top) + 56 + 6 + (h16(" 视频  车削基础", chip) + 30 + 10) +
             (h14("小张 回复 老王:先对外圆", top) + 4) + (h14("老王 回复 小张:谢谢指点", top) + 4) +
             (h14("小李 回复 老王:我也想学", top) + 4) + 20},
        {"a long comment under a short reply", MsgKind::Video, longComment,
         h16("短", top) + 56 + 6 + (h16(" 视频  车削基础", chip) + 30 + 10) +
             (h14("小张 回复 小李:短", top) + 4) + 20},
        {"a post", MsgKind::BBS, kPostThread,
         h16("三十度", top) + 56 + 6 + (h16(" 帖子  梯形螺纹", chip) + 30 + 10) +
             (h14("小李 回复 小张:三十度", top) + 4) + 20},
        {"neither kind", static_cast<MsgKind>(5), kThread, 56},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(MsgTableCell::calcCellHeight(c.kind, received(c.data)), c.height)
            << c.name;
    }
    // The long comment would be taller, yet the row is measured only by the reply shown on top.
    EXPECT_GT(h16(longComment["comInfo"]["Content"], top), h16("短", top));

    // The lines start right below the chip, one under the other.
    auto cell = filled(MsgKind::Video, longComment);
    const double chipH = h16(" 视频  车削基础", chip);
    ASSERT_EQ(cell->replyLabels().size(), 1u);
    // The first line sits at the same offset the height sums up to before the lines: top entry +
    // 56 + 6 + (chip + 30) + 10.
    EXPECT_EQ(cell->replyLabels()[0]->frame(),
              (ui::Rect{15, h16("短", top) + 56 + 6 + (chipH + 30) + 10, top,
                        h14("小张 回复 小李:短", top) + 4}));
    EXPECT_DOUBLE_EQ(cell->viewHiehgt(), chipH + 30);
}

TEST_F(MessageRow, ShowsTheLastReplyOnTopAndALineForEveryReply) {
    auto cell = filled(MsgKind::Video, kThread);
    EXPECT_EQ(cell->userNameLabel()->text(), "小李");
    EXPECT_EQ(cell->firstCommentsLabel()->text(), "我也想学");
    EXPECT_FALSE(cell->releaseTimeLabel()->text().empty());
    EXPECT_THAT(lines(*cell), ElementsAre("小张 回复 老王:先对外圆", "老王 回复 小张:谢谢指点",
                                          "小李 回复 老王:我也想学"));
    const auto& first = *cell->replyLabels()[0];
    EXPECT_EQ(first.textColor(), Pubilc::colorWithHexString("77909D"));
    EXPECT_EQ(first.font(), ui::Font::system(14));
    EXPECT_EQ(first.numberOfLines(), 0);
    // Both names are bold and tappable: "小张" at 0 for 2, and "老王" at 6, after the six characters
    // of "小张 回复 ".
    EXPECT_THAT(boldRuns(first), ElementsAre(ui::Range{0, 2}, ui::Range{6, 2}));
    EXPECT_THAT(first.tapRanges(), ElementsAre(ui::Range{0, 2}, ui::Range{6, 2}));
    const double y0 = first.frame().y();
    // Each line starts where the one above it ends.
    EXPECT_DOUBLE_EQ(cell->replyLabels()[1]->frame().y(), y0 + first.frame().height());

    // The chip: the word white on black, the title after it.
    const auto& chip = *cell->descLabel();
    EXPECT_EQ(chip.text(), " 视频  车削基础");
    const auto word = chip.attributedText()->attributesAt(0);
    EXPECT_EQ(word.foregroundColor, ui::Color::white());
    EXPECT_EQ(word.backgroundColor, ui::Color::black());
    ui::Range wordRange;
    chip.attributedText()->attributesAt(3, &wordRange);
    // The word's white-on-black run covers the leading space and the word, characters 0 to 3; from
    // 4 on there is no background.
    EXPECT_EQ(wordRange, (ui::Range{0, 4}));
    EXPECT_EQ(chip.attributedText()->attributesAt(4).backgroundColor, std::nullopt);

    // A comment alone: its own author, text and age on top, no lines.
    auto lonely = filled(MsgKind::BBS, message("c1", kLi, "这个帖子好", {}, true, ""));
    EXPECT_EQ(lonely->userNameLabel()->text(), "小李");
    EXPECT_EQ(lonely->firstCommentsLabel()->text(), "这个帖子好");
    EXPECT_TRUE(lonely->replyLabels().empty());
    EXPECT_EQ(lonely->descLabel()->text(), " 帖子  ");
}

TEST_F(MessageRow, NamesAreMeasuredAndMarkedInUtf16UnitsAndAMissingNameIsEmpty) {
    const core::Json emoji = user("33", "车工😀");
    const core::Json nameless = {{"uId", "34"}};
    auto cell = filled(MsgKind::Video,
                       message("c5", kLi, "评论",
                               {replyOf("r5", emoji, kLi, "好"), replyOf("r6", kLi, nameless, "嗯"),
                                replyOf("r7", core::Json::object(), emoji, "啊")}));
    EXPECT_THAT(lines(*cell), ElementsAre("车工😀 回复 小李:好", "小李 回复 :嗯", " 回复 车工😀:啊"));
    const auto& labels = cell->replyLabels();
    // "车工😀" is three characters and four UTF-16 units.
    EXPECT_THAT(labels[0]->tapRanges(), ElementsAre(ui::Range{0, 4}, ui::Range{8, 2}));
    // Bold ranges count characters: the same name spans 3 and the second name starts at 7.
    EXPECT_THAT(boldRuns(*labels[0]), ElementsAre(ui::Range{0, 3}, ui::Range{7, 2}));
    // A name missing from the JSON gives an empty string and a zero-length range at its place.
    EXPECT_THAT(labels[1]->tapRanges(), ElementsAre(ui::Range{0, 2}, ui::Range{6, 0}));
    EXPECT_THAT(boldRuns(*labels[1]), ElementsAre(ui::Range{0, 2}));
    EXPECT_THAT(labels[2]->tapRanges(), ElementsAre(ui::Range{0, 0}, ui::Range{4, 4}));
    EXPECT_THAT(boldRuns(*labels[2]), ElementsAre(ui::Range{4, 3}));
    EXPECT_EQ(labels[2]->textOf(labels[2]->tapRanges()[1]), "车工😀");
    // Measured as shown.
    EXPECT_DOUBLE_EQ(labels[1]->frame().height(), h14("小李 回复 :嗯", width() - 30) + 4);
}

TEST_F(MessageRow, ARowFilledAgainShowsOnlyItsNewLines) {
    auto cell = filled(MsgKind::Video, kThread);
    // Counts tappable labels still in the content view, so lines left over from an earlier fill
    // would show.
    const auto tappable = [&] {
        size_t count = 0;
        for (const auto& view : cell->contentView()->subviews()) {
            count += std::dynamic_pointer_cast<svc::TappableLabel>(view) ? 1 : 0;
        }
        return count;
    };
    EXPECT_EQ(tappable(), 3u);
    // Refilling drops the previous lines: three become one, then none for a comment alone.
    cell->parseData(MsgKind::BBS, received(kPostThread));
    EXPECT_THAT(lines(*cell), ElementsAre("小李 回复 小张:三十度"));
    EXPECT_EQ(tappable(), 1u);
    cell->parseData(MsgKind::Video, received(kLonely));
    EXPECT_EQ(tappable(), 0u);
    EXPECT_EQ(cell->firstCommentsLabel()->text(), "这个视频讲得清楚");
}

class Messages : public MessageRow {
  protected:
    Messages() {
        // Two video threads and one post thread; the user centre record answers the centres the
        // name taps open.
        server.answer<protocol::user::kVideoMessages>(
            {.videoPushData = {received(kLonely), received(kThread)}});
        server.answer<protocol::user::kPostMessages>({.articlePushData = {received(kPostThread)}});
        server.answer<protocol::user::kCentreRecord>();  // the centres the names open
    }
    std::shared_ptr<MessageViewController> openMessages() {
        auto screen = open(ui::make<MessageViewController>());
        // Both lists are requested as the screen opens, type 12 for videos and 13 for posts.
        EXPECT_TRUE(waitForSent(kUserPhp, 12, 1));
        EXPECT_TRUE(waitForSent(kUserPhp, 13, 1));
        return screen;
    }
    std::shared_ptr<MsgTableCell> row(ui::TableView& table, int r) {
        return cellAt<MsgTableCell>(table, r);
    }
    // The bottom bar's expected frames are taken from the screen height.
    static double height() { return ui::Screen::size().height; }
};

TEST_F(MessageRow, AReplyGoesToTheNewestEntrySomeoneElseWrote) {
    const std::string me = kMe["uId"];
    struct Case {
        const char* name;
        core::Json message;
        const char* commentId;
        const char* repliedItem;
        const char* repliedUser;
        const char* repliedName;
    };
    // The target is the newest entry not written by "7": r3 and r7 are others' replies, r8 is mine
    // so c8 before it, and with nothing but mine the newest, r9, is taken.
    const Case cases[] = {
        {"a comment alone", kLonely, "c1", "f31", "31", "小李"},
        {"the last of three replies, shown on top", kThread, "r3", "f31", "31", "小李"},
        {"an answer to my reply to the comment",
         message("c6", kZhang, "怎么对刀",
                 {replyOf("r6", kMe, kZhang, "先对外圆"), replyOf("r7", kZhang, kMe, "明白了")}),
         "r7", "f32", "32", "小张"},
        {"my own reply last: the comment before it",
         message("c8", kZhang, "怎么对刀", {replyOf("r8", kMe, kZhang, "先对外圆")}), "c8", "f32",
         "32", "小张"},
        {"nothing but mine: the newest",
         message("c9", kMe, "自问", {replyOf("r9", kMe, kMe, "自答")}), "r9", "f7", "7", "老王"},
    };
    for (const auto& c : cases) {
        const auto target = MsgReplyTarget::of(MsgKind::Video, received(c.message), me);
        EXPECT_EQ(target.commentId, c.commentId) << c.name;
        EXPECT_EQ(target.repliedItem, c.repliedItem) << c.name;
        EXPECT_EQ(target.repliedUser, c.repliedUser) << c.name;
        EXPECT_EQ(target.repliedName, c.repliedName) << c.name;
    }
}

TEST_F(Messages, BothTabsLoadAndPageApart) {
    // Enabled first so the check below shows the message screen turning the keyboard manager off.
    svc::KeyboardManager::shared().setEnable(true);
    auto screen = openMessages();
    EXPECT_FALSE(svc::KeyboardManager::shared().isEnabled());
    for (const int type : {12, 13}) {
        EXPECT_THAT(fieldsOf(lastSent(kUserPhp, type)),
                    UnorderedElementsAreArray(Fields{{"type", std::to_string(type)},
                                                     {"uId", "7"},
                                                     {"timeFlg", "TIME"},
                                                     {"offset", "0"}}));
    }
    EXPECT_FALSE(overlayShown());
    EXPECT_EQ(screen->videoTable()->numberOfRowsInSection(0), 2);
    EXPECT_EQ(screen->bbsTable()->numberOfRowsInSection(0), 1);
    EXPECT_TRUE(screen->videoDebgLabel()->isHidden());
    EXPECT_TRUE(screen->bbsDebgLabel()->isHidden());
    // The reply bar is 60 high, 64 above the bottom of the screen.
    EXPECT_EQ(screen->buttomView()->frame(), (ui::Rect{0, height() - 64, width(), 60}));
    // The table's row height is the cell's own computed height for that thread.
    EXPECT_DOUBLE_EQ(screen->videoTable()->rectForRowAtIndexPath({0, 1}).height(),
                     MsgTableCell::calcCellHeight(MsgKind::Video, received(kThread)));

    // Empty pages still advance the offset (0, 1, 2) and leave the two threads in place.
    server.answer<protocol::user::kVideoMessages>();
    pullUp(*screen->videoTable());
    ASSERT_TRUE(waitForSent(kUserPhp, 12, 2));
    pullUp(*screen->videoTable());
    ASSERT_TRUE(waitForSent(kUserPhp, 12, 3));
    EXPECT_THAT(offsets(kUserPhp, 12), ElementsAre("0", "1", "2"));
    EXPECT_EQ(screen->requestBBSPageCount(), 0);
    EXPECT_EQ(screen->videoDataArray().size(), 2u);

    // A refused page shows its alert, keeps the post shown and leaves the posts page count at 0,
    // while videos stay at 2.
    server.setReply<protocol::user::kPostMessages>(FakeReply::json(refused()));
    pullUp(*screen->bbsTable());
    ASSERT_TRUE(waitForSent(kUserPhp, 13, 2));
    EXPECT_THAT(alertTitles(), ElementsAre("请求参数不正确"));
    dismissAlerts();
    EXPECT_EQ(screen->bbsDataArray().size(), 1u);
    EXPECT_EQ(screen->requestBBSPageCount(), 0);
    EXPECT_EQ(screen->requestvideoPageCount(), 2);
    // The page that failed is the one the next pull-up asks for.
    server.answer<protocol::user::kPostMessages>();
    pullUp(*screen->bbsTable());
    ASSERT_TRUE(waitForSent(kUserPhp, 13, 3));
    EXPECT_EQ(offsets(kUserPhp, 13).back(), "1");

    // An empty first page: an empty table, and the next pull-up asks for page 1.
    pullDown(*screen->videoTable());
    ASSERT_TRUE(waitForSent(kUserPhp, 12, 4));
    EXPECT_EQ(screen->videoTable()->numberOfRowsInSection(0), 0);
    pullUp(*screen->videoTable());
    ASSERT_TRUE(waitForSent(kUserPhp, 12, 5));
    EXPECT_EQ(offsets(kUserPhp, 12).back(), "1");
}

TEST_F(Messages, TheSwitchAndThePagerFollowEachOther) {
    auto screen = openMessages();
    // Tapping either segment title scrolls the pager to that page.
    ASSERT_TRUE(driver.tap("机械圈"));
    EXPECT_EQ(screen->basisView()->contentOffset().x, width());
    ASSERT_TRUE(driver.tap("技术流"));
    EXPECT_EQ(screen->basisView()->contentOffset().x, 0);
    screen->basisView()->setTag(990);
    // A left swipe selects segment 1 and shows the post thread's title.
    ASSERT_TRUE(driver.swipe(driver::SwipeDirection::Left, 990));
    harness.runFor(1);
    EXPECT_EQ(screen->barSegmented()->selectedSegmentIndex(), 1);
    EXPECT_TRUE(onScreen("梯形螺纹")) << screenText();
}

TEST_F(Messages, AReplyAnswersTheMessagesAuthorAboveTheKeyboard) {
    auto screen = openMessages();
    auto& videos = *screen->videoTable();
    // A page past the first is read before the reply.
    pullUp(videos);
    ASSERT_TRUE(waitForSent(kUserPhp, 12, 2));
    // The comment alone: its author is answered.
    tap(row(videos, 0)->replyBtn());
    harness.runFor(0.5);
    ASSERT_TRUE(screen->replyTarget());
    EXPECT_EQ(screen->commentTF()->placeholder(), "回复:小李");
    EXPECT_TRUE(screen->commentTF()->isFirstResponder());
    EXPECT_GT(screen->kbHeight(), 0);
    // The bar rises above the keyboard: height - 64 - 60 - keyboard height.
    EXPECT_EQ(screen->buttomView()->frame().y(), height() - 64 - 60 - screen->kbHeight());

    server.answer<protocol::video::kReply>();
    ASSERT_TRUE(driver.type("说得对"));
    ASSERT_TRUE(driver.tap("评论"));
    ASSERT_TRUE(waitForSent(kVideoPhp, 11, 1));
    // The reply sends the target's comment id, the author's `fromId` and id, and "7" as the
    // replier.
    EXPECT_THAT(fieldsOf(lastSent(kVideoPhp, 11)),
                UnorderedElementsAreArray(Fields{{"type", "11"},
                                                 {"vComId", "c1"},
                                                 {"vComRId", "f31"},
                                                 {"vComRUId", "31"},
                                                 {"vComRRUId", "7"},
                                                 {"vComRContent", "说得对"}}));
    // After sending, the field is cleared, the keyboard goes and the bar returns to height - 64.
    EXPECT_EQ(screen->commentTF()->text(), "");
    EXPECT_FALSE(screen->commentTF()->isFirstResponder());
    EXPECT_EQ(screen->buttomView()->frame().y(), height() - 64);
    // Page 0 again, which the list now holds alone: the pull-up after it asks for the second page
    // again, so that no thread past the first page is left out.
    ASSERT_TRUE(waitForSent(kUserPhp, 12, 3));
    EXPECT_EQ(offsets(kUserPhp, 12).back(), "0");
    pullUp(videos);
    ASSERT_TRUE(waitForSent(kUserPhp, 12, 4));
    EXPECT_EQ(offsets(kUserPhp, 12).back(), "1");

    // Three replies: the last, shown on top, is answered.
    tap(row(videos, 1)->replyBtn());
    harness.runFor(0.5);
    EXPECT_EQ(screen->commentTF()->placeholder(), "回复:小李");
    ASSERT_TRUE(driver.type("我来补充"));
    ASSERT_TRUE(driver.tap("评论"));
    ASSERT_TRUE(waitForSent(kVideoPhp, 11, 2));
    EXPECT_THAT(fieldsOf(lastSent(kVideoPhp, 11)),
                UnorderedElementsAreArray(Fields{{"type", "11"},
                                                 {"vComId", "r3"},
                                                 {"vComRId", "f31"},
                                                 {"vComRUId", "31"},
                                                 {"vComRRUId", "7"},
                                                 {"vComRContent", "我来补充"}}));
}

TEST_F(Messages, ABlankOrFailedReplyKeepsTheTextAndAPostReplyGoesUnderTheOverlay) {
    auto screen = openMessages();
    // The posts tab is shown so the reply goes through the article script.
    ASSERT_TRUE(driver.tap("机械圈"));
    tap(row(*screen->bbsTable(), 0)->replyBtn());
    harness.runFor(0.5);
    EXPECT_EQ(screen->commentTF()->placeholder(), "回复:小李");

    // A reply of only spaces is refused with an alert and nothing is sent.
    ASSERT_TRUE(driver.type("   "));
    ASSERT_TRUE(driver.tap("评论"));
    EXPECT_THAT(alertTitles(), ElementsAre("请输入评论!"));
    dismissAlerts();
    settle();
    EXPECT_TRUE(sent(kArticlePhp, 6).empty());

    server.setReply<protocol::article::kReply>(FakeReply::json(refused()));
    // After a refused send the typed text stays in the field.
    ASSERT_TRUE(driver.fill(MessageViewController::kReplyFieldTag, "三十度没错"));
    ASSERT_TRUE(driver.tap("评论"));
    ASSERT_TRUE(waitForSent(kArticlePhp, 6, 1));
    EXPECT_THAT(alertTitles(), ElementsAre("请求参数不正确"));
    dismissAlerts();
    EXPECT_EQ(screen->commentTF()->text(), "三十度没错");

    // While the send is held, the overlay covers the screen.
    server.answer<protocol::article::kReply>({}, kHeld);
    ASSERT_TRUE(driver.tap("评论"));
    ASSERT_TRUE(server.waitForHeld(1));
    EXPECT_TRUE(overlayShown());
    EXPECT_THAT(fieldsOf(lastSent(kArticlePhp, 6)),
                UnorderedElementsAreArray(Fields{{"type", "6"},
                                                 {"artComId", "r4"},
                                                 {"artComRId", "f31"},
                                                 {"artComRUId", "31"},
                                                 {"artComRRUId", "7"},
                                                 {"artComRContent", "三十度没错"}}));
    server.releaseHeld();
    // After the post reply, only the posts list is requested again and the field is cleared.
    ASSERT_TRUE(waitForSent(kUserPhp, 13, 2));
    EXPECT_EQ(screen->commentTF()->text(), "");
    EXPECT_EQ(sent(kUserPhp, 12).size(), 1u) << "only the posts tab again";
}

// A reply past its tab's bound is told as a comment there is and kept unsent; one at the bound
// goes. The videos count UTF-16 units (an emoji is two), the posts characters.
TEST_F(Messages, AReplyPastItsTabsBoundIsToldAndKeptUnsent) {
    auto screen = openMessages();
    // Repeats a string n times.
    const auto times = [](const std::string& text, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) {
            out += text;
        }
        return out;
    };
    struct Case {
        const char* tab;
        std::string script;
        int type;
        const char* contentField;
        std::string over;
        std::string within;
        const char* told;
    };
    // Videos: 49 characters + an emoji are 51 units, over 50, while 48 + the emoji are exactly 50.
    // Posts: 501 characters are over 500, while 499 + the emoji are exactly 500 characters, though
    // 501 units.
    const Case cases[] = {
        {"技术流", kVideoPhp, 11, "vComRContent", times("车", 49) + "🔩", times("车", 48) + "🔩",
         "评论50字以内!"},
        {"机械圈", kArticlePhp, 6, "artComRContent", times("车", 501), times("车", 499) + "🔩",
         "评论500字以内!"},
    };
    server.answer<protocol::video::kReply>();
    server.answer<protocol::article::kReply>();
    for (const auto& c : cases) {
        ASSERT_TRUE(driver.tap(c.tab));
        auto& table = std::string(c.tab) == "技术流" ? *screen->videoTable() : *screen->bbsTable();
        tap(row(table, 0)->replyBtn());
        harness.runFor(0.5);
        // The text over the bound stays in the field after the alert.
        ASSERT_TRUE(driver.fill(MessageViewController::kReplyFieldTag, c.over));
        ASSERT_TRUE(driver.tap("评论"));
        EXPECT_THAT(alertTitles(), ElementsAre(c.told)) << c.tab;
        dismissAlerts();
        settle();
        EXPECT_TRUE(sent(c.script, c.type).empty()) << c.tab;
        EXPECT_EQ(screen->commentTF()->text(), c.over) << c.tab;

        ASSERT_TRUE(driver.fill(MessageViewController::kReplyFieldTag, c.within));
        ASSERT_TRUE(driver.tap("评论"));
        ASSERT_TRUE(waitForSent(c.script, c.type, 1)) << c.tab;
        EXPECT_THAT(fieldsOf(lastSent(c.script, c.type)),
                    ::testing::Contains(::testing::Pair(c.contentField, c.within)))
            << c.tab;
    }
}

TEST_F(Messages, AReplyGoesToTheTabAndMessageItWasPreparedFor) {
    auto screen = openMessages();
    // The reply is prepared for the video thread in row 1, whose newest entry by someone else is
    // r3.
    tap(row(*screen->videoTable(), 1)->replyBtn());
    harness.runFor(0.5);
    ASSERT_TRUE(driver.type("换个刀试试"));

    // The video list is reloaded in another order and the posts tab is shown meanwhile.
    server.answer<protocol::user::kVideoMessages>(
        {.videoPushData = {received(kThread), received(kLonely)}});
    pullDown(*screen->videoTable());
    ASSERT_TRUE(waitForSent(kUserPhp, 12, 2));
    // Switching tabs through the switch and its handler, not by tapping a title.
    screen->barSegmented()->setSelectedSegmentIndex(1);
    screen->segmentValueChanged();
    server.answer<protocol::video::kReply>();
    tap(screen->sendBtn());
    ASSERT_TRUE(waitForSent(kVideoPhp, 11, 1));
    // The send still goes to the video script with r3, the target fixed when the reply was
    // prepared, and nothing goes to the posts script.
    EXPECT_EQ(lastSent(kVideoPhp, 11).field("vComId"), "r3");
    EXPECT_EQ(lastSent(kVideoPhp, 11).field("vComRContent"), "换个刀试试");
    EXPECT_TRUE(sent(kArticlePhp, 6).empty());

    // The keyboard coming back keeps the bar above it.
    tap(row(*screen->bbsTable(), 0)->replyBtn());
    harness.runFor(0.5);
    const double shown = screen->buttomView()->frame().y();
    // Same as height - 64 - 60 - keyboard height.
    EXPECT_EQ(shown, height() - 124 - screen->kbHeight());
    screen->commentTF()->resignFirstResponder();
    harness.runFor(0.5);
    EXPECT_EQ(screen->buttomView()->frame().y(), height() - 64);
    // Bringing the keyboard back returns the bar to the same height, and the target stays the post
    // thread.
    ASSERT_TRUE(screen->commentTF()->becomeFirstResponder());
    harness.runFor(0.5);
    EXPECT_EQ(screen->buttomView()->frame().y(), shown);
    EXPECT_EQ(screen->replyTarget()->kind, MsgKind::BBS);
}

TEST_F(Messages, NamesInReplyLinesOpenTheirCentresAndTheScreenGoesWhenPopped) {
    auto& center = core::NotificationCenter::defaultCenter();
    // The keyboard manager observes for the whole context; the screen's observers are counted.
    svc::KeyboardManager::shared();
    // The baseline taken after the keyboard manager exists, so only the screen's own observers
    // change the count.
    const size_t observers = center.observerCount(ui::kKeyboardWillShowNotification);
    // Watches whether the screen is freed once popped and out of scope.
    std::weak_ptr<MessageViewController> gone;
    {
        auto screen = openMessages();
        gone = screen;
        ASSERT_TRUE(driver.tap("小张")) << screenText();
        harness.runFor(0.5);
        auto centre =
            std::dynamic_pointer_cast<OtherUserCenterViewController>(nav->topViewController());
        ASSERT_TRUE(centre);
        EXPECT_EQ(centre->useriD(), "32");
        settle();
        nav->popViewController(false);
        harness.runFor(0.5);

        // Tapping one's own name shows an alert instead of opening a centre, and the message
        // screen stays on top.
        ASSERT_TRUE(driver.tap("老王")) << screenText();
        EXPECT_THAT(alertTitles(), ElementsAre("请到个人中心查看"));
        dismissAlerts();
        EXPECT_EQ(nav->topViewController(), screen);
        nav->popViewController(false);
        harness.runFor(0.5);
    }
    settle();
    EXPECT_TRUE(gone.expired());
    // Once the screen is gone, its keyboard observers are gone too, leaving the count as before.
    EXPECT_EQ(center.observerCount(ui::kKeyboardWillShowNotification), observers);
}

}  // namespace
