/*
 * Implements the stretching header background. willMoveToSuperview subscribes to the new scroll
 * view's content offset, and layoutSubviews places the view above the content once, widening the
 * scroll view's top inset. animationHandle then turns each later offset into a scale and an upward
 * shift. The scroll view is held weakly in observed_, together with the token observer_.
 * stopObserving runs on destruction and before each new subscription, so that at most one
 * registration exists. Offsets are ignored until the first layout has set headerH_ and
 * contentInset_.
 */
#include "base/PullBigEffectView.h"

#include "platform/core/Weak.h"

PullBigEffectView::~PullBigEffectView() {
    stopObserving();
}

ui::ScrollView* PullBigEffectView::scrollView() const {
    // Null when the superview is not a scroll view.
    return dynamic_cast<ui::ScrollView*>(superviewPointer());
}

void PullBigEffectView::stopObserving() {
    // A scroll view being destroyed (taking this view with it) has no observers left to remove.
    if (auto scroll = observed_.lock()) {
        // observed_ holds it as a ui::View, but it was stored from a ui::ScrollView in
        // willMoveToSuperview.
        static_cast<ui::ScrollView&>(*scroll).removeContentOffsetObserver(observer_);
    }
    observed_.reset();
    observer_ = 0;
}

std::shared_ptr<ui::View> PullBigEffectView::bigView() const {
    // The big view is the first subview, so it must be added before any other subview.
    return subviews().empty() ? nullptr : subviews().front();
}

void PullBigEffectView::setViews(const std::shared_ptr<ui::View>& bigView,
                                 std::shared_ptr<ui::View> headerView) {
    addSubview(bigView);
    header_ = std::move(headerView);
}

void PullBigEffectView::willMoveToSuperview(ui::View* newSuperview) {
    ui::View::willMoveToSuperview(newSuperview);
    // Dropping the old registration first means a move to another scroll view, or a removal (null
    // superview), leaves no stale observer.
    stopObserving();
    if (auto* scroll = dynamic_cast<ui::ScrollView*>(newSuperview)) {
        observed_ = scroll->weak_from_this();
        observer_ = scroll->addContentOffsetObserver(
            core::weakCallback(this, [](PullBigEffectView& effect, ui::ScrollView& scrollView) {
                effect.animationHandle(scrollView.contentOffset());
            }));
    }
}

void PullBigEffectView::layoutSubviews() {
    ui::View::layoutSubviews();
    auto* scroll = scrollView();
    // Runs once. Setting the flag back to true would repeat it, adding headerH_ to the inset a
    // second time.
    if (!firstLayoutSubviews_ || !scroll) {
        return;
    }
    const auto& header = header_;
    const auto big = bigView();
    // The size comes from the header, otherwise the big view, otherwise it is empty.
    const ui::Rect bounds = header ? header->bounds() : big ? big->bounds() : ui::Rect{};
    setFrame(bounds);
    headerH_ = bounds.height();

    ui::Rect frame = this->frame();
    frame.origin.y = -headerH_;
    setFrame(frame);

    const ui::EdgeInsets old = scroll->contentInset();
    // Grows the top inset by the header's height; the left, bottom and right insets become 0.
    scroll->setContentInset({old.top + headerH_, 0, 0, 0});
    if (header) {
        ui::Rect headerFrame = header->frame();
        headerFrame.origin.y = -headerH_;
        header->setFrame(headerFrame);
    }
    contentInset_ = scroll->contentInset();
    // Scrolls to -top, so the header is fully visible.
    scroll->setContentOffset({0, -contentInset_.top}, false);
    firstLayoutSubviews_ = false;
}

void PullBigEffectView::animationHandle(ui::Point offset) {
    // The headerH_ check keeps the division below from dividing by zero.
    if (firstLayoutSubviews_ || headerH_ <= 0) {
        return;
    }
    const double top = contentInset_.top;
    if (offset.y < -top) {
        const double pulled = -(offset.y + top);
        // With H 200 and top 264, an offset.y of -314 gives pulled 50, a scale of 1.25 and a move
        // up of 25.
        const double scale = (headerH_ + pulled) / headerH_;
        setTransform({scale, 0, 0, scale, 0, -pulled / 2});
    } else {
        setTransform(ui::Transform::identity());
    }
}
