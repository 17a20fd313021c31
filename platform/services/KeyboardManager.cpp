#include "platform/services/KeyboardManager.h"

#include <algorithm>

#include "platform/core/RunLoop.h"
#include "platform/core/ServiceSlot.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Responder.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

namespace svc {

namespace {

// The focused text input, when it is a view on screen.
std::shared_ptr<ui::View> focusedView() {
    auto* view = dynamic_cast<ui::View*>(ui::Responder::current());
    if (!view || !view->window()) {
        return nullptr;
    }
    return view->shared_from_this();
}

// The subview of the window that holds `view` (a screen's view), or none.
std::shared_ptr<ui::View> screenViewHolding(const std::shared_ptr<ui::View>& view) {
    std::shared_ptr<ui::View> child = view;
    for (auto parent = view->superview(); parent; parent = parent->superview()) {
        if (parent->isWindow()) {
            return child;
        }
        child = parent;
    }
    return nullptr;
}

// The form's own scroll view around `view`: the nearest that scrolls vertically and does not
// page (a pager's scroll means a page change to its owner, not a move within a form).
ui::ScrollView* formScrollView(ui::View& view) {
    for (ui::View* v = view.superviewPointer(); v; v = v->superviewPointer()) {
        auto* scroll = dynamic_cast<ui::ScrollView*>(v);
        if (scroll && scroll->isScrollEnabled() && !scroll->isPagingEnabled() &&
            scroll->canScrollVertically()) {
            return scroll;
        }
    }
    return nullptr;
}

// Scrolls the field's form so that the field stands between the form's top and `bottom` (a
// screen y); returns whether the form moved.
bool scrollIntoSight(ui::View& field, double bottom) {
    auto* scroll = formScrollView(field);
    if (!scroll) {
        return false;
    }
    const ui::Rect area = scroll->convertRect(scroll->bounds(), nullptr);
    const double top = std::max(area.minY(), 0.0);
    bottom = std::min(bottom, area.maxY());
    const ui::Rect shown = field.convertRect(field.bounds(), nullptr);
    double dy = 0;
    if (shown.maxY() > bottom) {
        dy = shown.maxY() - bottom;
    }
    if (shown.minY() - dy < top) {
        dy = shown.minY() - top;
    }
    const ui::Point offset = scroll->contentOffset();
    const double lowest = scroll->minimumContentOffset().y;
    const double y =
        std::clamp(offset.y + dy, lowest, std::max(lowest, scroll->maximumContentOffset().y));
    if (y == offset.y) {
        return false;
    }
    scroll->setContentOffset({offset.x, y});
    return true;
}

}  // namespace

KeyboardManager& KeyboardManager::shared() {
    return core::serviceSlot<KeyboardManager>.get(
        "KeyboardManager", [] { return std::shared_ptr<KeyboardManager>(new KeyboardManager); });
}

KeyboardManager::KeyboardManager() {
    auto& center = core::NotificationCenter::defaultCenter();
    willShow_ = center.addObserver(
        ui::kKeyboardWillShowNotification, [this](const core::Notification& note) {
            if (const auto* info = std::any_cast<ui::KeyboardInfo>(&note.object)) {
                keyboardWillShow(*info);
            }
        });
    willHide_ = center.addObserver(ui::kKeyboardWillHideNotification,
                                   [this](const core::Notification&) { keyboardWillHide(); });
}

void KeyboardManager::setEnable(bool enabled) {
    if (enabled == enabled_) {
        return;
    }
    enabled_ = enabled;
    if (!enabled_) {
        restore();
        removeOutsideTap();
    }
}

void KeyboardManager::setShouldResignOnTouchOutside(bool resign) {
    resignOnTouchOutside_ = resign;
    if (!resign) {
        removeOutsideTap();
    }
}

void KeyboardManager::keyboardWillShow(const ui::KeyboardInfo& info) {
    if (!enabled_) {
        return;
    }
    // Focus may have moved to another field with the keyboard up: measure from the rest position.
    restore();
    lift(info);
    if (resignOnTouchOutside_) {
        installOutsideTap();
    }
}

void KeyboardManager::keyboardWillHide() {
    restore();
    removeOutsideTap();
}

void KeyboardManager::lift(const ui::KeyboardInfo& info) {
    auto field = focusedView();
    if (!field) {
        return;
    }
    auto screen = screenViewHolding(field);
    if (!screen) {
        return;
    }
    // A field in a scrolling form comes into sight by the form's own scroll; the screen lifts
    // only for what that cannot do.
    scrollIntoSight(*field, info.frame.minY() - distance_);
    const ui::Rect onScreen = field->convertRect(field->bounds(), nullptr);
    const double covered = onScreen.maxY() + distance_ - info.frame.minY();
    const double lift = std::min(covered, onScreen.minY());
    if (lift <= 0) {
        return;
    }
    ui::Rect frame = screen->frame();
    frame.origin.y -= lift;
    ui::View::animate(info.animationDuration, [&] { screen->setFrame(frame); });
    lifted_ = screen;
    lift_ = lift;
    liftedY_ = frame.y();
}

void KeyboardManager::restore() {
    auto screen = lifted_.lock();
    lifted_.reset();
    if (!screen) {
        return;
    }
    // A screen laid out again meanwhile is where it belongs already.
    if (screen->frame().y() == liftedY_) {
        ui::Rect frame = screen->frame();
        frame.origin.y += lift_;
        ui::View::animate(0.25, [&] { screen->setFrame(frame); });
    }
    lift_ = 0;
}

void KeyboardManager::installOutsideTap() {
    auto field = focusedView();
    if (!field) {
        return;
    }
    ui::View* window = field->window();
    auto current = tapWindow_.lock();
    if (current.get() == window && outsideTap_) {
        return;
    }
    removeOutsideTap();
    outsideTap_ = ui::make<ui::TapGestureRecognizer>([this](ui::GestureRecognizer&) {
        if (!enabled_ || !resignOnTouchOutside_) {
            return;
        }
        if (auto* responder = ui::Responder::current()) {
            responder->resignFirstResponder();
        }
    });
    // Taps keep reaching the views under the finger; controls refuse it, so a button or
    // another field still works without ending the editing first.
    outsideTap_->setCancelsTouchesInView(false);
    auto shared = window->shared_from_this();
    shared->addGestureRecognizer(outsideTap_);
    tapWindow_ = shared;
}

void KeyboardManager::removeOutsideTap() {
    if (auto window = tapWindow_.lock(); window && outsideTap_) {
        window->removeGestureRecognizer(outsideTap_.get());
    }
    tapWindow_.reset();
    // The recogniser may be the one whose action ended the editing: let it finish first.
    if (outsideTap_) {
        core::RunLoop::main().post([keep = std::move(outsideTap_)] {});
    }
}

KeyboardManager::~KeyboardManager() {
    restore();
    removeOutsideTap();
}

}  // namespace svc
