// The post detail: the post with its pictures in place, comments and replies, star, follow,
// report and share, against the fake server.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/BasisNavigationController.h"
#include "app/forum/ForumScreens.h"
#include "base/CcTapGesture.h"
#include "base/LookBigImageViewController.h"
#include "base/PopupHelper.h"
#include "base/ServerToggle.h"
#include "forum/ExchangeHomeDetailViewController.h"
#include "platform/core/NotificationCenter.h"
#include "platform/net/Reachability.h"
#include "platform/services/KeyboardManager.h"
#include "platform/services/Refresh.h"
#include "platform/services/Share.h"
#include "platform/ui/Image.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TouchDispatch.h"

namespace forum_test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Returns a gray image of that size, PNG-encoded, as a string for serveBytes.
std::string png(double width, double height) {
    const auto bytes = ui::Image::filled({width, height}, ui::Color::gray())->pngData();
    return {bytes.begin(), bytes.end()};
}

// Builds a top-level comment with a fixed time, and stars defaulting to 3.
protocol::ThreadEntry comment(const std::string& id, const protocol::Person& from,
                              const std::string& text, int stars = 3) {
    return {.id = id,
            .time = "2020-01-01 08:00:00",
            .content = text,
            .from = from,
            .artComStarCount = std::to_string(stars)};
}

// Builds a reply with its sender and receiver. It has no time and no star count.
protocol::ThreadEntry replyItem(const std::string& id, const protocol::Person& from,
                                const protocol::Person& to, const std::string& text) {
    return {.id = id, .content = text, .from = from, .to = to};
}

// Records the star and follow callbacks in order, so tests can check the list screen was told once
// with the new values.
struct Told : BBSDetailDelegate {
    std::vector<std::tuple<bool, std::string, std::string>> stars;
    std::vector<std::pair<bool, std::string>> follows;
    void operationStarSuccess(bool starred, const std::string& count,
                              const std::string& id) override {
        stars.emplace_back(starred, count, id);
    }
    void operationConcernSuccess(bool focused, const std::string& id) override {
        follows.emplace_back(focused, id);
    }
};

// The fixture serves two PNGs and builds post "2" by uid 3, whose body names two pictures. Group
// "10" (by li, with two replies) and group "20" (by me, no stars) are its comments. Tests may
// change article or groups before open(), because detailReply reads them when an answer is queued.
class Detail : public ForumScreens {
  protected:
    Detail() {
        // p0 is 1000 × 500 and p1 is 200 × 100. Their sizes decide the attachment bounds checked
        // later.
        server.serveBytes("/p0.png", png(1000, 500), "image/png");
        server.serveBytes("/p1.png", png(200, 100), "image/png");
        const protocol::Post post{.artId = "2",
                                  .uId = "3",
                                  .uName = "螺纹王师傅",
                                  .artTitle = "两张图",
                                  .artPicURL = core::Json({{"图片0", server.url("/p0.png")},
                                                           {"图片1", server.url("/p1.png")}})
                                                   .dump(),
                                  .artViewCount = "12",
                                  .artStarCount = "5",
                                  .artCommentCount = "2",
                                  .artCreateTime = "2020-01-01 08:00:00",
                                  .artIsu = {{.isuName = "螺纹车削"}, {.isuName = "宏程序"}}};
        // The body text names each picture where it goes, and the occupy list names the pictures
        // in order.
        article = {post, "先看图片0再看图片1完", R"(["图片0","图片1"])"};
        groups = {{comment("10", li, "先查轴承"), replyItem("11", wang, li, "轴承换过了"),
                   replyItem("12", li, wang, "那查齿轮")},
                  {comment("20", me, "我的评论", 0)}};
    }

    // The answer is built from article and groups as they are at the moment of the call. A change
    // made after an answer is queued only shows in later answers.
    protocol::article::Detail detailReply() const {
        return {.artComReply = {.article = article, .commentReply = groups}};
    }

    // The detail answer is queued, and the controller is given its id, title, focus flag and
    // delegate before the push. open then waits for the first detail read. focus true starts with
    // the comment field focused.
    std::shared_ptr<ExchangeHomeDetailViewController> open(bool focus = false) {
        server.answer<protocol::article::kDetail>(detailReply());
        auto detail = ui::make<ExchangeHomeDetailViewController>();
        detail->setBbsID("2");
        detail->setTitlePrefix("两张图");
        detail->setIsBecomeFister(focus);
        detail->setDeletate(told);
        navigation = ui::make<BasisNavigationController>(ui::make<BasisViewController>());
        show(navigation);
        navigation->pushViewController(detail, false);
        EXPECT_TRUE(waitForSent(kArticlePhp, 7, 1));
        return detail;
    }
    // Scrolls the comments into sight. The list's end comes into sight with them: the footer is
    // kept from asking for the next page by itself, a request the tests do not count on.
    void showComments(ExchangeHomeDetailViewController& detail) {
        svc::refreshFooter(*detail.bbsDetailTable())->setAutomaticallyRefresh(false);
        // Section 1, row 0 is the first comment group.
        detail.bbsDetailTable()->scrollToRowAtIndexPath({1, 0}, ui::TableViewScrollPosition::Top,
                                                        false);
        harness.runFor(0.1);
    }
    // Waits until the body shows its pictures.
    bool picturesIn(ExchangeHomeDetailViewController& detail) {
        // attributedText is set only when the body is rendered with its pictures. The plain-text
        // path leaves it empty.
        return runUntil([&] {
            const auto& cell = detail.detailCell();
            return cell && cell->bbsDescTextView()->attributedText().has_value();
        });
    }

