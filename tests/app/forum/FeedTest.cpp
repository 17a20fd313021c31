// The forum's recommended and followed lists against the fake server.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "app/BasisNavigationController.h"
#include "app/forum/ForumScreens.h"
#include "base/BasisWebViewController.h"
#include "base/LookBigImageViewController.h"
#include "forum/ExchangeConcernViewController.h"
#include "forum/ExchangeHomeDetailViewController.h"
#include "forum/ExchangeRecommendViewController.h"
#include "forum/NewBBSViewController.h"
#include "platform/core/NotificationCenter.h"
#include "platform/services/Refresh.h"
#include "platform/ui/NavigationController.h"

namespace forum_test {
namespace {

using testing::ElementsAre;

// The "机械圈" root in a navigation stack, on the fake server.
class Feed : public ForumScreens {
  protected:
    // Before any test opens a screen, the fixture constructor serves an HTML page and queues
    // replies for the banner, the recommended list and the followed list, so the requests open()
    // triggers find answers. Tests that need a different first page re-answer before calling
    // open(). The banner's siWWWUrl points at the served page, which the banner-tap test later
    // expects as the web view's URL.
    Feed() {
        server.serveBytes("/page.html", "<html><head><title>安全规程</title></head></html>",
                          "text/html");
        server.answer<protocol::manage::kBanner>(
            {.scrollImg = {{.siUrl = "http://127.0.0.1:9/b.png",
                            .siWWWUrl = server.url("/page.html"),
                            .siTitle = "安全规程"}}});
        server.answer<protocol::article::kRecommended>(
            postPage({postEntry("1", "第一帖"), postEntry("2", "第二帖")}));
        server.answer<protocol::article::kFollowed>(
            postPage({postEntry("5", "关注的帖", 1, "4", true)}));
    }

    // Builds the recommended root inside a BasisNavigationController and keeps that controller in
    // the fixture, so tests can read its top or presented controller. It shows the stack and waits
    // for the first list request. EXPECT rather than ASSERT lets the test continue and report its
    // own failures if that request never comes.
    std::shared_ptr<ExchangeRecommendViewController> open() {
        auto root = ui::make<ExchangeRecommendViewController>();
        navigation = ui::make<BasisNavigationController>(root);
        show(navigation);
        EXPECT_TRUE(waitForSent(kArticlePhp, 10, 1));
        return root;
    }
    // Both helpers start the table's header or footer refresh control directly, which reaches the
    // controller's reload or next-page path without simulating a drag.
    void pullDown(ui::TableView& table) { svc::refreshHeader(table)->beginRefreshing(); }
    void pullUp(ui::TableView& table) { svc::refreshFooter(table)->beginRefreshing(); }
    // Keeps the records' order, so ElementsAre checks both the content and the position of every
    // row.
    std::vector<std::string> titles(const forum::PostRecords& records) {
        std::vector<std::string> out;
        for (const auto& post : records) {
            out.push_back(post->artTitle);
        }
        return out;
    }

