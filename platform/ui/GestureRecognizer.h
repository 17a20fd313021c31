#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/RunLoop.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/View.h"

namespace ui {

class GestureRecognizer;

// Optional answers a screen gives about one of its recognisers. Held weakly.
class GestureRecognizerDelegate {
  public:
    virtual ~GestureRecognizerDelegate() = default;
    // Asked when the recogniser is about to leave the possible state; false makes it fail.
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer&) { return true; }
    // Asked when a finger touches down; false keeps that touch away from the recogniser.
    virtual bool gestureRecognizerShouldReceiveTouch(GestureRecognizer&, const Touch&) {
        return true;
    }
    // Whether both may recognise from the same touch (by default the first one wins).
    virtual bool gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer&,
                                                                GestureRecognizer&) {
        return false;
    }
};

// Turns the touches on a view into a gesture. The touch dispatch offers each touch to the
// recognisers of the view that was hit and of its ancestors before the view itself.
//
// Discrete gestures (a tap) go Possible -> Recognized or Failed; continuous ones (a pan) go
// Possible -> Began -> Changed... -> Ended or Cancelled, or Possible -> Failed. The actions run
// on every state they report (Recognized; Began, Changed, Ended, Cancelled). When a touch sequence
// is over, recognisers that finished are reset to Possible.
//
// Subclasses drive the state from the touch hooks with setState(); a subclass may act as soon
// as a finger touches, in touchesBegan.
class GestureRecognizer : public SharedObject<GestureRecognizer> {
  public:
    enum class State { Possible, Began, Changed, Ended, Cancelled, Failed, Recognized = Ended };
    using Action = std::function<void(GestureRecognizer&)>;

  protected:
    explicit GestureRecognizer(Action action = {});

  public:
    virtual ~GestureRecognizer();
    GestureRecognizer(const GestureRecognizer&) = delete;
    GestureRecognizer& operator=(const GestureRecognizer&) = delete;

    // Target-actions. An action added with a target runs only while the target lives, and
    // removeTarget drops it.
    void addTarget(Action action);
    void addTarget(std::weak_ptr<const void> target, Action action);
    void removeTarget(const void* target);

    State state() const { return state_; }
    // The view it is attached to, or none.
    std::shared_ptr<View> view() const;
    View* viewPointer() const { return view_; }

    bool isEnabled() const { return enabled_; }
    // Disabling a recognising gesture cancels it.
    void setEnabled(bool enabled);