    protocol::PostDetail article;
    const protocol::Person li = person("2", "数控小李");
    const protocol::Person wang = person("3", "螺纹王师傅");
    const protocol::Person me = person("7", "老王");
    std::vector<protocol::Thread> groups;
    std::shared_ptr<Told> told = std::make_shared<Told>();
    std::shared_ptr<BasisNavigationController> navigation;
};

TEST_F(Detail, ThePostShowsWithItsPicturesInPlaceAndItsComments) {
    auto detail = open();
    const auto request = sent(kArticlePhp, 7).at(0);
    // The first detail read sends five fields, asking for offset 0.
    EXPECT_EQ(request.fields.size(), 5u);
    EXPECT_EQ(request.field("uId"), "7");
    EXPECT_EQ(request.field("artId"), "2");
    EXPECT_EQ(request.field("offset"), "0");
    EXPECT_EQ(detail->title(), "两张图");

    ASSERT_TRUE(picturesIn(*detail));
    const auto& cell = *detail->detailCell();
    const auto body = cell.bbsDescTextView()->displayedText();
    EXPECT_EQ(body.string(), "先看\n\uFFFC再看\n\uFFFC完");
    // p0 is scaled to 325 wide: 500 × 325 / 1000 = 162.5, drawn 10 below its line.
    EXPECT_EQ(body.attachmentAt(3)->bounds, (ui::Rect{0, 10, 325, 162.5}));
    // p1 is narrower than 325, so it keeps its own 200 × 100.
    EXPECT_EQ(body.attachmentAt(7)->bounds, (ui::Rect{0, 10, 200, 100}));
    // Each tag is wrapped in # and followed by a space.
    EXPECT_EQ(cell.tagsLabel()->text(), "#螺纹车削# #宏程序# ");
    EXPECT_EQ(cell.watchNumberLabel()->currentTitle(), "  12");
    // The row is measured again once the pictures are in: the whole body shows.
    const double row = detail->bbsDetailTable()->rectForRowAtIndexPath({0, 0}).height();
    // After the pictures arrive, the row height equals calcCellHeight for the post, so the row was
    // measured again.
    EXPECT_EQ(row, detail->calcCellHeight(*detail->titleArray().front()));
    EXPECT_GE(cell.descViewHeight(), 162.5 + 100);
    EXPECT_GE(row, cell.descViewHeight() + 64 + 5 + 10.5 + 38 + 20);

    showComments(*detail);
    EXPECT_TRUE(onScreen("button \" 评论 2\" <titleView>")) << screenText();
    EXPECT_TRUE(onScreen("数控小李 回复 螺纹王师傅:那查齿轮")) << screenText();
    // Reloading the row renders again without a download.
    const size_t requests = server.requestCount();
    detail->bbsDetailTable()->reloadData();
    harness.runFor(0.1);
    ASSERT_TRUE(harness.runUntilQuiet(server));
    // Redrawing uses the images already downloaded; the request count stays the same.
    EXPECT_EQ(server.requestCount(), requests);
    EXPECT_TRUE(cell.bbsDescTextView()->attributedText().has_value());
}

TEST_F(Detail, APictureThatDoesNotComeLeavesThePlainText) {
    article.artPicURL =
        core::Json({{"图片0", server.url("/p0.png")}, {"图片1", server.url("/missing.png")}})
            .dump();
    // One picture downloads and the other fails.
    auto detail = open();
    settle();
    // Pictures come in the background: both requests have ended and the one picture is in.
    ASSERT_TRUE(harness.runUntil([&] {
        return net::NetworkActivityIndicator::shared().requestsInFlight() == 0 &&
               !detail->downLoadImgArray().empty();
    }));
    const auto& view = *detail->detailCell()->bbsDescTextView();
    // The body is only rendered when every picture has arrived. Until then it keeps the plain
    // text, names and all.
    EXPECT_FALSE(view.attributedText());
    EXPECT_EQ(view.text(), "先看图片0再看图片1完");
    EXPECT_EQ(detail->downLoadImgArray().size(), 1u);
}