    // Keeps the stack alive for the whole test; the teardown test resets it so the screens can be
    // released.
    std::shared_ptr<BasisNavigationController> navigation;
};

TEST_F(Feed, TheListAsksForItsBannerAndFirstPageAndShowsThem) {
    auto root = open();
    // The banner request carries exactly one field, type "3"; ElementsAre fails if any other field
    // is added.
    const auto banner = sent(kManagePhp, 3).at(0);
    EXPECT_THAT(banner.fields, ElementsAre(testing::Pair("type", "3")));
    const auto first = sent(kArticlePhp, 10).at(0);
    // Four fields are sent, and three are pinned below; the count guards against fields being
    // added or dropped.
    ASSERT_EQ(first.fields.size(), 4u);
    // The same "7" is the author id that the own-post test gives its post, which is what makes
    // that post the user's own.
    EXPECT_EQ(first.field("uId"), "7");
    EXPECT_EQ(first.field("offset"), "0");
    // The time flag has a four-digit year and seconds, then three millisecond digits joined by a
    // colon rather than a dot. The actual value is streamed on failure.
    EXPECT_TRUE(std::regex_match(first.field("timeFlg"),
                                 std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3})")))
        << first.field("timeFlg");

    EXPECT_THAT(titles(root->tableDataArray()), ElementsAre("第一帖", "第二帖"));
    EXPECT_TRUE(onScreen("第一帖")) << screenText();
    EXPECT_TRUE(onScreen("banner 1/1 \"安全规程\"")) << screenText();
    // The header height is 8 above the banner + 142 banner height + 8 below = 158, which matches
    // the cycle view's frame at y 8 with height 142.
    EXPECT_EQ(root->BBSTable()->tableHeaderView()->frame().height(), 158);
    EXPECT_EQ(root->cycleScrollView()->frame(), (ui::Rect{8, 8, 359, 142}));
    // With the single banner image served here, the page control stays hidden and the screen reads
    // "banner 1/1".
    EXPECT_TRUE(root->cycleScrollView()->pageControl()->isHidden());
    EXPECT_EQ(root->cycleScrollView()->autoScrollTimeInterval(), 5);
}

TEST_F(Feed, PagesCountOnceTheyComeEvenEmptyAndAPullDownStartsAgain) {
    auto root = open();
    // From here on the recommended list answers with no posts, so each further page leaves the
    // rows as they are.
    server.answer<protocol::article::kRecommended>();
    // Trace: each pull-up sends offset = pages counted + 1, so the requests carry 1, 2 and 3. The
    // count rises even though every reply is empty.
    for (int i = 1; i <= 3; ++i) {
        pullUp(*root->BBSTable());
        ASSERT_TRUE(waitForSent(kArticlePhp, 10, 1 + i));
        EXPECT_EQ(sent(kArticlePhp, 10).back().field("offset"), std::to_string(i));
    }
    EXPECT_EQ(root->requestPageCount(), 3u);
    EXPECT_THAT(titles(root->tableDataArray()), ElementsAre("第一帖", "第二帖"));

    // The pull-down sends offset 0, sets the count back to 0 and replaces the rows rather than
    // appending to them.
    server.answer<protocol::article::kRecommended>(postPage({postEntry("3", "新帖")}));
    pullDown(*root->BBSTable());
    ASSERT_TRUE(waitForSent(kArticlePhp, 10, 5));
    EXPECT_EQ(sent(kArticlePhp, 10).back().field("offset"), "0");
    EXPECT_EQ(root->requestPageCount(), 0u);
    EXPECT_THAT(titles(root->tableDataArray()), ElementsAre("新帖"));

    // A failed page leaves the list and the page read: the next pull-up asks for it again.
    server.setReply<protocol::article::kRecommended>(FakeReply::json(refused()));
    pullUp(*root->BBSTable());
    ASSERT_TRUE(waitForSent(kArticlePhp, 10, 6));
    // The refused reply leaves the count at 0, so the retry below is sent with offset 0 + 1 = 1.
    EXPECT_EQ(root->requestPageCount(), 0u);
    EXPECT_THAT(titles(root->tableDataArray()), ElementsAre("新帖"));
    // The refusal shows an alert titled with the server's message instead of changing the list.
    EXPECT_THAT(alertTitles(), ElementsAre("请求参数不正确"));
    server.answer<protocol::article::kRecommended>(postPage({postEntry("4", "旧帖")}));
    pullUp(*root->BBSTable());
    ASSERT_TRUE(waitForSent(kArticlePhp, 10, 7));
    EXPECT_EQ(sent(kArticlePhp, 10).back().field("offset"), "1");
    // A successful page is appended after the existing rows.
    EXPECT_THAT(titles(root->tableDataArray()), ElementsAre("新帖", "旧帖"));
}

TEST_F(Feed, EachSwipeUpAtTheEndAsksForOnePage) {
    std::vector<protocol::Post> posts;
    for (int i = 1; i <= 8; ++i) {
        posts.push_back(postEntry(std::to_string(i), "帖" + std::to_string(i)));
    }
    // Eight posts are used so that the swipe loop below has rows to travel through before the end
    // of the list shows.
    server.answer<protocol::article::kRecommended>(postPage(posts));
    auto root = open();
    // Later pages come back empty, so the end of the list stays in view and every further swipe
    // reaches it again.
    server.answer<protocol::article::kRecommended>();
    // Swipes until the list's end shows: from then on each one is one pull-up.
    for (int i = 0; i < 10 && sent(kArticlePhp, 10).size() == 1; ++i) {
        ASSERT_TRUE(driver.swipe(driver::SwipeDirection::Up));
        settle();
    }
    // The swipes that first reached the end fired exactly one pull-up, not one per swipe.
    ASSERT_EQ(sent(kArticlePhp, 10).size(), 2u);
    // Two more swipes give two more requests, so the offsets run 0 to 3 and three pages are
    // counted.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(driver.swipe(driver::SwipeDirection::Up));
        settle();
    }
    std::vector<std::string> offsets;
    for (const auto& request : sent(kArticlePhp, 10)) {
        offsets.push_back(request.field("offset"));
    }
    EXPECT_THAT(offsets, ElementsAre("0", "1", "2", "3"));
    EXPECT_EQ(root->requestPageCount(), 3u);
}

TEST_F(Feed, APostWrittenBetweenTwoPagesLeavesThePageEndOnce) {
    auto root = open();
    // Since page 0 a post came on top: page 1 begins with the post that ended page 0.
    server.answer<protocol::article::kRecommended>(
        postPage({postEntry("2", "第二帖"), postEntry("0", "更早的帖")}));
    pullUp(*root->BBSTable());
    ASSERT_TRUE(waitForSent(kArticlePhp, 10, 2));
    // Row count: 2 rows on page 0 + 2 posts on page 1 − 1 repeated id "2" = 3. The repeated post
    // is dropped instead of being shown twice.
    EXPECT_THAT(titles(root->tableDataArray()), ElementsAre("第一帖", "第二帖", "更早的帖"));
    // The table's row count matches the data array, so the duplicate is removed from the data
    // source and not only hidden.
    EXPECT_EQ(root->BBSTable()->numberOfRowsInSection(0), 3);
}

TEST_F(Feed, AStarTogglesTheRowAndItsCount) {
    auto root = open();
    // The fake reply carries only alreadyStarred; the count is adjusted on the row, going from 5
    // to 6 here and back to 5 on the second tap.
    server.answer<protocol::article::kStarPost>({.alreadyStarred = true});
    EXPECT_TRUE(driver.tap("点赞"));
    ASSERT_TRUE(waitForSent(kArticlePhp, 8, 1));
    const auto star = sent(kArticlePhp, 8).at(0);
    // The first row's star sends that post's id together with the user's id.
    EXPECT_EQ(star.field("artId"), "1");
    EXPECT_EQ(star.field("uId"), "7");
    EXPECT_TRUE(root->tableDataArray()[0]->alreadyStarred);
    EXPECT_EQ(root->tableDataArray()[0]->artStarCount, "6");
    // The star button is tagged 1001 and shows the count after two spaces, with the selected image
    // and state.
    EXPECT_TRUE(onScreen("button #1001 \"  6\" <bbsStarSelected> [selected]")) << screenText();

    server.answer<protocol::article::kStarPost>({.alreadyStarred = false});
    EXPECT_TRUE(driver.tap("点赞"));
    ASSERT_TRUE(waitForSent(kArticlePhp, 8, 2));
    EXPECT_FALSE(root->tableDataArray()[0]->alreadyStarred);
    EXPECT_EQ(root->tableDataArray()[0]->artStarCount, "5");
}

TEST_F(Feed, ARepliedToggleFindsItsPostByIdOrNothing) {
    auto root = open();
    // kHeld keeps the star reply back until releaseHeld, so the list can be replaced while the
    // star is still in flight.
    server.answer<protocol::article::kStarPost>({.alreadyStarred = true}, kHeld);
    EXPECT_TRUE(driver.tap("点赞", 2));  // the second post
    ASSERT_TRUE(server.waitForHeld(1));
    // Meanwhile the list is replaced: the second post moved to the top, then went.
    server.answer<protocol::article::kRecommended>(
        postPage({postEntry("2", "第二帖"), postEntry("1", "第一帖")}));
    // The pull-down puts post "2" on top, so the reply has to find its row by id and not by the
    // row it was tapped on.
    pullDown(*root->BBSTable());
    ASSERT_TRUE(waitForSent(kArticlePhp, 10, 2));
    server.releaseHeld();
    settle();
    EXPECT_TRUE(root->tableDataArray()[0]->alreadyStarred);  // post 2, wherever it stands
    EXPECT_FALSE(root->tableDataArray()[1]->alreadyStarred);

    // This time row 0 (post "1") is starred, and then the list is replaced by a page without that
    // post. The released reply matches no row, so post "9" keeps its unstarred state and a count
    // of 5.
    server.answer<protocol::article::kStarPost>({}, kHeld);
    EXPECT_TRUE(driver.tap("点赞"));
    ASSERT_TRUE(server.waitForHeld(1));
    server.answer<protocol::article::kRecommended>(postPage({postEntry("9", "别的帖")}));
    pullDown(*root->BBSTable());
    ASSERT_TRUE(waitForSent(kArticlePhp, 10, 3));
    server.releaseHeld();
    settle();
    EXPECT_FALSE(root->tableDataArray()[0]->alreadyStarred);
    EXPECT_EQ(root->tableDataArray()[0]->artStarCount, "5");
}

// A row's star whose reply never came: the row shows what the post's detail says the server
// holds, and the next tap reads first and agrees with it.
TEST_F(Feed, AStarWhoseReplyNeverCameShowsWhatThePostSaysAndTheNextTapAgrees) {
    auto root = open();
    // The star request fails with a 502 and an empty HTML body. The detail read reports post "1"
    // as starred with a count of 6.
    server.setReply<protocol::article::kStarPost>(FakeReply::raw("", "text/html", 502));
    protocol::PostDetail starred{postEntry("1", "第一帖", 6)};
    starred.alreadyStarred = true;
    server.answer<protocol::article::kDetail>({.artComReply = {.article = starred}});
    EXPECT_TRUE(driver.tap("点赞"));
    ASSERT_TRUE(waitForSent(kArticlePhp, 7, 1));
    // The failed star raises this alert and also sends a detail read for post "1", counted under 7
    // here.
    EXPECT_THAT(alertTitles(), ElementsAre("网络连接错误!"));
    EXPECT_TRUE(driver.tap("确定"));
    EXPECT_EQ(sent(kArticlePhp, 7)[0].field("artId"), "1");
    // The row now shows the detail's state, starred with a count of 6, and not the tap's
    // unconfirmed guess.
    EXPECT_TRUE(onScreen("button #1001 \"  6\" <bbsStarSelected> [selected]")) << screenText();
    ASSERT_TRUE(waitForSent(kArticlePhp, 7, 2));  // once more, a moment later

    server.answer<protocol::article::kStarPost>({.alreadyStarred = false});
    EXPECT_TRUE(driver.tap("点赞"));
    ASSERT_TRUE(waitForSent(kArticlePhp, 8, 2));
    // The third detail read was sent before the star request. The star's false reply then takes
    // the row from 6 down to 5, unstarred.
    EXPECT_EQ(sent(kArticlePhp, 7).size(), 3u);
    EXPECT_FALSE(root->tableDataArray()[0]->alreadyStarred);
    EXPECT_EQ(root->tableDataArray()[0]->artStarCount, "5");
}

TEST_F(Feed, FollowingOnesOwnPostSendsNothingAndAnotherTellsTheCentre) {
    server.answer<protocol::article::kRecommended>(
        postPage({postEntry("1", "自己的帖", 5, "7"), postEntry("2", "别人的帖")}));
    auto root = open();
    server.answer<protocol::article::kFollowPost>({.artIsFocused = true});
    // Counts the user-centre notifications. The lambda captures centre by reference, and token is
    // kept for the test's whole scope.
    int centre = 0;
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        ExchangeRecommendViewController::kRequestUserCenterData,
        [&](const core::Notification&) { ++centre; });
    EXPECT_TRUE(driver.tap("关注帖子"));
    settle();
    // Tapping follow on the user's own post sends no request; settle makes sure nothing is sent
    // late.
    EXPECT_TRUE(sent(kArticlePhp, 11).empty());

