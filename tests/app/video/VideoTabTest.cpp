// The "技术流" tab: the recommended grid by category, the category screen's pages, the
// subscribed uploaders and the title switch.
#include "VideoScreens.h"
#include "platform/net/Reachability.h"
#include "platform/services/Refresh.h"
#include "platform/ui/AlertController.h"
#include "video/ConcernCollectionCell.h"
#include "video/MoreVideoViewController.h"
#include "video/PlayerVideoViewController.h"
#include "video/SkillConcernViewController.h"
#include "video/SkillRecommendViewController.h"

namespace video_test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;

// Builds a VideoItem with only the id, title and uploader set. Every other field keeps its
// default.
protocol::VideoItem item(const std::string& id, const std::string& title,
                         const std::string& uploader) {
    return {.vId = id, .vTitle = title, .uName = uploader};
}

// Three categories, one without videos.
const std::vector<protocol::video::CategoryGroup> kSkillGroups = {
    {.issue = {.isuId = 3, .isuName = "数控车床"},
     .video = {item("11", "车外圆", "数控小李"), item("12", "车端面", "车间张工"),
               item("13", "开机回零", "老车工")}},
    {.issue = {.isuId = 5, .isuName = "宏程序"}},
    {.issue = {.isuId = 7, .isuName = "螺纹车削"}, .video = {item("21", "分刀车螺纹", "王")}},
};

// The fixture keeps the tab bar in `tabs` so that top() can read the skill tab's navigation stack.
// Call showRecommended before top(), because top() uses `tabs` without checking it.
class VideoTab : public VideoScreens {
  protected:
    // Returns only after the first item is on screen. By then the recommended reply has been
    // drawn, so callers can tap or read the grid straight away.
    std::shared_ptr<SkillRecommendViewController> showRecommended() {
        // The second category's id comes as text, as a server may send it.
        auto reply = protocol::okReply(protocol::video::Recommended{.videoList = kSkillGroups});
        // Index 1 is the 宏程序 group. Its id is replaced in the JSON after okReply builds it, since
        // the typed struct can only hold a number there.
        reply["data"]["videoList"][1]["issue"]["isuId"] = "5";
        server().setReply<protocol::video::kRecommended>(testing_support::FakeReply::json(reply));
        tabs = showVideoTab();
        auto tab = root<SkillRecommendViewController>(*tabs, BasisTabBarController::kSkillTab);
        EXPECT_TRUE(person.expect("item \"车外圆\" \"数控小李\""));
        return tab;
    }
    // The top of the skill tab's navigation stack, which shows which screen a tap has pushed.
    std::shared_ptr<ui::ViewController> top() {
        return stack(*tabs, BasisTabBarController::kSkillTab)->topViewController();
    }

    std::shared_ptr<BasisTabBarController> tabs;
};

TEST_F(VideoTab, TheRecommendedGridHasASectionPerCategoryUnderItsHeader) {
    auto tab = showRecommended();
    // The recommended request carries only type and user, with no timeFlg or offset.
    // UnorderedElementsAre makes the field order irrelevant.
    ASSERT_TRUE(waitForSent("Video.php", 5));
    EXPECT_THAT(fieldsOf(sent("Video.php", 5)[0]),
                UnorderedElementsAre(Pair("type", "5"), Pair("uId", "7")));
    EXPECT_TRUE(
        person.expect("label \"数控车床\"\nbutton \"更多\"\nitem \"车外圆\" \"数控小李\"\n"
                      "item \"车端面\" \"车间张工\"\nitem \"开机回零\" \"老车工\"\n"
                      "label \"宏程序\"\nbutton \"更多\"\nlabel \"螺纹车削\""));

    // Two items a row, 186.5 by 180 on a 375-point screen, 3 points between rows; headers 40.
    auto& grid = *tab->containerCollectionView();
    struct Place {
        ui::IndexPath item;
        ui::Rect frame;
    };
    // Worked frames: the second item's x is 186.5 + 2 = 188.5, and the third row's y is 40 + 180 +
    // 3 = 223. A lone item sits at x = (375 - 186.5) / 2 = 94.25. Section 0 ends at 223 + 180 =
    // 403, where section 1's header starts. That section has no items, so section 2's header is at
    // 443 and its item at 483.
    const Place places[] = {
        {{0, 0}, {0, 40, 186.5, 180}},
        {{0, 1}, {188.5, 40, 186.5, 180}},
        // A row of one item has it in the middle.
        {{0, 2}, {94.25, 223, 186.5, 180}},
        {{2, 0}, {94.25, 403 + 40 + 40, 186.5, 180}},
    };
    for (const auto& place : places) {
        // Streaming the index path names the place that failed.
        EXPECT_EQ(grid.frameForItemAtIndexPath(place.item), place.frame)
            << place.item.section << "," << place.item.row;
    }
    EXPECT_EQ(grid.frameForSupplementaryElementOfKind(ui::kCollectionElementKindSectionHeader, 1),
              (ui::Rect{0, 403, 375, 40}));
    EXPECT_EQ(grid.numberOfItemsInSection(1), 0) << "an empty category shows its header alone";

    // A pull-down asks again and the reply replaces the grid.
    server().answer<protocol::video::kRecommended>({.videoList = {kSkillGroups[2]}});
    // Starting the header's refresh stands in for a pull-down. runFor(1) lets the refresh begin
    // before the wait demands a second type-5 request.
    svc::refreshHeader(grid)->beginRefreshing();
    harness.runFor(1);
    ASSERT_TRUE(waitForSent("Video.php", 5, 2));
    EXPECT_TRUE(person.expect("item \"分刀车螺纹\" \"王\""));
    // The old first item is gone, so the reply replaced the sections rather than adding to them.
    EXPECT_THAT(person.screen(), Not(HasSubstr("车外圆")));
}

