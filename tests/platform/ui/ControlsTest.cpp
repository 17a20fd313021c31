/*
 * Tests the ui controls by driving them with TouchDispatch taps and swipes on the fixture's
 * screen-sized root view, then checking the events, delegate calls and layout that result. The
 * tests add each control to root so that hit testing can reach it. They check that changes made by
 * code fire no ValueChanged targets or didSelect callbacks, while the same change made by touch
 * does. The collection view and picker tests also check that views scrolled out of sight are
 * handed back for reuse instead of being made again.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TouchDispatch.h"
#include "support/Harness.h"

using namespace ui;

namespace {

class ControlsTest : public testing_support::HarnessTest {
  protected:
    // Covers the whole screen, so every tap and swipe point below is in screen points.
    std::shared_ptr<View> root = ui::make<View>(Screen::bounds());
};

TEST_F(ControlsTest, SegmentChangedByCodeFiresNothingWhileATapFiresValueChanged) {
    auto segments = ui::make<SegmentedControl>(std::vector<std::string>{"外螺纹", "内螺纹"},
                                               Rect{100, 7, 152, 30});
    // Set before any target is added, so this first selection cannot be recorded.
    segments->setSelectedSegmentIndex(0);
    root->addSubview(segments);
    std::vector<int> changes;
    segments->addTarget(ControlEvent::ValueChanged, [&](Control& c) {
        changes.push_back(static_cast<SegmentedControl&>(c).selectedSegmentIndex());
    });

    // A change made by code: it must leave changes empty.
    segments->setSelectedSegmentIndex(1);
    EXPECT_TRUE(changes.empty());
    // The control starts at x 100 and each of its two segments is 76 points wide, so x 110 lies in
    // segment 0, which is not the selected one.
    TouchDispatch::tap(root, {110, 20});  // the first segment
    EXPECT_EQ(changes, std::vector<int>{0});
    // x 120 is still in segment 0, which is now selected, so no event fires.
    TouchDispatch::tap(root, {120, 20});  // the selected one again: no change
    EXPECT_EQ(changes, std::vector<int>{0});
    // In the control's own coordinates, 152 points split into two halves of 76.
    EXPECT_EQ(segments->rectForSegmentAtIndex(1), (Rect{76, 0, 76, 30}));
    // 186 is 10 points into the second segment.
    TouchDispatch::tap(root, {100 + 76 + 10, 20});
    EXPECT_EQ(changes, (std::vector<int>{0, 1}));
    EXPECT_EQ(segments->accessibilityLabel(), "内螺纹");
}

// A two-wheel picker whose row views recolour the selection lines, as the code-type picker does.
struct CodeTypes : PickerViewDataSource, PickerViewDelegate {
    // One inner vector per wheel, giving that wheel's rows. A test may replace it before
    // reloading.
    std::vector<std::vector<std::string>> titles{{"选择代码类型", "生成G代码", "生成宏代码"},
                                                 {"选择数控系统", "GSK或FANUC"}};
    // Counts every row view requested; reusedViews counts only the requests where the picker
    // offered back an existing Label.
    int rowViewsAsked = 0;
    int reusedViews = 0;
    // (row, component) pairs, filled only by didSelectRow.
    std::vector<std::pair<int, int>> selected;

    int numberOfComponentsInPickerView(PickerView&) override {
        return static_cast<int>(titles.size());
    }
    int numberOfRowsInComponent(PickerView&, int component) override {
        return static_cast<int>(titles[static_cast<size_t>(component)].size());
    }
    std::optional<std::string> titleForRow(PickerView&, int row, int component) override {
        return titles[static_cast<size_t>(component)][static_cast<size_t>(row)];
    }
    std::shared_ptr<View> viewForRow(PickerView& picker, int row, int component,
                                     std::shared_ptr<View> reusing) override {
        ++rowViewsAsked;
        auto label = std::dynamic_pointer_cast<Label>(reusing);
        if (label) {
            ++reusedViews;
        } else {
            label = ui::make<Label>();
        }
        // On every row request, this finds each picker subview under one point high (the selection
        // lines). It gives each one the grey colour and stretches it across the picker's full
        // width at 0.3 points, keeping its y.
        for (const auto& line : picker.subviews()) {
            if (line->frame().height() < 1) {
                line->setBackgroundColor(Color::rgb(0xB0, 0xBE, 0xC5));
                line->setFrame({0, line->frame().y(), picker.frame().width(), 0.3});
            }
        }
        // Dereferences safely here, because titleForRow always returns a title for these tables.
        label->setText(*titleForRow(picker, row, component));
        return label;
    }
    void didSelectRow(PickerView&, int row, int component) override {
        selected.push_back({row, component});
    }
};

TEST_F(ControlsTest, PickerAsksForRowViewsAndReportsOnlyTheUsersSelection) {
    auto picker = ui::make<PickerView>(Rect{0, 0, 375, 216});
    auto types = std::make_shared<CodeTypes>();
    picker->setDataSource(types);
    picker->setDelegate(types);
    root->addSubview(picker);
    const double lineY = picker->topSelectionLine()->frame().y();
    picker->reloadAllComponents();

    EXPECT_GT(types->rowViewsAsked, 0);
    EXPECT_EQ(picker->topSelectionLine()->frame(), (Rect{0, lineY, 375, 0.3}));
    EXPECT_EQ(picker->bottomSelectionLine()->backgroundColor(), Color::rgb(0xB0, 0xBE, 0xC5));
    EXPECT_EQ(picker->numberOfComponents(), 2);
    EXPECT_EQ(picker->numberOfRowsInComponent(0), 3);

    picker->selectRow(1, 0, true);
    picker->selectRow(1, 1, true);
    EXPECT_EQ(picker->selectedRowInComponent(0), 1);
    EXPECT_EQ(picker->selectedRowInComponent(1), 1);
    EXPECT_TRUE(types->selected.empty());
    auto middle = std::dynamic_pointer_cast<Label>(picker->viewForRow(1, 0));
    ASSERT_TRUE(middle);
    EXPECT_EQ(middle->text(), "生成G代码");
    // The picker is 216 high, so the selected row sits centred at y 108.
    EXPECT_EQ(middle->convertRect(middle->bounds(), picker.get()).midY(), 108);

    // A tap on the row under the middle one turns the first wheel to it.
    TouchDispatch::tap(root, {90, 108 + 32});
    // The tap at y 140 lands one 32-point row below the middle, and x 90 falls in the left wheel.
    // Row 1 becomes row 2, and didSelectRow reports it.
    EXPECT_EQ(picker->selectedRowInComponent(0), 2);
    EXPECT_EQ(types->selected, (std::vector<std::pair<int, int>>{{2, 0}}));
    // A swipe up by two rows cannot pass the last row; one down by two stops at the first.
    TouchDispatch::swipe(root, {280, 150}, {280, 86}, 0.2);
    // The 64-point swipe at x 280 moves the right wheel by two rows. That wheel has only rows 0
    // and 1, so it stays at row 1. The swipe down then stops at row 0.
    EXPECT_EQ(picker->selectedRowInComponent(1), 1);
    TouchDispatch::swipe(root, {280, 86}, {280, 150}, 0.2);
    EXPECT_EQ(picker->selectedRowInComponent(1), 0);
    EXPECT_EQ(types->selected.back(), (std::pair<int, int>{0, 1}));
    EXPECT_EQ(picker->titleForRow(0, 1), "选择数控系统");
}

TEST_F(ControlsTest, PickerHandsRowViewsThatScrolledAwayBackForReuse) {
    auto picker = ui::make<PickerView>(Rect{0, 0, 375, 216});
    auto types = std::make_shared<CodeTypes>();
    // Forty rows on one wheel, so that selecting row 30 scrolls far past the first rows.
    types->titles = {std::vector<std::string>(40, "row")};
    picker->setDataSource(types);
    picker->setDelegate(types);
    picker->reloadAllComponents();
    const int first = types->rowViewsAsked;
    picker->selectRow(30, 0, false);
    EXPECT_GT(types->rowViewsAsked, first);
    EXPECT_GT(types->reusedViews, 0);
    // Only the rows near the selection hold views, so the container stays at nine or fewer
    // subviews rather than forty.
    EXPECT_LE(picker->viewForRow(30, 0)->superview()->subviews().size(), 9u);
}

struct Grid : CollectionViewDataSource, CollectionViewDelegate {
    int items = 7;
    int cellsMade = 0;
    std::vector<IndexPath> selected;
    int numberOfItemsInSection(CollectionView&, int) override { return items; }
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& cv,
                                                               IndexPath ip) override {
        // "video" and "title" must match the identifiers registered by the test; otherwise nothing
        // can be dequeued.
        auto cell = cv.dequeueReusableCellWithReuseIdentifier("video", ip);
        return cell;
    }
    std::shared_ptr<CollectionReusableView> viewForSupplementaryElementOfKind(
        CollectionView& cv, const std::string& kind, IndexPath ip) override {
        return cv.dequeueReusableSupplementaryViewOfKind(kind, "title", ip);
    }
    void didSelectItemAtIndexPath(CollectionView&, IndexPath ip) override {
        selected.push_back(ip);
    }
};

TEST_F(ControlsTest, FlowLayoutFillsLinesAndReusesCells) {
    CollectionViewFlowLayout layout;
    layout.itemSize = {100, 100};
    layout.sectionInset = {10, 10, 10, 10};
    layout.headerReferenceSize = {0, 40};
    auto grid = std::make_shared<Grid>();
    // Worked layout: the insets leave 355 points, and three 100-point items leave 55, or 27.5 per
    // gap. Items therefore sit at x 10, 137.5 and 265. Lines start at y 50 (40 for the header plus
    // a 10-point inset) and are 110 apart.
    auto cv = ui::make<CollectionView>(Rect{0, 0, 375, 300}, layout);
    int made = 0;
    cv->registerCell("video", [&](const std::string& id) {
        ++made;
        return ui::make<CollectionViewCell>(id);
    });
    cv->registerSupplementaryView(
        kCollectionElementKindSectionHeader, "title",
        [](const std::string& id) { return ui::make<CollectionReusableView>(id); });
    cv->setDataSource(grid);
    cv->setDelegate(grid);
    root->addSubview(cv);
    root->layoutIfNeeded();

    // Three to a line, spread across the 355 points inside the insets; the last one centred.
    EXPECT_EQ(cv->frameForItemAtIndexPath({0, 0}), (Rect{10, 50, 100, 100}));
    EXPECT_EQ(cv->frameForItemAtIndexPath({0, 1}), (Rect{137.5, 50, 100, 100}));
    EXPECT_EQ(cv->frameForItemAtIndexPath({0, 2}), (Rect{265, 50, 100, 100}));
    EXPECT_EQ(cv->frameForItemAtIndexPath({0, 3}), (Rect{10, 160, 100, 100}));
    // Item 6 is alone on the third line, at y 50 + 2 × 110 = 270.
    EXPECT_EQ(cv->frameForItemAtIndexPath({0, 6}), (Rect{137.5, 270, 100, 100}));
    // The height is 270 + 100 plus the 10-point bottom inset, which gives 380.
    EXPECT_EQ(cv->contentSize(), (Size{375, 380}));
    EXPECT_EQ(cv->frameForSupplementaryElementOfKind(kCollectionElementKindSectionHeader, 0),
              (Rect{0, 0, 375, 40}));
    EXPECT_TRUE(cv->supplementaryViewForElementKind(kCollectionElementKindSectionHeader, 0));
    // The view is 300 high and the third line starts at 270, so all seven items count as visible.
    EXPECT_EQ(cv->visibleCells().size(), 7u);  // the last line shows its top edge

    // Sixty items make twenty lines 110 points apart; at most four lines are in sight.
    grid->items = 60;
    cv->reloadData();
    const int before = made;
    cv->setContentOffset({0, 1100});
    cv->setContentOffset({0, 1800});
    EXPECT_EQ(made, before + 3);
    EXPECT_EQ(cv->indexPathsForVisibleItems().front(), (IndexPath{0, 48}));
    EXPECT_EQ(cv->visibleCells().size(), 9u);

    TouchDispatch::tap(root, {150, 60});  // content y 1860: the 17th line, second item
    EXPECT_EQ(grid->selected, (std::vector<IndexPath>{{0, 49}}));
    EXPECT_EQ(cv->indexPathsForSelectedItems(), grid->selected);
    EXPECT_TRUE(cv->cellForItemAtIndexPath({0, 49})->isSelected());
}

TEST_F(ControlsTest, ASliderFollowsTheFingerAndKeepsItFromAnAncestorsPan) {
    auto page = ui::make<View>(Screen::bounds());
    root->addSubview(page);
    int pans = 0;
    // A pan on an ancestor; the slider must keep the touch from it.
    page->addGestureRecognizer(ui::make<PanGestureRecognizer>([&](GestureRecognizer&) { ++pans; }));
    auto slider = ui::make<Slider>(Rect{50, 100, 200, 30});
    page->addSubview(slider);
    std::vector<std::string> events;
    slider->addTarget(ControlEvent::ValueChanged, [&](Control&) { events.push_back("value"); });
    slider->addTarget(
        ControlEvent::TouchUpInside | ControlEvent::TouchUpOutside | ControlEvent::TouchCancel,
        [&](Control&) { events.push_back("end"); });

    // Four move steps give four ValueChanged events, and the lift gives one end event.
    TouchDispatch::swipe(root, {60, 115}, {160, 115}, 0.2, 4);
    // The finger travels 100 points across the 200-point slider, so the value ends at 0.5.
    EXPECT_DOUBLE_EQ(slider->value(), 0.5);
    EXPECT_EQ(pans, 0);
    EXPECT_EQ(events, (std::vector<std::string>{"value", "value", "value", "value", "end"}));

    slider->setValue(2);  // clamped, and no event
    // The value was clamped to 1, the top of the range.
    EXPECT_DOUBLE_EQ(slider->value(), 1);
    EXPECT_EQ(events.size(), 5u);
}

TEST_F(ControlsTest, PageControlStepsOnTapsAndClampsItsPage) {
    auto dots = ui::make<PageControl>(Rect{0, 0, 100, 20});
    root->addSubview(dots);
    dots->setNumberOfPages(3);
    int changes = 0;
    dots->addTarget(ControlEvent::ValueChanged, [&](Control&) { ++changes; });
    // x 80 is in the right half of the 100-point control, so each tap steps forward one page.
    TouchDispatch::tap(root, {80, 10});
    TouchDispatch::tap(root, {80, 10});
    TouchDispatch::tap(root, {80, 10});
    EXPECT_EQ(dots->currentPage(), 2);
    // The third tap is already on page 2, the last, so it neither moves nor fires.
    EXPECT_EQ(changes, 2);
    dots->setNumberOfPages(1);
    // Cutting the count to one clamps the current page to 0.
    EXPECT_EQ(dots->currentPage(), 0);
    dots->setHidesForSinglePage(true);
    EXPECT_FALSE(dots->showsDots());
}

}  // namespace