    EXPECT_TRUE(driver.tap("关注帖子", 2));
    ASSERT_TRUE(waitForSent(kArticlePhp, 11, 1));
    EXPECT_EQ(sent(kArticlePhp, 11)[0].field("artId"), "2");
    EXPECT_TRUE(root->tableDataArray()[1]->artIsFocused);
    // A follow on someone else's post marks its row and posts the user-centre notification exactly
    // once.
    EXPECT_EQ(centre, 1);
}

TEST_F(Feed, RefreshTableBbsRunsAPullDownOnTheRecommendedPageShown) {
    auto root = open();
    core::NotificationCenter::defaultCenter().post(
        ExchangeRecommendViewController::kRefreshTableBbs);
    // The notification alone starts a pull-down, sent like any refresh with offset 0.
    ASSERT_TRUE(waitForSent(kArticlePhp, 10, 2));
    EXPECT_EQ(sent(kArticlePhp, 10).back().field("offset"), "0");

    // A recommended page over the root: one publish, one refresh, from the page.
    EXPECT_TRUE(driver.tap("推荐"));
    ASSERT_TRUE(waitForSent(kArticlePhp, 10, 3));
    core::NotificationCenter::defaultCenter().post(
        ExchangeRecommendViewController::kRefreshTableBbs);
    ASSERT_TRUE(waitForSent(kArticlePhp, 10, 4));
    settle();
    // After settle there are still four requests, so the second notification refreshed only one
    // list, not both the root and the page.
    EXPECT_EQ(sent(kArticlePhp, 10).size(), 4u);
}