TEST_F(VideoTab, AFailedLoadKeepsTheGridAndSaysWhy) {
    auto tab = showRecommended();
    // A code-500 reply. The alert checked below shows the app's own text, not the reply's "FAIL".
    server().setReply<protocol::video::kRecommended>(
        testing_support::FakeReply::json({{"code", 500}, {"msg", "FAIL"}}));
    svc::refreshHeader(*tab->containerCollectionView())->beginRefreshing();
    harness.runFor(1);
    EXPECT_TRUE(person.expect("alert \"请求参数不正确\""));
    ASSERT_TRUE(person.tap("确定"));
    // With the network marked unreachable, the next refresh gives a different alert. Both failures
    // leave the items from the first load in place.
    net::Reachability::shared().setStatus(net::NetworkStatus::NotReachable);
    svc::refreshHeader(*tab->containerCollectionView())->beginRefreshing();
    harness.runFor(1);
    EXPECT_TRUE(person.expect("alert \"没有网络!\""));
    ASSERT_TRUE(person.tap("确定"));
    EXPECT_TRUE(person.expect("item \"车外圆\" \"数控小李\""));
}

TEST_F(VideoTab, AVideoOpensInTheDetailScreenWithItsCategoryAsText) {
    showRecommended();
    auto tab = root<SkillRecommendViewController>(*tabs, BasisTabBarController::kSkillTab);
    ASSERT_TRUE(person.tap("车外圆"));
    auto detail = std::dynamic_pointer_cast<PlayerVideoViewController>(top());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->videoID(), "11");
    // The category reaches the detail screen as the text "3", although kSkillGroups gives the
    // number 3 for this group.
    EXPECT_EQ(detail->isuId(), core::Json("3"));
    EXPECT_TRUE(detail->hidesBottomBarWhenPushed());
    // Pushing the detail screen takes the tab's title view out of its superview and hides the
    // bottom bar with its "技术流" tab.
    EXPECT_FALSE(tab->navTitleView()->superview());
    EXPECT_THAT(person.screen(), Not(HasSubstr("tab \"技术流\"")));
}

TEST_F(VideoTab, AHeadersButtonOpensTheCategoryWhoseIdMayComeAsText) {
    showRecommended();
    // The count picks among equal titles starting from 1. Here 2 is 宏程序's header, the group whose
    // id was sent as "5". On failure the screen is printed.
    ASSERT_TRUE(person.tap("更多", 2)) << person.screen();
    auto more = std::dynamic_pointer_cast<MoreVideoViewController>(top());
    ASSERT_TRUE(more);
    // The text id "5" arrives on the category screen as the number 5.
    EXPECT_EQ(more->isID(), 5);
    EXPECT_EQ(more->isName(), "宏程序");
    EXPECT_TRUE(person.expect("nav \"宏程序\""));
    EXPECT_TRUE(more->hidesBottomBarWhenPushed());
}