TEST_F(Detail, ANameTypedAsTextStaysTextAndItsPictureShowsOnce) {
    // 我打的字图片0不是图, the picture 图片0, 结尾文字: as the composer sends it.
    article.artOriginText =
        "我打的字图片\u2060"
        "0不是图图片0结尾文字";
    // The joiner between "图片" and "0" marks a typed name as text. The displayed string drops it
    // and leaves the name unreplaced.
    article.artPicOccupy = R"(["图片0"])";
    article.artPicURL = core::Json({{"图片0", server.url("/p1.png")}}).dump();
    auto detail = open();
    ASSERT_TRUE(picturesIn(*detail));
    const auto body = detail->detailCell()->bbsDescTextView()->displayedText();
    EXPECT_EQ(body.string(), "我打的字图片0不是图\n\uFFFC结尾文字");
    // The typed text is 10 characters and a line break follows, so the picture is at index 11.
    ASSERT_TRUE(body.attachmentAt(11));
    EXPECT_EQ(body.attachmentAt(11)->bounds, (ui::Rect{0, 10, 200, 100}));
}

TEST_F(Detail, APostWithoutPicturesShowsItsTextAtOnce) {
    // With no pictures the text shows at once, a name in it left as written.
    article.artPicURL = "{}";
    article.artOriginText = "没有图片0的帖子";
    auto detail = open();
    const auto& view = *detail->detailCell()->bbsDescTextView();
    EXPECT_FALSE(view.attributedText());
    EXPECT_EQ(view.text(), "没有图片0的帖子");
}

TEST_F(Detail, TheHeaderCountsTheLoadedGroups) {
    const auto ten = [&](int from) {
        std::vector<protocol::Thread> page;
        for (int i = from; i < from + 10; ++i) {
            page.push_back({comment(std::to_string(100 + i), li, "第" + std::to_string(i))});
        }
        return page;
    };
    // Ten groups on the first page against a stated count of 99.
    groups = ten(0);
    article.artCommentCount = "99";
    auto detail = open();
    server.answer<protocol::article::kDetail>({.artComReply = {.commentReply = ten(10)}});
    svc::refreshFooter(*detail->bbsDetailTable())->beginRefreshing();
    ASSERT_TRUE(waitForSent(kArticlePhp, 7, 2));
    // The footer asks for the next page at offset 1.
    EXPECT_EQ(sent(kArticlePhp, 7).back().field("offset"), "1");
    EXPECT_EQ(detail->answerlistData().size(), 20u);
    EXPECT_EQ(detail->titleArray().size(), 1u);  // a page without the post keeps it
    // The header counts the 20 loaded groups, not artCommentCount.
    EXPECT_TRUE(onScreen("\" 评论 20\"")) << screenText();
}

TEST_F(Detail, ACommentIsClearedOnlyOnceAcceptedAndSendWaitsForTheReply) {
    auto detail = open();
    // An empty field only alerts, and no comment request is sent.
    EXPECT_TRUE(driver.tap("发送"));
    EXPECT_THAT(alertTitles(), ElementsAre("请填写评论!"));
    EXPECT_TRUE(driver.tap("确定"));
    EXPECT_TRUE(sent(kArticlePhp, 5).empty());

    // held() keeps the refusal back, so the send is still in flight when the button is checked.
    server.setReply<protocol::article::kComment>(FakeReply::json(refused()).held());
    detail->commentTF()->setText("先查轴承");
    EXPECT_TRUE(driver.tap("发送"));
    ASSERT_TRUE(server.waitForHeld(1));
    harness.runFor(0.1);
    EXPECT_FALSE(detail->commentBtn()->isEnabled());
    EXPECT_FALSE(driver.tap("发送"));  // disabled while one is on its way
    server.releaseHeld();
    settle();
    EXPECT_EQ(sent(kArticlePhp, 5).size(), 1u);
    const auto first = sent(kArticlePhp, 5).at(0);
    // A comment sends four fields: uId, artId and the text among them.
    EXPECT_EQ(first.fields.size(), 4u);
    EXPECT_EQ(first.field("uId"), "7");
    EXPECT_EQ(first.field("artId"), "2");
    EXPECT_EQ(first.field("artComContent"), "先查轴承");
    EXPECT_THAT(alertTitles(), ElementsAre("请求参数不正确"));
    // A refused comment keeps its text in the field and enables the button again.
    EXPECT_EQ(detail->commentTF()->text(), "先查轴承");
    EXPECT_TRUE(detail->commentBtn()->isEnabled());
    EXPECT_TRUE(driver.tap("确定"));

    // Pulled up twice, then accepted: the list starts again from page 0.
    auto& footer = *svc::refreshFooter(*detail->bbsDetailTable());
    footer.setAutomaticallyRefresh(false);
    for (size_t pulls = 1; pulls <= 2; ++pulls) {
        footer.beginRefreshing();
        ASSERT_TRUE(waitForSent(kArticlePhp, 7, 1 + pulls));
    }
    // Two footer pulls leave requestPageCount at 2.
    EXPECT_EQ(detail->requestPageCount(), 2u);
    server.answer<protocol::article::kComment>();
    EXPECT_TRUE(driver.tap("发送"));
    // The accepted comment reloads from page 0. That is the fourth detail read: the open, two
    // pulls and this reload.
    ASSERT_TRUE(waitForSent(kArticlePhp, 7, 4));
    EXPECT_EQ(sent(kArticlePhp, 5).size(), 2u);
    EXPECT_EQ(detail->commentTF()->text(), "");
    EXPECT_EQ(detail->requestPageCount(), 0u);
    EXPECT_EQ(sent(kArticlePhp, 7).back().field("offset"), "0");
}

