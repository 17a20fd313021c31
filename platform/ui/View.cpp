/*
 * Keeps a tree of views in which each parent owns its subviews through shared_ptr and each child
 * keeps a raw parent pointer that the parent clears when destroyed. insertSubview and
 * removeFromSuperview update both sides and call the move hooks in a fixed order. Points convert
 * through window coordinates by adding each ancestor's frame origin and subtracting its bounds
 * origin, and hitTest applies the same offsets level by level, front to back. Touch handlers
 * forward to the superview by default, animate applies its changes at once and schedules only the
 * completion, and a counter of live views supports leak checks.
 */
#include "platform/ui/View.h"

#include <algorithm>
#include <atomic>

#include "platform/core/RunLoop.h"
#include "platform/core/Text.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ScreenDescription.h"

namespace ui {

namespace {
// Incremented by each constructor and decremented by each destructor; liveCount reads it.
std::atomic<long long> liveViews{0};
// True only while endEditing resigns with force; the earlier value is restored afterwards, so a
// nested call leaves the outer setting intact.
bool forcingEndEditing = false;
}  // namespace

View::View(Rect frame) : frame_(frame) {
    ++liveViews;
}

View::~View() {
    Responder::forget(this);
    // Subviews held elsewhere may outlive this view; clearing their links keeps parent_ from
    // dangling.
    for (const auto& sub : subviews_) {
        sub->parent_ = nullptr;
    }
    for (const auto& r : recognizers_) {
        r->detachSilently();
    }
    --liveViews;
}

std::shared_ptr<View> View::superview() const {
    // Null while the parent is not yet owned by a shared_ptr, for instance during its constructor.
    return parent_ ? parent_->weak_from_this().lock() : nullptr;
}

Point Touch::locationInView(const View* in) const {
    return in ? in->locationIn(*this) : location;
}

long long View::liveCount() {
    return liveViews.load();
}

void View::setFrame(const Rect& frame) {
    // Layout is marked only when the size changes; moving the view does not mark it.
    if (frame.size != frame_.size) {
        needsLayout_ = true;
    }
    frame_ = frame;
}

void View::setBounds(const Rect& bounds) {
    bounds_origin_ = bounds.origin;
    if (bounds.size != frame_.size) {
        // The size grows or shrinks around the centre, as on the platform.
        const Point c = center();
        // Example: frame (0,0,100,100) has centre (50,50); bounds of size 60x40 give frame
        // (20,30,60,40).
        frame_ = {c.x - bounds.width() / 2, c.y - bounds.height() / 2, bounds.width(),
                  bounds.height()};
        needsLayout_ = true;
    }
}

void View::setCenter(Point c) {
    // Keeps the size: a 100x50 frame centred at (200,100) gets origin (150,75).
    frame_.origin = {c.x - frame_.width() / 2, c.y - frame_.height() / 2};
}

std::shared_ptr<View> View::viewWithTag(int tag) {
    // Searches pre-order and returns this view first; tags default to 0, so an untagged view
    // matches tag 0.
    if (tag_ == tag) {
        return shared_from_this();
    }
    for (const auto& sub : subviews_) {
        if (auto found = sub->viewWithTag(tag)) {
            return found;
        }
    }
    return nullptr;
}

void View::addSubview(const std::shared_ptr<View>& view) {
    insertSubview(view, subviews_.size());
}

void View::insertSubview(const std::shared_ptr<View>& view, size_t index) {
    if (!view || view.get() == this) {
        return;
    }
    auto keep = view;  // removing it from its old parent must not destroy it
    if (View* old = view->parent_) {
        // Reordering within the same parent fires no hooks. Example: [A,B,C] with A inserted at 2:
        // A sits at 0, erasing gives [B,C], the index drops to 1, giving [B,A,C]; index 3
        // (bringSubviewToFront) gives [B,C,A].
        if (old == this) {
            auto it = std::find(subviews_.begin(), subviews_.end(), view);
            const size_t at = static_cast<size_t>(it - subviews_.begin());
            subviews_.erase(it);
            if (index > at) {
                --index;
            }
            subviews_.insert(
                subviews_.begin() + static_cast<long>(std::min(index, subviews_.size())), keep);
            return;
        }
        // Leaving the old parent runs that parent's removal hooks first.
        view->removeFromSuperview();
    }
    // Order: willMoveToSuperview, insertion, link set, didMoveToSuperview, then the parent's
    // didAddSubview; indexes past the end append.
    view->willMoveToSuperview(this);
    subviews_.insert(subviews_.begin() + static_cast<long>(std::min(index, subviews_.size())),
                     keep);
    view->parent_ = this;
    view->didMoveToSuperview();
    didAddSubview(view.get());
}

void View::bringSubviewToFront(const std::shared_ptr<View>& view) {
    if (view && view->parent_ == this) {
        insertSubview(view, subviews_.size());
    }
}

void View::sendSubviewToBack(const std::shared_ptr<View>& view) {
    if (view && view->parent_ == this) {
        insertSubview(view, 0);
    }
}

void View::removeFromSuperview() {
    View* parent = parent_;
    if (!parent) {
        return;
    }
    // Both self and parent are kept alive until the hooks below and the erase have run.
    auto self = shared_from_this();  // the parent holds the last reference, maybe
    auto keepParent = parent->weak_from_this().lock();
    // A first responder inside the departing subtree resigns before it leaves the tree.
    if (auto* first = Responder::current()) {
        if (auto* v = dynamic_cast<View*>(first); v && v->isDescendantOf(this)) {
            first->resignFirstResponder();
        }
    }
    parent->willRemoveSubview(this);
    willMoveToSuperview(nullptr);
    std::erase(parent->subviews_, self);
    parent_ = nullptr;
    didMoveToSuperview();
}

bool View::isDescendantOf(const View* ancestor) const {
    // Counts the view itself, so a view is its own descendant.
    for (const View* v = this; v; v = v->parent_) {
        if (v == ancestor) {
            return true;
        }
    }
    return false;
}

View* View::rootView() {
    View* v = this;
    while (v->parent_) {
        v = v->parent_;
    }
    return v;
}

View* View::window() {
    View* root = rootView();
    return root->isWindow() ? root : nullptr;
}

void View::layoutIfNeeded() {
    // The flag is cleared before layoutSubviews so a layout that calls setNeedsLayout stays marked
    // for a later pass.
    if (needsLayout_) {
        needsLayout_ = false;
        layoutSubviews();
    }
    // Copy: layout may add or remove subviews.
    const auto children = subviews_;
    for (const auto& sub : children) {
        sub->layoutIfNeeded();
    }
}

Point View::toWindow(Point p) const {
    for (const View* v = this; v; v = v->parent_) {
        // Example: point (0,0) in a view at frame origin (10,20) inside a scroll view framed at
        // (0,100) with bounds origin (0,50) becomes (10,20), then (10,70).
        p = {p.x - v->bounds_origin_.x + v->frame_.x(), p.y - v->bounds_origin_.y + v->frame_.y()};
    }
    return p;
}

Point View::fromWindow(Point p) const {
    // Conversion here is a pure translation, so subtracting this view's window origin inverts
    // toWindow.
    const Point origin = toWindow({0, 0});
    return {p.x - origin.x, p.y - origin.y};
}

Point View::convertPoint(Point point, const View* to, bool fromWindowCoordinates) const {
    // Here `point` is already in window coordinates and `to` is not used; locationIn relies on
    // this.
    if (fromWindowCoordinates) {
        return fromWindow(point);
    }
    const Point inWindow = toWindow(point);
    return to ? to->fromWindow(inWindow) : inWindow;
}

Point View::convertPoint(Point point, const View* to) const {
    return convertPoint(point, to, false);
}

Rect View::convertRect(const Rect& rect, const View* to) const {
    // Only the origin is converted; the size is kept.
    return {convertPoint(rect.origin, to), rect.size};
}

bool View::pointInside(Point point) const {
    return bounds().contains(point);
}

std::shared_ptr<View> View::hitTest(Point point) {
    // A rejected view hides its whole subtree, so a subview outside its parent's bounds cannot be
    // hit.
    if (hidden_ || !interaction_ || alpha_ < 0.01 || !pointInside(point)) {
        return nullptr;
    }
    // The last subview is frontmost, so the search runs in reverse and the first hit wins.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        const auto& sub = *it;
        const Point inSub{point.x - sub->frame_.x() + sub->bounds_origin_.x,
                          point.y - sub->frame_.y() + sub->bounds_origin_.y};
        if (auto hit = sub->hitTest(inSub)) {
            return hit;
        }
    }
    // No subview took the point, so this view is the hit.
    return shared_from_this();
}