TEST_F(VideoTab, TheCategoryScreenPagesForwardAndStartsOverOnAPullDown) {
    showRecommended();
    // The first page's reply is set before the tap, so the request the category screen sends on
    // opening gets it.
    server().answer<protocol::video::kCategory>({.issuesVideo = {item("31", "第一页", "甲")}});
    ASSERT_TRUE(person.tap("更多", 1));
    auto more = std::dynamic_pointer_cast<MoreVideoViewController>(top());
    ASSERT_TRUE(more);
    EXPECT_TRUE(person.expect("item \"第一页\" \"甲\""));
    // page(n) gives the fields of the nth type-6 request. at() throws if fewer have been sent.
    auto page = [&](size_t n) { return fieldsOf(sent("Video.php", 6).at(n)); };
    // Unlike the recommended request, this one carries the timeFlg, which fieldsOf turns into
    // "TIME" when it has 23 characters, and an offset that starts at 0.
    EXPECT_THAT(page(0),
                UnorderedElementsAre(Pair("type", "6"), Pair("vIsuId", "3"), Pair("uId", "7"),
                                     Pair("timeFlg", "TIME"), Pair("offset", "0")));

    // Pull-ups: a page is added; an empty one moves the counter on, a failed one does not.
    auto& grid = *more->collectionView();
    // A footer refresh stands in for a pull-up, with one second for its request and reply.
    const auto pullUp = [&] {
        svc::refreshFooter(grid)->beginRefreshing();
        harness.runFor(1);
    };
    server().answer<protocol::video::kCategory>({.issuesVideo = {item("32", "第二页", "乙")}});
    pullUp();
    EXPECT_TRUE(person.expect("item \"第一页\" \"甲\"\nitem \"第二页\" \"乙\""));
    server().answer<protocol::video::kCategory>();
    pullUp();
    ASSERT_TRUE(waitForSent("Video.php", 6, 3));
    settle();
    // The empty page added nothing, so there are still two items.
    EXPECT_EQ(more->videoSourceArray().size(), 2u);
    net::Reachability::shared().setStatus(net::NetworkStatus::NotReachable);
    pullUp();
    ASSERT_TRUE(person.tap("确定"));
    net::Reachability::shared().setStatus(net::NetworkStatus::ReachableViaWiFi);
    pullUp();
    // The first load and four pull-ups should make five requests, but only four are sent: the
    // offline pull-up sent nothing. The retry after it therefore carries offset 3, as the checks
    // below show.
    ASSERT_TRUE(waitForSent("Video.php", 6, 4));
    settle();
    EXPECT_THAT(page(1), Contains(Pair("offset", "1")));
    EXPECT_THAT(page(2), Contains(Pair("offset", "2")));
    EXPECT_THAT(page(3), Contains(Pair("offset", "3"))) << "page 3 failed without being sent";
    EXPECT_EQ(more->pageCount(), 3);

    // A pull-down starts over. The list is replaced by the one new item, and the fifth request
    // asks for offset 0.
    server().answer<protocol::video::kCategory>({.issuesVideo = {item("33", "重新第一页", "丙")}});
    svc::refreshHeader(grid)->beginRefreshing();
    harness.runFor(1);
    EXPECT_TRUE(person.expect("item \"重新第一页\" \"丙\""));
    EXPECT_EQ(more->videoSourceArray().size(), 1u);
    EXPECT_THAT(page(4), Contains(Pair("offset", "0")));

    ASSERT_TRUE(person.tap("重新第一页"));
    auto detail = std::dynamic_pointer_cast<PlayerVideoViewController>(top());
    ASSERT_TRUE(detail);
    // As from the grid, the category reaches the detail screen as the text "3".
    EXPECT_EQ(detail->isuId(), core::Json("3"));
    EXPECT_EQ(detail->videoID(), "33");
}

// Two uploaders are listed. One has a latest video whose category comes as the number 3. The other
// has no latest video, which covers the tap that opens nothing.
const protocol::user::Uploaders kUploaders = {
    .videoUserFollowList = {
        {.uId = "2",
         .uName = "数控小李",
         .latest = protocol::user::LatestVideo{.vId = "11",
                                               .vIsuId = 3,
                                               .vTitle = "车外圆",
                                               .vCreateTime = "2020-01-01 08:00:00",
                                               .vComCount = "4"}},
        {.uId = "9", .uName = "没有视频的人"}}};

