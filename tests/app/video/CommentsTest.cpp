// Comments and replies: the rows and their heights, picking what to answer, the checks before a
// send, the two requests, and the all-comments screen.
#include "VideoScreens.h"
#include "base/PopupHelper.h"
#include "platform/media/MediaTestSupport.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Text.h"
#include "video/CTPPlayerView.h"
#include "video/CommentTableCell.h"
#include "video/MoreVideoCommentsViewController.h"
#include "video/PlayerVideoViewController.h"

namespace video_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;

// id is the comment group shared by its reply lines and fromId is the line's own id; an empty `to`
// name marks the group's own comment, and a non-empty one marks a reply to that name.
protocol::ThreadEntry entry(const std::string& id, const std::string& fromId,
                            const std::string& uid, const std::string& name,
                            const std::string& content, const std::string& to = std::string()) {
    return {.id = id,
            .time = "2020-01-01 00:00:00",
            .content = content,
            .from = {.uId = uid, .uName = name, .fromId = fromId},
            .to = {.uName = to}};
}

// A comment with two replies, and one without.
const std::vector<protocol::Thread> kCommentGroups = {
    {entry("31", "31", "4", "学徒小陈", "进刀量是多少?"),
     entry("31", "32", "2", "数控小李", "粗车2毫米", "学徒小陈"),
     entry("31", "33", "1", "老车工", "讲得清楚", "数控小李")},
    {entry("35", "35", "3", "车间张工", "退刀路线有用")},
};

// Measures at 345 points, the 375-point screen less 15 on each side, which matches the reply label
// frame checked below.
double height16(const std::string& text) {
    return ui::TextLayout::measure(text, ui::Font::system(16), 375 - 30).height;
}
double height14(const std::string& text) {
    return ui::TextLayout::measure(text, ui::Font::system(14), 375 - 30).height;
}

class CommentCell : public testing_support::HarnessTest {
  protected:
    // Records the four values of each delegate call in the order they arrive: formid, commentuid,
    // commentID, commentFormName.
    struct Picks : VideoCommentsDelegate {
        std::vector<std::vector<std::string>> picked;
        void clickVideoCommentFormid(const std::string& formid, const std::string& commentuid,
                                     const std::string& commentID,
                                     const std::string& commentFormName) override {
            picked.push_back({formid, commentuid, commentID, commentFormName});
        }
    };
};

TEST_F(CommentCell, RowsMeasureTheirCommentAndReplyLinesAtTheScreensWidth) {
    // A row without replies is its comment's height plus 83; with replies it is the comment plus
    // 61 + 15, each reply line plus 4, and a final 7.
    EXPECT_DOUBLE_EQ(CommentTableCell::calcCellHeight(kCommentGroups[1]),
                     height16("退刀路线有用") + 83);
    EXPECT_DOUBLE_EQ(CommentTableCell::calcCellHeight(kCommentGroups[0]),
                     height16("进刀量是多少?") + 61 + 15 +
                         height14("数控小李 回复 学徒小陈:粗车2毫米") + 4 +
                         height14("老车工 回复 数控小李:讲得清楚") + 4 + 7);
    // A long comment wraps onto more lines and the row grows with it.
    EXPECT_GT(CommentTableCell::calcCellHeight({entry("1", "1", "1", "甲", std::string(200, 'x'))}),
              height16("x") + 83);
}