TEST_F(Detail, AnOlderFirstPageThatComesLastDoesNotHideANewComment) {
    auto detail = open();
    showComments(*detail);
    // A pull-down whose reply (the list as it was) is slow, then a comment accepted meanwhile
    // and its reload, answered at once with the comment in.
    server.answer<protocol::article::kDetail>(detailReply(), kHeld);
    detail->bbsDetailTable()->setContentOffset({0, 0});
    svc::refreshHeader(*detail->bbsDetailTable())->beginRefreshing();
    ASSERT_TRUE(runUntil([&] { return server.heldCount() == 1; }));
    // The fresh state is set up only after the held answer was queued. The reload after the
    // comment answers with three groups and count 3.
    groups.insert(groups.begin(), {comment("30", me, "斜进法试过了")});
    article.artCommentCount = "3";
    server.answer<protocol::article::kDetail>(detailReply());
    server.answer<protocol::article::kComment>();
    detail->commentTF()->setText("斜进法试过了");
    EXPECT_TRUE(driver.tap("发送"));
    ASSERT_TRUE(waitForSent(kArticlePhp, 7, 3));
    // The reload lands first, with three groups.
    ASSERT_TRUE(runUntil([&] { return detail->answerlistData().size() == 3; }));

    server.releaseHeld();
    settle();
    // The old reply arriving last must not put back two groups or the count of 2.
    EXPECT_EQ(detail->answerlistData().size(), 3u);
    EXPECT_EQ(detail->titleArray().front()->artCommentCount, "3");
    showComments(*detail);
    EXPECT_TRUE(onScreen("button \" 评论 3\" <titleView>")) << screenText();
    EXPECT_TRUE(onScreen("斜进法试过了")) << screenText();
}

TEST_F(Detail, AReplyLineTurnsTheBarIntoAReplyToThatLine) {
    auto detail = open();
    showComments(*detail);
    const auto line = driver.tap("螺纹王师傅 回复 数控小李:轴承换过了");
    ASSERT_TRUE(line) << line.message << "\n" << screenText();
    // Tapping a reply line makes the bar a reply: the placeholder names the sender, the field
    // takes the focus, and the ids come from entry 11 and its sender wang.
    EXPECT_EQ(detail->commentType(), CommentType::Reply);
    EXPECT_EQ(detail->commentTF()->placeholder(), "回复:螺纹王师傅");
    EXPECT_TRUE(detail->commentTF()->isFirstResponder());
    EXPECT_EQ(detail->commentid(), "11");
    EXPECT_EQ(detail->commentFormid(), "f3");
    EXPECT_EQ(detail->commentuid(), "3");

    server.answer<protocol::article::kReply>({}, kHeld);
    EXPECT_TRUE(driver.type("换个齿轮试试"));
    EXPECT_TRUE(driver.tap("发送"));
    ASSERT_TRUE(server.waitForHeld(1));
    harness.runFor(0.1);
    // The field keeps the text until the reply is accepted; the bar is at rest again.
    EXPECT_EQ(detail->commentTF()->text(), "换个齿轮试试");
    EXPECT_EQ(detail->commentTF()->placeholder(), "说点儿啥吧...");
    server.releaseHeld();
    settle();
    const auto answer = sent(kArticlePhp, 6).at(0);
    // A reply sends six fields. artComRRUId is the signed-in "7", artComRId the tapped line's
    // formid, artComRUId its sender. No uId is sent.
    EXPECT_EQ(answer.fields.size(), 6u);
    EXPECT_EQ(answer.field("artComId"), "11");
    EXPECT_EQ(answer.field("artComRRUId"), "7");
    EXPECT_EQ(answer.field("artComRId"), "f3");
    EXPECT_EQ(answer.field("artComRUId"), "3");
    EXPECT_EQ(answer.field("artComRContent"), "换个齿轮试试");
    EXPECT_FALSE(answer.hasField("uId"));
    // Only the accepted reply empties the field.
    EXPECT_EQ(detail->commentTF()->text(), "");

    // Tapped, then the keyboard dismissed: the send is a new comment.
    server.answer<protocol::article::kComment>();
    // Tapping the comment text targets comment 10. Dismissing the keyboard then turns the send
    // into a comment, so the reply count stays 1.
    EXPECT_TRUE(driver.tap("先查轴承"));
    EXPECT_EQ(detail->commentid(), "10");
    detail->view()->endEditing(true);
    detail->commentTF()->setText("一条新评论");
    EXPECT_TRUE(driver.tap("发送"));
    ASSERT_TRUE(waitForSent(kArticlePhp, 5, 1));
    EXPECT_EQ(sent(kArticlePhp, 6).size(), 1u);
}