Responder* View::nextResponder() const {
    // A view with an owning controller reports it ahead of its superview.
    if (owner_) {
        return owner_;
    }
    return parent_;
}

bool View::endEditing(bool force) {
    auto* first = Responder::current();
    auto* view = dynamic_cast<View*>(first);
    if (view && view->isDescendantOf(this)) {
        const bool wasForcing = forcingEndEditing;
        forcingEndEditing = force;
        const bool resigned = first->resignFirstResponder();
        forcingEndEditing = wasForcing;
        return resigned;
    }
    // False when the first responder is not in this view's tree, or when there is none.
    return false;
}

bool View::isForcingEndEditing() {
    return forcingEndEditing;
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    // A recogniser already attached here is ignored; one attached to another view is removed from
    // that view first.
    if (!recognizer ||
        std::find(recognizers_.begin(), recognizers_.end(), recognizer) != recognizers_.end()) {
        return;
    }
    if (auto old = recognizer->view()) {
        old->removeGestureRecognizer(recognizer.get());
    }
    recognizers_.push_back(recognizer);
    recognizer->attach(this);
}

void View::removeGestureRecognizer(const GestureRecognizer* recognizer) {
    auto it = std::find_if(recognizers_.begin(), recognizers_.end(),
                           [&](const auto& r) { return r.get() == recognizer; });
    if (it == recognizers_.end()) {
        return;
    }
    // The copy keeps the recogniser alive after erase so attach(nullptr) still has an object to
    // call.
    auto keep = *it;
    recognizers_.erase(it);
    keep->attach(nullptr);
}