TEST_F(VideoTab, TheSubscribedPageListsUploadersWithTheirLatestVideo) {
    auto tab = showRecommended();
    server().answer<protocol::user::kSubscribedUploaders>(kUploaders);
    ASSERT_TRUE(person.tap("订阅"));
    EXPECT_TRUE(person.expect("item \"数控小李\""));
    // The latest video's time shows as a relative text ending in 年前, followed by the comment icon
    // and the count "4" from vComCount.
    EXPECT_THAT(person.screen(), HasSubstr("年前\" <commentIcon> \"4\""));
    ASSERT_TRUE(waitForSent("User.php", 11));
    // Unlike the recommended list, the subscribed list sends a timeFlg and an offset starting at
    // 0.
    EXPECT_THAT(fieldsOf(sent("User.php", 11)[0]),
                UnorderedElementsAre(Pair("type", "11"), Pair("uId", "7"), Pair("timeFlg", "TIME"),
                                     Pair("offset", "0")));
    // The page shown under the switch is a child screen. Its root is the tab, and its view is
    // added straight into the tab's view.
    auto page = std::dynamic_pointer_cast<SkillConcernViewController>(tab->switchedPage());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->rootViewController(), tab);
    EXPECT_EQ(page->view()->superview(), tab->view());

    // An uploader without a video opens nothing; the other opens the latest, category as sent.
    ASSERT_TRUE(person.tap("没有视频的人"));
    // Tapping the uploader with no latest video leaves the tab on top.
    EXPECT_EQ(top(), tab);
    ASSERT_TRUE(person.tap("数控小李"));
    auto detail = std::dynamic_pointer_cast<PlayerVideoViewController>(top());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->videoID(), "11");
    // Here the category stays a number, as vIsuId sent it, unlike the text "3" that the grid
    // passes on.
    EXPECT_EQ(detail->isuId(), core::Json(3));
    EXPECT_TRUE(detail->hidesBottomBarWhenPushed());
}

TEST_F(VideoTab, ASubscribedPageOfNobodyIsEmptyWithoutAMessageAndPagesOn) {
    showRecommended();
    // With an empty answer, nobody is listed, and no alert appears.
    server().answer<protocol::user::kSubscribedUploaders>();
    ASSERT_TRUE(person.tap("订阅"));
    ASSERT_TRUE(waitForSent("User.php", 11));
    settle();
    EXPECT_THAT(person.screen(), Not(HasSubstr("alert")));
    auto tab = root<SkillRecommendViewController>(*tabs, BasisTabBarController::kSkillTab);
    auto page = std::dynamic_pointer_cast<SkillConcernViewController>(tab->switchedPage());
    svc::refreshFooter(*page->concernCollectionView())->beginRefreshing();
    harness.runFor(1);
    ASSERT_TRUE(waitForSent("User.php", 11, 2));
    settle();
    // After an empty first page, the pull-up still asks for offset 1, and requestPageCount is then
    // 1.
    EXPECT_THAT(fieldsOf(sent("User.php", 11)[1]), Contains(Pair("offset", "1")));
    EXPECT_EQ(page->requestPageCount(), 1);
}

TEST_F(VideoTab, EveryTapOfTheSwitchLaysAFreshPageAndLetsTheCoveredOneGo) {
    auto tab = showRecommended();
    server().answer<protocol::user::kSubscribedUploaders>(kUploaders);
    ASSERT_TRUE(person.tap("订阅"));
    // Weak pointers keep the test from holding the pages alive, so an expired one proves the tab
    // released it.
    std::weak_ptr<ui::ViewController> first = tab->switchedPage();
    ASSERT_TRUE(person.tap("推荐"));
    std::weak_ptr<ui::ViewController> second = tab->switchedPage();
    EXPECT_TRUE(std::dynamic_pointer_cast<SkillRecommendViewController>(second.lock()));
    EXPECT_TRUE(first.expired()) << "the covered page goes, with its requests";
    // Two type-5 requests: the first came from the page that showRecommended showed.
    ASSERT_TRUE(waitForSent("Video.php", 5, 2)) << "the new page loads its own list";
    // "推荐" again, though selected: a fresh page that loads again.
    ASSERT_TRUE(person.tap("推荐"));
    ASSERT_TRUE(waitForSent("Video.php", 5, 3));
    EXPECT_TRUE(second.expired());
    ASSERT_TRUE(person.tap("订阅"));
    // The third page is the second subscribed page, so this is the second type-11 request.
    ASSERT_TRUE(waitForSent("User.php", 11, 2));
    EXPECT_TRUE(std::dynamic_pointer_cast<SkillConcernViewController>(tab->switchedPage()));
    // Only one switched page is a child at a time, and its view is the topmost subview of the tab.
    EXPECT_EQ(tab->childViewControllers().size(), 1u);
    EXPECT_EQ(tab->view()->subviews().back(), tab->switchedPage()->view());
    // The switch's 订阅 button, tagged 102, shows as selected after the last tap.
    EXPECT_TRUE(person.expect("button #102 \"订阅\" [selected]"));
}

}  // namespace
}  // namespace video_test
