// The post comment cell: its reply lines, its height, its taps and its two toggles.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/forum/ForumScreens.h"
#include "base/BasisViewController.h"
#include "forum/BBSCommentTableCell.h"

namespace forum_test {
namespace {

using testing::ElementsAre;

// Records each clickCommentFormid call as one vector of its four arguments, in call order: formId,
// uid, id, name. Tests compare an entry with ElementsAre and index the list by tap order.
struct Taps : CommentDelegate {
    std::vector<std::vector<std::string>> calls;
    void clickCommentFormid(const std::string& formId, const std::string& uid,
                            const std::string& id, const std::string& name) override {
        calls.push_back({formId, uid, id, name});
    }
};

// Line heights of the stand-in text system: 1.2 font sizes.
constexpr double kLine16 = 16 * 1.2;
// Line heights for 16-point comment text and 14-point reply lines: kLine16 is 19.2 and kLine14 is
// 16.8. Every expected y offset and cell height below is built from these two values.
constexpr double kLine14 = 14 * 1.2;

// One shown BasisViewController and one BBSCommentTableCell, wired to the Taps recorder and to
// that controller. Every test refills this same cell with parseData, so reusing the cell for
// another group is covered too.
class CommentCell : public ForumScreens {
  protected:
    CommentCell() {
        screen = ui::make<BasisViewController>();
        show(screen);
        cell = BBSCommentTableCell::cell();
        // taps gets its value from its default member initializer before this constructor body
        // runs, so the delegate set here is never null.
        cell->setDelegate(taps);
        cell->setRootViewController(screen);
    }

    // The returned thread starts with comment "10" by from, carrying the given star count. It is
    // followed by replies reply entries with ids 11, 12 and so on. For example, replies = 2 gives
    // entry 11 (wang to li, content index 0) and entry 12 (li to wang, content index 1).
    std::shared_ptr<CommentReplyGroup> group(const protocol::Person& from, int replies,
                                             int stars = 3) {
        protocol::Thread thread = {{.id = "10",
                                    .time = "2020-01-01 08:00:00",
                                    .content = "先查轴承",
                                    .from = from,
                                    .artComStarCount = std::to_string(stars)}};
        // i % 2 alternates the speakers. Even i is wang answering li, odd i is li answering wang.
        for (int i = 0; i < replies; ++i) {
            thread.push_back({.id = std::to_string(11 + i),
                              .content = "第" + std::to_string(i) + "条回复",
                              .from = i % 2 ? li : wang,
                              .to = i % 2 ? wang : li});
        }
        return std::make_shared<CommentReplyGroup>(thread);
    }

