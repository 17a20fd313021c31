/*
 * Tests the pull-to-refresh header and footer attached to a ScrollView with setRefreshHeader and
 * setRefreshFooter. A header sits just above the content and starts refreshing once it has been
 * pulled past its 54-point height; it then holds that space as a top inset until endRefreshing. A
 * footer adds a 44-point bottom inset and starts when the list is scrolled far enough to show it
 * whole, once per drag, and also on each arrival at the end from code. The callback runs after the
 * content settles, so tests advance the harness clock before counting; per-state images animate in
 * gifView.
 */
#include "platform/services/Refresh.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TouchDispatch.h"
#include "support/Harness.h"

namespace {

using svc::RefreshState;

// Both bounds are included, so frames(1, 3) gives frame1, frame2 and frame3.
std::vector<std::shared_ptr<ui::Image>> frames(int from, int to) {
    std::vector<std::shared_ptr<ui::Image>> out;
    for (int i = from; i <= to; ++i) {
        out.push_back(ui::Image::named("frame" + std::to_string(i)));
    }
    return out;
}

// A list's header as the app configures one: pictures only, no texts.
class PictureHeader : public svc::RefreshHeader {
  protected:
    using RefreshHeader::RefreshHeader;
    // The base prepare runs first so the labels exist before they are hidden and the images are
    // set.
    void prepare() override {
        RefreshHeader::prepare();
        lastUpdatedTimeLabel()->setHidden(true);
        stateLabel()->setHidden(true);
        setImages(frames(0, 3), RefreshState::Idle);
        setImages(frames(1, 3), RefreshState::Pulling);
        setImages(frames(1, 3), RefreshState::Refreshing);
    }
};

class RefreshTest : public testing_support::HarnessTest {
  protected:
    // Content 2000 tall in a 600-point list scrolls to 1400 at most, or to 1444 once a footer adds
    // its 44-point inset.
    RefreshTest() { list->setContentSize({375, 2000}); }

    void pull(double finger) {
        // Drags downward from y 100 by finger points, in 10 steps over 0.3 seconds.
        ui::TouchDispatch::swipe(list, {100, 100}, {100, 100 + finger}, 0.3, 10);
    }

