#pragma once

#include <functional>
#include <map>
#include <memory>

#include "platform/core/RunLoop.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ScreenDescription.h"
#include "platform/ui/View.h"

namespace ui {

class ScrollView;

// What a scroll view tells its delegate. Held weakly; every method is optional.
class ScrollViewDelegate {
  public:
    virtual ~ScrollViewDelegate() = default;
    // Every change of the content offset: drags, decelerations, each step of an animated
    // scroll and offsets set by code.
    virtual void scrollViewDidScroll(ScrollView&) {}
    virtual void scrollViewWillBeginDragging(ScrollView&) {}
    // The finger lifts: `velocity` is the content's, in points per second (positive when the
    // offset grows); the delegate may move the target offset the scroll will come to rest at.
    virtual void scrollViewWillEndDragging(ScrollView&, Point, Point&) {}
    virtual void scrollViewDidEndDragging(ScrollView&, bool) {}
    virtual void scrollViewWillBeginDecelerating(ScrollView&) {}
    // The content came to rest after a drag (only when it moved on after the finger lifted).
    virtual void scrollViewDidEndDecelerating(ScrollView&) {}
    // An animated setContentOffset reached its target.
    virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
};

enum class KeyboardDismissMode { None, OnDrag, Interactive };

// A view whose content is larger than itself. The content offset is the bounds' origin. A pan
// (its own recogniser) drags the content along the axes it can scroll; when the finger lifts
// the content decelerates, snaps to a page when paging, and springs back inside its limits.
// Animated scrolls run as run-loop timer steps of 1/60 s, each reported to the delegate.
class ScrollView : public View {
  public:
    static constexpr double kAnimationDuration = 0.3;
    static constexpr double kStepInterval = 1.0 / 60;

  protected:
    explicit ScrollView(Rect frame = {});

  public:
    ~ScrollView() override;

    Size contentSize() const { return contentSize_; }
    virtual void setContentSize(Size size);
    Point contentOffset() const { return bounds().origin; }
    void setContentOffset(Point offset);
    void setContentOffset(Point offset, bool animated);
    const EdgeInsets& contentInset() const { return inset_; }
    void setContentInset(const EdgeInsets& inset) { inset_ = inset; }
    // The offsets the content rests between.
    Point minimumContentOffset() const;
    Point maximumContentOffset() const;
    // Scrolls just enough to show `rect` (content coordinates).
    void scrollRectToVisible(const Rect& rect, bool animated);

    bool isPagingEnabled() const { return paging_; }
    void setPagingEnabled(bool paging) { paging_ = paging; }
    bool bounces() const { return bounces_; }
    void setBounces(bool bounces) { bounces_ = bounces; }
    bool alwaysBounceVertical() const { return bounceVertical_; }
    void setAlwaysBounceVertical(bool bounce) { bounceVertical_ = bounce; }
    bool alwaysBounceHorizontal() const { return bounceHorizontal_; }
    void setAlwaysBounceHorizontal(bool bounce) { bounceHorizontal_ = bounce; }
    bool isScrollEnabled() const { return pan_->isEnabled(); }
    void setScrollEnabled(bool enabled) { pan_->setEnabled(enabled); }
    bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
    void setShowsHorizontalScrollIndicator(bool shows) { showsHorizontal_ = shows; }
    bool showsVerticalScrollIndicator() const { return showsVertical_; }
    void setShowsVerticalScrollIndicator(bool shows) { showsVertical_ = shows; }
    bool scrollsToTop() const { return scrollsToTop_; }
    void setScrollsToTop(bool scrolls) { scrollsToTop_ = scrolls; }
    KeyboardDismissMode keyboardDismissMode() const { return dismissMode_; }
    void setKeyboardDismissMode(KeyboardDismissMode mode) { dismissMode_ = mode; }

    // Whether the content can move along each axis (bigger than the view, or always bouncing).
    bool canScrollHorizontally() const;
    bool canScrollVertically() const;

    bool isTracking() const { return tracking_; }
    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return decelerating_; }
    // True while an animated scroll or a deceleration runs.
    bool isScrollAnimating() const { return animation_.isActive(); }

    std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    const std::shared_ptr<PanGestureRecognizer>& panGestureRecognizer() const { return pan_; }

    // Observers of the content offset besides the delegate (pull-to-refresh controls, a
    // stretching header). They run after every change, before the delegate.
    using OffsetObserver = std::function<void(ScrollView&)>;
    [[nodiscard]] size_t addContentOffsetObserver(OffsetObserver observer);
    void removeContentOffsetObserver(size_t id);

    void setBounds(const Rect& bounds) override;
    void touchesBegan(const Touch& touch) override;
    void touchesEnded(const Touch& touch) override;
    void touchesCancelled(const Touch& touch) override;
    void describe(ScreenWriter& out, const ScreenPlace& at) const override;

  protected:
    // Read as an element of its own (a row never takes its contents in), by its accessibility
    // label if it has one, its subviews in `order`.
    void describeScrolling(ScreenWriter& out, const ScreenPlace& at, SubviewOrder order) const;
    // After every change of the offset, before the observers and the delegate (a table lays
    // out its visible rows here).
    virtual void contentOffsetDidChange() {}

  private:
    enum class AnimationKind { None, Programmatic, Deceleration };
    void handlePan(PanGestureRecognizer& pan);
    void endDrag(Point velocity);
    void animateTo(Point target, double duration, AnimationKind kind);
    void stopAnimation();
    void notifyScroll();
    Point clampedOffset(Point offset) const;

    Size contentSize_;
    EdgeInsets inset_;
    bool paging_ = false;
    bool bounces_ = true;
    bool bounceVertical_ = false;
    bool bounceHorizontal_ = false;
    bool showsHorizontal_ = true;
    bool showsVertical_ = true;
    bool scrollsToTop_ = true;
    KeyboardDismissMode dismissMode_ = KeyboardDismissMode::None;
    bool tracking_ = false;
    bool dragging_ = false;
    bool decelerating_ = false;
    Point dragStart_;
    std::weak_ptr<ScrollViewDelegate> delegate_;
    std::shared_ptr<PanGestureRecognizer> pan_;
    std::map<size_t, OffsetObserver> observers_;
    size_t nextObserver_ = 1;

    core::ScopedTimer animation_;
    AnimationKind animationKind_ = AnimationKind::None;
    Point animationFrom_;
    Point animationTo_;
    int animationStep_ = 0;
    int animationSteps_ = 0;
};

}  // namespace ui
