/*
 * Checks that the shared KeyboardManager lifts the screen's root view so that a field the keyboard
 * would cover ends 10 points above the keyboard, and that it drops the view back when focus moves
 * to an uncovered field, when editing ends or when the manager is switched off. It also checks
 * that, with resign-on-touch-outside on, a tap on the background ends editing while a tap on a
 * control still reaches the control. Each test drives the UI through taps and responder calls and
 * reads the result from the root view's frame origin.
 */
#include "platform/services/KeyboardManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TouchDispatch.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/Harness.h"

namespace {

using svc::KeyboardManager;

// A screen with a field near the bottom (covered by the 216-point keyboard of a 667-point
// screen), one near the top, and a button.
class FormScreen : public ui::ViewController {
  public:
    // Spans y 600 to 630, below the keyboard's top at 451, so focusing it forces a lift.
    std::shared_ptr<ui::TextField> low = ui::make<ui::TextField>(ui::Rect{20, 600, 200, 30});
    // Its bottom at 130 is far above 451, so focusing it needs no lift and undoes any lift that is
    // in place.
    std::shared_ptr<ui::TextField> high = ui::make<ui::TextField>(ui::Rect{20, 100, 200, 30});
    // Also lies under the keyboard's area (y 560 to 590), so the tap test shows that a control
    // still gets its own touch while a field is editing.
    std::shared_ptr<ui::Button> button = ui::make<ui::Button>(ui::Rect{250, 560, 80, 30});
    void viewDidLoad() override {
        view()->addSubview(low);
        view()->addSubview(high);
        view()->addSubview(button);
    }
};

class KeyboardManagerTest : public testing_support::HarnessTest {
  protected:
    // The manager is one shared instance, so its settings are set again for every test; the last
    // test turns resign-on-touch-outside off and would otherwise leak that into the next one.
    KeyboardManagerTest() {
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        auto& manager = KeyboardManager::shared();
        manager.setEnable(true);
        manager.setShouldResignOnTouchOutside(true);
        manager.setEnableAutoToolbar(false);
    }
    // The lift shows up only as the root view's frame origin, which is negative while lifted and 0
    // at rest.
    double rootY() const { return screen->view()->frame().y(); }
    // Converting to the window's coordinates (nullptr) gives the point on screen, which is where
    // TouchDispatch::tap must land to hit the view.
    static ui::Point centre(const std::shared_ptr<ui::View>& view) {
        return view->convertRect(view->bounds(), nullptr).center();
    }

    std::shared_ptr<FormScreen> screen = ui::make<FormScreen>();
    std::shared_ptr<ui::Window> window = ui::make<ui::Window>();
};

TEST_F(KeyboardManagerTest, LiftsACoveredFieldJustAboveTheKeyboardAndPutsItBack) {
    ui::TouchDispatch::tap(centre(screen->low));
    ASSERT_TRUE(screen->low->isFirstResponder());
    // The field's bottom (630) and the gap (10) end at the keyboard's top (667 - 216 = 451).
    EXPECT_DOUBLE_EQ(rootY(), -189);
    // The manager reports the root view as the one it moved.
    EXPECT_EQ(KeyboardManager::shared().liftedView(), screen->view());
    // 630 - 189 = 441, which is the keyboard's top (451) less the 10-point gap.
    EXPECT_DOUBLE_EQ(screen->low->convertRect(screen->low->bounds(), nullptr).maxY(), 441);

    // Focus moves to a field the keyboard does not cover: the screen goes back down.
    screen->high->becomeFirstResponder();
    EXPECT_DOUBLE_EQ(rootY(), 0);

    screen->low->becomeFirstResponder();
    EXPECT_DOUBLE_EQ(rootY(), -189);
    screen->low->resignFirstResponder();
    // Resigning hides the keyboard, and that returns the view to 0 and clears the record of what
    // was lifted.
    EXPECT_FALSE(ui::Keyboard::shared().isVisible());
    EXPECT_DOUBLE_EQ(rootY(), 0);
    EXPECT_FALSE(KeyboardManager::shared().liftedView());
}

TEST_F(KeyboardManagerTest, SwitchedOffItLiftsNothingAndPutsBackWhatItLifted) {
    screen->low->becomeFirstResponder();
    ASSERT_DOUBLE_EQ(rootY(), -189);
    // Switching the manager off while a view is lifted puts the view back at once, without waiting
    // for the keyboard to hide.
    KeyboardManager::shared().setEnable(false);  // a screen that switches it off appears
    EXPECT_DOUBLE_EQ(rootY(), 0);

    screen->low->resignFirstResponder();
    // While the manager is off, focusing the covered field again moves nothing.
    screen->low->becomeFirstResponder();
    EXPECT_DOUBLE_EQ(rootY(), 0);
}

TEST_F(KeyboardManagerTest, ATapOutsideEndsEditingButControlsStillWork) {
    int taps = 0;
    // Counts TouchUpInside events so the test can tell whether the button took the tap.
    screen->button->addTarget(ui::ControlEvent::TouchUpInside, [&](auto&...) { ++taps; });
    screen->low->becomeFirstResponder();

    ui::TouchDispatch::tap(centre(screen->button));
    EXPECT_EQ(taps, 1);
    // The button tap counts as a tap inside a control, not as a tap outside, so editing goes on.
    EXPECT_TRUE(screen->low->isFirstResponder());

    ui::TouchDispatch::tap({300, 300});  // the screen's background
    EXPECT_FALSE(screen->low->isFirstResponder());
    EXPECT_FALSE(ui::Keyboard::shared().isVisible());
    EXPECT_DOUBLE_EQ(rootY(), 0);
    // Turning the run loop once lets deferred cleanup run; after that, whatever recogniser the
    // outside-tap handling added to the window must be gone.
    harness.runFor(0);
    EXPECT_TRUE(window->gestureRecognizers().empty());
}

TEST_F(KeyboardManagerTest, WithoutResignOnTouchOutsideATapLeavesTheFieldEditing) {
    // Overrides the fixture's setting for this test only; the fixture sets it again before the
    // next test.
    KeyboardManager::shared().setShouldResignOnTouchOutside(false);
    screen->low->becomeFirstResponder();
    ui::TouchDispatch::tap({300, 300});
    EXPECT_TRUE(screen->low->isFirstResponder());
}

}  // namespace