    std::shared_ptr<ui::ScrollView> list = ui::make<ui::ScrollView>(ui::Rect{0, 0, 375, 600});
    int refreshes = 0;
    svc::RefreshComponent::Callback count = [this] { ++refreshes; };
};

TEST_F(RefreshTest, PullingTheHeaderFarEnoughRefreshesAndEndingClosesIt) {
    auto header = ui::make<PictureHeader>(count);
    svc::setRefreshHeader(*list, header);
    // The header sits directly above the content, at y -54 with a height of 54.
    EXPECT_EQ(header->frame(), (ui::Rect{0, -54, 375, 54}));

    pull(80);  // the content follows half the finger beyond its edge: 40 < 54
    harness.runFor(1);
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(header->state(), RefreshState::Idle);
    EXPECT_EQ(list->contentOffset().y, 0);

    // 200 points of finger move the content 100, past 54, so letting go starts the refresh.
    pull(200);
    EXPECT_EQ(header->state(), RefreshState::Refreshing);
    EXPECT_EQ(refreshes, 0);  // once the content has settled
    harness.runFor(0.5);
    EXPECT_EQ(refreshes, 1);
    // The 54-point top inset holds the header in view while refreshing.
    EXPECT_EQ(list->contentInset().top, 54);
    EXPECT_EQ(list->contentOffset().y, -54);
    EXPECT_TRUE(header->gifView()->isAnimating());
    // While refreshing, the view animates the frames set for the Refreshing state.
    EXPECT_EQ(header->gifView()->animationImages(), frames(1, 3));

    header->endRefreshing();
    harness.runFor(0.5);
    EXPECT_EQ(header->state(), RefreshState::Idle);
    EXPECT_EQ(list->contentInset().top, 0);
    EXPECT_EQ(list->contentOffset().y, 0);
    EXPECT_EQ(refreshes, 1);
}

TEST_F(RefreshTest, IdlePicturesFollowThePullAndNoTextShows) {
    auto header = ui::make<PictureHeader>(count);
    svc::setRefreshHeader(*list, header);
    ui::TouchDispatch::touchDown(list, {100, 100});
    ui::TouchDispatch::touchMove({100, 120});
    // 54 points of finger move the content 27, half the header's height.
    ui::TouchDispatch::touchMove({100, 154});  // pulled 27 of 54
    EXPECT_DOUBLE_EQ(header->pullingPercent(), 0.5);
    // With four idle frames (0 to 3), a pull of 0.5 shows frame2.
    EXPECT_EQ(header->gifView()->imageName(), "frame2");
    EXPECT_TRUE(header->stateLabel()->isHidden());
    EXPECT_TRUE(header->lastUpdatedTimeLabel()->isHidden());
    ui::TouchDispatch::touchUp();
    harness.runFor(1);
    EXPECT_EQ(refreshes, 0);
}

TEST_F(RefreshTest, BeginningFromCodeRunsTheCallbackAsAPullDoes) {
    auto header = ui::make<svc::RefreshHeader>(count);
    header->beginRefreshing();  // not attached yet: begins once it is
    harness.runFor(1);
    EXPECT_EQ(refreshes, 0);
    svc::setRefreshHeader(*list, header);
    // Attaching a header on which beginRefreshing was already called starts the refresh right
    // away.
    EXPECT_TRUE(header->isRefreshing());
    EXPECT_EQ(header->stateLabel()->text(), "正在刷新...");
    harness.runFor(0.5);
    EXPECT_EQ(refreshes, 1);

    // Taken away while refreshing: the list gets its inset back and no callback comes.
    header->endRefreshing();
    header->beginRefreshing();
    svc::setRefreshHeader(*list, nullptr);
    harness.runFor(1);
    EXPECT_EQ(refreshes, 1);
    EXPECT_FALSE(svc::refreshHeader(*list));
    EXPECT_EQ(list->contentInset().top, 0);
}

TEST_F(RefreshTest, TheFooterRefreshesWhenTheListIsScrolledToItsEnd) {
    auto footer = ui::make<svc::RefreshFooter>(count);
    svc::setRefreshFooter(*list, footer);
    // Attaching the footer adds its height as a bottom inset.
    EXPECT_EQ(list->contentInset().bottom, 44);

    // At 1000 the footer is still out of view, so nothing starts.
    list->setContentOffset({0, 1000});
    harness.runFor(0);
    EXPECT_EQ(refreshes, 0);
    // 2000 + 44 - 600 = 1444 puts the footer's bottom at the list's bottom. The state changes at
    // once, but the callback waits for the run loop.
    list->setContentOffset({0, 2000 + 44 - 600});  // the footer shows whole
    EXPECT_TRUE(footer->isRefreshing());
    harness.runFor(0);
    EXPECT_EQ(refreshes, 1);
    // The footer sits right after the content, at y 2000.
    EXPECT_EQ(footer->frame().y(), 2000);

    footer->endRefreshing();
    list->setContentOffset({0, 1400});  // moving back up starts nothing
    harness.runFor(0);
    EXPECT_EQ(refreshes, 1);

    // In the no-more-data state, reaching the end starts nothing and the label changes instead.
    footer->endRefreshingWithNoMoreData();
    list->setContentOffset({0, 1444});
    harness.runFor(0);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(footer->stateLabel()->text(), "没有更多了");
    footer->resetNoMoreData();
    // After reset, the list must leave the end and come back before the footer starts again.
    list->setContentOffset({0, 1400});
    list->setContentOffset({0, 1444});
    harness.runFor(0);
    EXPECT_EQ(refreshes, 2);

    // Hiding the footer also takes its inset back.
    footer->setHidden(true);
    EXPECT_EQ(list->contentInset().bottom, 0);
}

TEST_F(RefreshTest, TheFooterStartsOncePerDragEvenWhenEndedAtOnce) {
    // As the lists do: the refreshing ends as soon as the page's request is out.
    std::shared_ptr<svc::RefreshFooter> footer;
    // The callback ends refreshing at once, so only the once-per-drag rule keeps later steps of
    // the same swipe from starting it again.
    footer = ui::make<svc::RefreshFooter>([&] {
        ++refreshes;
        footer->endRefreshing();
    });
    svc::setRefreshFooter(*list, footer);
    // This is 144 points short of 1444, so an upward swipe of 400 points crosses the end at some
    // step.
    list->setContentOffset({0, 1300});  // near the end: 1444 shows the whole footer

    // Swipes that cross the end in their first, middle or last step, and a fling beyond it.
    ui::TouchDispatch::swipe(list, {100, 500}, {100, 100}, 0.3, 10);
    harness.runFor(2);
    EXPECT_EQ(refreshes, 1);
    ui::TouchDispatch::swipe(list, {100, 500}, {100, 100}, 0.3, 10);
    harness.runFor(2);
    EXPECT_EQ(refreshes, 2);
    // A fast two-step fling checks that a swipe which jumps past the end in one move starts the
    // footer too.
    ui::TouchDispatch::swipe(list, {100, 500}, {100, 100}, 0.05, 2);
    harness.runFor(2);
    EXPECT_EQ(refreshes, 3);

    // Scrolling from code is no drag: each arrival at the end starts it.
    for (int i = 0; i < 2; ++i) {
        list->setContentOffset({0, 1000});
        list->setContentOffset({0, 1444});
        harness.runFor(0);
    }
    // The two code-driven arrivals add 2 to the 3 from the swipes.
    EXPECT_EQ(refreshes, 5);
}

TEST_F(RefreshTest, AShortListPushedUpAndLetGoRefreshesItsFooter) {
    // Content 300 tall is shorter than the 600-point list, so it cannot scroll; pushing it up and
    // letting go has to trigger the footer.
    list->setContentSize({375, 300});
    auto footer = ui::make<svc::RefreshFooter>(count);
    footer->setRefreshingTitleHidden(true);
    // Images are set only for Refreshing, so gifView stays hidden until the footer refreshes.
    footer->setImages(frames(1, 3), RefreshState::Refreshing);
    svc::setRefreshFooter(*list, footer);
    EXPECT_TRUE(footer->gifView()->isHidden());  // nothing to show until it refreshes

    ui::TouchDispatch::swipe(list, {100, 400}, {100, 300}, 0.3, 10);
    harness.runFor(1);
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(footer->isRefreshing());
    EXPECT_EQ(footer->stateLabel()->text(), "");
    EXPECT_FALSE(footer->gifView()->isHidden());

    // A second footer replaces the first.
    auto second = ui::make<svc::RefreshFooter>(count);
    // The new footer takes the old one's place: the old one is removed from the list, and the
    // inset stays at 44 rather than doubling.
    svc::setRefreshFooter(*list, second);
    EXPECT_EQ(svc::refreshFooter(*list), second);
    EXPECT_FALSE(footer->superview());
    EXPECT_EQ(list->contentInset().bottom, 44);
}

}  // namespace