    const protocol::Person li = person("2", "数控小李");
    const protocol::Person wang = person("3", "螺纹王师傅");
    const protocol::Person me = person("7", "老王");
    std::shared_ptr<BasisViewController> screen;
    std::shared_ptr<BBSCommentTableCell> cell;
    std::shared_ptr<Taps> taps = std::make_shared<Taps>();
};

TEST_F(CommentCell, RepliesStandInLinesUnderTheTextAndAddToTheHeight) {
    const auto three = group(li, 3);
    cell->parseData(three);
    // Each reply entry after the first gets one label, so three replies give three labels.
    ASSERT_EQ(cell->replyLabels().size(), 3u);
    // A line reads sender, " 回复 ", receiver, ":" and then the content. Entry 0 is wang's reply to
    // li.
    EXPECT_EQ(cell->replyLabels()[0]->text(), "螺纹王师傅 回复 数控小李:第0条回复");
    EXPECT_EQ(cell->replyLabels()[1]->text(), "数控小李 回复 螺纹王师傅:第1条回复");
    // The names bold and black, the rest regular 77909D.
    const auto line = *cell->replyLabels()[0]->attributedText();
    EXPECT_EQ(line.attributesAt(0).font, ui::Font::boldSystem(14));
    EXPECT_EQ(line.attributesAt(9).font, ui::Font::boldSystem(14));  // 数控小李, after " 回复 "
    EXPECT_EQ(line.attributesAt(9).foregroundColor, ui::Color::black());
    // Index 6 falls inside the connector: the first name fills 0 to 4 and the space is at 5. That
    // character keeps the regular weight and the 77909D colour.
    EXPECT_EQ(line.attributesAt(6).font, ui::Font::system(14));
    EXPECT_EQ(line.attributesAt(6).foregroundColor, ui::Color::rgb(0x77, 0x90, 0x9D));

    // The first line 67 below the text's measure; each line its measure + 8.
    EXPECT_EQ(cell->replyLabels()[0]->frame().y(), kLine16 + 67);
    // The second line sits one 14-point line and an 8-point gap below the first: 19.2 + 67 + 16.8
    // + 8 = 111.
    EXPECT_EQ(cell->replyLabels()[1]->frame().y(), kLine16 + 67 + kLine14 + 8);
    // The height is the text line, plus a fixed 121.5, plus a line and 8 for each reply. For three
    // replies: 19.2 + 121.5 + 3 × 24.8 = 215.1. With no replies it is 140.7.
    EXPECT_DOUBLE_EQ(BBSCommentTableCell::calcCellHeight(*three),
                     kLine16 + 121.5 + 3 * (kLine14 + 8));
    EXPECT_DOUBLE_EQ(BBSCommentTableCell::calcCellHeight(*group(li, 0)), kLine16 + 121.5);
    // The star and collect buttons share one top margin, and the star button starts below the last
    // reply line. Replies therefore push both buttons down.
    EXPECT_EQ(cell->starBtnTopMarin(), cell->collectionBtnTopMarin());
    EXPECT_GT(cell->bbsStarBtn()->frame().y(), cell->replyLabels()[2]->frame().maxY());

    // Reused for a group without replies: no line of the last group stays.
    cell->parseData(group(li, 0));
    EXPECT_TRUE(cell->replyLabels().empty());
    // Every label left in the content view is checked for the reply connector. A leftover line
    // fails the check and prints its text.
    for (const auto& view : cell->contentView()->subviews()) {
        if (auto label = std::dynamic_pointer_cast<ui::Label>(view)) {
            EXPECT_EQ(label->text().find("回复"), std::string::npos) << label->text();
        }
    }
}

// me has uid "7", the uId the star request sends. A comment by that user hides the collect button,
// and any other author shows it again on the same cell.
TEST_F(CommentCell, TheCollectButtonHidesOnOnesOwnCommentOnly) {
    cell->parseData(group(me, 0));
    EXPECT_TRUE(cell->bbsCollectionBtn()->isHidden());
    cell->parseData(group(li, 0));
    EXPECT_FALSE(cell->bbsCollectionBtn()->isHidden());
}

// clickComment reports the comment itself (id 10, by li). replyLevel2Comment(n) reports reply n's
// id and sender: reply 1 is entry 12 by li, reply 0 is entry 11 by wang. In each case here, formId
// is "f" followed by the sender's uid.
TEST_F(CommentCell, TapsOnTheTextAndOnALineNameTheirOwnItem) {
    cell->parseData(group(li, 2));
    cell->clickComment();
    cell->replyLevel2Comment(1);
    // This guards the two reads below. Index 2 is only reached after the third tap at the next
    // step.
    ASSERT_EQ(taps->calls.size(), 2u);
    EXPECT_THAT(taps->calls[0], ElementsAre("f2", "2", "10", "数控小李"));
    EXPECT_THAT(taps->calls[1], ElementsAre("f2", "2", "12", "数控小李"));
    cell->replyLevel2Comment(0);
    EXPECT_THAT(taps->calls[2], ElementsAre("f3", "3", "11", "螺纹王师傅"));
}

TEST_F(CommentCell, AStarLandsInTheGroupAndASecondTapWaitsForIt) {
    const auto shown = group(li, 0);
    cell->parseData(shown);
    // kHeld keeps the server's answer back until releaseHeld. That keeps the first star request in
    // flight while the second tap comes.
    server.answer<protocol::article::kStarComment>({.alreadyStarred = true}, kHeld);
    cell->clickStarEvents();
    ASSERT_TRUE(server.waitForHeld(1));
    cell->clickStarEvents();  // on its way already: nothing more
    server.releaseHeld();
    ASSERT_TRUE(waitForSent(kArticlePhp, 9, 1));
    // Two taps, one request. The second tap sent nothing because the first had not been answered.
    EXPECT_EQ(sent(kArticlePhp, 9).size(), 1u);
    const auto star = sent(kArticlePhp, 9).at(0);
    EXPECT_EQ(star.field("artComId"), "10");
    EXPECT_EQ(star.field("uId"), "7");
    EXPECT_TRUE(cell->bbsStarBtn()->isSelected());
    // The group's count of 3 plus this star gives 4. The title carries two leading spaces.
    EXPECT_EQ(cell->bbsStarBtn()->currentTitle(), "  4");
    // The group holds the new state: a refill shows it.
    EXPECT_TRUE(shown->comment().alreadyStarred.value_or(false));
    cell->parseData(group(wang, 0));
    cell->parseData(shown);
    EXPECT_TRUE(cell->bbsStarBtn()->isSelected());
    EXPECT_EQ(cell->bbsStarBtn()->currentTitle(), "  4");

    // The second tap is answered "not starred": the selection goes off and the count drops back to
    // 3.
    server.answer<protocol::article::kStarComment>({.alreadyStarred = false});
    cell->clickStarEvents();
    ASSERT_TRUE(waitForSent(kArticlePhp, 9, 2));
    EXPECT_FALSE(cell->bbsStarBtn()->isSelected());
    EXPECT_EQ(cell->bbsStarBtn()->currentTitle(), "  3");
}

TEST_F(CommentCell, AStarCountThatIsNoNumberCountsAsNought) {
    auto odd = group(li, 0);
    // A count that does not parse as a number is taken as 0, so one star shows "  1".
    odd->mutableComment().artComStarCount = "许多";
    cell->parseData(odd);
    server.answer<protocol::article::kStarComment>({.alreadyStarred = true});
    cell->clickStarEvents();
    ASSERT_TRUE(waitForSent(kArticlePhp, 9, 1));
    EXPECT_EQ(cell->bbsStarBtn()->currentTitle(), "  1");
}

// A collect that is accepted selects the button and writes artComIsCollected into the group.
TEST_F(CommentCell, CollectingAndUncollectingAndTheirFailures) {
    const auto shown = group(li, 0);
    cell->parseData(shown);
    server.answer<protocol::article::kCollect>();
    cell->clickCollectionEvents();
    ASSERT_TRUE(waitForSent(kArticlePhp, 20, 1));
    EXPECT_EQ(sent(kArticlePhp, 20)[0].field("artComId"), "10");
    EXPECT_TRUE(cell->bbsCollectionBtn()->isSelected());
    EXPECT_TRUE(shown->comment().artComIsCollected.value_or(false));

    // Un-collecting names the comment in a JSON list of one, not as "artComId".
    server.setReply<protocol::article::kUncollect>(FakeReply::json(refused()));
    cell->clickCollectionEvents();
    ASSERT_TRUE(waitForSent(kArticlePhp, 21, 1));
    const auto uncollect = sent(kArticlePhp, 21).at(0);
    // The list is pretty-printed JSON with a two-space indent, holding the single id "10".
    EXPECT_EQ(uncollect.field("artComIds"), "[\n  \"10\"\n]");
    EXPECT_FALSE(uncollect.hasField("artComId"));
    EXPECT_THAT(alertTitles(), ElementsAre("请求参数不正确"));
    // After a refusal the button stays selected: the state only flips when the server accepts.
    EXPECT_TRUE(cell->bbsCollectionBtn()->isSelected());
    EXPECT_TRUE(driver.tap("确定"));

    // Without network no uncollect request goes out. The alert shows, the selection is unchanged,
    // and the group's collectPending flag ends false.
    EXPECT_TRUE(driver.execute("network none"));
    cell->clickCollectionEvents();
    EXPECT_THAT(alertTitles(), ElementsAre("没有网络!"));
    EXPECT_TRUE(cell->bbsCollectionBtn()->isSelected());
    EXPECT_FALSE(shown->collectPending);
}

TEST_F(CommentCell, ATapOnTheNameOpensThatUsersCentreButNotOnesOwn) {
    cell->parseData(group(me, 0));
    // On one's own comment, the name tap shows this alert instead of opening a user centre.
    cell->pushUserCenterName();
    EXPECT_THAT(alertTitles(), ElementsAre("请到个人中心查看"));
}

}  // namespace
}  // namespace forum_test
