/*
 * Scrolls by moving the bounds' origin. A ScrollPan feeds handlePan, which drags the offset from
 * where the drag began, with rubber-banding past the limits. endDrag then picks a resting target:
 * a page, or a point half the velocity further on. animateTo reaches that target in run-loop timer
 * steps. Every offset change goes through setBounds, whose notifyScroll runs
 * contentOffsetDidChange, then the observers, then the delegate. Offsets set by code or by a
 * finger call stopAnimation first, so a running timer does not overwrite them.
 */
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Text.h"
#include "platform/ui/Responder.h"
#include "platform/ui/ScreenDescription.h"

namespace ui {

namespace {

// The scroll view's own pan: it does not begin for a finger moving along an axis the content
// cannot scroll, so a horizontal swipe over a vertical list reaches a pager or a back swipe.
class ScrollPan : public PanGestureRecognizer {
  public:
    explicit ScrollPan(ScrollView* owner) : owner_(owner) {}

  protected:
    // Decides by the dominant axis of the translation so far. With t = (30, 5), the pan begins
    // only if the content can scroll horizontally.
    bool canBegin() override {
        const Point t = translationInView(nullptr);
        if (std::abs(t.x) > std::abs(t.y)) {
            return owner_->canScrollHorizontally();
        }
        return owner_->canScrollVertically();
    }