TEST_F(CommentCell, ATapOnALineHandsItsValuesOnAndAReusedRowKeepsOnlyItsNewLines) {
    auto cell = ui::make<CommentTableCell>();
    auto picks = std::make_shared<Picks>();
    cell->setDelegate(picks);
    cell->parseData(kCommentGroups[0]);
    // Group 0 gives three tap areas, one for the comment and one per reply, but only two reply
    // labels.
    ASSERT_EQ(cell->tapAreas().size(), 3u);
    ASSERT_EQ(cell->replyLabels().size(), 2u);
    EXPECT_EQ(cell->replyLabels()[1]->text(), "老车工 回复 数控小李:讲得清楚");
    const auto& reply = cell->replyLabels()[0];
    // The first reply line starts 6 points below the comment block, which is the comment's height
    // plus 61.
    const double first = height16("进刀量是多少?") + 61 + 6;
    EXPECT_EQ(reply->frame(),
              (ui::Rect{15, first, 345, height14("数控小李 回复 学徒小陈:粗车2毫米") + 4}));
    // The names in bold black, the rest in the reply colour.
    const auto runs = reply->attributedText()->runs();
    // Four runs: run 0 is the four-character replier name in bold 14, and run 2 is the answered
    // name in black.
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].first.length, 4u);
    EXPECT_EQ(runs[0].second.font, ui::Font::boldSystem(14));
    EXPECT_EQ(runs[2].second.foregroundColor, ui::Color::black());

    // Area 2, the second reply, hands on fromId 33, author 1, group 31 and 老车工; area 0, the
    // comment, hands on 31, 4, 31 and 学徒小陈.
    cell->tapAreas()[2]->sendActions(ui::ControlEvent::TouchUpInside);
    cell->tapAreas()[0]->sendActions(ui::ControlEvent::TouchUpInside);
    ASSERT_EQ(picks->picked.size(), 2u);
    EXPECT_EQ(picks->picked[0], (std::vector<std::string>{"33", "1", "31", "老车工"}));
    EXPECT_EQ(picks->picked[1], (std::vector<std::string>{"31", "4", "31", "学徒小陈"}));

    // Filled again with a group without replies: one tap area, no reply lines, in the view too.
    cell->parseData(kCommentGroups[1]);
    EXPECT_EQ(cell->tapAreas().size(), 1u);
    EXPECT_TRUE(cell->replyLabels().empty());
    // Counting the TapArea subviews shows that the old areas were taken out of the content view,
    // not only out of the list.
    size_t areasInView = 0;
    for (const auto& view : cell->contentView()->subviews()) {
        areasInView += dynamic_cast<TapArea*>(view.get()) ? 1 : 0;
    }
    EXPECT_EQ(areasInView, 1u);
    cell->tapAreas()[0]->sendActions(ui::ControlEvent::TouchUpInside);
    EXPECT_EQ(picks->picked.back(), (std::vector<std::string>{"35", "3", "35", "车间张工"}));

    // Set to an empty delegate rather than left holding picks.
    cell->setDelegate({});
    cell->tapAreas()[0]->sendActions(ui::ControlEvent::TouchUpInside);
    EXPECT_EQ(picks->picked.size(), 3u) << "without a delegate a tap does nothing";
}

class Comments : public VideoScreens {
  protected:
    // The fake server answers the detail with commentCount "3", which becomes the "评论(3)" button,
    // and lists kCommentGroups for every comments request.
    Comments() {
        server().answer<protocol::video::kDetail>(
            {.videoDetail = {.vId = "12", .uId = "2", .vTitle = "车外圆", .commentCount = "3"}});
        server().answer<protocol::video::kCategory>();
        server().answer<protocol::video::kComments>({.commentAndReply = kCommentGroups});
        server().answer<protocol::video::kComment>();
        server().answer<protocol::video::kReply>();
    }
    // Pushes the player for video 12 onto the skill tab, waits a second after the title shows,
    // then opens the comment panel and waits for its first row.
    std::shared_ptr<PlayerVideoViewController> openPanel() {
        tabs = showVideoTab();
        auto screen = ui::make<PlayerVideoViewController>();
        screen->setVideoID("12");
        screen->setIsuId("3");
        stack(*tabs, BasisTabBarController::kSkillTab)->pushViewController(screen, false);
        EXPECT_TRUE(person.expect("label \"车外圆\""));
        harness.runFor(1);
        EXPECT_TRUE(person.tap("评论(3)"));
        EXPECT_TRUE(person.expect("row \"学徒小陈\""));
        return screen;
    }
    // Fills the comment field by its tag and taps send; true only if both steps succeed.
    bool send(const std::string& text) {
        return person.fill(PlayerVideoViewController::kCommentFieldTag, text) && person.tap("发送");
    }
    std::shared_ptr<BasisTabBarController> tabs;
};

TEST_F(Comments, AReplyToAReplyLineCarriesItsIdsAndTheBarTurnsBackToComments) {
    auto screen = openPanel();
    EXPECT_TRUE(person.expect("row \"车间张工\""));
    ASSERT_TRUE(person.tap("老车工 回复 数控小李:讲得清楚"));
    // Picking a reply line turns the bar into a reply to that line's author and focuses the field.
    EXPECT_TRUE(person.expect("field #401 placeholder \"回复:老车工\" [focused]"));
    EXPECT_EQ(screen->popupCommentView()->commentType(), CommentType::Reply);
    ASSERT_TRUE(person.type("谢谢"));
    ASSERT_TRUE(person.tap("发送"));
    ASSERT_TRUE(waitForSent("Video.php", 11));
    EXPECT_THAT(fieldsOf(sent("Video.php", 11)[0]),
                UnorderedElementsAre(Pair("type", "11"), Pair("vComId", "31"),
                                     Pair("vComRId", "33"), Pair("vComRUId", "1"),
                                     Pair("vComRRUId", "7"), Pair("vComRContent", "谢谢")));
    // A second type 12 request is the reload after a successful reply; the bar then returns to
    // plain comments and the keyboard closes.
    ASSERT_TRUE(waitForSent("Video.php", 12, 2)) << "the list loads again";
    EXPECT_TRUE(person.expect("field #401 placeholder \"说点儿啥吧...\""));
    EXPECT_EQ(screen->popupCommentView()->commentType(), CommentType::Comment);
    EXPECT_FALSE(ui::Keyboard::shared().isVisible());
}