TEST_F(Feed, EachSwitchTapLaysAFreshPageAndReleasesTheOneItCovers) {
    auto root = open();
    EXPECT_TRUE(driver.tap("关注"));
    ASSERT_TRUE(waitForSent(kArticlePhp, 12, 1));
    // A weak pointer keeps the test from holding the first followed page alive, so expired() can
    // show that it was released.
    std::weak_ptr<ui::ViewController> first = root->page();
    ASSERT_TRUE(std::dynamic_pointer_cast<ExchangeConcernViewController>(first.lock()));
    EXPECT_TRUE(onScreen("关注的帖")) << screenText();
    // The recommended rows lie under the followed page: a finger cannot reach them.
    EXPECT_FALSE(onScreen("第一帖")) << screenText();
    const auto followed = sent(kArticlePhp, 12).at(0);
    // The followed list's first request also carries four fields and starts at offset 0.
    EXPECT_EQ(followed.fields.size(), 4u);
    EXPECT_EQ(followed.field("offset"), "0");

    EXPECT_TRUE(driver.tap("关注"));
    ASSERT_TRUE(waitForSent(kArticlePhp, 12, 2));
    EXPECT_TRUE(first.expired());
    // After the second tap only the new page remains as a child; the page it covered is gone.
    EXPECT_EQ(root->childViewControllers().size(), 1u);

    EXPECT_TRUE(driver.tap("推荐"));
    ASSERT_TRUE(waitForSent(kArticlePhp, 10, 2));
    EXPECT_TRUE(std::dynamic_pointer_cast<ExchangeRecommendViewController>(root->page()));
    // Two observers remain: the root and the recommended page that now lies over it.
    EXPECT_EQ(core::NotificationCenter::defaultCenter().observerCount(
                  ExchangeRecommendViewController::kRefreshTableBbs),
              2u);
}

