/*
 * Simulates one finger's touch sequence over the view tree. touchDown hit-tests the roots front to
 * back and opens a GestureArena in the shared TouchState. It collects the recognisers of the hit
 * view and its ancestors, and hands each event to them before the hit view, which receives events
 * only while no recogniser has cancelled it. touchMove, touchUp and touchCancel act only while
 * that arena exists, and recheck it after the recognisers run, because a recogniser may end the
 * sequence. touchUp records time, place and tap count for the next touchDown, endSequence destroys
 * the arena, and tap and swipe are built from these calls.
 */
#include "platform/ui/TouchDispatch.h"

#include <algorithm>

#include <cmath>
#include <optional>

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/core/ServiceSlot.h"
#include "platform/ui/GestureArena.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Keyboard.h"

namespace ui {

// A finger's state: the touch under way and the last tap, for counting quick taps in one place.
class TouchState {
  public:
    TouchDispatch::RootsProvider rootsProvider;
    // Holds a value exactly while a finger is down; isTouching reports this, and every event
    // function returns early without it.
    std::optional<detail::GestureArena> arena;
    // Far in the past, so the first touchDown does not count as a repeated tap.
    double lastUpTime = -1e9;
    Point lastUpLocation;
    int lastTapCount = 0;

    ~TouchState() {
        // Clears the global active-arena pointer only if it points into this state, so it cannot
        // dangle once the state is destroyed.
        if (arena && detail::GestureArena::active() == &*arena) {
            detail::GestureArena::setActive(nullptr);
        }
    }
};

namespace {

TouchState& touchState() {
    // One TouchState per slot key, made by the factory on first use and shared by every function
    // here.
    return core::serviceSlot<TouchState>.get("TouchDispatch",
                                             [] { return std::make_shared<TouchState>(); });
}

double now() {
    return core::Clock::shared()->now();
}

// The recognisers that take part in a touch on `hit`: its own and its ancestors', innermost
// first.
std::vector<std::shared_ptr<GestureRecognizer>> participantsFor(const std::shared_ptr<View>& hit,
                                                                const Touch& touch) {
    std::vector<std::shared_ptr<GestureRecognizer>> out;
    // Walks up through superview(), so the innermost view's recognisers come first; only
    // recognisers whose wantsTouch accepts the touch join.
    for (auto v = hit; v; v = v->superview()) {
        for (const auto& r : v->gestureRecognizers()) {
            if (r->wantsTouch(touch)) {
                out.push_back(r);
            }
        }
    }
    return out;
}

bool takesTouches(const GestureRecognizer& r) {
    using S = GestureRecognizer::State;
    // A recogniser that has failed, ended or been cancelled, or that is waiting for others,
    // receives no further touches.
    return !r.isWaitingForOthers() &&
           (r.state() == S::Possible || r.state() == S::Began || r.state() == S::Changed);
}

// Hands the arena's touch to the recognisers still taking touches (one may end the sequence).
void deliverToRecognizers(void (GestureRecognizer::*deliver)(const Touch&)) {
    auto& a = *touchState().arena;
    // Iterates a copy because a delivery may end the sequence and reset the arena, which owns the
    // original vector.
    const auto participants = a.participants;
    for (const auto& r : participants) {
        if (takesTouches(*r)) {
            ((*r).*deliver)(a.touch);
        }
    }
}

void endSequence() {
    auto& a = *touchState().arena;
    // The copy keeps the recognisers alive after the arena is reset below.
    const auto participants = a.participants;
    for (const auto& r : participants) {
        r->finishSequence();
    }
    detail::GestureArena::setActive(nullptr);
    touchState().arena.reset();
    // settle runs after the arena is gone, so recognisers settle with no touch in progress.
    for (const auto& r : participants) {
        r->settle();
    }
}

std::shared_ptr<View> beginSequence(const std::shared_ptr<View>& hit, Point location) {
    if (touchState().arena) {
        // A finger still down is lifted first, at its last location, which also records it for tap
        // counting.
        TouchDispatch::touchUp();
    }
    if (!hit) {
        // With nothing hit, no arena opens; the earlier finger is already lifted.
        return nullptr;
    }
    const double t = now();
    int tapCount = 1;
    // Example: a tap ended at (100,100) with count 1; a touchDown within kMaximumTapInterval and
    // within 4.5 times kAllowableMovement of that point gets count 2, the next such one 3;
    // anything farther or later starts again at 1.
    if (t - touchState().lastUpTime <= TapGestureRecognizer::kMaximumTapInterval &&
        std::hypot(location.x - touchState().lastUpLocation.x,
                   location.y - touchState().lastUpLocation.y) <=
            TapGestureRecognizer::kAllowableMovement * 4.5) {
        tapCount = touchState().lastTapCount + 1;
    }
    touchState().arena.emplace();
    auto& a = *touchState().arena;
    a.hitView = hit;
    a.touch = Touch{location, tapCount, t, hit.get()};
    a.participants = participantsFor(hit, a.touch);
    // Made active before the first delivery so recognisers can reach the arena during
    // deliverBegan.
    detail::GestureArena::setActive(&a);

    deliverToRecognizers(&GestureRecognizer::deliverBegan);
    // A recogniser may cancel the view during deliverBegan; then viewReceiving stays false and the
    // view gets none of this sequence's events.
    if (!a.viewCancelled) {
        a.viewReceiving = true;
        hit->touchesBegan(a.touch);
    }
    return hit;
}

}  // namespace

void TouchDispatch::setRootsProvider(RootsProvider provider) {
    touchState().rootsProvider = std::move(provider);
}

std::vector<std::shared_ptr<View>> TouchDispatch::roots() {
    std::vector<std::shared_ptr<View>> out;
    if (touchState().rootsProvider) {
        // Null roots are dropped; the keyboard host then goes in front unless the provider listed
        // it.
        for (auto& root : touchState().rootsProvider()) {
            if (root) {
                out.push_back(std::move(root));
            }
        }
    }
    // In front, unless the provider placed it among its roots.
    if (auto host = Keyboard::shared().hostView();
        host && std::find(out.begin(), out.end(), host) == out.end()) {
        out.insert(out.begin(), host);
    }
    return out;
}

std::shared_ptr<View> TouchDispatch::hitTest(const std::shared_ptr<View>& root, Point location) {
    if (!root) {
        return nullptr;
    }
    // The root's hitTest expects a point in the root's own coordinates, so the window location is
    // converted first.
    return root->hitTest(root->locationIn(Touch{location}));
}

std::shared_ptr<View> TouchDispatch::hitTest(Point location) {
    // The first root that reports a hit wins; a root that misses lets the touch fall through to
    // the roots behind it.
    for (const auto& root : roots()) {
        if (auto hit = hitTest(root, location)) {
            return hit;
        }
    }
    return nullptr;
}

std::shared_ptr<View> TouchDispatch::touchDown(Point location) {
    return beginSequence(hitTest(location), location);
}

std::shared_ptr<View> TouchDispatch::touchDown(const std::shared_ptr<View>& root, Point location) {
    return beginSequence(hitTest(root, location), location);
}

void TouchDispatch::touchMove(Point location) {
    if (!touchState().arena) {
        return;
    }
    auto& a = *touchState().arena;
    // A move changes location and time only; the tap count set at touchDown stays.
    a.touch.location = location;
    a.touch.timestamp = now();
    deliverToRecognizers(&GestureRecognizer::deliverMoved);
    if (!touchState().arena) {
        return;
    }
    if (a.viewReceiving) {
        a.hitView->touchesMoved(a.touch);
    }
}

void TouchDispatch::touchUp() {
    if (touchState().arena) {
        touchUp(touchState().arena->touch.location);
    }
}

void TouchDispatch::touchUp(Point location) {
    if (!touchState().arena) {
        return;
    }
    auto& a = *touchState().arena;
    a.touch.location = location;
    a.touch.timestamp = now();
    deliverToRecognizers(&GestureRecognizer::deliverEnded);
    if (!touchState().arena) {
        return;
    }
    if (a.viewReceiving) {
        a.viewReceiving = false;
        a.hitView->touchesEnded(a.touch);
    }
    // Tap history is recorded only when the sequence reaches its normal end, so a cancelled touch
    // does not count toward the next tap.
    touchState().lastUpTime = a.touch.timestamp;
    touchState().lastUpLocation = location;
    touchState().lastTapCount = a.touch.tapCount;
    endSequence();
}

void TouchDispatch::touchCancel() {
    if (!touchState().arena) {
        return;
    }
    auto& a = *touchState().arena;
    // A cancel keeps the last location and only stamps the time.
    a.touch.timestamp = now();
    deliverToRecognizers(&GestureRecognizer::deliverCancelled);
    if (!touchState().arena) {
        return;
    }
    if (a.viewReceiving) {
        a.viewReceiving = false;
        a.hitView->touchesCancelled(a.touch);
    }
    endSequence();
}

bool TouchDispatch::isTouching() {
    return touchState().arena.has_value();
}

std::shared_ptr<View> TouchDispatch::tap(Point location) {
    // If nothing is hit, touchUp finds no arena and does nothing.
    auto hit = touchDown(location);
    touchUp(location);
    return hit;
}

std::shared_ptr<View> TouchDispatch::tap(const std::shared_ptr<View>& root, Point location) {
    auto hit = touchDown(root, location);
    touchUp(location);
    return hit;
}

namespace {
std::shared_ptr<View> moveAlong(std::shared_ptr<View> hit, Point from, Point to, double duration,
                                int steps) {
    if (!hit) {
        return nullptr;
    }
    // Steps below 1 become 1. Example: (0,0) to (100,0) in 0.25 s with 10 steps runs the loop
    // 0.025 s, then moves 10 points, ten times, ending at (100,0).
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i) {
        core::RunLoop::main().runFor(duration / steps);
        const double f = static_cast<double>(i) / steps;
        TouchDispatch::touchMove({from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
        // A recogniser ended the sequence mid-swipe, so no touchUp follows.
        if (!TouchDispatch::isTouching()) {
            return hit;
        }
    }
    TouchDispatch::touchUp(to);
    return hit;
}
}  // namespace

std::shared_ptr<View> TouchDispatch::swipe(Point from, Point to, double duration, int steps) {
    return moveAlong(touchDown(from), from, to, duration, steps);
}

std::shared_ptr<View> TouchDispatch::swipe(const std::shared_ptr<View>& root, Point from, Point to,
                                           double duration, int steps) {
    return moveAlong(touchDown(root, from), from, to, duration, steps);
}

}  // namespace ui
