// The favourites: videos and post comments on two pages.
#include "app/center/CentreScreens.h"
#include "base/Pubilc.h"
#include "center/UserCollectViewController.h"
#include "forum/ExchangeHomeDetailViewController.h"
#include "video/PlayerVideoViewController.h"

namespace {

using namespace centre_test;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;
using ::testing::UnorderedElementsAreArray;

// Exercises the favourites screen, which loads favourite videos (video script, type 13) and
// collected post comments (article script, type 19) on two pages that page independently. The
// builders make protocol records with fixed extra fields, and `entryIds` turns either record list
// into ids as text so both kinds compare alike. The `Favourites` fixture primes two entries per
// page before any screen exists, and `openFavourites` waits until each first request has been sent
// once. The tests cover paging offsets and a refused page, cell contents, the segmented switch
// against the pager and per-page editing, removal by id once the server agrees, and opening a row.
protocol::video::FavouriteVideo video(const core::Json& id, const std::string& title) {
    // The fixed `vIsuId` 3 and `vSize` 12.5 are what later tests expect: the player's `isuId()` of
    // 3 and the size label "12.500".
    return {.vId = id, .vIsuId = 3, .vTitle = title, .vSize = 12.5};
}
protocol::video::Favourites videos(std::vector<protocol::video::FavouriteVideo> entries) {
    return {.collectVideoList = std::move(entries)};
}
protocol::article::CollectedComment comment(const core::Json& id, const std::string& text) {
    // Every comment shares `artId` "9" and this title; the detail screen is expected to open with
    // that id and title prefix.
    return {.artComId = id, .artId = "9", .artTitle = "蜗杆怎么车", .artComContent = text};
}
protocol::article::Favourites comments(std::vector<protocol::article::CollectedComment> entries) {
    return {.collectArtComList = std::move(entries)};
}
// `core::valueText` makes numeric ids such as 5 read "5", matching the string ids of the comment
// list.
std::vector<std::string> entryIds(const std::vector<protocol::video::FavouriteVideo>& entries) {
    std::vector<std::string> ids;
    for (const auto& entry : entries) {
        ids.push_back(core::valueText(entry.vId));
    }
    return ids;
}
std::vector<std::string> entryIds(const std::vector<protocol::article::CollectedComment>& entries) {
    std::vector<std::string> ids;
    for (const auto& entry : entries) {
        ids.push_back(core::valueText(entry.artComId));
    }
    return ids;
}

class Favourites : public CentreScreens {
  protected:
    // Answers are registered before `open`, so the first load of each page gets these two entries
    // unless a test overrides them first.
    Favourites() {
        server.answer<protocol::video::kFavourites>(
            videos({video(5, "车削基础"), video(6, "螺纹对刀")}));
        server.answer<protocol::article::kFavourites>(
            comments({comment("c1", "先对中心"), comment("c2", "再分层车")}));
    }
    // Uses EXPECT rather than ASSERT because gtest's fatal assertions cannot be used in a function
    // that returns a value.
    std::shared_ptr<UserCollectViewController> openFavourites() {
        auto screen = open(ui::make<UserCollectViewController>());
        EXPECT_TRUE(waitForSent(kVideoPhp, 13, 1));
        EXPECT_TRUE(waitForSent(kArticlePhp, 19, 1));
        return screen;
    }
    // Taken from the current screen size, so the expected frames and pager offsets follow whatever
    // size is set.
    static double width() { return ui::Screen::size().width; }
};

TEST_F(Favourites, BothPagesLoadAndPageApart) {
    auto screen = openFavourites();
    std::vector<std::string> order;
    // One "path type" string per request sent so far, so the check below can ignore their order.
    for (const auto& request : server.requests()) {
        order.push_back(request.path + " " + request.field("type"));
    }
    // Both go at once, on connections of their own: they may arrive in either order.
    EXPECT_THAT(order, UnorderedElementsAre(kArticlePhp + " 19", kVideoPhp + " 13"));
    // Each page's first request carries the same four fields and starts at offset 0.
    for (const auto& [path, type] : {std::pair{kArticlePhp, 19}, std::pair{kVideoPhp, 13}}) {
        EXPECT_THAT(fieldsOf(lastSent(path, type)),
                    UnorderedElementsAreArray(Fields{{"type", std::to_string(type)},
                                                     {"uId", "7"},
                                                     {"timeFlg", "TIME"},
                                                     {"offset", "0"}}));
    }
    EXPECT_FALSE(overlayShown());
    // The switch is 152 points wide and centred: on a 375-point screen its x is (375 - 152) / 2 =
    // 111.5.
    EXPECT_EQ(screen->barSegmented()->frame(), (ui::Rect{(width() - 152) / 2, 7, 152, 30}));

    auto& table = *screen->videoTable();
    // Each pull-up is answered with a one-entry page, which is appended: offsets 1 and 2 give ids
    // 5, 6, 7, 8.
    server.answer<protocol::video::kFavourites>(videos({video(7, "梯形螺纹")}));
    pullUp(table);
    ASSERT_TRUE(waitForSent(kVideoPhp, 13, 2));
    server.answer<protocol::video::kFavourites>(videos({video(8, "蜗杆")}));
    pullUp(table);
    ASSERT_TRUE(waitForSent(kVideoPhp, 13, 3));
    EXPECT_THAT(entryIds(screen->videoDataArray()), ElementsAre("5", "6", "7", "8"));
    // A pull-down asks for offset 0 again and replaces the list with its answer, leaving only "8".
    pullDown(table);
    ASSERT_TRUE(waitForSent(kVideoPhp, 13, 4));
    EXPECT_THAT(offsets(kVideoPhp, 13), ElementsAre("0", "1", "2", "0"));
    EXPECT_THAT(entryIds(screen->videoDataArray()), ElementsAre("8"));
    // Paging the video page leaves the comment page's counter and requests untouched.
    EXPECT_EQ(screen->requestBBSPageCount(), 0);
    EXPECT_EQ(sent(kArticlePhp, 19).size(), 1u);

    // A refused answer shows its alert but keeps the comments already shown and does not advance
    // the comment page count.
    server.setReply<protocol::article::kFavourites>(FakeReply::json(refused()));
    pullUp(*screen->bbsTable());
    ASSERT_TRUE(waitForSent(kArticlePhp, 19, 2));
    EXPECT_THAT(alertTitles(), ElementsAre("请求参数不正确"));
    dismissAlerts();
    EXPECT_THAT(entryIds(screen->bbsDataArray()), ElementsAre("c1", "c2"));
    EXPECT_EQ(screen->requestBBSPageCount(), 0);
    EXPECT_EQ(screen->requestvideoPageCount(), 0);
}

TEST_F(Favourites, RowsShowTheirEntries) {
    // Overrides the fixture's video answer before the screen opens; the third entry has no size
    // and the second is marked watched.
    server.answer<protocol::video::kFavourites>(
        videos({video(5, "车削基础"),
                {.vId = 6, .vTitle = "螺纹对刀", .colWatched = true, .vSize = 3.25},
                {.vId = 8, .vTitle = "无大小"}}));
    auto screen = openFavourites();
    struct Case {
        int row;
        const char* watched;
        const char* colour;
        const char* size;
    };
    // Unwatched rows read "未观看" in 1194F6 and watched rows "已观看" in B0BEC5; sizes show three
    // decimals, a missing one as "0.000".
    for (const auto& c :
         {Case{0, "未观看", "1194F6", "12.500"}, Case{1, "已观看", "B0BEC5", "3.250"},
          Case{2, "未观看", "1194F6", "0.000"}}) {
        auto cell = cellAt<UserCollectVideoTableCell>(*screen->videoTable(), c.row);
        ASSERT_TRUE(cell) << c.row;
        EXPECT_EQ(cell->collect_WatchFlagLabel()->text(), c.watched);
        EXPECT_EQ(cell->collect_WatchFlagLabel()->textColor(),
                  Pubilc::colorWithHexString(c.colour));
        EXPECT_EQ(cell->collect_VideoSize()->text(), c.size);
    }
    EXPECT_EQ(cellAt<UserCollectVideoTableCell>(*screen->videoTable(), 1)
                  ->collect_VideoDescLabel()
                  ->text(),
              "螺纹对刀");
    auto remark = cellAt<UserCollectBBSTableCell>(*screen->bbsTable(), 1);
    ASSERT_TRUE(remark);
    EXPECT_EQ(remark->collect_BBSTitleLabel()->text(), "蜗杆怎么车");
    EXPECT_EQ(remark->collect_BBSDescLabel()->text(), "再分层车");
    // Comment rows show the same fixed image, whatever the comment.
    EXPECT_EQ(remark->collect_BBSFirstImage()->image()->name(), "item1_3IMG");
    EXPECT_EQ(screen->videoTable()->rowHeight(), 87);
    EXPECT_EQ(screen->bbsTable()->rowHeight(), 51);
}

TEST_F(Favourites, TheSwitchAndThePagerFollowEachOtherAndEditOnlyTheShownPage) {
    auto screen = openFavourites();
    auto& pager = *screen->basisView();
    // The tag only gives the swipe a view to find.
    pager.setTag(990);
    // A left swipe moves the pager one screen width and the switch follows to segment 1.
    ASSERT_TRUE(driver.swipe(driver::SwipeDirection::Left, 990)) << screenText();
    harness.runFor(1);
    EXPECT_EQ(pager.contentOffset().x, width());
    EXPECT_EQ(screen->barSegmented()->selectedSegmentIndex(), 1);

    // "编辑" toggles editing on the shown page's table only; a second tap ends it.
    ASSERT_TRUE(driver.tap("编辑"));
    EXPECT_TRUE(screen->bbsTable()->isEditing());
    EXPECT_FALSE(screen->videoTable()->isEditing());
    ASSERT_TRUE(driver.tap("编辑"));
    EXPECT_FALSE(screen->bbsTable()->isEditing());

    // Tapping a segment jumps the pager with no animation, so it is neither offset nor
    // decelerating afterwards.
    ASSERT_TRUE(driver.tap("视频"));
    EXPECT_EQ(pager.contentOffset().x, 0) << "at once";
    EXPECT_FALSE(pager.isDecelerating());
    ASSERT_TRUE(driver.tap("编辑"));
    EXPECT_TRUE(screen->videoTable()->isEditing());
    EXPECT_FALSE(screen->bbsTable()->isEditing());
    // Switching pages while editing: "编辑" on the other page ends the first page's editing.
    ASSERT_TRUE(driver.tap("评论"));
    ASSERT_TRUE(driver.tap("编辑"));
    EXPECT_FALSE(screen->videoTable()->isEditing());
    EXPECT_TRUE(screen->bbsTable()->isEditing());
}

TEST_F(Favourites, AFavouriteGoesByItsOwnIdOnceTheServerAgrees) {
    auto screen = openFavourites();
    auto& videoTable = *screen->videoTable();
    // The swipe-to-delete button reads "删除" whatever row is asked about.
    EXPECT_EQ(videoTable.tableDelegate()->titleForDeleteConfirmationButtonForRowAtIndexPath(
                  videoTable, {}),
              "删除");

    // A refused removal keeps both entries; the request still names the id as a JSON array,
    // written with a newline and two spaces of indent.
    server.setReply<protocol::video::kRemoveFavourites>(FakeReply::json(refused()));
    swipeDelete(videoTable, 0);
    ASSERT_TRUE(waitForSent(kVideoPhp, 15, 1));
    EXPECT_THAT(
        fieldsOf(lastSent(kVideoPhp, 15)),
        UnorderedElementsAreArray(Fields{{"type", "15"}, {"uId", "7"}, {"vIds", "[\n  5\n]"}}));
    dismissAlerts();
    EXPECT_THAT(entryIds(screen->videoDataArray()), ElementsAre("5", "6"));

    // Reloaded in another order before the server agrees: the video swiped goes, no other.
    server.answer<protocol::video::kRemoveFavourites>({}, kHeld);
    swipeDelete(videoTable, 1);
    // The removal of id 6 (row 1) is held while the list is reloaded as 6, 5, so 6 now sits at row
    // 0.
    ASSERT_TRUE(server.waitForHeld(1));
    EXPECT_EQ(lastSent(kVideoPhp, 15).field("vIds"), "[\n  6\n]");
    server.answer<protocol::video::kFavourites>(
        videos({video(6, "螺纹对刀"), video(5, "车削基础")}));
    pullDown(videoTable);
    ASSERT_TRUE(waitForSent(kVideoPhp, 13, 2));
    // Once released, the entry with id 6 goes wherever it now is, leaving 5; going by row 1 would
    // have removed 5 instead.
    server.releaseHeld();
    settle();
    EXPECT_THAT(entryIds(screen->videoDataArray()), ElementsAre("5"));
    EXPECT_EQ(videoTable.numberOfRowsInSection(0), 1);

    // The comment page removes by `artComIds` with type 21, and the video list is not touched.
    ASSERT_TRUE(driver.tap("评论"));
    server.answer<protocol::article::kUncollect>();
    swipeDelete(*screen->bbsTable(), 0);
    ASSERT_TRUE(waitForSent(kArticlePhp, 21, 1));
    EXPECT_THAT(fieldsOf(lastSent(kArticlePhp, 21)),
                UnorderedElementsAreArray(
                    Fields{{"type", "21"}, {"uId", "7"}, {"artComIds", "[\n  \"c1\"\n]"}}));
    EXPECT_THAT(entryIds(screen->bbsDataArray()), ElementsAre("c2"));
    EXPECT_THAT(entryIds(screen->videoDataArray()), ElementsAre("5"));
}

TEST_F(Favourites, ARowOpensItsVideoOrItsPost) {
    auto screen = openFavourites();
    // Tapping a video's title opens the player with that entry's `vId` as text and its `isuId`.
    ASSERT_TRUE(driver.tap("螺纹对刀"));
    harness.runFor(0.5);
    auto player = std::dynamic_pointer_cast<PlayerVideoViewController>(nav->topViewController());
    ASSERT_TRUE(player);
    EXPECT_EQ(player->videoID(), "6");
    EXPECT_EQ(player->isuId(), 3);
    settle();
    dismissAlerts();
    // Back on the favourites screen before the comment page is tried.
    popAndSettle();

    ASSERT_TRUE(driver.tap("评论"));
    // Tapping a comment's text opens the post detail for its `artId` with the post's title.
    ASSERT_TRUE(driver.tap("再分层车"));
    harness.runFor(0.5);
    auto detail =
        std::dynamic_pointer_cast<ExchangeHomeDetailViewController>(nav->topViewController());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->bbsID(), "9");
    EXPECT_EQ(detail->titlePrefix(), "蜗杆怎么车");
    settle();
    dismissAlerts();
}

}  // namespace