TEST_F(Feed, UnfollowingInTheFollowedListTakesThePostOff) {
    auto followed = ui::make<ExchangeConcernViewController>();
    show(ui::make<BasisNavigationController>(followed));
    ASSERT_TRUE(waitForSent(kArticlePhp, 12, 1));
    // An empty follow reply here means the post is now unfollowed, so it leaves both the data and
    // the screen.
    server.answer<protocol::article::kFollowPost>();
    int centre = 0;
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        ExchangeRecommendViewController::kRequestUserCenterData,
        [&](const core::Notification&) { ++centre; });
    EXPECT_TRUE(driver.tap("关注帖子"));
    ASSERT_TRUE(waitForSent(kArticlePhp, 11, 1));
    EXPECT_TRUE(followed->DataArray().empty());
    EXPECT_FALSE(onScreen("关注的帖"));
    EXPECT_EQ(centre, 1);
}

TEST_F(Feed, RowsOpenThePostAndTheBannerItsPage) {
    server.answer<protocol::article::kDetail>(
        {.artComReply = {.article = protocol::PostDetail{postEntry("2", "第二帖")}}});
    auto root = open();
    EXPECT_TRUE(driver.tap("第二帖"));
    auto detail = std::dynamic_pointer_cast<ExchangeHomeDetailViewController>(
        navigation->topViewController());
    ASSERT_TRUE(detail);
    // A row tap passes the post's id and title, its author's uid and its row index (1 for the
    // second row), and sets the root as delegate.
    EXPECT_EQ(detail->bbsID(), "2");
    EXPECT_EQ(detail->title(), "第二帖");
    EXPECT_EQ(detail->uid(), "3");
    EXPECT_EQ(detail->index(), 1);
    EXPECT_EQ(detail->deletate().get(), static_cast<BBSDetailDelegate*>(root.get()));
    // The row path opens the detail with isBecomeFister false, while the comment button below
    // opens it with true and no delegate.
    EXPECT_FALSE(detail->isBecomeFister());
    EXPECT_TRUE(detail->hidesBottomBarWhenPushed());
    EXPECT_TRUE(driver.back());

    const auto comment = driver.tap("评论", 2);
    EXPECT_TRUE(comment) << comment.message << "\n" << screenText();
    detail = std::dynamic_pointer_cast<ExchangeHomeDetailViewController>(
        navigation->topViewController());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->bbsID(), "2");
    EXPECT_TRUE(detail->isBecomeFister());
    EXPECT_FALSE(detail->deletate());
    EXPECT_TRUE(driver.back());

    EXPECT_TRUE(driver.tap("安全规程"));
    auto web = std::dynamic_pointer_cast<BasisWebViewController>(navigation->topViewController());
    ASSERT_TRUE(web);
    // The banner tap pushes a web view on the banner's siWWWUrl, titled "安全规程".
    EXPECT_EQ(web->webURL(), server.url("/page.html"));
    EXPECT_EQ(web->title(), "安全规程");
    settle();
    harness.runFor(2);  // the page's overlay hides a second after the load
    const auto back = driver.back();
    EXPECT_TRUE(back) << back.message << "\n" << screenText();

    // The post button pushes the new-post screen onto the same stack.
    EXPECT_TRUE(driver.tap("发帖"));
    EXPECT_TRUE(std::dynamic_pointer_cast<NewBBSViewController>(navigation->topViewController()));
}

