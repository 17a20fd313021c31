/*
 * Drives the scroll view and the table view with a manual clock and synthetic touches, and checks
 * what their delegates hear. ScrollTest pages a view three screens wide and records every delegate
 * call. TableTest feeds a hundred-row table from Names, which reuses cells and deletes rows on
 * request. The scroll and table views sit at the root's origin, so a touch point plus the content
 * offset gives the content position. Time moves only when a test calls harness.runFor, so
 * animations and deceleration advance in the steps the test chooses.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/TableView.h"
#include "platform/ui/TouchDispatch.h"
#include "support/Harness.h"

using namespace ui;

namespace {

// Delegate that only records: each offset change in order, counts of the begin and end events, and
// the decelerate flag passed at each drag end.
struct ScrollRecorder : ScrollViewDelegate {
    std::vector<Point> offsets;
    int willBeginDragging = 0;
    std::vector<bool> didEndDragging;
    int didEndDecelerating = 0;
    int didEndAnimation = 0;
    void scrollViewDidScroll(ScrollView& s) override { offsets.push_back(s.contentOffset()); }
    void scrollViewWillBeginDragging(ScrollView&) override { ++willBeginDragging; }
    void scrollViewDidEndDragging(ScrollView&, bool decelerate) override {
        didEndDragging.push_back(decelerate);
    }
    void scrollViewDidEndDecelerating(ScrollView&) override { ++didEndDecelerating; }
    void scrollViewDidEndScrollingAnimation(ScrollView&) override { ++didEndAnimation; }
};

class ScrollTest : public testing_support::HarnessTest {
  protected:
    std::shared_ptr<View> root = ui::make<View>(Screen::bounds());
    std::shared_ptr<ScrollView> pager = ui::make<ScrollView>(Rect{0, 0, 375, 500});
    std::shared_ptr<ScrollRecorder> recorder = std::make_shared<ScrollRecorder>();

    void SetUp() override {
        // Three pages of 375 points side by side. The height equals the frame's 500, so the view
        // can scroll sideways only.
        pager->setContentSize({375 * 3, 500});
        pager->setPagingEnabled(true);
        pager->setDelegate(recorder);
        root->addSubview(pager);
    }
};

TEST_F(ScrollTest, EveryOffsetChangeIsReportedAlsoEachStepOfAnAnimatedScroll) {
    // An unanimated change is reported at once, in exactly one call.
    pager->setContentOffset({100, 0});
    ASSERT_EQ(recorder->offsets.size(), 1u);
    EXPECT_EQ(recorder->offsets[0], (Point{100, 0}));

    recorder->offsets.clear();
    pager->setContentOffset({375, 0}, true);
    // The animated call only schedules the animation, and nothing moves until the run loop runs.
    EXPECT_TRUE(recorder->offsets.empty());  // the first step comes from the run loop
    // One step interval of clock time yields exactly one reported step.
    harness.runFor(ScrollView::kStepInterval);
    EXPECT_EQ(recorder->offsets.size(), 1u);
    // After the full duration the steps run out. There are at least ten, each to the right of the
    // one before, ending exactly on the target, with one end-of-animation call.
    harness.runFor(ScrollView::kAnimationDuration);
    ASSERT_GE(recorder->offsets.size(), 10u);
    for (size_t i = 1; i < recorder->offsets.size(); ++i) {
        EXPECT_GT(recorder->offsets[i].x, recorder->offsets[i - 1].x);
    }
    EXPECT_EQ(recorder->offsets.back(), (Point{375, 0}));
    EXPECT_EQ(recorder->didEndAnimation, 1);
    const size_t steps = recorder->offsets.size();
    // A further second adds no steps, and the end of an animation is not reported as the end of
    // deceleration.
    harness.runFor(1);
    EXPECT_EQ(recorder->offsets.size(), steps);
    EXPECT_EQ(recorder->didEndDecelerating, 0);
}

TEST_F(ScrollTest, ASwipeDragsAndSnapsToTheNextPage) {
    // A 200-point leftward swipe from x 300 to 100 in 0.2 s ends with speed. The drag reports
    // decelerate true, and the view keeps moving until it snaps to the next page at offset 375.
    TouchDispatch::swipe(root, {300, 250}, {100, 250}, 0.2);
    EXPECT_EQ(recorder->willBeginDragging, 1);
    EXPECT_EQ(recorder->didEndDragging, std::vector<bool>{true});
    EXPECT_TRUE(pager->isDecelerating());
    harness.runFor(1);
    EXPECT_EQ(pager->contentOffset(), (Point{375, 0}));
    EXPECT_EQ(recorder->didEndDecelerating, 1);

    // A slow, short drag springs back to the page it started on.
    TouchDispatch::touchDown(root, {200, 250});
    // The finger moves 8 points every 0.1 s, ten times, which is 80 points in one second. It then
    // rests 0.2 s before lifting. Such a slow, short drag returns to 375, and the return also ends
    // with a decelerating call, the second one.
    for (int i = 1; i <= 10; ++i) {
        harness.runFor(0.1);
        TouchDispatch::touchMove({200.0 - 8 * i, 250});
    }
    harness.runFor(0.2);
    TouchDispatch::touchUp();
    harness.runFor(1);
    EXPECT_EQ(pager->contentOffset(), (Point{375, 0}));
    EXPECT_EQ(recorder->didEndDecelerating, 2);

    // A vertical swipe does not move a pager that only scrolls sideways.
    const size_t reported = recorder->offsets.size();
    TouchDispatch::swipe(root, {200, 400}, {200, 100}, 0.2);
    harness.runFor(1);
    EXPECT_EQ(recorder->offsets.size(), reported);
    // The count stays at two, from the first swipe and the slow drag. So a swipe across the
    // scrolling direction does not begin a drag at all.
    EXPECT_EQ(recorder->willBeginDragging, 2);
}

// A list of names, one cell each, with a delete by swipe.
struct Names : TableViewDataSource, TableViewDelegate {
    // The model: row i shows items[i].
    std::vector<std::string> items;
    int cellsMade = 0;
    int cellRequests = 0;
    std::vector<IndexPath> selected;
    std::vector<IndexPath> deselected;

    int numberOfRowsInSection(TableView&, int) override { return static_cast<int>(items.size()); }
    // Takes a cell from the reuse queue under the identifier "name" and makes one only when the
    // queue is empty. cellsMade counts new cells; cellRequests counts every request.
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, IndexPath ip) override {
        ++cellRequests;
        auto cell = table.dequeueReusableCellWithIdentifier("name");
        if (!cell) {
            cell = ui::make<TableViewCell>(TableViewCellStyle::Default, "name");
            ++cellsMade;
        }
        cell->textLabel()->setText(items[static_cast<size_t>(ip.row)]);
        return cell;
    }
    bool canEditRowAtIndexPath(TableView&, IndexPath) override { return true; }
    void commitEditingStyle(TableView& table, TableViewCellEditingStyle style,
                            IndexPath ip) override {
        // Removes the model row first, so the row count the table reads after
        // deleteRowsAtIndexPaths already matches.
        if (style == TableViewCellEditingStyle::Delete) {
            items.erase(items.begin() + ip.row);
            table.deleteRowsAtIndexPaths({ip});
        }
    }
    // Title for the button that a swipe reveals, checked on the button in the swipe test.
    std::string titleForDeleteConfirmationButtonForRowAtIndexPath(TableView&, IndexPath) override {
        return "取消关注";
    }
    void didSelectRowAtIndexPath(TableView&, IndexPath ip) override { selected.push_back(ip); }
    void didDeselectRowAtIndexPath(TableView&, IndexPath ip) override { deselected.push_back(ip); }
};

class TableTest : public testing_support::HarnessTest {
  protected:
    std::shared_ptr<View> root = ui::make<View>(Screen::bounds());
    // 440 points tall with 44-point rows, so exactly ten rows fit.
    std::shared_ptr<TableView> table = ui::make<TableView>(Rect{0, 0, 375, 440});
    std::shared_ptr<Names> names = std::make_shared<Names>();

    void SetUp() override {
        for (int i = 0; i < 100; ++i) {
            names->items.push_back("row " + std::to_string(i));
        }
        table->setDataSource(names);
        table->setDelegate(names);
        root->addSubview(table);
        // Lays out once, so the table has loaded its visible cells before any test runs.
        root->layoutIfNeeded();
    }

    // Texts of the visible cells in on-screen order, top row first.
    std::vector<std::string> visibleTexts() {
        std::vector<std::string> out;
        for (const auto& cell : table->visibleCells()) {
            out.push_back(cell->textLabel()->text());
        }
        return out;
    }

    // The centre of a view, in window coordinates.
    static Point centreOf(const View& v) {
        // Converted out of the view's own space with nullptr as the target. The tests pass the
        // result to taps on root.
        return v.convertPoint({v.bounds().width() / 2, v.bounds().height() / 2}, nullptr);
    }
};

TEST_F(TableTest, OnlyVisibleRowsHaveCellsAndCellsAreReused) {
    EXPECT_EQ(table->numberOfRowsInSection(0), 100);
    // 100 rows of 44 points give 4400.
    EXPECT_EQ(table->contentSize().height, 4400);
    EXPECT_EQ(table->visibleCells().size(), 10u);
    EXPECT_EQ(names->cellsMade, 10);

    // Offset 880 is 20 rows of 44, so rows 20 to 29 fill the 440 points. Their cells come from the
    // ten already made.
    table->setContentOffset({0, 880});
    EXPECT_EQ(table->indexPathsForVisibleRows().front(), (IndexPath{0, 20}));
    EXPECT_EQ(visibleTexts().front(), "row 20");
    EXPECT_EQ(visibleTexts().back(), "row 29");
    EXPECT_EQ(names->cellsMade, 10);  // all from the reuse queue

    // The visible cells are subviews at their rows, so a tap finds its row.
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 21})->frame(), (Rect{0, 924, 375, 44}));
    // y 50 plus offset 880 is content y 930, inside row 21 (924 to 968). The next tap at y 100
    // gives 980, inside row 22, which replaces 21 as the single selection and reports 21 as
    // deselected.
    TouchDispatch::tap(root, {100, 50});
    EXPECT_EQ(names->selected, (std::vector<IndexPath>{{0, 21}}));
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 21})->isSelected());
    TouchDispatch::tap(root, {100, 100});
    EXPECT_EQ(names->deselected, (std::vector<IndexPath>{{0, 21}}));
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 22}));

    // Reloading drops the selection but keeps the cells, which go back through the reuse queue.
    table->reloadData();
    EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
    EXPECT_EQ(names->cellsMade, 10);
}

TEST_F(TableTest, ASwipeShowsTheDeleteButtonAndItsTapDeletesTheRow) {
    // A horizontal swipe at y 66 lands in row 1 (44 to 88) and reveals its delete button instead
    // of scrolling.
    TouchDispatch::swipe(root, {300, 66}, {150, 66}, 0.2);
    ASSERT_EQ(table->indexPathShowingDeleteConfirmation(), (IndexPath{0, 1}));
    EXPECT_EQ(table->contentOffset(), (Point{0, 0}));  // the swipe did not scroll
    auto cell = table->cellForRowAtIndexPath({0, 1});
    ASSERT_TRUE(cell->showsDeleteConfirmation());
    EXPECT_EQ(cell->deleteConfirmationButton()->currentTitle(), "取消关注");

    // A tap elsewhere only closes it.
    TouchDispatch::tap(root, {100, 200});
    EXPECT_FALSE(cell->showsDeleteConfirmation());
    EXPECT_TRUE(names->selected.empty());

    TouchDispatch::swipe(root, {300, 66}, {150, 66}, 0.2);
    const int requestsBefore = names->cellRequests;
    // The button's tap deletes row 1 through commitEditingStyle. That leaves 99 rows and a height
    // of 99 × 44 = 4356. The rows below move up, and only row 10, newly in view, is requested.
    TouchDispatch::tap(root, centreOf(*cell->deleteConfirmationButton()));
    EXPECT_EQ(names->items.size(), 99u);
    EXPECT_EQ(table->numberOfRowsInSection(0), 99);
    EXPECT_EQ(table->contentSize().height, 99 * 44);
    EXPECT_EQ(visibleTexts(),
              (std::vector<std::string>{"row 0", "row 2", "row 3", "row 4", "row 5", "row 6",
                                        "row 7", "row 8", "row 9", "row 10"}));
    EXPECT_EQ(names->cellRequests, requestsBefore + 1);  // only the row that came into view
    EXPECT_FALSE(table->indexPathShowingDeleteConfirmation());
}

TEST_F(TableTest, EditingWithMultipleSelectionMarksRowsAndDeleteControlsOtherwise) {
    table->setAllowsMultipleSelectionDuringEditing(true);
    table->setEditing(true, true);
    // During multi-select editing a tap toggles a row. y 20 is row 0 and y 110 is row 2 (88 to
    // 132); tapping row 0 again deselects it.
    TouchDispatch::tap(root, {100, 20});
    TouchDispatch::tap(root, {100, 110});
    EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{0, 0}, {0, 2}}));
    TouchDispatch::tap(root, {100, 20});
    EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{0, 2}}));
    EXPECT_EQ(names->deselected, (std::vector<IndexPath>{{0, 0}}));
    // Leaving editing clears every selection.
    table->setEditing(false);
    EXPECT_TRUE(table->indexPathsForSelectedRows().empty());

    table->setAllowsMultipleSelectionDuringEditing(false);
    // Without multiple selection, editing gives each row an editing control. Tapping it reveals
    // the delete button, and tapping that removes row 3, so the model's index 3 becomes "row 4".
    table->setEditing(true);
    auto cell = table->cellForRowAtIndexPath({0, 3});
    ASSERT_TRUE(cell->editingControl());
    TouchDispatch::tap(root, centreOf(*cell->editingControl()));
    ASSERT_TRUE(cell->showsDeleteConfirmation());
    TouchDispatch::tap(root, centreOf(*cell->deleteConfirmationButton()));
    EXPECT_EQ(names->items[3], "row 4");
}

TEST_F(TableTest, SectionsHeadersFootersAndRowHeightsMakeTheGeometry) {
    struct Sections : TableViewDataSource, TableViewDelegate {
        int numberOfSectionsInTableView(TableView&) override { return 2; }
        int numberOfRowsInSection(TableView&, int section) override { return section ? 3 : 2; }
        std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, IndexPath) override {
            return ui::make<TableViewCell>();
        }
        std::optional<std::string> titleForHeaderInSection(TableView&, int s) override {
            return s == 1 ? std::optional<std::string>("Second") : std::nullopt;
        }
        // nullopt keeps the default 44. Only row 1 of section 1 is 100 tall.
        std::optional<double> heightForRowAtIndexPath(TableView&, IndexPath ip) override {
            return ip.section == 1 && ip.row == 1 ? std::optional<double>(100) : std::nullopt;
        }
    };
    auto source = std::make_shared<Sections>();
    table->setTableHeaderView(ui::make<View>(Rect{0, 0, 10, 50}));
    table->setDataSource(source);
    table->setDelegate(source);
    table->reloadData();
    // Header 50, section 0: two rows of 44; section 1: a title header (28), rows 44, 100, 44.
    EXPECT_EQ(table->tableHeaderView()->frame(), (Rect{0, 0, 375, 50}));
    // Row (0,1) follows the 50-point header and row (0,0): 50 + 44 = 94. Section 0 has no title
    // and adds no header height.
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}), (Rect{0, 94, 375, 44}));
    EXPECT_EQ(table->rectForHeaderInSection(1), (Rect{0, 138, 375, 28}));
    // Section 1's header ends at 166 and row (1,0) at 210, where the 100-point row starts. That
    // row ends at 310, and the last row ends at 354, the content height.
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 1}), (Rect{0, 210, 375, 100}));
    EXPECT_EQ(table->contentSize().height, 354);
    // y 300 lies within 210 to 310. y 150 lies within section 1's header, which is no row.
    EXPECT_EQ(table->indexPathForRowAtPoint({10, 300}), (IndexPath{1, 1}));
    EXPECT_EQ(table->indexPathForRowAtPoint({10, 150}), std::nullopt);
    auto header =
        std::dynamic_pointer_cast<TableViewHeaderFooterView>(table->headerViewForSection(1));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->textLabel()->text(), "Second");
}

TEST(TableLifetime, ATableAndItsCellsGoAwayWithTheirOwner) {
    testing_support::Harness harness;
    // Read before the block, so the final check shows that every view made inside it has gone.
    const long long before = View::liveCount();
    {
        auto root = ui::make<View>(Screen::bounds());
        auto table = ui::make<TableView>(Rect{0, 0, 375, 440});
        auto names = std::make_shared<Names>();
        names->items.assign(30, "row");
        table->setDataSource(names);
        table->setDelegate(names);
        root->addSubview(table);
        root->layoutIfNeeded();
        // Leaves work pending when the block ends: an open delete button and an unfinished
        // animation.
        TouchDispatch::swipe(root, {300, 66}, {150, 66}, 0.2);  // a delete button shows
        table->setContentOffset({0, 300}, true);                // an animation is running
        harness.runFor(0.1);
        EXPECT_GT(View::liveCount(), before + 10);
    }
    // The clock runs past the end of the animation before the count is checked.
    harness.runFor(1);
    EXPECT_EQ(View::liveCount(), before);
}

}  // namespace
