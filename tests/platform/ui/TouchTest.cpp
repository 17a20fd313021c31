/*
 * Drives the touch layer through a harness whose clock moves only when a test runs it.
 * TouchDispatch feeds down, move and up steps into a root view, hit testing picks the view that
 * takes the touch, and the controls and gesture recognisers on that view or its ancestors report
 * through their targets. The fixture's root spans the screen; addButton hangs buttons under it or
 * a given parent, and record turns control events into names so whole sequences can be compared.
 * Every timing expectation (animation completion, tap interval, pan velocity) rests on
 * harness.runFor advancing the virtual clock.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/TouchDispatch.h"
#include "support/Harness.h"

using namespace ui;

namespace {

class TouchTest : public testing_support::HarnessTest {
  public:
    // Each test starts with its own full-screen root; the refusal test reassigns it per case, and
    // addButton reads the member at call time, so it always attaches to the current root.
    std::shared_ptr<View> root = ui::make<View>(Screen::bounds());

    // Titles the button "OK" and adds it under parent when one is given, otherwise under the root
    // member.
    std::shared_ptr<Button> addButton(Rect frame, std::shared_ptr<View> parent = nullptr) {
        auto button = ui::make<Button>(frame);
        button->setTitle("OK");
        (parent ? parent : root)->addSubview(button);
        return button;
    }

    // Records every event of a control, by name.
    static void record(Control& control, std::vector<std::string>& log) {
        // Only these five events are logged; any other event the control sends leaves no trace in
        // the log.
        const std::pair<ControlEvent, const char*> names[] = {
            {ControlEvent::TouchDown, "down"},
            {ControlEvent::TouchUpInside, "up-inside"},
            {ControlEvent::TouchUpOutside, "up-outside"},
            {ControlEvent::TouchCancel, "cancel"},
            {ControlEvent::ValueChanged, "value"},
        };
        for (const auto& [event, name] : names) {
            // The name is copied into the capture while log is captured by reference, so entries
            // land in the caller's vector in the order the control fires them.
            control.addTarget(event,
                              [&log, name = std::string(name)](Control&) { log.push_back(name); });
        }
    }
};

// Both a1 and b carry tag 5, yet a1 wins because the search descends into a before moving on to b.
// Once a itself is tagged, it beats its child, a tagged root returns itself, and an unused tag
// gives nullptr.
TEST_F(TouchTest, ViewWithTagFindsTheViewItselfThenDepthFirstInOrder) {
    auto a = ui::make<View>();
    auto a1 = ui::make<View>();
    auto b = ui::make<View>();
    a1->setTag(5);
    b->setTag(5);
    a->addSubview(a1);
    root->addSubview(a);
    root->addSubview(b);
    EXPECT_EQ(root->viewWithTag(5), a1);
    b->setTag(0);
    a->setTag(5);
    EXPECT_EQ(root->viewWithTag(5), a);
    root->setTag(5);
    EXPECT_EQ(root->viewWithTag(5), root);
    EXPECT_EQ(root->viewWithTag(77), nullptr);
}

TEST_F(TouchTest, AnimationSetsValuesAtOnceAndCompletesAfterDelayAndDuration) {
    auto v = ui::make<View>();
    std::vector<double> completedAt;
    View::animate(
        0.3, [&] { v->setAlpha(0.2); },
        [&](bool finished) {
            EXPECT_TRUE(finished);
            completedAt.push_back(harness.clock().now());
        },
        0.2);
    EXPECT_DOUBLE_EQ(v->alpha(), 0.2);
    harness.runFor(0.49);
    EXPECT_TRUE(completedAt.empty());
    harness.runFor(0.01);
    ASSERT_EQ(completedAt.size(), 1u);
    EXPECT_DOUBLE_EQ(completedAt[0], 0.5);
}

// tap returns the view that took the hit and sends a full down then up, so the log reads down,
// up-inside, and the highlight is gone afterwards.
TEST_F(TouchTest, TapReachesAButtonThroughHitTesting) {
    auto button = addButton({10, 10, 100, 40});
    std::vector<std::string> log;
    record(*button, log);
    EXPECT_EQ(TouchDispatch::tap(root, {50, 30}), button);
    EXPECT_EQ(log, (std::vector<std::string>{"down", "up-inside"}));
    EXPECT_FALSE(button->isHighlighted());

    // A finger that slides off before lifting ends outside.
    log.clear();
    // Separate steps let the test check the highlight midway. Moving to (200, 300), far outside
    // the frame (10, 10, 100, 40), drops the highlight, and lifting there reports up-outside
    // instead of up-inside.
    TouchDispatch::touchDown(root, {50, 30});
    EXPECT_TRUE(button->isHighlighted());
    TouchDispatch::touchMove({200, 300});
    EXPECT_FALSE(button->isHighlighted());
    TouchDispatch::touchUp();
    EXPECT_EQ(log, (std::vector<std::string>{"down", "up-outside"}));
}

// Looks set for a state take over when the button is in that state, and the normal looks apply
// otherwise.
TEST_F(TouchTest, AButtonShowsTheLooksOfItsStateAndAlignsItsContent) {
    auto b = ui::make<Button>(Rect{0, 0, 50, 40});
    const Color grey = Color::rgb(0xB0, 0xBE, 0xC5);
    b->setTitle("推荐");
    b->setTitleColor(grey);
    b->setTitleColor(Color::black(), ControlState::Selected);
    b->setImage(Image::named("select1"));
    b->setImage(Image::named("select"), ControlState::Selected);
    EXPECT_EQ(b->currentTitleColor(), grey);
    EXPECT_EQ(b->currentImageName(), "select1");
    b->setSelected(true);
    EXPECT_EQ(b->titleLabel()->textColor(), Color::black());
    EXPECT_EQ(b->imageView()->imageName(), "select");
    // With selected and highlighted both set, the selected image still shows.
    b->setHighlighted(true);  // selected and highlighted: the selected looks
    EXPECT_EQ(b->currentImageName(), "select");
    EXPECT_EQ(b->currentTitle(), "推荐");
    // The disabled title replaces the normal one only once the button is disabled.
    b->setTitle("停用", ControlState::Disabled);
    b->setEnabled(false);
    EXPECT_EQ(b->currentTitle(), "停用");

    // A right-aligned text button with the content pushed 30 points further left.
    auto edit = ui::make<Button>(Rect{325, 0, 50, 40});
    edit->setTitle("编辑");
    edit->setContentHorizontalAlignment(ContentHorizontalAlignment::Right);
    edit->setContentEdgeInsets({0, -30, 0, 0});
    // The 30 by 18 title sits right-aligned in a 50-wide button: x = 50 − 30 = 20, y = (40 − 18) /
    // 2 = 11. Left-aligned, it starts at the −30 left inset, so x = −30.
    EXPECT_EQ(edit->titleLabel()->frame(), (Rect{20, 11, 30, 18}));
    edit->setContentHorizontalAlignment(ContentHorizontalAlignment::Left);
    EXPECT_EQ(edit->titleLabel()->frame(), (Rect{-30, 11, 30, 18}));
}

// Each case sets up one reason the button must not count a tap; apart from the disabled case, the
// hit must land elsewhere.
TEST_F(TouchTest, ATapIsRefusedByAHiddenDisabledOrCoveredButton) {
    const struct {
        const char* why;
        std::function<void(TouchTest&, Button&)> arrange;
    } cases[] = {
        {"hidden", [](TouchTest&, Button& b) { b.setHidden(true); }},
        {"transparent", [](TouchTest&, Button& b) { b.setAlpha(0); }},
        {"disabled", [](TouchTest&, Button& b) { b.setEnabled(false); }},
        {"no interaction", [](TouchTest&, Button& b) { b.setUserInteractionEnabled(false); }},
        {"covered",
         [](TouchTest& t, Button&) {
             // A plain view added after the button lies above it, and its frame (0, 0, 200, 100)
             // contains the tap point (50, 30), so it takes the hit.
             t.root->addSubview(ui::make<View>(Rect{0, 0, 200, 100}));
         }},
        {"parent hidden", [](TouchTest&, Button& b) { b.superview()->setHidden(true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // A fresh root and holder for each case keep one arrangement from carrying over; the
        // holder gives the "parent hidden" case a superview to hide.
        root = ui::make<View>(Screen::bounds());
        auto holder = ui::make<View>(Screen::bounds());
        root->addSubview(holder);
        auto button = addButton({10, 10, 100, 40}, holder);
        int taps = 0;
        button->addTarget(ControlEvent::TouchUpInside, [&](Control&) { ++taps; });
        c.arrange(*this, *button);
        auto hit = TouchDispatch::tap(root, {50, 30});
        EXPECT_EQ(taps, 0);
        // Hit testing still returns a disabled button, but it fires no TouchUpInside.
        if (std::string(c.why) == "disabled") {
            EXPECT_EQ(hit, button);  // hit, but a disabled control ignores the touch
        } else {
            EXPECT_NE(hit, button);
        }
    }
}

// Because single needs twice to fail first, a lone tap fires single only after the double-tap
// interval has run out.
TEST_F(TouchTest, SingleTapWaitsForTheDoubleTapToFail) {
    auto v = ui::make<View>(Rect{0, 0, 200, 200});
    root->addSubview(v);
    int singles = 0, doubles = 0;
    auto single = ui::make<TapGestureRecognizer>([&](GestureRecognizer& r) {
        EXPECT_EQ(r.state(), GestureRecognizer::State::Recognized);
        ++singles;
    });
    auto twice = ui::make<TapGestureRecognizer>([&](GestureRecognizer&) { ++doubles; });
    twice->setNumberOfTapsRequired(2);
    single->requireGestureRecognizerToFail(twice);
    v->addGestureRecognizer(single);
    v->addGestureRecognizer(twice);

    TouchDispatch::tap(root, {50, 50});
    EXPECT_EQ(singles, 0);
    // Just inside the interval the double tap could still come, so single has not fired.
    harness.runFor(TapGestureRecognizer::kMaximumTapInterval - 0.01);
    EXPECT_EQ(singles, 0);
    harness.runFor(0.02);
    EXPECT_EQ(singles, 1);
    EXPECT_EQ(doubles, 0);

    harness.runFor(1);
    // Two taps 0.1 seconds apart, two points from each other, make a double tap; single never
    // fires for them, and both recognisers return to Possible.
    TouchDispatch::tap(root, {50, 50});
    harness.runFor(0.1);
    TouchDispatch::tap(root, {52, 50});
    EXPECT_EQ(doubles, 1);
    harness.runFor(1);
    EXPECT_EQ(singles, 1);
    EXPECT_EQ(single->state(), GestureRecognizer::State::Possible);
    EXPECT_EQ(twice->state(), GestureRecognizer::State::Possible);

    // Both are ready again afterwards.
    TouchDispatch::tap(root, {50, 50});
    harness.runFor(1);
    EXPECT_EQ(singles, 2);
}

// The point (240, 30) lies in the button's frame (200, 10, 80, 40) within the card, so only the
// button counts it; (50, 50) misses the button and reaches the card's recogniser.
TEST_F(TouchTest, AButtonKeepsItsTapFromAnAncestorsTapRecognizer) {
    auto card = ui::make<View>(Rect{0, 0, 300, 100});
    root->addSubview(card);
    int cardTaps = 0;
    card->addGestureRecognizer(
        ui::make<TapGestureRecognizer>([&](GestureRecognizer&) { ++cardTaps; }));
    auto button = addButton({200, 10, 80, 40}, card);
    int buttonTaps = 0;
    button->addTarget(ControlEvent::TouchUpInside, [&](Control&) { ++buttonTaps; });

    TouchDispatch::tap(root, {240, 30});
    EXPECT_EQ(buttonTaps, 1);
    EXPECT_EQ(cardTaps, 0);
    TouchDispatch::tap(root, {50, 50});
    EXPECT_EQ(cardTaps, 1);
    EXPECT_EQ(buttonTaps, 1);
}

TEST_F(TouchTest, PanReportsTranslationVelocityAndLocation) {
    auto v = ui::make<View>(Rect{0, 100, 375, 400});
    root->addSubview(v);
    std::vector<GestureRecognizer::State> states;
    auto pan =
        ui::make<PanGestureRecognizer>([&](GestureRecognizer& r) { states.push_back(r.state()); });
    v->addGestureRecognizer(pan);
    using S = GestureRecognizer::State;

    // A move of 5 points stays within the hysteresis; at 20 points the pan begins, and its
    // translation is measured from the touch-down point (100, 200).
    TouchDispatch::touchDown(root, {100, 200});
    harness.runFor(0.05);
    TouchDispatch::touchMove({105, 200});
    EXPECT_EQ(pan->state(), S::Possible);  // not yet past the hysteresis
    harness.runFor(0.05);
    TouchDispatch::touchMove({120, 200});
    EXPECT_EQ(pan->state(), S::Began);
    EXPECT_EQ(pan->translationInView(v.get()), (Point{20, 0}));
    harness.runFor(0.05);
    TouchDispatch::touchMove({140, 210});
    EXPECT_EQ(pan->state(), S::Changed);
    EXPECT_EQ(pan->translationInView(v.get()), (Point{40, 10}));
    // Over the last tenth of a second: from (105, 200) to (140, 210).
    EXPECT_NEAR(pan->velocityInView(v.get()).x, 350, 1e-6);
    EXPECT_NEAR(pan->velocityInView(v.get()).y, 100, 1e-6);
    // v's origin is at y 100, so the window point (140, 210) is (140, 110) in v.
    EXPECT_EQ(pan->locationInView(v.get()), (Point{140, 110}));
    // Resetting the translation moves the baseline to the current point, so the next move from 140
    // to 150 reads as (10, 0).
    pan->setTranslation({0, 0}, v.get());
    harness.runFor(0.05);
    TouchDispatch::touchMove({150, 210});
    EXPECT_EQ(pan->translationInView(v.get()), (Point{10, 0}));
    TouchDispatch::touchUp();
    // One Began, a Changed for each of the two later moves, then Ended; after ending the pan is
    // back in Possible.
    EXPECT_EQ(states, (std::vector<S>{S::Began, S::Changed, S::Changed, S::Ended}));
    EXPECT_EQ(pan->state(), S::Possible);

    // A swipe reports its speed when it ends.
    Point velocityAtEnd;
    pan->addTarget([&](GestureRecognizer& r) {
        if (r.state() == S::Ended) {
            velocityAtEnd = pan->velocityInView(v.get());
        }
    });
    // 200 points to the left in 0.25 seconds is −800 points per second.
    TouchDispatch::swipe(root, {300, 300}, {100, 300}, 0.25, 10);
    EXPECT_NEAR(velocityAtEnd.x, -800, 1e-6);
    EXPECT_NEAR(velocityAtEnd.y, 0, 1e-6);
}

// begin answers whether the pan may start; touches at or below refuseBelowY in the recogniser's
// view are withheld from it; touched keeps the view the last offered touch hit.
struct PanDelegate : GestureRecognizerDelegate {
    bool begin = true;
    double refuseBelowY = 1e9;
    bool gestureRecognizerShouldBegin(GestureRecognizer&) override { return begin; }
    View* touched = nullptr;
    bool gestureRecognizerShouldReceiveTouch(GestureRecognizer& r, const Touch& t) override {
        touched = t.view;
        return t.locationInView(r.view().get()).y < refuseBelowY;
    }
};

TEST_F(TouchTest, APanTakesTheTouchFromAButtonUnlessItsDelegateRefuses) {
    auto v = ui::make<View>(Screen::bounds());
    root->addSubview(v);
    auto pan = ui::make<PanGestureRecognizer>();
    auto delegate = std::make_shared<PanDelegate>();
    pan->setDelegate(delegate);
    v->addGestureRecognizer(pan);
    auto button = addButton({10, 10, 300, 40}, v);
    std::vector<std::string> log;
    record(*button, log);

    // Once the pan begins, it takes the touch and the button receives cancel after its down; the
    // delegate saw the button as the touched view.
    TouchDispatch::swipe(root, {20, 30}, {120, 30});
    EXPECT_EQ(log, (std::vector<std::string>{"down", "cancel"}));
    EXPECT_EQ(delegate->touched, button.get());

    log.clear();
    // With the pan forbidden to begin, the button keeps the touch and ends it normally.
    delegate->begin = false;
    TouchDispatch::swipe(root, {20, 30}, {120, 30});
    EXPECT_EQ(log, (std::vector<std::string>{"down", "up-inside"}));

    log.clear();
    delegate->begin = true;
    // v sits at the origin, so the touch's y in v is 30, above the refusal line of 20 and thus
    // refused.
    delegate->refuseBelowY = 20;  // the touch at y 30 never reaches the pan
    int pans = 0;
    pan->addTarget([&](GestureRecognizer&) { ++pans; });
    TouchDispatch::swipe(root, {20, 30}, {120, 30});
    EXPECT_EQ(pans, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"down", "up-inside"}));
}

// A recogniser that acts as soon as a finger touches, as the post body's picture tap does.
class TouchDownRecognizer : public TapGestureRecognizer {
  public:
    using TapGestureRecognizer::TapGestureRecognizer;
    std::vector<Point> touched;
    // Records the point at once on touch down instead of waiting for a tap, and skips touches once
    // the recogniser has failed.
    void touchesBegan(const Touch&) override {
        if (state() == State::Failed) {
            return;
        }
        touched.push_back(locationInView(view().get()));
    }
};

TEST_F(TouchTest, ASubclassActsWhenTheFingerComesDown) {
    auto v = ui::make<View>(Rect{50, 50, 100, 100});
    root->addSubview(v);
    auto r = ui::make<TouchDownRecognizer>();
    v->addGestureRecognizer(r);
    TouchDispatch::touchDown(root, {60, 70});
    ASSERT_EQ(r->touched.size(), 1u);
    // The touch at (60, 70) minus the view origin (50, 50) gives (10, 20).
    EXPECT_EQ(r->touched[0], (Point{10, 20}));
    TouchDispatch::touchUp();
    // The tap at (10, 10) misses the view, so the recogniser gets no touch.
    TouchDispatch::tap(root, {10, 10});  // outside the view
    EXPECT_EQ(r->touched.size(), 1u);
}

}  // namespace
