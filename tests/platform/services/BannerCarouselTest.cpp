/*
 * Exercises the banner carousel through the harness, which advances the main loop by simulated
 * seconds, and a driver that reads the rendered screen and sends taps and swipes by label or tag.
 * The fixture builds a window with a root controller, sets the recording delegate on the banner
 * and then adds the banner to the root view, so each test starts with a visible banner whose
 * selections land in Taps. The tests cover page layout with placeholders, timed turning with
 * wraparound, tapping and swiping, a hidden page control, and teardown while a timer is set.
 */
#include "platform/services/BannerCarousel.h"

#include <gmock/gmock.h>

#include "platform/driver/Driver.h"
#include "platform/ui/TouchDispatch.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/Harness.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Keeps every selected index in order, so a test can compare the whole sequence of selections at
// once.
struct Taps : svc::BannerCarouselDelegate {
    std::vector<int> indexes;
    void cycleScrollViewDidSelectItemAtIndex(svc::BannerCarousel&, int index) override {
        indexes.push_back(index);
    }
};

class BannerCarouselTest : public testing_support::HarnessTest {
  protected:
    // Default member initializers run before this body, so the window, banner and delegate already
    // exist when they are wired together here.
    BannerCarouselTest() {
        auto root = ui::make<ui::ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        banner->setDelegate(taps);
        root->view()->addSubview(banner);
    }

    std::shared_ptr<ui::Window> window = ui::make<ui::Window>();
    // Each page takes the banner's 359 by 142 size, which is what the page frames and content size
    // below are multiples of.
    std::shared_ptr<svc::BannerCarousel> banner =
        ui::make<svc::BannerCarousel>(ui::Rect{8, 8, 359, 142}, "placeholder");
    std::shared_ptr<Taps> taps = std::make_shared<Taps>();
    driver::Driver driver;
};

TEST_F(BannerCarouselTest, PagesShowThePlaceholderUntilTheirPicturesComeAndTurnByThemselves) {
    // Addresses nobody answers: the pages keep the placeholder.
    banner->setImageURLStrings(
        {"http://127.0.0.1:9/a.png", "http://127.0.0.1:9/b.png", "http://127.0.0.1:9/c.png"});
    banner->setPageLabels({"安全规程", "螺纹速查", "日常保养"});
    ASSERT_EQ(banner->pages().size(), 3u);
    EXPECT_EQ(banner->pages()[1]->imageName(), "placeholder");
    // The third page sits two page widths along: 2 × 359 = 718.
    EXPECT_EQ(banner->pages()[2]->frame(), (ui::Rect{718, 0, 359, 142}));
    // Three pages side by side: 3 × 359 = 1077 wide.
    EXPECT_EQ(banner->scrollView()->contentSize(), (ui::Size{1077, 142}));
    // The screen shows the current page one-based out of the count, followed by its label.
    EXPECT_THAT(driver.screen(), HasSubstr("banner 1/3 \"安全规程\""));

    // No turning until an interval is set; then every interval, back to the first after the last.
    harness.runFor(6);
    // With no interval set, six seconds pass without a turn.
    EXPECT_EQ(banner->currentIndex(), 0);
    banner->setAutoScrollTimeInterval(5);
    harness.runFor(5.5);
    // 5.5 seconds covers one 5-second interval, so exactly one turn has happened.
    EXPECT_EQ(banner->currentIndex(), 1);
    EXPECT_EQ(banner->pageControl()->currentPage(), 1);
    harness.runFor(10);
    // Ten more seconds bring turns at 10 s and 15 s, going 1 → 2 → 0 and wrapping past the last
    // page.
    EXPECT_EQ(banner->currentIndex(), 0);
    EXPECT_THAT(driver.screen(), HasSubstr("banner 1/3"));
}

TEST_F(BannerCarouselTest, ATapNamesThePageShownAndASwipePages) {
    banner->setImageURLStrings({"http://127.0.0.1:9/a.png", "http://127.0.0.1:9/b.png"});
    banner->setPageLabels({"第一页", "第二页"});
    // The driver finds the first page by its label, so this tap selects index 0.
    EXPECT_TRUE(driver.tap("第一页"));
    // The tag lets the driver aim the swipe at the banner.
    banner->setTag(7);
    EXPECT_TRUE(driver.swipe(driver::SwipeDirection::Left, 7));
    EXPECT_EQ(banner->currentIndex(), 1);
    // The tap lands on whichever page is shown, which is index 1 after the swipe.
    EXPECT_TRUE(driver.tap("banner"));
    EXPECT_THAT(taps->indexes, ElementsAre(0, 1));
}

TEST_F(BannerCarouselTest, ThePageControlCanBeSwitchedOffAndNoPagesShowNothing) {
    // Until addresses are given there are no pages, so the banner neither shows on screen nor
    // takes a tap.
    EXPECT_THAT(driver.screen(), ::testing::Not(HasSubstr("banner")));
    EXPECT_FALSE(driver.tap("banner"));
    banner->setShowPageControl(false);
    banner->setImageURLStrings({"http://127.0.0.1:9/a.png", "http://127.0.0.1:9/b.png"});
    // The page control stays hidden even though two pages exist.
    EXPECT_TRUE(banner->pageControl()->isHidden());
    // A banner that goes away takes its timer with it.
    banner->setAutoScrollTimeInterval(5);
    std::weak_ptr<svc::BannerCarousel> weak = banner;
    banner->removeFromSuperview();
    banner.reset();
    // The weak pointer expires only if nothing else still owns the banner, including the timer
    // started above.
    EXPECT_TRUE(weak.expired());
    // Lets more than one interval pass, so a turn still scheduled for the destroyed banner would
    // have come due.
    harness.runFor(6);
}

}  // namespace
