#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/core/RunLoop.h"
#include "platform/core/Text.h"
#include "platform/driver/Driver.h"
#include "platform/driver/HitTest.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TouchDispatch.h"

namespace driver {

using ui::Point;
using ui::Rect;
using ui::View;

namespace {

// The part of `area` a finger can reach above the keyboard while it shows.
Rect aboveKeyboard(Rect area) {
    const auto& keyboard = ui::Keyboard::shared();
    if (keyboard.isVisible() && keyboard.frame().minY() < area.maxY()) {
        area = {area.x(), area.y(), area.width(),
                std::max(0.0, keyboard.frame().minY() - area.y())};
    }
    return area;
}

// The band of `shown` around `point` (or its middle) where a finger reaches the scroll view itself:
// a bar in front of its edge (a comment field over a list's foot) hides what scrolls under it, and
// a page that counted that part would carry it out of sight unseen.
Rect uncoveredBand(const ui::ScrollView& scroll, Point point, Rect shown) {
    const Point at = shown.contains(point) ? point : shown.center();
    const auto reaches = [&](double y) {
        for (auto v = ui::TouchDispatch::hitTest({at.x, y}); v; v = v->superview()) {
            if (v.get() == &scroll) {
                return true;
            }
        }
        return false;
    };
    if (!reaches(at.y)) {
        return shown;
    }
    double top = at.y;
    double bottom = at.y;
    while (top - 1 >= shown.minY() && reaches(top - 1)) {
        top -= 1;
    }
    while (bottom + 1 < shown.maxY() && reaches(bottom + 1)) {
        bottom += 1;
    }
    return {shown.x(), top, shown.width(), bottom + 1 - top};
}

// A finger dragging from `from` to `to` in `seconds` and resting there (longer than a velocity's
// window) before it lifts, so that the content stops where the finger leaves it instead of
// flying on; false when nothing there takes the touch.
bool dragAndRest(Point from, Point to, double seconds = 0.3, int steps = 10) {
    auto& loop = core::RunLoop::main();
    if (!ui::TouchDispatch::touchDown(from)) {
        return false;
    }
    for (int i = 1; i <= steps && ui::TouchDispatch::isTouching(); ++i) {
        loop.runFor(seconds / steps);
        const double f = static_cast<double>(i) / steps;
        ui::TouchDispatch::touchMove({from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
    }
    if (ui::TouchDispatch::isTouching()) {
        loop.runFor(0.15);
        ui::TouchDispatch::touchMove(to);
        ui::TouchDispatch::touchUp(to);
    }
    return true;
}

// A swipe's time unless it says otherwise.
constexpr double kSwipeSeconds = 0.25;

// A finger across `area` through `middle`: sideways from edge to edge (but for a small inset),
// up or down from a fifth of its height to four fifths.
std::pair<Point, Point> strokeThrough(const Rect& area, Point middle, SwipeDirection direction) {
    const double inset = std::min(10.0, area.width() / 4);
    const double low = area.minY() + area.height() * 0.8;
    const double high = area.minY() + area.height() * 0.2;
    switch (direction) {
        case SwipeDirection::Left:
            return {{area.maxX() - inset, middle.y}, {area.minX() + inset, middle.y}};
        case SwipeDirection::Right:
            return {{area.minX() + inset, middle.y}, {area.maxX() - inset, middle.y}};
        case SwipeDirection::Up:
            return {{middle.x, low}, {middle.x, high}};
        case SwipeDirection::Down:
            break;
    }
    return {{middle.x, high}, {middle.x, low}};
}

// A sideways stroke as long as `stroke` says, from the same start; a full one unless it says.
std::pair<Point, Point> shortened(std::pair<Point, Point> line, const Rect& area,
                                  const SwipeStroke& stroke) {
    auto& [from, to] = line;
    if (from.y == to.y && (stroke.distance || stroke.fraction)) {
        const double full = std::abs(to.x - from.x);
        const double length = std::clamp(
            stroke.distance ? *stroke.distance : *stroke.fraction * area.width(), 0.0, full);
        to.x = from.x + (to.x > from.x ? length : -length);
    }
    return line;
}

// A stroke of a given length is a drag that stops there (a page is not flicked past); a stroke
// across flies on as it lifts.
bool stopsWhereItEnds(const SwipeStroke& stroke) {
    return stroke.distance.has_value() || stroke.fraction.has_value();
}

}  // namespace

std::optional<Result> Driver::swipeAboveKeyboard(SwipeDirection direction,
                                                 std::optional<SwipeDirection> side,
                                                 const SwipeStroke& stroke) {
    auto top = ui::Application::shared().topViewController();
    if (!ui::Keyboard::shared().isVisible() || !top || !top->viewIfLoaded()) {
        return std::nullopt;
    }
    // The finger runs over the screen above the keyboard, never over its keys: it drags the
    // form (which may put the keyboard away) as a person's would.
    const auto& view = top->viewIfLoaded();
    const Rect area = aboveKeyboard(
        view->convertRect(view->bounds(), nullptr).intersection(ui::Screen::bounds()));
    if (area.height() < 40) {
        return Result::failure("cannot swipe: the keyboard covers the screen");
    }
    const auto [from, to] =
        shortened(strokeThrough(area, middleOf(area, side), direction), area, stroke);
    return swipeAlong(from, to, stroke.seconds.value_or(kSwipeSeconds), stopsWhereItEnds(stroke));
}

Result Driver::swipe(SwipeDirection direction, std::optional<int> tag,
                     std::optional<SwipeDirection> side, SwipeStroke stroke) {
    if (!tag && !stroke.across) {
        if (auto done = swipeAboveKeyboard(direction, side, stroke)) {
            return *done;
        }
    }
    const auto snapshot = ScreenSnapshot::capture();
    Rect area;
    Point middle;
    if (tag) {
        Refusal why;
        auto aim = aimAtTag(snapshot, *tag, why, side);
        if (!aim) {
            return Result::failure("cannot swipe #" + std::to_string(*tag) + ": " + why.text);
        }
        area = aim->target.rect;
        middle = aim->point;
    } else if (stroke.across) {
        const ScreenTarget* found = nullptr;
        for (const auto& node : snapshot.nodes()) {
            for (const auto& target : node.targets) {
                if (!found && !target.perform && !target.rect.isEmpty() &&
                    sameName(target.name, *stroke.across)) {
                    found = &target;
                }
            }
        }
        const std::string what = "cannot swipe " + core::quoted(*stroke.across) + ": ";
        if (!found) {
            return Result::failure(what + "not on screen");
        }
        area = found->rect;
        middle = middleOf(area, side);
        if (auto why = blocked(snapshot, *found, middle); why && why->isCovered()) {
            return Result::failure(what + why->text);
        }
    } else {
        area = ui::Screen::bounds();
        if (auto top = ui::Application::shared().topViewController(); top && top->viewIfLoaded()) {
            const auto& view = top->viewIfLoaded();
            const Rect shown = view->convertRect(view->bounds(), nullptr).intersection(area);
            if (!shown.isEmpty()) {
                area = shown;
            }
        }
        middle = middleOf(area, side);
    }
    const bool vertical = direction == SwipeDirection::Up || direction == SwipeDirection::Down;
    if (vertical && !side) {
        if (auto page = pageUnder(middle, area)) {
            return scrollByPage(*page, direction == SwipeDirection::Up);
        }
    }
    const auto [from, to] = shortened(strokeThrough(area, middle, direction), area, stroke);
    return swipeAlong(from, to, stroke.seconds.value_or(kSwipeSeconds), stopsWhereItEnds(stroke));
}

Result Driver::swipeAlong(Point from, Point to, double seconds, bool stops) {
    const int steps = std::clamp(static_cast<int>(std::lround(seconds / 0.025)), 10, 400);
    if (stops ? !dragAndRest(from, to, seconds, steps)
              : !ui::TouchDispatch::swipe(from, to, seconds, steps)) {
        return Result::failure("cannot swipe: nothing there takes touches");
    }
    (void)settle();
    return Result::success();
}

std::optional<Driver::Page> Driver::pageUnder(Point point, const Rect& area) const {
    for (auto v = ui::TouchDispatch::hitTest(point); v; v = v->superview()) {
        auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(v);
        if (!scroll || !scroll->isScrollEnabled() || !scroll->canScrollVertically()) {
            continue;
        }
        const Rect shown = uncoveredBand(
            *scroll, point,
            aboveKeyboard(scroll->convertRect(scroll->bounds(), nullptr).intersection(area)));
        if (shown.height() < 2 * ui::PanGestureRecognizer::kHysteresis) {
            return std::nullopt;
        }
        return Page{scroll, shown};
    }
    return std::nullopt;
}

Result Driver::scrollByPage(const Page& page, bool up) {
    // The finger travels one page of what shows and rests before it lifts: the content moves
    // by that page and no further (a pull past the top still pulls to refresh).
    const double x = page.shown.center().x;
    const double low = page.shown.maxY() - 1;
    const double high = page.shown.minY() + 1;
    const double length = low - high;
    const Point from{x, up ? low : high};
    const Point to{x, up ? low - length : high + length};
    if (!dragAndRest(from, to, 0.25)) {
        return Result::failure("cannot swipe: nothing there takes touches");
    }
    (void)settle();
    return Result::success();
}

// The form is the nearest scroll view that scrolls vertically and does not page; a form that puts
// the keyboard away on a drag does so.
bool Driver::dragIntoSight(View& view) {
    constexpr int kMaximumDrags = 20;
    constexpr double kMargin = 8;
    for (int attempt = 0; attempt < kMaximumDrags; ++attempt) {
        ui::ScrollView* scroll = nullptr;
        for (View* v = view.superviewPointer(); v && !scroll; v = v->superviewPointer()) {
            auto* s = dynamic_cast<ui::ScrollView*>(v);
            if (s && s->isScrollEnabled() && !s->isPagingEnabled() && s->canScrollVertically()) {
                scroll = s;
            }
        }
        if (!scroll) {
            return false;
        }
        const Rect area = aboveKeyboard(
            scroll->convertRect(scroll->bounds(), nullptr).intersection(ui::Screen::bounds()));
        const Rect shown = view.convertRect(view.bounds(), nullptr);
        if (area.height() <= 2 * kMargin) {
            return false;
        }
        if (shown.minY() >= area.minY() && shown.maxY() <= area.maxY()) {
            return true;
        }
        // How far the content must move up (positive) or down.
        const double needed = shown.maxY() > area.maxY() ? shown.maxY() - area.maxY() + kMargin
                                                         : shown.minY() - area.minY() - kMargin;
        const double reach = area.height() * 0.6;
        const double step = std::clamp(needed, -reach, reach);
        const double x = area.minX() + area.width() / 4;
        const double y =
            step > 0 ? area.minY() + area.height() * 0.8 : area.minY() + area.height() * 0.2;
        const Point before = scroll->contentOffset();
        const bool keyboardShown = ui::Keyboard::shared().isVisible();
        (void)dragAndRest({x, y}, {x, y - step});
        core::RunLoop::main().runFor(0.5);
        if (scroll->contentOffset() == before &&
            ui::Keyboard::shared().isVisible() == keyboardShown) {
            return false;  // the form moves no further
        }
    }
    return false;
}

}  // namespace driver
