// The brightness indicator: its marks, when it shows and fades, and where it stands.
#include <gtest/gtest.h>

#include "platform/driver/ScreenText.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/Harness.h"
#include "video/CTPBrightnessView.h"

namespace {

// Uses the shared indicator, set hidden with alpha 0 at the start and end of each test so that no
// state carries over; the window is given a root controller and made key so that the indicator has
// a window to join.
class BrightnessView : public testing_support::HarnessTest {
  protected:
    BrightnessView() : indicator(CTPBrightnessView::sharedBrightnessView()) {
        indicator->setAlpha(0);
        window = ui::make<ui::Window>();
        window->setRootViewController(ui::make<ui::ViewController>());
        window->makeKeyAndVisible();
    }
    ~BrightnessView() override { indicator->setAlpha(0); }

    std::shared_ptr<CTPBrightnessView> indicator;
    std::shared_ptr<ui::Window> window;
};

TEST_F(BrightnessView, ShowsTheWholePartOfFifteenTimesTheBrightnessPlusOneMarks) {
    const std::pair<double, int> cases[] = {
        {0, 1}, {1.0 / 15 - 1e-6, 1}, {0.5, 8}, {0.99, 15}, {1, 16},
    };
    for (const auto& [brightness, marks] : cases) {
        indicator->updateLongView(brightness);
        EXPECT_EQ(indicator->shownMarks(), marks) << brightness;
    }
    // Each k/15 shows k + 1 marks, even where the sum lands just under a whole number.
    for (int k = 0; k <= 15; ++k) {
        indicator->updateLongView(k / 15.0);
        EXPECT_EQ(indicator->shownMarks(), k + 1) << k;
        // 0.1 × k / 1.5 equals k/15 on paper but can round to just below it in doubles, so
        // expecting k + 1 here requires the code to absorb that error.
        indicator->updateLongView(0.1 * k / 1.5);
        EXPECT_EQ(indicator->shownMarks(), k + 1) << "0.1 x " << k << " / 1.5";
    }
    // The marks fill the level bar from the left, 7 points wide with a point between them.
    const auto& marks = indicator->tipArray();
    ASSERT_EQ(marks.size(), 16u);
    // Each mark takes 7 points plus a 1-point gap, a step of 8: mark 15 sits at 1 + 15 × 8 = 121,
    // and the bar is 1 + 16 × 8 = 129 wide.
    EXPECT_EQ(marks[0]->frame(), (ui::Rect{1, 1, 7, 5}));
    EXPECT_EQ(marks[15]->frame(), (ui::Rect{121, 1, 7, 5}));
    EXPECT_EQ(indicator->longView()->frame(), (ui::Rect{13, 132, 129, 7}));
    EXPECT_EQ(indicator->title()->text(), "亮度");
}

TEST_F(BrightnessView, AppearsOnAChangeAndFadesThreeSecondsLaterWhateverFollows) {
    auto& application = ui::Application::shared();
    // A brightness of 0.6 gives floor(9) + 1 = 10 marks, and the indicator joins the key window at
    // full alpha.
    application.setScreenBrightness(0.6);
    EXPECT_EQ(indicator->alpha(), 1);
    EXPECT_EQ(indicator->shownMarks(), 10);
    EXPECT_EQ(indicator->superview(), window);
    EXPECT_NE(driver::screenText().find("brightness \"亮度\" 10/16"), std::string::npos)
        << driver::screenText();
    // Five changes at half-second steps reach 0.85 at 2.5 seconds, giving 13 marks but no new
    // timer; the checks at 2.95 and 3.05 seconds bracket the fade.
    for (int i = 0; i < 5; ++i) {
        harness.runFor(0.5);
        application.setScreenBrightness(0.6 + 0.05 * (i + 1));
    }
    EXPECT_EQ(indicator->shownMarks(), 13);
    harness.runFor(0.45);
    EXPECT_EQ(indicator->alpha(), 1);
    harness.runFor(0.1);
    EXPECT_EQ(indicator->alpha(), 0) << "3 seconds from when it appeared";

    // A change after it faded shows it again, with a new 3 seconds.
    harness.runFor(1);
    // A brightness of 0.2 gives 4 marks, and the new fade comes 3 seconds after this change,
    // bracketed at 2.9 and 3.1 seconds.
    application.setScreenBrightness(0.2);
    EXPECT_EQ(indicator->alpha(), 1);
    EXPECT_EQ(indicator->shownMarks(), 4);
    harness.runFor(2.9);
    EXPECT_EQ(indicator->alpha(), 1);
    harness.runFor(0.2);
    EXPECT_EQ(indicator->alpha(), 0);
}

TEST_F(BrightnessView, StandsAboveTheCentreInPortraitAndMovesWhenTheDeviceTurns) {
    ui::Application::shared().setScreenBrightness(0.9);
    indicator->layoutIfNeeded();
    // In portrait the centre is 5 points above the middle of a 375 by 667 screen, which gives
    // (187.5, 328.5).
    EXPECT_EQ(indicator->center(), (ui::Point{375.0 / 2, (667.0 - 10) / 2}));
    EXPECT_EQ(indicator->frame().size, (ui::Size{155, 155}));

    auto& device = ui::Device::current();
    device.beginGeneratingDeviceOrientationNotifications();
    device.setOrientation(ui::DeviceOrientation::LandscapeLeft);
    // The flag stays true while the move runs: true at 0.2 seconds, false by 0.3.
    EXPECT_TRUE(indicator->orientationDidChange());
    indicator->layoutIfNeeded();
    const ui::Size screen = ui::Screen::size();
    EXPECT_EQ(indicator->center(), (ui::Point{screen.width / 2, screen.height / 2}));
    harness.runFor(0.2);
    EXPECT_TRUE(indicator->orientationDidChange());
    harness.runFor(0.1);
    EXPECT_FALSE(indicator->orientationDidChange()) << "the move takes 0.25 seconds";
    device.endGeneratingDeviceOrientationNotifications();
}

}  // namespace