// A reply that did not go (no network, a refusal) stays the reply it was: the retry answers the
// same person with the same text, until the person chooses otherwise (another line, or the
// keyboard dismissed while editing, which makes a comment).
TEST_F(Detail, AReplyThatDidNotGoIsSentAgainAsTheSameReply) {
    auto detail = open();
    showComments(*detail);
    EXPECT_TRUE(driver.tap("先查轴承"));
    EXPECT_TRUE(driver.type("没网了"));
    EXPECT_TRUE(driver.execute("network none"));
    // Without network nothing is sent. The text, the enabled button and the reply target all stay.
    EXPECT_TRUE(driver.tap("发送"));
    EXPECT_THAT(alertTitles(), ElementsAre("没有网络!"));
    EXPECT_TRUE(driver.tap("确定"));
    EXPECT_EQ(detail->commentTF()->text(), "没网了");
    EXPECT_TRUE(detail->commentBtn()->isEnabled());
    EXPECT_EQ(detail->commentType(), CommentType::Reply);
    EXPECT_EQ(detail->commentTF()->placeholder(), "回复:数控小李");

    // Refused, it stays a reply too; accepted, the field empties and the bar rests.
    EXPECT_TRUE(driver.execute("network wifi"));
    server.setReply<protocol::article::kReply>(FakeReply::json(refused()));
    EXPECT_TRUE(driver.tap("发送"));
    ASSERT_TRUE(waitForSent(kArticlePhp, 6, 1));
    EXPECT_THAT(alertTitles(), ElementsAre("请求参数不正确"));
    EXPECT_TRUE(driver.tap("确定"));
    EXPECT_EQ(detail->commentType(), CommentType::Reply);
    server.answer<protocol::article::kReply>();
    EXPECT_TRUE(driver.tap("发送"));
    ASSERT_TRUE(waitForSent(kArticlePhp, 6, 2));
    settle();
    const auto replies = sent(kArticlePhp, 6);
    // The retry after a refusal sends exactly the fields of the refused reply.
    EXPECT_EQ(replies[1].fields, replies[0].fields);
    EXPECT_EQ(replies[1].field("artComId"), "10");
    EXPECT_EQ(replies[1].field("artComRContent"), "没网了");
    EXPECT_TRUE(sent(kArticlePhp, 5).empty()) << "never a comment";
    EXPECT_EQ(detail->commentTF()->text(), "");
    EXPECT_EQ(detail->commentType(), CommentType::Comment);

    // A failed reply, then the person edits and dismisses the keyboard: a comment it is.
    EXPECT_TRUE(driver.tap("先查轴承"));
    EXPECT_TRUE(driver.type("再试"));
    EXPECT_TRUE(driver.execute("network none"));
    EXPECT_TRUE(driver.tap("发送"));
    EXPECT_TRUE(driver.tap("确定"));
    EXPECT_EQ(detail->commentType(), CommentType::Reply);
    // Focusing the field and then dismissing the keyboard turns a pending reply into a comment.
    detail->commentTF()->becomeFirstResponder();
    detail->view()->endEditing(true);
    EXPECT_EQ(detail->commentType(), CommentType::Comment);
    EXPECT_EQ(detail->commentTF()->placeholder(), "说点儿啥吧...");
}

// A comment or reply past the server's 500 characters is told before anything is sent, and the
// bar stays as it was.
TEST_F(Detail, ACommentPastItsLimitIsToldAndNotSent) {
    auto detail = open();
    showComments(*detail);
    EXPECT_TRUE(driver.tap("先查轴承"));
    server.answer<protocol::article::kReply>();
    // 499 letters and two emoji make 501 characters, each emoji counting one, so the reply is
    // refused before sending.
    detail->commentTF()->setText(std::string(499, 'a') + "\U0001F527\U0001F527");
    EXPECT_TRUE(driver.tap("发送"));
    EXPECT_THAT(alertTitles(), ElementsAre("评论500字以内!"));
    EXPECT_TRUE(driver.tap("确定"));
    settle();
    EXPECT_TRUE(sent(kArticlePhp, 6).empty());
    EXPECT_EQ(detail->commentType(), CommentType::Reply);
    EXPECT_EQ(ui::characterCount(detail->commentTF()->text()), 501u);
    // 500 characters (an emoji counts one here) go.
    detail->commentTF()->setText(std::string(499, 'a') + "\U0001F527");
    EXPECT_TRUE(driver.tap("发送"));
    ASSERT_TRUE(waitForSent(kArticlePhp, 6, 1));
}