TEST_F(Feed, AThumbnailOpensThePagerOnItsPicture) {
    auto pictures = postEntry("4", "四张图");
    core::Json map = core::Json::object();
    // Five name-to-URL pairs are stored as the post's artPicURL JSON text.
    for (int i = 0; i < 5; ++i) {
        map["图片" + std::to_string(i)] = server.url("/" + std::to_string(i) + ".png");
    }
    pictures.artPicURL = map.dump();
    server.answer<protocol::article::kRecommended>(postPage({pictures}));
    auto root = open();
    auto cell = std::dynamic_pointer_cast<UserSubjectTableCell>(
        root->BBSTable()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    // Each thumbnail shows by its picture's name, and a finger opens it by that name.
    EXPECT_TRUE(onScreen("<图片0> <图片1> <图片2> <图片3>")) << screenText();
    const auto tapped = driver.tap("<图片2>");
    ASSERT_TRUE(tapped) << tapped.message;
    // Lets the presentation run before presentedViewController is read.
    harness.runFor(0.5);
    auto pager = std::dynamic_pointer_cast<LookBigImageViewController>(
        navigation->presentedViewController());
    ASSERT_TRUE(pager);
    EXPECT_EQ(pager->index(), 2);
    // The pager gets all five URLs, not only the four shown, and opens at the tapped index 2.
    ASSERT_EQ(pager->imgURLArray().size(), 5u);
    EXPECT_EQ(std::get<std::string>(pager->imgURLArray()[4]), server.url("/4.png"));
}

TEST_F(Feed, TheDetailsStarAndFollowComeBackToTheRow) {
    auto root = open();
    // The detail's callbacks find rows by post id: "2" is row 1 and "1" is row 0.
    root->operationStarSuccess(true, "6", "2");
    root->operationConcernSuccess(true, "1");
    EXPECT_TRUE(root->tableDataArray()[1]->alreadyStarred);
    EXPECT_EQ(root->tableDataArray()[1]->artStarCount, "6");
    EXPECT_TRUE(root->tableDataArray()[0]->artIsFocused);
    // A post the list no longer holds: nothing.
    root->operationStarSuccess(true, "6", "99");
}

TEST_F(Feed, TheListGoesAwayWithItsPagesAndObservers) {
    std::weak_ptr<ExchangeRecommendViewController> weak;
    {
        // Root's shared pointer ends with this scope, so afterwards only the stack and the window
        // hold the list.
        auto root = open();
        weak = root;
        EXPECT_TRUE(driver.tap("推荐"));
        ASSERT_TRUE(waitForSent(kArticlePhp, 10, 2));
    }
    navigation.reset();
    window.reset();
    // Runs the loop for a second so that releases queued by the reset can finish before the
    // checks.
    harness.runFor(1);
    EXPECT_TRUE(weak.expired());
    // Zero observers means that both the root and the recommended page laid over it removed
    // themselves when they were released.
    EXPECT_EQ(core::NotificationCenter::defaultCenter().observerCount(
                  ExchangeRecommendViewController::kRefreshTableBbs),
              0u);
}

}  // namespace
}  // namespace forum_test
