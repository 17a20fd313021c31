/*
 * Tests the loading overlay: its layout, that it takes every touch, its stepped spin and the hide
 * sequence. The spin moves in steps of 0.01 s, each adding 5 to angle, and the image turns by
 * angle/2 degrees: after 0.115 s, 11 steps give 55, a turn of 27.5 degrees. hide waits for the
 * running step to end, fades the box for 0.5 s and only then removes the overlay, which keeps
 * blocking touches until then. The fixture shows a window and adds the overlay last, on top of it.
 */
#include "base/LodingHUD.h"

#include <gtest/gtest.h>

#include <memory>
#include <numbers>

#include "platform/core/RunLoop.h"
#include "platform/driver/Driver.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/Harness.h"

namespace {

// An overlay over a shown window, as the request layer puts it.
class LodingHUDTest : public testing_support::HarnessTest {
  protected:
    LodingHUDTest() {
        window->setRootViewController(ui::make<ui::ViewController>());
        window->makeKeyAndVisible();
        window->addSubview(hud);
    }

    // Up means still attached to the window; the fade alone does not count as gone.
    bool isUp() const { return hud->superview() == window; }
    bool takesTouches(ui::Point point) const {
        const auto hit = ui::Application::shared().hitTest(point);
        // A hit on any of the overlay's own subviews counts as the overlay taking the touch.
        return hit && (hit == hud || hit->isDescendantOf(hud.get()));
    }

