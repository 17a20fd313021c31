// The browsing history with its marking and deleting, and the drafts.
#include "app/center/CentreScreens.h"
#include "center/UserCollectViewController.h"
#include "center/UserRecordViewController.h"

namespace {

using namespace centre_test;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAreArray;

protocol::user::RecentView entry(int id, const std::string& title, long long type) {
    // The description is "说明" followed by the title, which the cell test checks.
    return {.recvId = id, .recvTitle = title, .recvDescribe = "说明" + title, .recvType = type};
}
protocol::user::RecentViews history(std::vector<protocol::user::RecentView> entries) {
    return {.recentViewList = std::move(entries)};
}
// Turns each recvId into an int through core::integerValue, so entries compare as plain numbers.
std::vector<int> idsOf(const std::vector<protocol::user::RecentView>& entries) {
    std::vector<int> ids;
    for (const auto& e : entries) {
        ids.push_back(static_cast<int>(core::integerValue(e.recvId)));
    }
    return ids;
}

// The default history goes through okReply as JSON and is then edited. The third entry loses
// recvType and the fourth gets "1" as text.
class History : public CentreScreens {
  protected:
    History() {
        auto reply =
            protocol::okReply(history({entry(11, "车削基础", 1), entry(12, "梯形螺纹怎么车", 2),
                                       entry(13, "蜗杆", 0), entry(14, "对刀", 1)}));
        // The last two kinds as a server may also send them: none, and a number as text.
        auto& list = reply["data"]["recentViewList"];
        list[2].erase("recvType");
        list[3]["recvType"] = "1";
        server.setReply<protocol::user::kRecentViews>(FakeReply::json(reply));
    }
    std::shared_ptr<UserRecordViewController> openHistory() {
        auto screen = open(ui::make<UserRecordViewController>());
        EXPECT_TRUE(waitForSent(kUserPhp, 10, 1));
        return screen;
    }
    static double height() { return ui::Screen::size().height; }
    // True only when both the refresh header and the footer are installed. Editing removes them
    // and leaving editing puts them back.
    static bool pages(ui::TableView& table) {
        return svc::refreshHeader(table) && svc::refreshFooter(table);
    }
    // Marks or unmarks a row while editing, as a finger does.
    void mark(const std::string& title) { ASSERT_TRUE(driver.tap(title)) << screenText(); }
    // The bar's "删除", whose reply the server gives as set.
    void deleteMarked(size_t deletesSoFar) {
        ASSERT_TRUE(driver.tap("删除")) << screenText();
        ASSERT_TRUE(waitForSent(kUserPhp, 15, deletesSoFar + 1));
    }
    // recentIds is sent as JSON text, printed with a two-space indent, for example "[\n  14,\n
    // 11\n]".
    std::string sentIds() const { return lastSent(kUserPhp, 15).field("recentIds"); }
};

TEST_F(History, LoadsAndPagesTheServersHistoryWithAPictureByKind) {
    auto screen = openHistory();
    EXPECT_THAT(fieldsOf(lastSent(kUserPhp, 10)),
                UnorderedElementsAreArray(
                    Fields{{"type", "10"}, {"uId", "7"}, {"timeFlg", "TIME"}, {"offset", "0"}}));
    EXPECT_EQ(screen->title(), "最近浏览");
    auto& table = *screen->userRecordTable();
    struct Case {
        int row;
        const char* title;
        const char* picture;
    };
    // Type 1 and the text "1" both get "me_video". Type 2 and a missing type both get
    // "item1_2IMG".
    for (const auto& c : {Case{0, "车削基础", "me_video"}, Case{1, "梯形螺纹怎么车", "item1_2IMG"},
                          Case{2, "蜗杆", "item1_2IMG"}, Case{3, "对刀", "me_video"}}) {
        auto cell = cellAt<UserCollectBBSTableCell>(table, c.row);
        ASSERT_TRUE(cell) << c.row;
        EXPECT_EQ(cell->collect_BBSTitleLabel()->text(), c.title);
        EXPECT_EQ(cell->collect_BBSDescLabel()->text(), std::string("说明") + c.title);
        EXPECT_EQ(cell->collect_BBSFirstImage()->image()->name(), c.picture) << c.title;
    }
    // Outside editing a row opens nothing and marks nothing.
    ASSERT_TRUE(driver.tap("蜗杆"));
    harness.runFor(0.5);
    EXPECT_EQ(nav->topViewController(), screen);
    EXPECT_TRUE(screen->deleteArray().empty());

    server.answer<protocol::user::kRecentViews>(history({entry(15, "更早的", 2)}));
    pullUp(table);
    ASSERT_TRUE(waitForSent(kUserPhp, 10, 2));
    EXPECT_THAT(idsOf(screen->tableDataArray()), ElementsAre(11, 12, 13, 14, 15));
    pullDown(table);
    ASSERT_TRUE(waitForSent(kUserPhp, 10, 3));
    // The pull-up at offset 1 appends entry 15. The pull-down at offset 0 then replaces the list
    // with an answer that holds only 15.
    EXPECT_THAT(offsets(kUserPhp, 10), ElementsAre("0", "1", "0"));
    EXPECT_THAT(idsOf(screen->tableDataArray()), ElementsAre(15));
}

TEST_F(History, EditingShowsTheBarAndStopsPagingButNotOnAnEmptyList) {
    // With an empty history, "编辑" does not start editing. The extra button stays hidden and the
    // bar stays at y equal to the screen height.
    server.answer<protocol::user::kRecentViews>();
    auto empty = openHistory();
    ASSERT_TRUE(driver.tap("编辑"));
    harness.runFor(0.5);
    EXPECT_FALSE(empty->userRecordTable()->isEditing());
    EXPECT_TRUE(empty->otherBtn()->isHidden());
    EXPECT_EQ(empty->allDeleteView()->frame().y(), height());
    popAndSettle();

    server.answer<protocol::user::kRecentViews>(history({entry(11, "车削基础", 1)}));
    auto screen = openHistory();
    auto& table = *screen->userRecordTable();
    // The delete bar waits just below the screen, full width and 60 high.
    EXPECT_EQ(screen->allDeleteView()->frame(),
              (ui::Rect{0, height(), ui::Screen::size().width, 60}));
    ASSERT_TRUE(driver.tap("编辑"));
    harness.runFor(0.5);
    EXPECT_TRUE(table.isEditing());
    // While editing, the bar slides up to 124 above the screen's bottom edge, and paging is
    // switched off.
    EXPECT_EQ(screen->allDeleteView()->frame().y(), height() - 124);
    EXPECT_FALSE(screen->otherBtn()->isHidden());
    EXPECT_FALSE(pages(table));
    ASSERT_TRUE(driver.tap("编辑"));
    harness.runFor(0.5);
    EXPECT_FALSE(table.isEditing());
    EXPECT_EQ(screen->allDeleteView()->frame().y(), height());
    EXPECT_TRUE(screen->otherBtn()->isHidden());
    EXPECT_TRUE(pages(table));
}

TEST_F(History, DeletesExactlyTheMarkedEntriesAndKeepsThemWhenTheServerRefuses) {
    auto screen = openHistory();
    auto& table = *screen->userRecordTable();
    server.answer<protocol::user::kDeleteRecentViews>();

    // Marked in this order; a row marked and unmarked again is not sent.
    ASSERT_TRUE(driver.tap("编辑"));
    mark("对刀");
    mark("车削基础");
    mark("蜗杆");
    mark("蜗杆");
    // Ids go out in marking order, 14 then 11. 蜗杆, marked twice, counts as unmarked.
    deleteMarked(0);
    EXPECT_THAT(fieldsOf(lastSent(kUserPhp, 15)),
                UnorderedElementsAreArray(
                    Fields{{"type", "15"}, {"uId", "7"}, {"recentIds", "[\n  14,\n  11\n]"}}));
    // After a successful delete, editing ends, paging comes back and only 12 and 13 remain.
    EXPECT_FALSE(table.isEditing());
    EXPECT_TRUE(pages(table));
    EXPECT_THAT(idsOf(screen->tableDataArray()), ElementsAre(12, 13));
    EXPECT_EQ(table.numberOfRowsInSection(0), 2);

    // Marks left behind by leaving editing are forgotten.
    ASSERT_TRUE(driver.tap("编辑"));
    mark("蜗杆");
    ASSERT_TRUE(driver.tap("编辑"));
    ASSERT_TRUE(driver.tap("编辑"));
    mark("梯形螺纹怎么车");
    deleteMarked(1);
    EXPECT_EQ(sentIds(), "[\n  12\n]");
    EXPECT_THAT(idsOf(screen->tableDataArray()), ElementsAre(13));

    // Nothing marked: an empty list is still sent, and editing ends.
    ASSERT_TRUE(driver.tap("编辑"));
    deleteMarked(2);
    EXPECT_EQ(sentIds(), "[]");
    EXPECT_FALSE(table.isEditing());
    EXPECT_THAT(idsOf(screen->tableDataArray()), ElementsAre(13));

    // Refused or failed: the entries stay, and the table shows them.
    server.answer<protocol::user::kRecentViews>(
        history({entry(11, "车削基础", 1), entry(12, "梯形螺纹怎么车", 2)}));
    // Reloads the history to 11 and 12, so both failure kinds start from the same rows.
    pullDown(table);
    ASSERT_TRUE(waitForSent(kUserPhp, 10, 2));
    // A refused JSON reply and a 503 HTML reply each raise one alert and keep both rows and their
    // cells.
    for (auto answer : {FakeReply::json(refused()), FakeReply::raw("down", "text/html", 503)}) {
        server.setReply<protocol::user::kDeleteRecentViews>(std::move(answer));
        ASSERT_TRUE(driver.tap("编辑"));
        ASSERT_TRUE(driver.tap("全选"));
        EXPECT_THAT(idsOf(screen->deleteArray()), ElementsAre(11, 12));
        EXPECT_EQ(table.indexPathsForSelectedRows().size(), 2u);
        // Passes the count sent so far, so the wait is for exactly one more delete request.
        deleteMarked(sent(kUserPhp, 15).size());
        EXPECT_EQ(sentIds(), "[\n  11,\n  12\n]");
        EXPECT_EQ(alertTitles().size(), 1u);
        dismissAlerts();
        EXPECT_THAT(idsOf(screen->tableDataArray()), ElementsAre(11, 12));
        EXPECT_EQ(table.numberOfRowsInSection(0), 2);
        ASSERT_TRUE(cellAt<UserCollectBBSTableCell>(table, 1));
    }

    // "全选" marks only the pages loaded, and all of them go.
    server.answer<protocol::user::kDeleteRecentViews>();
    ASSERT_TRUE(driver.tap("编辑"));
    ASSERT_TRUE(driver.tap("全选"));
    deleteMarked(sent(kUserPhp, 15).size());
    EXPECT_EQ(sentIds(), "[\n  11,\n  12\n]");
    // A successful delete after "全选" empties both the data and the table.
    EXPECT_TRUE(screen->tableDataArray().empty());
    EXPECT_EQ(table.numberOfRowsInSection(0), 0);
}

TEST_F(History, TheDraftsAreAnEmptyEditableList) {
    auto drafts = open(ui::make<UserDraftsViewController>());
    settle();
    EXPECT_EQ(drafts->title(), "草稿箱");
    EXPECT_EQ(drafts->userDraftsTable()->numberOfRowsInSection(0), 0);
    EXPECT_EQ(drafts->userDraftsTable()->rowHeight(), 51);
    ASSERT_TRUE(driver.tap("编辑"));
    EXPECT_TRUE(drafts->userDraftsTable()->isEditing());
    ASSERT_TRUE(driver.tap("编辑"));
    EXPECT_FALSE(drafts->userDraftsTable()->isEditing());
    // The drafts screen sends no request at all, and its table starts empty with rows 51 high.
    EXPECT_EQ(server.requestCount(), 0u);
}

}  // namespace