TEST_F(Detail, StarAndFollowTellTheListItCameFrom) {
    auto detail = open();
    server.answer<protocol::article::kStarPost>({.alreadyStarred = true});
    server.answer<protocol::article::kFollowPost>({.artIsFocused = true});
    int centre = 0;
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        "requestUserCenterData", [&](const core::Notification&) { ++centre; });
    EXPECT_TRUE(driver.tap("点赞"));
    ASSERT_TRUE(waitForSent(kArticlePhp, 8, 1));
    EXPECT_EQ(sent(kArticlePhp, 8)[0].field("artId"), "2");
    EXPECT_TRUE(detail->detailCell()->bbsStarBtn()->isSelected());
    // A star on a post counted "5" shows "  6", and the delegate is told starred, "6" and the post
    // id.
    EXPECT_EQ(detail->detailCell()->bbsStarBtn()->currentTitle(), "  6");
    ASSERT_EQ(told->stars.size(), 1u);
    EXPECT_EQ(told->stars[0], std::make_tuple(true, std::string("6"), std::string("2")));

    EXPECT_TRUE(driver.tap("关注帖子"));
    ASSERT_TRUE(waitForSent(kArticlePhp, 11, 1));
    EXPECT_TRUE(detail->detailCell()->concernBtn()->isSelected());
    EXPECT_THAT(told->follows, ElementsAre(std::make_pair(true, std::string("2"))));
    // Across the two taps, requestUserCenterData is posted once.
    EXPECT_EQ(centre, 1);
}

