/*
 * Turns touches into gesture states and reports them to target-actions. The touch dispatch calls
 * the deliver methods, which record the touch and run a subclass's hooks; the subclass then calls
 * setState. setState checks the subclass, the delegate and the views (mayBegin) and the
 * recognisers this one must wait for (requirements), then commits, parks the request in pending_,
 * or fails. A commit fails the other still-possible participants of the active arena unless
 * simultaneity is allowed, cancels the view's touches, re-checks dependents and runs the actions.
 * The active arena is one file-level pointer that all recognisers read, and settle() resets
 * finished recognisers only once they are out of it.
 */
#include "platform/ui/GestureRecognizer.h"

#include <cmath>

#include "platform/core/Clock.h"
#include "platform/core/Weak.h"
#include "platform/ui/GestureArena.h"

namespace ui {

namespace detail {
namespace {
// Null while no touch sequence is in progress; inActiveSequence, requirements, mayBegin and commit
// all read it through active().
GestureArena* activeArena = nullptr;
}  // namespace

GestureArena* GestureArena::active() {
    return activeArena;
}

void GestureArena::setActive(GestureArena* arena) {
    activeArena = arena;
}
}  // namespace detail

namespace {

double distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

bool isRecognizing(GestureRecognizer::State s) {
    using S = GestureRecognizer::State;
    return s == S::Began || s == S::Changed;
}

// Recognized is an alias of Ended, so a discrete recognition also counts as finished here.
bool isFinished(GestureRecognizer::State s) {
    using S = GestureRecognizer::State;
    return s == S::Ended || s == S::Cancelled || s == S::Failed;
}

}  // namespace

// An empty action adds no target, so a recogniser built without one starts with no targets.
GestureRecognizer::GestureRecognizer(Action action) {
    if (action) {
        addTarget(std::move(action));
    }
}

GestureRecognizer::~GestureRecognizer() = default;

void GestureRecognizer::addTarget(Action action) {
    targets_.push_back({false, {}, nullptr, std::move(action)});
}

void GestureRecognizer::addTarget(std::weak_ptr<const void> target, Action action) {
    // The key is taken when the target is added; a target that has already expired gives a null
    // key. removeTarget matches on this key.
    const void* key = target.lock().get();
    targets_.push_back({true, std::move(target), key, std::move(action)});
}

void GestureRecognizer::removeTarget(const void* target) {
    // Only entries added with a target can be removed; anonymous actions stay for the recogniser's
    // lifetime.
    std::erase_if(targets_, [&](const Target& t) { return t.hasTarget && t.key == target; });
}

void GestureRecognizer::setEnabled(bool enabled) {
    if (enabled == enabled_) {
        return;
    }
    enabled_ = enabled;
    // Disabling a Began or Changed gesture first reports Cancelled to the actions, then reset()
    // drops any pending recognition. Enabling only flips the flag.
    if (!enabled) {
        if (isRecognizing(state_)) {
            state_ = State::Cancelled;
            fire();
        }
        reset();
    }
}

void GestureRecognizer::requireGestureRecognizerToFail(
    const std::shared_ptr<GestureRecognizer>& other) {
    // A null or self requirement is ignored, which keeps a recogniser from waiting on itself
    // forever.
    if (!other || other.get() == this) {
        return;
    }
    required_.push_back(other);
    // The link goes both ways: this one keeps `other` weakly, and `other` keeps this one weakly so
    // that its own commit or failure can settle this one's pending recognition.
    other->dependents_.push_back(weak_from_this());
}

Point GestureRecognizer::locationInView(const View* view) const {
    return view ? view->locationIn(touch_) : touch_.location;
}

void GestureRecognizer::touchesBegan(const Touch&) {}
void GestureRecognizer::touchesMoved(const Touch&) {}
void GestureRecognizer::touchesEnded(const Touch&) {}
void GestureRecognizer::touchesCancelled(const Touch&) {}

void GestureRecognizer::reset() {
    state_ = State::Possible;
    pending_.reset();
}

std::shared_ptr<View> GestureRecognizer::view() const {
    // The result is null when the view is not owned by a shared_ptr, because the weak reference
    // then cannot be locked.
    return view_ ? view_->weak_from_this().lock() : nullptr;
}

void GestureRecognizer::attach(View* view) {
    view_ = view;
    // Detaching while recognising tells the actions Cancelled before the reset. Attaching to a
    // view changes no state.
    if (!view_) {
        if (isRecognizing(state_)) {
            state_ = State::Cancelled;
            fire();
        }
        reset();
    }
}

void GestureRecognizer::detachSilently() {
    view_ = nullptr;
    // Unlike attach(nullptr), no action runs, even for a gesture that was recognising.
    reset();
}

bool GestureRecognizer::wantsTouch(const Touch& touch) {
    // A touch is refused while disabled, while waiting on others, once out of Possible, or while
    // unattached. Without a delegate the touch is accepted.
    if (!enabled_ || pending_ || state_ != State::Possible || !view_) {
        return false;
    }
    auto d = delegate();
    return !d || d->gestureRecognizerShouldReceiveTouch(*this, touch);
}

void GestureRecognizer::deliverBegan(const Touch& touch) {
    // touch_ is stored before the hook runs, so locationInView and lastTouch already answer for
    // this touch.
    touch_ = touch;
    touching_ = true;
    touchesBegan(touch);
}

void GestureRecognizer::deliverMoved(const Touch& touch) {
    touch_ = touch;
    touchesMoved(touch);
}

void GestureRecognizer::deliverEnded(const Touch& touch) {
    touch_ = touch;
    touching_ = false;
    touchesEnded(touch);
}

void GestureRecognizer::deliverCancelled(const Touch& touch) {
    touch_ = touch;
    touching_ = false;
    touchesCancelled(touch);
}

void GestureRecognizer::finishSequence() {
    touching_ = false;
    // A pending recognition is left alone: it is resolved when a required recogniser fails or
    // recognises.
    if (pending_) {
        return;
    }
    // A tap that has one of its two taps stays Possible here, because it waits for the next
    // sequence. Its timer fails it later.
    if (state_ == State::Possible && !awaitsFurtherTouches()) {
        fail();
    } else if (isRecognizing(state_)) {
        state_ = State::Cancelled;
        fire();
    }
}

void GestureRecognizer::settle() {
    // A finished recogniser stays finished while its sequence runs, so requirements() still sees
    // its Ended or Cancelled state and blocks dependents. Only afterwards does it go back to
    // Possible.
    if (!inActiveSequence() && isFinished(state_) && !pending_) {
        reset();
    }
}

bool GestureRecognizer::inActiveSequence() const {
    auto* arena = detail::GestureArena::active();
    return arena && arena->contains(this);
}

GestureRecognizer::Requirements GestureRecognizer::requirements() const {
    auto* arena = detail::GestureArena::active();
    bool waiting = false;
    for (const auto& weak : required_) {
        auto other = weak.lock();
        // A required recogniser that is gone or disabled no longer holds this one back.
        if (!other || !other->enabled_) {
            continue;
        }
        switch (other->state_) {
            case State::Began:
            case State::Changed:
            case State::Ended:
            case State::Cancelled:
                // Any required recogniser that has recognised, or is recognising, blocks at once.
                // Ended and Cancelled count too, because settle() keeps them until the sequence is
                // over.
                return Requirements::Blocked;
            case State::Failed:
                break;
            case State::Possible:
                // Only a recogniser that is still in play holds this one back.
                if (other->pending_ || other->awaitsFurtherTouches() ||
                    (arena && arena->contains(other.get()))) {
                    // A Possible recogniser that is not pending, not awaiting more taps and not in
                    // the arena counts as failed. Example: a single tap that requires a double tap
                    // waits after the first tap, while the double tap awaits its second tap.
                    waiting = true;
                }
                break;
        }
    }
    return waiting ? Requirements::Waiting : Requirements::Met;
}

bool isAncestorsSingleTap(const GestureRecognizer& recognizer, const View& view) {
    const auto* tap = dynamic_cast<const TapGestureRecognizer*>(&recognizer);
    // Only the recogniser's own view is checked against `view`; ancestry is left to the caller.
    return tap && tap->numberOfTapsRequired() == 1 && tap->viewPointer() != &view;
}

bool GestureRecognizer::mayBegin() {
    // The checks run in order: the subclass, the delegate, the recogniser's own view, and then
    // each view from the hit view upward, stopping before its own view.
    if (!canBegin()) {
        return false;
    }
    if (auto d = delegate(); d && !d->gestureRecognizerShouldBegin(*this)) {
        return false;
    }
    View* own = view_;
    if (own && !own->gestureRecognizerShouldBegin(*this)) {
        return false;
    }
    // The touched view and the views between it and this recogniser's view have a say too.
    if (auto* arena = detail::GestureArena::active(); arena && arena->contains(this)) {
        // If its own view is not an ancestor of the hit view, the walk goes on until the top view.
        for (View* v = arena->hitView.get(); v && v != own; v = v->superviewPointer()) {
            if (!v->gestureRecognizerShouldBegin(*this)) {
                return false;
            }
        }
    }
    return true;
}

void GestureRecognizer::setState(State next) {
    // Possible resets; Failed applies only from Possible; Changed only while recognising.
    // Cancelled, asked for before recognising, becomes a failure. Began, and Ended from Possible
    // (a discrete recognition), go through the begin checks.
    switch (next) {
        case State::Possible:
            reset();
            return;
        case State::Failed:
            if (state_ == State::Possible) {
                fail();
            }
            return;
        case State::Changed:
            if (isRecognizing(state_)) {
                state_ = State::Changed;
                fire();
            }
            return;
        case State::Cancelled:
            if (isRecognizing(state_)) {
                state_ = State::Cancelled;
                fire();
                settle();
            } else if (state_ == State::Possible) {
                fail();
            }
            return;
        case State::Began:
        case State::Ended:
            if (isRecognizing(state_) && next == State::Ended) {
                state_ = State::Ended;
                fire();
                settle();
                return;
            }
            // A second Began while recognising is ignored, as is any request while one is already
            // pending.
            if (state_ != State::Possible || pending_) {
                return;
            }
            if (!mayBegin()) {
                fail();
                return;
            }
            switch (requirements()) {
                case Requirements::Blocked:
                    fail();
                    return;
                case Requirements::Waiting:
                    // The requested state waits here until reevaluateDependents on a required
                    // recogniser commits or fails it.
                    pending_ = next;
                    return;
                case Requirements::Met:
                    commit(next);
                    return;
            }
    }
}

void GestureRecognizer::commit(State next) {
    // The lock keeps this recogniser alive while delegates and actions run, in case one of them
    // drops the last owner.
    auto self = weak_from_this().lock();
    pending_.reset();
    state_ = next;
    if (auto* arena = detail::GestureArena::active(); arena && arena->contains(this)) {
        // The first recogniser to recognise takes the touch from the others.
        const auto others = arena->participants;
        for (const auto& other : others) {
            if (other.get() == this || other->state_ != State::Possible) {
                continue;
            }
            auto mine = delegate();
            auto theirs = other->delegate();
            // Either side's delegate can allow both to recognise; without an allowance the other
            // one fails.
            const bool together =
                (mine && mine->gestureRecognizerShouldRecognizeSimultaneously(*this, *other)) ||
                (theirs && theirs->gestureRecognizerShouldRecognizeSimultaneously(*other, *this));
            if (!together) {
                other->fail();
            }
        }
        if (cancelsTouchesInView_) {
            arena->cancelViewTouches();
        }
    }
    // Dependents are re-checked before this recogniser's own actions run, so one that now counts
    // as Blocked has already failed by then.
    reevaluateDependents();
    fire();
    if (state_ == State::Ended) {
        // A discrete recognition ends at once. settle() still leaves it Ended while the sequence
        // is active.
        settle();
    }
}

void GestureRecognizer::fail() {
    // The lock keeps this recogniser alive if a dependent's commit drops its last owner.
    auto self = weak_from_this().lock();
    state_ = State::Failed;
    pending_.reset();
    reevaluateDependents();
    settle();
}

void GestureRecognizer::reevaluateDependents() {
    // The list is copied because committing or failing a dependent runs callbacks that may change
    // it. Only dependents with a pending recognition are affected.
    const auto dependents = dependents_;
    for (const auto& weak : dependents) {
        auto d = weak.lock();
        if (!d || !d->pending_) {
            continue;
        }
        switch (d->requirements()) {
            case Requirements::Blocked:
                d->fail();
                break;
            case Requirements::Met:
                d->commit(*d->pending_);
                break;
            case Requirements::Waiting:
                break;
        }
    }
    std::erase_if(dependents_, [](const auto& w) { return w.expired(); });
}

void GestureRecognizer::fire() {
    auto self = weak_from_this().lock();  // an action may drop the last owner
    // The targets are copied so that an action may add or remove targets during the loop. Targets
    // whose owner has expired are skipped and then pruned.
    const auto targets = targets_;
    for (const auto& t : targets) {
        if (t.hasTarget && t.target.expired()) {
            continue;
        }
        if (t.action) {
            t.action(*this);
        }
    }
    std::erase_if(targets_, [](const Target& t) { return t.hasTarget && t.target.expired(); });
}

// MARK: - Tap

void TapGestureRecognizer::touchesBegan(const Touch& touch) {
    // A count above zero means this touch is a further tap. It must start within
    // kMaximumTapInterval of the last tap's end and within 45 points (10 × 4.5) of the first tap's
    // start.
    if (taps_ > 0) {
        // A further tap: soon enough and near the first one.
        if (touch.timestamp - lastEnd_ > kMaximumTapInterval ||
            distance(touch.location, start_) > kAllowableMovement * 4.5) {
            setState(State::Failed);
            return;
        }
        // The timer is stopped so it cannot fail the gesture while this tap is in progress.
        timeout_.cancel();
    } else {
        start_ = touch.location;
    }
}

void TapGestureRecognizer::touchesMoved(const Touch& touch) {
    // Distance is measured from the first tap's start, so every tap of a sequence must stay within
    // 10 points of it.
    if (distance(touch.location, start_) > kAllowableMovement) {
        setState(State::Failed);
    }
}

void TapGestureRecognizer::touchesEnded(const Touch& touch) {
    // A tap that is already pending or finished is not counted again.
    if (state() != State::Possible || isWaitingForOthers()) {
        return;
    }
    ++taps_;
    // Example with two taps required: the first end sets the count to 1, notes the time and starts
    // the timer; the second end reaches 2 and recognises.
    if (taps_ >= tapsRequired_) {
        setState(State::Recognized);
        return;
    }
    lastEnd_ = touch.timestamp;
    timeout_ = core::ScopedTimer(core::RunLoop::main().schedule(
        kMaximumTapInterval, core::weakCallback(this, [](TapGestureRecognizer& tap) {
            // The timer fails only a tap that is still Possible with a tap already counted.
            if (tap.state() == State::Possible && tap.taps_ > 0) {
                tap.setState(State::Failed);
            }
        })));
}

void TapGestureRecognizer::touchesCancelled(const Touch&) {
    setState(State::Failed);
}

void TapGestureRecognizer::reset() {
    GestureRecognizer::reset();
    taps_ = 0;
    timeout_.cancel();
}

bool TapGestureRecognizer::awaitsFurtherTouches() const {
    // True only between the taps of a multi-tap gesture, which keeps finishSequence from failing
    // it and keeps its dependents waiting.
    return state() == State::Possible && taps_ > 0 && taps_ < tapsRequired_;
}

// MARK: - Pan

Point PanGestureRecognizer::translationInView(const View*) const {
    // The adjustment makes setTranslation stick. Example: after moving (30,0),
    // setTranslation((0,0)) makes adjust (-30,0); a later finger at (50,0) reads (20,0).
    return current_ - start_ + adjust_;
}

void PanGestureRecognizer::setTranslation(Point translation, const View*) {
    adjust_ = translation - (current_ - start_);
}

Point PanGestureRecognizer::velocityInView(const View*) const {
    return velocity_;
}

void PanGestureRecognizer::record(const Touch& touch) {
    const double t = touch.timestamp;
    current_ = touch.location;
    // The earliest sample of the last tenth of a second, else the latest one before it.
    const Sample* inWindow = nullptr;
    const Sample* before = nullptr;
    for (const auto& s : samples_) {
        // Samples at or after the new time are skipped, which keeps dt above zero. With no earlier
        // sample, the velocity keeps its last value.
        if (s.time >= t) {
            break;
        }
        if (s.time >= t - 0.1 - 1e-9) {
            if (!inWindow) {
                inWindow = &s;
            }
        } else {
            before = &s;
        }
    }
    const Sample* reference = inWindow ? inWindow : before;
    if (reference) {
        const double dt = t - reference->time;
        velocity_ = {(current_.x - reference->location.x) / dt,
                     (current_.y - reference->location.y) / dt};
    }
    samples_.push_back({t, current_});
    // At least two samples are kept, and the front is dropped only while the second one is older
    // than the window. The first kept sample is therefore the last one before the window, which
    // serves as the fallback reference.
    while (samples_.size() > 2 && samples_[1].time < t - 0.1) {
        samples_.pop_front();
    }
}

void PanGestureRecognizer::touchesBegan(const Touch& touch) {
    start_ = current_ = touch.location;
    adjust_ = {};
    velocity_ = {};
    samples_.clear();
    // The touch-down is the first sample, so the first move already gets a velocity.
    samples_.push_back({touch.timestamp, touch.location});
}

void PanGestureRecognizer::touchesMoved(const Touch& touch) {
    record(touch);
    if (state() == State::Possible) {
        // Below 10 points the pan stays Possible. If Began is refused or left pending, later moves
        // only ask for Changed, which is ignored outside Began and Changed.
        if (distance(current_, start_) >= kHysteresis) {
            setState(State::Began);
        }
    } else {
        setState(State::Changed);
    }
}

void PanGestureRecognizer::touchesEnded(const Touch& touch) {
    record(touch);
    if (state() == State::Began || state() == State::Changed) {
        setState(State::Ended);
    } else {
        // A finger that lifts before the pan began fails it.
        setState(State::Failed);
    }
}

void PanGestureRecognizer::touchesCancelled(const Touch&) {
    // Before recognising, Cancelled becomes a failure (see setState).
    setState(State::Cancelled);
}

void PanGestureRecognizer::reset() {
    GestureRecognizer::reset();
    start_ = current_ = adjust_ = velocity_ = {};
    samples_.clear();
}

}  // namespace ui