    std::shared_ptr<ui::Window> window = ui::make<ui::Window>();
    // Built from *window, so window must be declared first: members are initialized in declaration
    // order.
    std::shared_ptr<LodingHUD> hud = ui::make<LodingHUD>(*window);
};

TEST_F(LodingHUDTest, ADarkBoxWithTheSpinnerAndCaptionInTheMiddleOfAClearOverlay) {
    EXPECT_EQ(hud->frame(), window->frame());
    EXPECT_FALSE(hud->backgroundColor());
    EXPECT_EQ(window->subviews().back(), hud);

    const auto& box = *hud->contentView();
    // A 120 by 90 box centred on the window's midpoint (187.5, 333.5).
    EXPECT_EQ(box.frame(), (ui::Rect{127.5, 288.5, 120, 90}));
    EXPECT_EQ(box.backgroundColor(), ui::Color::black(0.9));
    EXPECT_EQ(box.cornerRadius(), 13);
    EXPECT_TRUE(box.clipsToBounds());

    const auto& image = *hud->animationImg();
    EXPECT_EQ(image.superview().get(), &box);
    // The 40-point image sits centred in the 120-point box: 40 + 40 + 40.
    EXPECT_EQ(image.frame(), (ui::Rect{40, 15, 40, 40}));
    EXPECT_EQ(image.imageName(), "loadingImg");
    EXPECT_EQ(image.backgroundColor(), ui::Color::clear());

    const auto& label = *hud->lodingLabel();
    EXPECT_EQ(label.superview().get(), &box);
    // The caption spans the box's width, just under the image.
    EXPECT_EQ(label.frame(), (ui::Rect{0, 58, 120, 16}));
    EXPECT_EQ(label.text(), "请稍后");
    EXPECT_EQ(label.textColor(), ui::Color::white());
    EXPECT_EQ(label.font(), ui::Font::system(13.5));
    EXPECT_EQ(label.textAlignment(), ui::TextAlignment::Center);
    EXPECT_EQ(label.backgroundColor(), ui::Color::clear());

    // Every touch on the window lands on the overlay, the corners too.
    for (ui::Point point : {ui::Point{1, 1}, ui::Point{187, 333}, ui::Point{374, 666}}) {
        EXPECT_TRUE(takesTouches(point)) << point.x << "," << point.y;
    }
}

// A tap it stops says so in a person's words; while it shows the app is busy, and once it has
// faded a command goes through.
TEST_F(LodingHUDTest, ATapItStopsNamesItAndCommandsWaitForItToGo) {
    auto button = ui::make<ui::Button>(ui::Rect{20, 500, 100, 40});
    button->setTitle("登录");
    int taps = 0;
    button->addTarget(ui::ControlEvent::TouchUpInside, [&](ui::Control&) { ++taps; });
    window->rootViewController()->view()->addSubview(button);
    driver::Driver person;
    const auto refused = person.execute("tap 登录");
    EXPECT_EQ(refused.message, "cannot tap \"登录\": covered by the loading overlay");
    // The spin keeps the run loop busy while the overlay shows.
    EXPECT_FALSE(core::RunLoop::main().isIdle());

    hud->hide(true, 1.0);
    // The tap waits out the one-second delay, the step end and the fade, then lands on the button.
    const auto tapped = person.execute("tap 登录");
    EXPECT_TRUE(tapped.ok) << tapped.message;
    EXPECT_FALSE(isUp());
    EXPECT_EQ(taps, 1);
}

TEST_F(LodingHUDTest, TheBoxIsCentredOnTheFramesMidpointTakenInTheOverlaysOwnCoordinates) {
    auto view = ui::make<ui::View>(ui::Rect{10, 20, 200, 100});
    auto over = ui::make<LodingHUD>(*view);
    EXPECT_EQ(over->frame(), view->frame());
    // The centre uses the frame's values, not the bounds: (10 + 200/2, 20 + 100/2) = (110, 70).
    EXPECT_EQ(over->contentView()->center(), (ui::Point{110, 70}));
}

TEST_F(LodingHUDTest, TurnsHalfADegreeTimesTheAnglePerHundredthOfASecond) {
    const auto turned = [&] { return hud->animationImg()->transform().angle(); };
    EXPECT_EQ(hud->angle(), 0);
    EXPECT_TRUE(hud->animationImg()->transform().isIdentity());

    // Times are read half a step away from the steps' ends.
    harness.runFor(0.005);
    EXPECT_EQ(hud->angle(), 0) << "the first step is still running";
    harness.runFor(0.01);
    // At 0.015 s one step has ended: angle 5, a turn of 2.5 degrees.
    EXPECT_EQ(hud->angle(), 5);
    EXPECT_NEAR(turned(), 5 * std::numbers::pi / 360, 1e-12);

    harness.runFor(0.1);
    // At 0.115 s eleven steps have ended: 55.
    EXPECT_EQ(hud->angle(), 55);
    EXPECT_NEAR(turned(), 55 * std::numbers::pi / 360, 1e-9);
    // Clockwise on screen (y grows downwards): the first column's y part is positive.
    EXPECT_GT(hud->animationImg()->transform().b, 0);

    harness.runFor(1.33);  // 144 steps: one whole turn
    // 720 halves to 360 degrees, back to the identity angle.
    EXPECT_EQ(hud->angle(), 720);
    EXPECT_NEAR(turned(), 0, 1e-9);
}

TEST_F(LodingHUDTest, HideLetsTheStepFinishThenFadesForHalfASecondThenRemoves) {
    harness.runFor(0.105);  // 10 steps done, the 11th under way
    hud->hide(true);
    // stopAnimation is set at once, but the 11th step still runs to its end at 0.11.
    EXPECT_TRUE(hud->stopAnimation());
    harness.runFor(0.004);
    EXPECT_EQ(hud->contentView()->alpha(), 1);
    // The stopped step adds nothing: the angle stays at 10 steps, 50.
    EXPECT_EQ(hud->angle(), 50);

    harness.runFor(0.002);  // the step ends at 0.11: no more turning, the fade starts
    EXPECT_EQ(hud->angle(), 50);
    // Alpha reads its target value, 0, as soon as the fade animation begins.
    EXPECT_EQ(hud->contentView()->alpha(), 0);
    EXPECT_TRUE(isUp());
    EXPECT_TRUE(takesTouches({20, 20})) << "the overlay keeps blocking during the fade";

    harness.runFor(0.498);
    // At 0.609 s the fade, ending at 0.61, is still running.
    EXPECT_TRUE(isUp());
    EXPECT_TRUE(takesTouches({20, 20}));
    harness.runFor(0.002);  // 0.11 + 0.5
    EXPECT_FALSE(isUp());
    EXPECT_FALSE(takesTouches({20, 20}));
    EXPECT_EQ(hud->angle(), 50);
}

// hide(false) before the running step ends cancels the hide, and the spin goes on.
TEST_F(LodingHUDTest, HideNoBeforeTheStepEndsKeepsItSpinning) {
    hud->hide(true);
    hud->hide(false);
    harness.runFor(1.005);
    // 100 steps in 1.005 s give 500.
    EXPECT_EQ(hud->angle(), 500);
    EXPECT_EQ(hud->contentView()->alpha(), 1);
    EXPECT_TRUE(isUp());
}

TEST_F(LodingHUDTest, HideAfterDelayHidesOnTheRunLoopLater) {
    hud->hide(true, 0.305);
    harness.runFor(0.303);
    EXPECT_FALSE(hud->stopAnimation());
    harness.runFor(0.004);  // hidden at 0.305, the step ends at 0.31
    EXPECT_TRUE(hud->stopAnimation());
    // Thirty steps ended by 0.30; the step stopped at 0.31 adds nothing, so 150.
    EXPECT_EQ(hud->angle(), 150);
    harness.runFor(0.5);
    EXPECT_TRUE(isUp());
    harness.runFor(0.006);
    // Removal comes at 0.31 + 0.5 = 0.81 s.
    EXPECT_FALSE(isUp());
}

// Removed and released while a delayed hide and a step are pending; weak expiring shows neither
// keeps it alive.
TEST_F(LodingHUDTest, AnOverlayThatGoesAwayLeavesNothingBehindOnTheRunLoop) {
    std::weak_ptr<LodingHUD> weak = hud;
    hud->hide(true, 0.2);
    hud->removeFromSuperview();
    hud.reset();
    EXPECT_TRUE(weak.expired());
    harness.runFor(1);  // its step and its delayed hide must not touch it
}

TEST_F(LodingHUDTest, TwoOverlaysStackAndEachGoesItsOwnWay) {
    auto second = ui::make<LodingHUD>(*window);
    window->addSubview(second);
    // The overlay added later is on top, so it takes the touch.
    EXPECT_EQ(ui::Application::shared().hitTest({20, 20}), second);

    second->hide(true);
    harness.runFor(0.515);  // its step ended at 0.01, its fade at 0.51
    EXPECT_FALSE(second->superview());
    EXPECT_TRUE(isUp());
    EXPECT_TRUE(takesTouches({20, 20}));
    // The first overlay keeps spinning on its own: 51 steps by 0.515 s, 255.
    EXPECT_EQ(hud->angle(), 255);
}

}  // namespace