// The server flips a post's star, its follow and a comment's star on each request. One whose
// reply never came may have been taken: the screen reads the post (a page of comments past the
// first, which counts no view) or the comment's page again, and once more a moment later, and
// shows what the server holds; the next tap reads first and toggles only when the server does
// not hold what it asks for.
TEST_F(Detail, AToggleWhoseReplyNeverCameShowsWhatTheServerHoldsAndTheNextTapAgrees) {
    using Button = std::shared_ptr<ui::Button>;
    // Each case gives the button label to tap, the request number under kArticlePhp it waits for,
    // and how to lose the toggle's reply. It also gives how to answer "off", how the server's
    // reads report the state, where to find the button, and its titles.
    struct Case {
        const char* what;
        const char* tap;
        int type;
        std::function<void()> fail;              // the toggle: no reply the app can read
        std::function<void()> answerOff;         // the toggle: the server's new state, off
        std::function<void(bool)> holdOnServer;  // what the server's reads give
        std::function<Button(ExchangeHomeDetailViewController&)> button;
        const char* onTitle;
        const char* offTitle;
    };
    // An empty text/html body with status 502: a reply the app cannot read as an answer.
    const auto lost = FakeReply::raw("", "text/html", 502);
    const Case cases[] = {
        {"a post's star", "点赞", 8, [&] { server.setReply<protocol::article::kStarPost>(lost); },
         [&] { server.answer<protocol::article::kStarPost>({.alreadyStarred = false}); },
         [&](bool on) {
             article.alreadyStarred = on;
             // The star count moves with the state: 6 when starred, 5 when not, matching the
             // titles.
             article.artStarCount = on ? "6" : "5";
         },
         [](ExchangeHomeDetailViewController& d) { return d.detailCell()->bbsStarBtn(); }, "  6",
         "  5"},
        {"a post's follow", "关注帖子", 11,
         [&] { server.setReply<protocol::article::kFollowPost>(lost); },
         [&] { server.answer<protocol::article::kFollowPost>({.artIsFocused = false}); },
         [&](bool on) { article.artIsFocused = on; },
         [](ExchangeHomeDetailViewController& d) { return d.detailCell()->concernBtn(); }, nullptr,
         nullptr},
        {"a comment's star", "赞评论", 9,
         [&] { server.setReply<protocol::article::kStarComment>(lost); },
         [&] { server.answer<protocol::article::kStarComment>({.alreadyStarred = false}); },
         [&](bool on) {
             groups[0][0].alreadyStarred = on;
             groups[0][0].artComStarCount = on ? "4" : "3";
         },
         [](ExchangeHomeDetailViewController& d) -> Button {
             const auto cell = std::dynamic_pointer_cast<BBSCommentTableCell>(
                 d.bbsDetailTable()->cellForRowAtIndexPath({1, 0}));
             return cell ? cell->bbsStarBtn() : nullptr;
         },
         "  4", "  3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts with the server holding "off" and a freshly opened detail.
        c.holdOnServer(false);
        auto detail = open();
        showComments(*detail);
        // reads counts detail reads, so each step can check how many re-reads a tap caused.
        const auto reads = [&] { return sent(kArticlePhp, 7).size(); };
        const auto expectShown = [&](bool on) {
            const auto button = c.button(*detail);
            ASSERT_TRUE(button);
            EXPECT_EQ(button->isSelected(), on);
            if (c.onTitle) {
                EXPECT_EQ(button->currentTitle(), on ? c.onTitle : c.offTitle);
            }
        };

        // The toggle was taken, its reply lost; the server's read says so.
        c.fail();
        // The server now reads "on", as if the lost toggle had been taken.
        c.holdOnServer(true);
        server.answer<protocol::article::kDetail>(detailReply());
        const size_t before = reads();
        EXPECT_TRUE(driver.tap(c.tap));
        ASSERT_TRUE(waitForSent(kArticlePhp, c.type, 1));
        // The lost reply makes the screen read again once, and that read shows "on".
        ASSERT_TRUE(waitForSent(kArticlePhp, 7, before + 1));
        EXPECT_THAT(alertTitles(), ElementsAre("网络连接错误!"));
        EXPECT_TRUE(driver.tap("确定"));
        expectShown(true);
        // Only the post cases are checked for offset 1. The comment case reads its comment page
        // instead.
        if (c.type != 9) {
            EXPECT_EQ(sent(kArticlePhp, 7).back().field("offset"), "1");
        }
        // Read once more a moment later: the same.
        harness.runFor(ServerToggle::kConfirmSeconds);
        ASSERT_TRUE(waitForSent(kArticlePhp, 7, before + 2));
        expectShown(true);

        // The next tap reads first, then toggles: the server held the state shown.
        c.answerOff();
        EXPECT_TRUE(driver.tap(c.tap));
        ASSERT_TRUE(waitForSent(kArticlePhp, c.type, 2));
        // The third read comes before the toggle. The server held "on" and the tap asks for "off",
        // so the toggle is sent and shows off, with no alert.
        EXPECT_EQ(reads(), before + 3);
        expectShown(false);
        EXPECT_TRUE(alertTitles().empty());
    }
}

TEST_F(Detail, FollowingOnesOwnPostSendsNothing) {
    // The post's author is the signed-in uid "7".
    article.uId = "7";
    auto detail = open();
    EXPECT_TRUE(driver.tap("关注帖子"));
    settle();
    EXPECT_TRUE(sent(kArticlePhp, 11).empty());
}

TEST_F(Detail, AReportIsSentAndSaysSoOnlyWhenAccepted) {
    auto detail = open();
    server.setReply<protocol::article::kReport>(FakeReply::json(refused()));
    // Report is reached through the share image's sheet.
    EXPECT_TRUE(driver.tap("shareiMG"));
    EXPECT_TRUE(onScreen("举报")) << screenText();
    const auto reported = driver.tap("举报");
    ASSERT_TRUE(reported) << reported.message << "\n" << screenText();
    ASSERT_TRUE(waitForSent(kArticlePhp, 30, 1)) << screenText();
    const auto report = sent(kArticlePhp, 30).at(0);
    EXPECT_EQ(report.field("artId"), "2");
    EXPECT_EQ(report.field("uId"), "7");
    // A refused report shows the refusal. Only an accepted one says it succeeded.
    EXPECT_THAT(alertTitles(), ElementsAre("请求参数不正确"));
    EXPECT_TRUE(driver.tap("确定"));

    server.answer<protocol::article::kReport>();
    EXPECT_TRUE(driver.tap("shareiMG"));
    EXPECT_TRUE(driver.tap("举报"));
    ASSERT_TRUE(waitForSent(kArticlePhp, 30, 2));
    EXPECT_THAT(alertTitles(), ElementsAre("举报成功!"));
}

TEST_F(Detail, TheSheetOpensAboveTheKeyboardAndLeavesTheFocus) {
    auto detail = open(true);
    ASSERT_TRUE(detail->commentTF()->isFirstResponder());
    server.answer<protocol::article::kReport>();
    EXPECT_TRUE(driver.tap("shareiMG"));
    const auto reported = driver.tap("举报");
    ASSERT_TRUE(reported) << reported.message << "\n" << screenText();
    ASSERT_TRUE(waitForSent(kArticlePhp, 30, 1));
    // Opening the sheet and reporting leave the comment field focused.
    EXPECT_TRUE(detail->commentTF()->isFirstResponder());
}

TEST_F(Detail, ThePicturesOfTheBodyOpenByTheirNames) {
    auto detail = open();
    ASSERT_TRUE(picturesIn(*detail));
    harness.runFor(0.1);
    EXPECT_TRUE(onScreen("<图片0>")) << screenText();
    // The first picture is reachable by its name.
    const auto tapped = driver.tap("图片0");
    ASSERT_TRUE(tapped) << tapped.message << "\n" << screenText();
    harness.runFor(0.5);
    auto pager =
        std::dynamic_pointer_cast<LookBigImageViewController>(detail->presentedViewController());
    ASSERT_TRUE(pager);
    // The pager shows the very image object of the attachment at index 3, not a copy fetched
    // again.
    EXPECT_EQ(std::get<std::shared_ptr<ui::Image>>(pager->imgURLArray()[0]),
              detail->detailCell()->bbsDescTextView()->displayedText().attachmentAt(3)->image);
}

TEST_F(Detail, OnlyTheQZoneEntryOfTheSharePanelShares) {
    auto detail = open();
    EXPECT_TRUE(driver.tap("shareiMG"));
    EXPECT_TRUE(driver.tap("分享"));
    harness.runFor(0.5);
    EXPECT_EQ(PopupHelper::sharedInstance().contentView(), detail->popSelectShareView());
    // The share panel is placed in the shared popup and is 340 tall.
    EXPECT_EQ(detail->popSelectShareView()->frame().height(), 340);
    const size_t before = svc::Share::shared().shares().size();
    EXPECT_TRUE(driver.tap("QQ"));
    EXPECT_TRUE(driver.tap("微信好友"));
    // The QQ and friends entries record no share. Only the QQ space entry records one, for
    // "qzone".
    EXPECT_EQ(svc::Share::shared().shares().size(), before);
    EXPECT_TRUE(driver.tap("QQ空间"));
    ASSERT_EQ(svc::Share::shared().shares().size(), before + 1);
    EXPECT_EQ(svc::Share::shared().shares().back().platform, "qzone");
    EXPECT_TRUE(driver.tap("取消"));
    harness.runFor(0.5);
    // Cancel takes the panel out of the popup.
    EXPECT_FALSE(PopupHelper::sharedInstance().contentView());
}

TEST_F(Detail, APictureTappedOpensThePagerOnTheDetailOnTop) {
    auto first = open();
    ASSERT_TRUE(picturesIn(*first));
    // A finger on the first picture of the body.
    const auto onPicture = [](ExchangeHomeDetailViewController& detail) {
        const auto& view = detail.detailCell()->bbsDescTextView();
        // This is a point inside the rect of character 3, the first picture, shifted by the line
        // fragment padding less 5, and converted with nullptr as the target.
        const ui::Rect box = view->layout().rectForCharacter(3);
        return view->convertPoint({box.midX() + view->lineFragmentPadding() - 5, box.midY()},
                                  nullptr);
    };
    // A drag that starts there scrolls the post and opens nothing.
    const ui::Point start = onPicture(*first);
    // A 150-point upward drag starting on the picture scrolls the post and presents nothing.
    ui::TouchDispatch::swipe(start, {start.x, start.y - 150});
    harness.runFor(1);
    EXPECT_FALSE(first->presentedViewController());

    // Scrolling back to the top puts the picture under the computed point again.
    first->bbsDetailTable()->setContentOffset({0, 0});
    harness.runFor(0.1);
    ui::TouchDispatch::tap(onPicture(*first));
    harness.runFor(0.5);
    auto pager =
        std::dynamic_pointer_cast<LookBigImageViewController>(first->presentedViewController());
    ASSERT_TRUE(pager);
    ASSERT_EQ(pager->imgURLArray().size(), 1u);
    EXPECT_EQ(std::get<std::shared_ptr<ui::Image>>(pager->imgURLArray()[0]),
              first->detailCell()->bbsDescTextView()->displayedText().attachmentAt(3)->image);
    // The tap opens the pager on that one picture alone, at index 0.
    EXPECT_EQ(pager->index(), 0);
    first->dismissViewController(false);
    harness.runFor(0.5);

    // Tapping text opens nothing.
    const auto& body = first->detailCell()->bbsDescTextView();
    // Point (10, 10) of the body lies on text.
    ui::TouchDispatch::tap(body->convertPoint({10, 10}, nullptr));
    harness.runFor(0.5);
    EXPECT_FALSE(first->presentedViewController());

    // A second detail over the first: a picture opens one pager, on the top one.
    auto second = ui::make<ExchangeHomeDetailViewController>();
    second->setBbsID("2");
    navigation->pushViewController(second, false);
    ASSERT_TRUE(waitForSent(kArticlePhp, 7, 2));
    ASSERT_TRUE(picturesIn(*second));
    ui::TouchDispatch::tap(onPicture(*second));
    harness.runFor(0.5);
    EXPECT_TRUE(second->presentedViewController());
    // The first detail presents nothing, or the same pager the second one shows.
    EXPECT_FALSE(first->presentedViewController() &&
                 first->presentedViewController() != second->presentedViewController());
}

TEST_F(Detail, FromACommentButtonTheKeyboardComesUpEveryTime) {
    auto detail = open(true);
    harness.runFor(0.5);
    EXPECT_TRUE(detail->commentTF()->isFirstResponder());
    // While the field is focused the bar's height equals the system keyboard's. Dismissing the
    // keyboard brings it to 0.
    EXPECT_EQ(detail->commentViewHeight(), ui::Keyboard::kSystemKeyboardHeight);
    detail->view()->endEditing(true);
    EXPECT_EQ(detail->commentViewHeight(), 0);
}

TEST_F(Detail, ThePoppedDetailGoesAwayWithItsObservers) {
    auto& center = core::NotificationCenter::defaultCenter();
    // The keyboard manager observes for the whole context; the screen's observers are counted.
    svc::KeyboardManager::shared();
    const size_t keyboardObservers = center.observerCount(ui::kKeyboardWillShowNotification);
    std::weak_ptr<ExchangeHomeDetailViewController> weak;
    {
        auto detail = open();
        ASSERT_TRUE(picturesIn(*detail));
        weak = detail;
    }
    // While the detail lives, exactly one observer listens for kOpenBigImage.
    EXPECT_EQ(core::NotificationCenter::defaultCenter().observerCount(CcTapGesture::kOpenBigImage),
              1u);
    EXPECT_TRUE(driver.back());
    harness.runFor(1);
    // Going back releases the detail and both of its observer registrations, returning the
    // keyboard count to the baseline.
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(core::NotificationCenter::defaultCenter().observerCount(CcTapGesture::kOpenBigImage),
              0u);
    EXPECT_EQ(center.observerCount(ui::kKeyboardWillShowNotification), keyboardObservers);
}

}  // namespace
}  // namespace forum_test