TEST_F(Comments, APickedReplyForgottenWhenThePanelClosesSendsANewComment) {
    openPanel();
    ASSERT_TRUE(person.tap("进刀量是多少?"));
    EXPECT_TRUE(person.expect("placeholder \"回复:学徒小陈\""));
    ASSERT_TRUE(person.tap("关闭"));
    harness.runFor(0.5);
    ASSERT_TRUE(person.tap("评论(3)"));
    ASSERT_TRUE(send("新的评论"));
    ASSERT_TRUE(waitForSent("Video.php", 10));
    // Closing the panel dropped the picked reply, so only a type 10 comment is sent and no type
    // 11.
    EXPECT_TRUE(sent("Video.php", 11).empty());
    EXPECT_THAT(fieldsOf(sent("Video.php", 10)[0]),
                UnorderedElementsAre(Pair("type", "10"), Pair("uId", "7"), Pair("vId", "12"),
                                     Pair("vComContent", "新的评论")));
    ASSERT_TRUE(waitForSent("Video.php", 12, 2));
    EXPECT_TRUE(person.expect("field #401 placeholder \"说点儿啥吧...\""));
}

TEST_F(Comments, EmptyAndOverlongTextsAreRefusedAndStayInTheField) {
    openPanel();
    // The limit is 50: 50 CJK characters pass and 51 fail, while each 🔧 counts as two, so 25 make
    // exactly 50 and 26 are refused.
    std::string fifty, fiftyOne, emoji25, emoji26;
    for (int i = 0; i < 50; ++i) {
        fifty += "车";
    }
    fiftyOne = fifty + "刀";
    for (int i = 0; i < 25; ++i) {
        emoji25 += "🔧";
    }
    emoji26 = emoji25 + "🔧";
    struct Case {
        std::string text;
        const char* alert;  // none: sent
    };
    // The literal text "(null)" is refused like an empty or blank one.
    const Case cases[] = {
        {"", "请输入评论!"},         {"   ", "请输入评论!"},     {"(null)", "请输入评论!"},
        {fiftyOne, "评论50字以内!"}, {emoji26, "评论50字以内!"}, {fifty, nullptr},
        {emoji25, nullptr},
    };
    // Counts the accepted sends, so a refused text can be checked to add no type 10 request.
    size_t sentSoFar = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(person.fill(PlayerVideoViewController::kCommentFieldTag, c.text));
        ASSERT_TRUE(person.tap("发送"));
        if (c.alert) {
            EXPECT_TRUE(person.expect(std::string("alert \"") + c.alert + "\""));
            ASSERT_TRUE(person.tap("确定"));
            settle();
            EXPECT_EQ(sent("Video.php", 10).size(), sentSoFar);
        } else {
            ASSERT_TRUE(waitForSent("Video.php", 10, ++sentSoFar));
            EXPECT_EQ(sent("Video.php", 10).back().field("vComContent"), c.text);
            settle();
        }
    }
}

TEST_F(Comments, ARefusedCommentKeepsItsTextAndTheFirstCommentShowsAfterTheReload) {
    // An empty comments list, so the panel opens without rows until the first comment is reloaded.
    server().answer<protocol::video::kComments>();
    tabs = showVideoTab();
    auto screen = ui::make<PlayerVideoViewController>();
    screen->setVideoID("12");
    stack(*tabs, BasisTabBarController::kSkillTab)->pushViewController(screen, false);
    ASSERT_TRUE(person.expect("label \"车外圆\""));
    harness.runFor(1);
    ASSERT_TRUE(person.tap("评论(3)"));
    EXPECT_THAT(person.screen(), Not(HasSubstr("row")));

    // A reply with code 500 is shown as an alert, and the typed text stays in the field.
    server().setReply<protocol::video::kComment>(
        testing_support::FakeReply::json({{"code", 500}, {"msg", "FAIL"}}));
    ASSERT_TRUE(send("第一条"));
    EXPECT_TRUE(person.expect("alert \"请求参数不正确\""));
    ASSERT_TRUE(person.tap("确定"));
    EXPECT_TRUE(person.expect("field #401 \"第一条\""));

    server().answer<protocol::video::kComment>();
    server().answer<protocol::video::kComments>(
        {.commentAndReply = {{entry("50", "50", "7", "老王", "第一条")}}});
    // Tapping send again without refilling sends the kept text; this time the reload shows the new
    // row and the field is cleared.
    ASSERT_TRUE(person.tap("发送"));
    EXPECT_TRUE(person.expect("row \"老王\" "));
    EXPECT_TRUE(person.expect("field #401 placeholder \"说点儿啥吧...\""));
}

