/*
 * Implements the setters, tracking and screen lines of three small views: a progress bar clamped
 * to 0..1, a page control whose current page stays within its page count, and an activity
 * indicator whose visibility follows whether it is animating. The page control writes no line
 * while showsDots is false, and the spinner writes none while it is not animating.
 */
#include <algorithm>

#include "platform/core/Text.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/ScreenDescription.h"

namespace ui {

void ProgressView::setProgress(double progress, bool) {
    progress_ = std::clamp(progress, 0.0, 1.0);
}

void PageControl::setNumberOfPages(int pages) {
    pages_ = std::max(0, pages);
    // Re-clamps the current page to the new count: on page 4 of 5, cutting to 3 pages lands on
    // page 2. Zero pages leaves page 0.
    setCurrentPage(current_);
}

void PageControl::setCurrentPage(int page) {
    // The inner max keeps the upper bound at 0 when there are no pages, so clamp never gets a high
    // bound below its low one.
    current_ = std::clamp(page, 0, std::max(0, pages_ - 1));
}

Size PageControl::sizeForNumberOfPages(int pages) {
    // 16 points per dot with a fixed height of 37; negative counts size as 0.
    return {std::max(0, pages) * 16.0, 37};
}

void PageControl::endTracking(const Touch& touch) {
    const Point p = locationIn(touch);
    if (!pointInside(p) || pages_ == 0) {
        return;
    }
    const int before = current_;
    // A tap left of the middle goes back a page and a tap right of it goes forward. At either end
    // clamping leaves the page unchanged, so no ValueChanged is sent.
    setCurrentPage(p.x < bounds().width() / 2 ? current_ - 1 : current_ + 1);
    if (current_ != before) {
        sendActions(ControlEvent::ValueChanged);
    }
}

// An empty frame keeps its origin but takes the style's default size: 37 square for WhiteLarge and
// 20 square otherwise.
ActivityIndicator::ActivityIndicator(ActivityIndicatorStyle style, Rect frame)
    : View(frame.isEmpty()
               ? Rect{frame.origin,
                      style == ActivityIndicatorStyle::WhiteLarge ? Size{37, 37} : Size{20, 20}}
               : frame),
      style_(style) {
    setUserInteractionEnabled(false);
    // Starts hidden whatever hidesWhenStopped_ says, until startAnimating shows it.
    setHidden(true);
}

void ActivityIndicator::setHidesWhenStopped(bool hides) {
    hidesWhenStopped_ = hides;
    // The setting changes visibility only while stopped; a running indicator stays shown.
    if (!animating_) {
        setHidden(hides);
    }
}

void ActivityIndicator::startAnimating() {
    animating_ = true;
    setHidden(false);
}

void ActivityIndicator::stopAnimating() {
    animating_ = false;
    if (hidesWhenStopped_) {
        setHidden(true);
    }
}

void PageControl::describe(ScreenWriter& out, const ScreenPlace& at) const {
    if (at.onScreen() && showsDots()) {
        // Pages are shown one-based: current page 0 of 3 reads 1/3.
        out.line(*this, at,
                 kindLine("pages", *this) + " " + std::to_string(currentPage() + 1) + "/" +
                     std::to_string(numberOfPages()));
    }
}

void ProgressView::describe(ScreenWriter& out, const ScreenPlace& at) const {
    if (at.onScreen()) {
        out.line(*this, at, kindLine("progress", *this) + " " + screenNumber(progress()));
    }
}

void ActivityIndicator::describe(ScreenWriter& out, const ScreenPlace& at) const {
    if (at.onScreen() && isAnimating()) {
        out.line(*this, at, kindLine("spinner", *this));
    }
}

}  // namespace ui