void View::touchesBegan(const Touch& touch) {
    // The root view receives these with no parent, and the touch goes no further.
    if (parent_) {
        parent_->touchesBegan(touch);
    }
}

void View::touchesMoved(const Touch& touch) {
    if (parent_) {
        parent_->touchesMoved(touch);
    }
}

void View::touchesEnded(const Touch& touch) {
    if (parent_) {
        parent_->touchesEnded(touch);
    }
}

void View::touchesCancelled(const Touch& touch) {
    if (parent_) {
        parent_->touchesCancelled(touch);
    }
}

void View::describe(ScreenWriter& out, const ScreenPlace& at) const {
    const std::string name = accessibilityLabel();
    // An unlabelled view writes only a container, leaving its subviews to describe what it shows.
    if (name.empty()) {
        return out.container(*this, at);
    }
    out.text(*this, at, "view", core::quoted(name), {name});
}

void View::animate(double duration, const std::function<void()>& changes,
                   std::function<void(bool)> completion, double delay) {
    if (changes) {
        changes();
    }
    // Without a completion nothing is scheduled, so delay and duration have no effect; with one it
    // always receives true.
    if (completion) {
        core::RunLoop::main().schedule(
            delay + duration, [completion = std::move(completion)] { completion(true); },
            core::RunLoop::TimerKind::Animation);
    }
}

}  // namespace ui