    std::shared_ptr<GestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<GestureRecognizerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // On recognising, the touched view gets touchesCancelled instead of the rest of the touch
    // (a control then sends TouchCancel). On by default.
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool cancels) { cancelsTouchesInView_ = cancels; }

    // This recogniser recognises only once `other` has failed (a single tap that waits for a
    // double tap to fail); it fails when `other` recognises.
    void requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other);

    // The finger's last location in `view`'s coordinates (window coordinates without a view).
    Point locationInView(const View* view) const;
    int numberOfTouches() const { return touching_ ? 1 : 0; }

    // Touch hooks, overridden by concrete recognisers. The dispatch records the touch before it
    // calls them, so locationInView already answers for it.
    virtual void touchesBegan(const Touch& touch);
    virtual void touchesMoved(const Touch& touch);
    virtual void touchesEnded(const Touch& touch);
    virtual void touchesCancelled(const Touch& touch);
    // Back to Possible, forgetting the last gesture. Subclasses clear their own state too.
    virtual void reset();
    // True while it waits for a later touch sequence (a tap that needs another tap).
    virtual bool awaitsFurtherTouches() const { return false; }

    // Called by View::addGestureRecognizer and removeGestureRecognizer (and, silently, when
    // the view goes away).
    void attach(View* view);
    void detachSilently();

    // Touch dispatch entry points (ui::TouchDispatch).
    void deliverBegan(const Touch& touch);
    void deliverMoved(const Touch& touch);
    void deliverEnded(const Touch& touch);
    void deliverCancelled(const Touch& touch);
    // The end of a touch sequence: a still-possible recogniser that waits for nothing fails,
    // a recognising one is cancelled. Then, once the sequence is over, settle() resets the
    // finished ones.
    void finishSequence();
    void settle();
    bool isWaitingForOthers() const { return pending_.has_value(); }
    bool wantsTouch(const Touch& touch);

  protected:
    void setState(State state);
    // A subclass's own condition for leaving Possible (a scroll view's pan that cannot scroll
    // in the finger's direction). Asked before the delegate.
    virtual bool canBegin() { return true; }
    const Touch& lastTouch() const { return touch_; }

  private:
    enum class Requirements { Met, Waiting, Blocked };
    Requirements requirements() const;
    bool mayBegin();
    void commit(State state);
    void fail();
    void fire();
    void reevaluateDependents();
    bool inActiveSequence() const;

    struct Target {
        bool hasTarget;
        std::weak_ptr<const void> target;
        const void* key;
        Action action;
    };

    State state_ = State::Possible;
    std::optional<State> pending_;  // a recognition waiting for others to fail
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
    bool touching_ = false;
    Touch touch_;
    View* view_ = nullptr;  // the view owns this recogniser and detaches it when it goes
    std::weak_ptr<GestureRecognizerDelegate> delegate_;
    std::vector<Target> targets_;
    std::vector<std::weak_ptr<GestureRecognizer>> required_;    // must fail first
    std::vector<std::weak_ptr<GestureRecognizer>> dependents_;  // wait for this one
};

// Recognises a number of quick taps in one place. A touch that wanders more than
// kAllowableMovement points fails it; for several taps each must start within
// kMaximumTapInterval seconds of the last one's end.
class TapGestureRecognizer : public GestureRecognizer {
  public:
    static constexpr double kAllowableMovement = 10;
    static constexpr double kMaximumTapInterval = 0.35;

    using GestureRecognizer::GestureRecognizer;

    int numberOfTapsRequired() const { return tapsRequired_; }
    void setNumberOfTapsRequired(int taps) { tapsRequired_ = taps < 1 ? 1 : taps; }

    void touchesBegan(const Touch& touch) override;
    void touchesMoved(const Touch& touch) override;
    void touchesEnded(const Touch& touch) override;
    void touchesCancelled(const Touch& touch) override;
    void reset() override;
    bool awaitsFurtherTouches() const override;

  private:
    int tapsRequired_ = 1;
    int taps_ = 0;
    Point start_;
    double lastEnd_ = 0;
    core::ScopedTimer timeout_;
};

// Whether `recognizer` is a single tap of an ancestor of `view`: what a view that takes its own
// taps (an enabled control, an editable text view) keeps from beginning over it.
bool isAncestorsSingleTap(const GestureRecognizer& recognizer, const View& view);

// Follows a finger that moves: begins once it has moved kHysteresis points, then reports
// the translation from where the finger came down, the velocity (points per second over the
// last tenth of a second of clock time) and the location.
class PanGestureRecognizer : public GestureRecognizer {
  public:
    static constexpr double kHysteresis = 10;

    using GestureRecognizer::GestureRecognizer;

    // Views have no rotation or scale here, so every view sees the same translation.
    Point translationInView(const View* view) const;
    void setTranslation(Point translation, const View* view);
    Point velocityInView(const View* view) const;

    void touchesBegan(const Touch& touch) override;
    void touchesMoved(const Touch& touch) override;
    void touchesEnded(const Touch& touch) override;
    void touchesCancelled(const Touch& touch) override;
    void reset() override;

  private:
    struct Sample {
        double time;
        Point location;
    };
    void record(const Touch& touch);

    Point start_;
    Point current_;
    Point adjust_;
    Point velocity_;
    std::deque<Sample> samples_;
};

}  // namespace ui