  private:
    ScrollView* owner_;
};

// Past a limit the content moves half the distance. With low 0, a value of -40 gives -20; inside
// the limits the value passes through unchanged.
double rubberBand(double value, double low, double high) {
    if (value < low) {
        return low - (low - value) / 2;
    }
    if (value > high) {
        return high + (value - high) / 2;
    }
    return value;
}

// Cubic ease-out, fast at first and flat at the end: easeOut(0.5) = 0.875.
double easeOut(double p) {
    return 1 - (1 - p) * (1 - p) * (1 - p);
}

// Smoothstep, slow at both ends: easeInOut(0.25) = 0.15625 and easeInOut(0.5) = 0.5.
double easeInOut(double p) {
    return p * p * (3 - 2 * p);
}

}  // namespace

// Clipping hides content outside the offset window. The pan is held in pan_ and also attached to
// this view as its gesture recogniser.
ScrollView::ScrollView(Rect frame) : View(frame), pan_(ui::make<ScrollPan>(this)) {
    setClipsToBounds(true);
    pan_->addTarget(
        [this](GestureRecognizer& r) { handlePan(static_cast<PanGestureRecognizer&>(r)); });
    addGestureRecognizer(pan_);
}

ScrollView::~ScrollView() = default;

void ScrollView::setContentSize(Size size) {
    contentSize_ = size;
}

// Insets let the content scroll past its origin: a top inset of 64 allows y = -64.
Point ScrollView::minimumContentOffset() const {
    return {-inset_.left, -inset_.top};
}

// The far limit is the content end plus the inset minus the view size, never below the minimum.
// Content 1000 high in a 600-high view gives y at most 400.
Point ScrollView::maximumContentOffset() const {
    const Point low = minimumContentOffset();
    return {std::max(low.x, contentSize_.width + inset_.right - bounds().width()),
            std::max(low.y, contentSize_.height + inset_.bottom - bounds().height())};
}

Point ScrollView::clampedOffset(Point o) const {
    const Point low = minimumContentOffset();
    const Point high = maximumContentOffset();
    return {std::clamp(o.x, low.x, high.x), std::clamp(o.y, low.y, high.y)};
}

bool ScrollView::canScrollHorizontally() const {
    // The 1e-9 slack keeps content exactly as wide as the view from counting as scrollable because
    // of rounding.
    return bounceHorizontal_ ||
           contentSize_.width + inset_.left + inset_.right > bounds().width() + 1e-9;
}

bool ScrollView::canScrollVertically() const {
    return bounceVertical_ ||
           contentSize_.height + inset_.top + inset_.bottom > bounds().height() + 1e-9;
}

void ScrollView::setContentOffset(Point offset) {
    // Stops any running animation so its timer cannot overwrite this offset. The overridden
    // setBounds then notifies observers of the change.
    stopAnimation();
    setBounds({offset, bounds().size});
}

void ScrollView::setContentOffset(Point offset, bool animated) {
    if (!animated) {
        setContentOffset(offset);
        return;
    }
    animateTo(offset, kAnimationDuration, AnimationKind::Programmatic);
}

void ScrollView::scrollRectToVisible(const Rect& rect, bool animated) {
    Point o = contentOffset();
    const Size size = bounds().size;
    // The far edge is checked before the near edge, so a rect taller than the view shows its top.
    // Rect y 100..900 in a 600-high view at 0 first moves to 300, then to 100.
    if (rect.maxX() > o.x + size.width) {
        o.x = rect.maxX() - size.width;
    }
    if (rect.minX() < o.x) {
        o.x = rect.minX();
    }
    if (rect.maxY() > o.y + size.height) {
        o.y = rect.maxY() - size.height;
    }
    if (rect.minY() < o.y) {
        o.y = rect.minY();
    }
    o = clampedOffset(o);
    // An unchanged offset neither animates nor notifies.
    if (o != contentOffset()) {
        setContentOffset(o, animated);
    }
}

size_t ScrollView::addContentOffsetObserver(OffsetObserver observer) {
    // Ids start at 1 and only grow, so a removed id is not handed out again.
    const size_t id = nextObserver_++;
    observers_.emplace(id, std::move(observer));
    return id;
}

void ScrollView::removeContentOffsetObserver(size_t id) {
    observers_.erase(id);
}

void ScrollView::setBounds(const Rect& bounds) {
    const Point before = contentOffset();
    View::setBounds(bounds);
    // Only a moved origin notifies; a change of size alone is not a scroll.
    if (contentOffset() != before) {
        notifyScroll();
    }
}

void ScrollView::notifyScroll() {
    // When the view is shared-owned, this keeps it alive if a callback drops its last owner.
    auto self = weak_from_this().lock();
    contentOffsetDidChange();
    // Iterates a copy so callbacks may add or remove observers. The count check skips any observer
    // that an earlier one removed during this pass.
    const auto observers = observers_;
    for (const auto& [id, observer] : observers) {
        if (observers_.count(id)) {
            observer(*this);
        }
    }
    if (auto d = delegate()) {
        d->scrollViewDidScroll(*this);
    }
}

void ScrollView::touchesBegan(const Touch& touch) {
    tracking_ = true;
    View::touchesBegan(touch);
}

void ScrollView::touchesEnded(const Touch& touch) {
    tracking_ = false;
    View::touchesEnded(touch);
}

void ScrollView::touchesCancelled(const Touch& touch) {
    tracking_ = false;
    View::touchesCancelled(touch);
}

void ScrollView::handlePan(PanGestureRecognizer& pan) {
    using S = GestureRecognizer::State;
    auto self = weak_from_this().lock();
    switch (pan.state()) {
        case S::Began: {
            stopAnimation();  // a finger catches a moving content
            tracking_ = true;
            dragging_ = true;
            // Anchors the drag: each Changed step computes the offset from this point and the
            // total translation, not from the previous step.
            dragStart_ = contentOffset();
            // Both OnDrag and Interactive resign the first responder once, as the drag begins.
            if (dismissMode_ != KeyboardDismissMode::None) {
                if (auto* first = Responder::current()) {
                    first->resignFirstResponder();
                }
            }
            if (auto d = delegate()) {
                d->scrollViewWillBeginDragging(*this);
            }
            // Falls through so the first translation is applied in this same call.
            [[fallthrough]];
        }
        case S::Changed: {
            const Point t = pan.translationInView(this);
            Point o = contentOffset();
            const Point low = minimumContentOffset();
            const Point high = maximumContentOffset();
            if (canScrollHorizontally()) {
                o.x = dragStart_.x - t.x;
                // With bounces off the offset stops hard at the limits. With bounces on it
                // stretches past them at half speed, and endDrag's clamp brings it back.
                o.x = bounces_ ? rubberBand(o.x, low.x, high.x) : std::clamp(o.x, low.x, high.x);
            }
            if (canScrollVertically()) {
                o.y = dragStart_.y - t.y;
                o.y = bounces_ ? rubberBand(o.y, low.y, high.y) : std::clamp(o.y, low.y, high.y);
            }
            if (o != contentOffset()) {
                setBounds({o, bounds().size});
            }
            break;
        }
        case S::Ended: {
            const Point v = pan.velocityInView(this);
            // Negated because the content offset moves against the finger. Axes that cannot scroll
            // get 0.
            endDrag({canScrollHorizontally() ? -v.x : 0, canScrollVertically() ? -v.y : 0});
            break;
        }
        case S::Cancelled:
            // With no velocity, a cancelled drag only settles inside the limits or onto a page.
            endDrag({0, 0});
            break;
        default:
            break;
    }
}

void ScrollView::endDrag(Point velocity) {
    dragging_ = false;
    tracking_ = false;
    const Point o = contentOffset();
    Point target = o;
    const Size page = bounds().size;
    // Over 200 points per second goes to the next page, under -200 to the previous one, otherwise
    // to the nearest page. The result stays within one page of the drag's start and at or before
    // the last page. With pages 500 wide, offset 1200, start 1000 and speed 300, current is 2.4
    // and p is 3; with content 2000, the clamp to 1..3 keeps it, giving 1500.
    auto pageTarget = [&](double offset, double start, double speed, double pageSize,
                          double content) {
        if (pageSize <= 0) {
            return offset;
        }
        const double current = offset / pageSize;
        const double startPage = std::round(start / pageSize);
        double p = std::round(current);
        if (speed > 200) {
            // The 1e-9 nudges count a value a hair below or above a whole page as that page.
            p = std::floor(current + 1e-9) + 1;
        } else if (speed < -200) {
            p = std::ceil(current - 1e-9) - 1;
        }
        // The last page index, 0 for content no bigger than a page: content 1200 in 500-wide pages
        // gives 2.
        const double last = std::max(0.0, std::ceil(content / pageSize - 1e-9) - 1);
        p = std::clamp(p, std::max(0.0, startPage - 1), std::min(last, startPage + 1));
        return p * pageSize;
    };
    if (paging_) {
        if (canScrollHorizontally()) {
            target.x = pageTarget(o.x, dragStart_.x, velocity.x, page.width, contentSize_.width);
        }
        if (canScrollVertically()) {
            target.y = pageTarget(o.y, dragStart_.y, velocity.y, page.height, contentSize_.height);
        }
    } else {
        // The platform's normal deceleration carries the content about half its speed further.
        target = {o.x + velocity.x * 0.5, o.y + velocity.y * 0.5};
    }
    // Clamped before the delegate sees it. Whatever the delegate leaves in `target` is used as it
    // is.
    target = clampedOffset(target);
    if (auto d = delegate()) {
        d->scrollViewWillEndDragging(*this, velocity, target);
    }
    // Under half a point of travel, the offset is set at once and no deceleration callbacks
    // follow.
    const bool decelerate = std::hypot(target.x - o.x, target.y - o.y) > 0.5;
    if (auto d = delegate()) {
        d->scrollViewDidEndDragging(*this, decelerate);
    }
    if (!decelerate) {
        if (target != o) {
            setBounds({target, bounds().size});
        }
        return;
    }
    decelerating_ = true;
    if (auto d = delegate()) {
        d->scrollViewWillBeginDecelerating(*this);
    }
    double duration = kAnimationDuration;
    const double speed = std::hypot(velocity.x, velocity.y);
    if (!paging_ && speed > 1) {
        // Twice the distance over the speed, kept within 0.25 to 1.5 s: 300 points at 1200 points
        // per second gives 0.5 s. Paging keeps kAnimationDuration.
        duration = std::clamp(2 * std::hypot(target.x - o.x, target.y - o.y) / speed, 0.25, 1.5);
    }
    animateTo(target, duration, AnimationKind::Deceleration);
}

void ScrollView::animateTo(Point target, double duration, AnimationKind kind) {
    stopAnimation();
    if (kind == AnimationKind::Deceleration) {
        decelerating_ = true;
    }
    animationKind_ = kind;
    animationFrom_ = contentOffset();
    animationTo_ = target;
    animationStep_ = 0;
    // Rounds up, with at least one step: 0.3 s in 1/60 s steps gives 18 steps.
    animationSteps_ = std::max(1, static_cast<int>(std::ceil(duration / kStepInterval - 1e-9)));
    animation_ = core::ScopedTimer(core::RunLoop::main().scheduleRepeating(
        kStepInterval,
        [this] {
            auto self = weak_from_this().lock();
            ++animationStep_;
            const double p = static_cast<double>(animationStep_) / animationSteps_;
            const double f =
                animationKind_ == AnimationKind::Deceleration ? easeOut(p) : easeInOut(p);
            const bool last = animationStep_ >= animationSteps_;
            // The last step lands exactly on the target, free of interpolation rounding.
            const Point o = last
                                ? animationTo_
                                : Point{animationFrom_.x + (animationTo_.x - animationFrom_.x) * f,
                                        animationFrom_.y + (animationTo_.y - animationFrom_.y) * f};
            // Saved before the reset below, because the end callback depends on the kind.
            const AnimationKind kindNow = animationKind_;
            if (last) {
                // Cancelled before setBounds, so isScrollAnimating is already false when the final
                // offset is reported. decelerating_ stays true until after that report.
                animation_.cancel();
                animationKind_ = AnimationKind::None;
            }
            if (o != contentOffset()) {
                setBounds({o, bounds().size});
            }
            if (!last) {
                return;
            }
            if (kindNow == AnimationKind::Deceleration) {
                decelerating_ = false;
                if (auto d = delegate()) {
                    d->scrollViewDidEndDecelerating(*this);
                }
            } else if (auto d = delegate()) {
                d->scrollViewDidEndScrollingAnimation(*this);
            }
        },
        core::RunLoop::TimerKind::Animation));
}

// Clears the kind and the deceleration flag along with the timer. An animation stopped this way
// sends no end callback.
void ScrollView::stopAnimation() {
    animation_.cancel();
    animationKind_ = AnimationKind::None;
    decelerating_ = false;
}

void ScrollView::describe(ScreenWriter& out, const ScreenPlace& at) const {
    describeScrolling(out, at, SubviewOrder::Tree);
}

void ScrollView::describeScrolling(ScreenWriter& out, const ScreenPlace& at,
                                   SubviewOrder order) const {
    // An element of its own (its contents never join a row's line), shown by its
    // accessibility label if it has one.
    const std::string name = accessibilityLabel();
    // Out of sight or unlabelled, it writes only a node, for lookups by tag, and its subviews read
    // at its own depth. Otherwise it writes a `view` line with the quoted label, aims at that
    // label, and puts its subviews one level in.
    if (!at.onScreen() || name.empty()) {
        out.node(*this, at);
        return out.visitSubviews(*this, at.depth, at.clip, order);
    }
    ScreenWriter::aim(out.line(*this, at, kindLine("view", *this) + " " + core::quoted(name)),
                      *this, at.visible, {name});
    out.visitSubviews(*this, at.inner(), at.clip, order);
}

}  // namespace ui