TEST_F(Comments, TheKeyboardLiftsTheInputBarAndLetsItDownAgain) {
    auto screen = openPanel();
    EXPECT_EQ(screen->popupCommentView()->inputBarBottom(), 0);
    const double barY = screen->popupCommentView()->commentTextFiledSuperView()->frame().y();
    ASSERT_TRUE(person.tap("说点儿啥吧..."));
    // Focusing the field lifts the bar by the system keyboard height.
    EXPECT_EQ(screen->popupCommentView()->inputBarBottom(), ui::Keyboard::kSystemKeyboardHeight);
    EXPECT_EQ(screen->popupCommentView()->commentTextFiledSuperView()->frame().y(),
              barY - ui::Keyboard::kSystemKeyboardHeight);
    screen->popupCommentView()->endEditing(true);
    // Half a second lets the bar drop back after editing ends.
    harness.runFor(0.5);
    EXPECT_EQ(screen->popupCommentView()->inputBarBottom(), 0);
}

TEST_F(Comments, AllCommentsEndTheEditingOfTheScreenTheyCover) {
    auto screen = openPanel();
    ASSERT_TRUE(person.tap("说点儿啥吧..."));
    ASSERT_TRUE(ui::Keyboard::shared().isVisible());
    ASSERT_TRUE(person.tap("全部评论"));
    harness.runFor(1);
    EXPECT_FALSE(ui::Keyboard::shared().isVisible());
    // Typing fails because no field is left focused, and the hidden comment field stays empty.
    EXPECT_FALSE(person.type("lost"));  // nothing hidden takes the typing
    EXPECT_TRUE(screen->popupCommentView()->commentTextFiled()->text().empty());
}

TEST_F(Comments, AllCommentsOpenOnAScreenOfTheirOwnWhereTapsDoNothing) {
    // A movie that plays, so that its pause shows.
    server().serveBytes("/v/12.mp4",
                        media_testing::demoMovieBytes({.width = 64, .height = 48, .seconds = 4}),
                        "video/mp4");
    // Answered again with a vURL, so the player plays the served movie and its pause on leaving
    // can be checked.
    server().answer<protocol::video::kDetail>(
        {.videoDetail = {.vId = "12",
                         .uId = "2",
                         .vTitle = "车外圆",
                         .vURL = videoTabServer.url("/v/12.mp4"),
                         .commentCount = "3"}});
    auto screen = openPanel();
    ASSERT_TRUE(person.expect("player #300 \"画面\" playing"));
    ASSERT_TRUE(person.tap("全部评论"));
    harness.runFor(1);
    auto all = std::dynamic_pointer_cast<MoreVideoCommentsViewController>(
        stack(*tabs, BasisTabBarController::kSkillTab)->topViewController());
    ASSERT_TRUE(all);
    // Opening all comments pauses the player as a user pause and removes the popup panel.
    EXPECT_TRUE(screen->playerView()->isPauseByUser());
    EXPECT_FALSE(PopupHelper::sharedInstance().contentView());
    EXPECT_TRUE(person.expect("nav \"'车外圆'下的评论\""));
    EXPECT_TRUE(person.expect("row \"学徒小陈\""));
    ASSERT_TRUE(waitForSent("Video.php", 12, 2));
    // Request index 1 is the one from the all-comments screen: offset 0 with timeFlg TIME.
    EXPECT_THAT(fieldsOf(sent("Video.php", 12)[1]),
                UnorderedElementsAre(Pair("type", "12"), Pair("uId", "7"), Pair("vId", "12"),
                                     Pair("timeFlg", "TIME"), Pair("offset", "0")));
    // Tapping a reply line on this screen opens no reply bar and sends no type 11 request.
    ASSERT_TRUE(person.tap("老车工 回复 数控小李:讲得清楚"));
    EXPECT_THAT(person.screen(), Not(HasSubstr("回复:")));
    EXPECT_TRUE(sent("Video.php", 11).empty());
    // One row for each of the two comment groups.
    EXPECT_EQ(all->moreCommentsTable()->numberOfRowsInSection(0), 2);
}

}  // namespace
}  // namespace video_test
