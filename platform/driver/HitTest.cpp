/*
 * Decides whether, and where, a finger can land on a snapshot element. A caller's name is matched
 * to snapshot targets and an aim point is chosen on each one. A live hit test at that point is
 * then compared with the target's view. aimAt tries the matching targets in snapshot order and
 * returns the first one not blocked; if none passes, it reports the first refusal. aimAtTag does
 * the same for a single tagged node. Rects come from the snapshot but hits come from the current
 * view tree, so both should describe the same moment.
 */
#include "platform/driver/HitTest.h"

#include <algorithm>

#include "platform/core/Text.h"
#include "platform/driver/Driver.h"
#include "platform/ui/Control.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/TouchDispatch.h"

namespace driver {

using ui::Point;
using ui::Rect;
using ui::View;

namespace {

// Drops only ASCII space, tab, carriage return and newline; every other character, including other
// kinds of space, is kept.
std::string withoutSpaces(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
            out += c;
        }
    }
    return out;
}

// Whether a tap that reaches `view` does something: an enabled control, a recogniser other than
// a scroll view's pan, or a view the screen text marks (a row or item, a picker, a text view) on
// the way up.
bool respondsToTap(const ScreenSnapshot& snapshot, const View* view) {
    // Walks from the view up to the root, so a tap on a label inside a button or row still counts;
    // a null view gives false. Every pan recogniser is skipped, not only a scroll view's, since
    // the cast matches any of them.
    for (const View* v = view; v; v = v->superviewPointer()) {
        if (auto* control = dynamic_cast<const ui::Control*>(v); control && control->isEnabled()) {
            return true;
        }
        for (const auto& recognizer : v->gestureRecognizers()) {
            if (recognizer->isEnabled() &&
                !dynamic_cast<const ui::PanGestureRecognizer*>(recognizer.get())) {
                return true;
            }
        }
        // The snapshot builder marks rows this way, which covers cells that have no control or
        // recogniser of their own.
        if (const auto* node = snapshot.nodeFor(v); node && node->respondsToTap) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool sameName(const std::string& name, const std::string& text) {
    // Trimming is tried only when the trimmed text is non-empty, so a blank query never matches a
    // blank name through trimming; exact equality still does.
    if (name == text ||
        (!core::trimmed(text).empty() && core::trimmed(name) == core::trimmed(text))) {
        return true;
    }
    // Titles spaced out for looks ("修  改") answer to the word a person reads.
    if (const auto bare = withoutSpaces(text); !bare.empty() && bare == withoutSpaces(name)) {
        return true;
    }
    // A picture name as the screen text prints it: <name>.
    return text.size() > 2 && text.front() == '<' && text.back() == '>' &&
           name == std::string_view(text).substr(1, text.size() - 2);
}

// As a person tapping the picture would not press the button on it.
Point aimPoint(const ScreenTarget& target) {
    // Controls, and targets whose view has gone, keep the centre. Only a picture or text whose
    // centre hit lands on a control inside it is moved.
    const Point centre = target.rect.center();
    auto view = target.view.lock();
    if (target.control || !view) {
        return centre;
    }
    // True only when the hit lands strictly inside the target's view and some view from the hit up
    // to the target, the hit included, is a control.
    const auto onControl = [&](Point point) {
        auto hit = ui::TouchDispatch::hitTest(point);
        if (!hit || hit == view || !hit->isDescendantOf(view.get())) {
            return false;
        }
        for (View* v = hit.get(); v && v != view.get(); v = v->superviewPointer()) {
            if (dynamic_cast<ui::Control*>(v)) {
                return true;
            }
        }
        return false;
    };
    if (!onControl(centre)) {
        return centre;
    }
    const Rect& r = target.rect;
    // Tries six points in order: the left and right quarter of the middle row, then of the upper
    // and lower quarter rows. For a 200x100 rect at the origin the first tries are (50,50),
    // (150,50), then (50,25). If all six lie on controls, the centre is kept.
    for (const double y : {0.5, 0.25, 0.75}) {
        for (const double x : {0.25, 0.75}) {
            const Point point{r.minX() + r.width() * x, r.minY() + r.height() * y};
            if (!onControl(point)) {
                return point;
            }
        }
    }
    return centre;
}

Point middleOf(const Rect& area, std::optional<SwipeDirection> side) {
    Point middle = area.center();
    // Up or Down as the side leaves the centre unchanged. Example: an area at x 0 with width 200
    // gives x 50 for Left and 150 for Right, with y at the centre either way.
    if (side == SwipeDirection::Left) {
        middle.x = area.minX() + area.width() / 4;
    } else if (side == SwipeDirection::Right) {
        middle.x = area.minX() + area.width() * 3 / 4;
    }
    return middle;
}

std::optional<Refusal> Driver::blocked(const ScreenSnapshot& snapshot, const ScreenTarget& target,
                                       Point point) const {
    // Checks run in order. A disabled target is refused first, even one that acts through perform.
    // A target with perform then skips the hit test entirely.
    if (!target.enabled) {
        return Refusal{Refusal::Kind::Disabled, "disabled"};
    }
    if (target.perform) {
        return std::nullopt;
    }
    auto view = target.view.lock();
    if (!view) {
        return Refusal{Refusal::Kind::Gone, "gone"};
    }
    auto hit = ui::TouchDispatch::hitTest(point);
    if (!hit) {
        return Refusal{Refusal::Kind::TakesNoTouches, "takes no touches"};
    }
    if (hit == view || hit->isDescendantOf(view.get())) {
        return std::nullopt;
    }
    // Here the hit is an ancestor of the target. If no view from the target up to the hit (not
    // included) has interaction switched off, the touch stopped because the point lies outside
    // some container's bounds.
    if (view->isDescendantOf(hit.get())) {
        // The touch stops at an ancestor: it passes through views that take no touches, or the
        // point lies outside a container's bounds on the way down.
        bool passesThrough = false;
        for (View* v = view.get(); v && v != hit.get(); v = v->superviewPointer()) {
            passesThrough = passesThrough || !v->isUserInteractionEnabled();
        }
        if (!passesThrough) {
            return Refusal{Refusal::Kind::OutsideContainer, "outside its container's bounds"};
        }
        // The finger lands on what holds it, as on a phone (a count on a row opens the row).
        if (target.control && !respondsToTap(snapshot, hit.get())) {
            return Refusal{Refusal::Kind::TakesNoTouches, "takes no touches"};
        }
        return std::nullopt;
    }
    // Anything else in front is named by describe for the "covered by" text. No other branch
    // returns Covered, so isCovered tells this case apart.
    return Refusal::covered(snapshot.describe(hit.get()));
}

std::optional<Driver::Aim> Driver::aimAt(const ScreenSnapshot& snapshot, const std::string& text,
                                         int occurrence, Refusal& why) const {
    std::vector<const ScreenTarget*> candidates;
    for (const auto& node : snapshot.nodes()) {
        for (const auto& target : node.targets) {
            if (sameName(target.name, text)) {
                candidates.push_back(&target);
            }
        }
    }
    // No name matches. whyNotShown then searches the view trees with namesOf, so a hidden, faded,
    // covered or clipped element gets its own reason; if that finds nothing wrong, the plain
    // not-on-screen refusal is used.
    if (candidates.empty()) {
        why = snapshot
                  .whyNotShown([&](const View& v) {
                      const auto names = namesOf(v);
                      return std::any_of(names.begin(), names.end(),
                                         [&](const std::string& n) { return sameName(n, text); });
                  })
                  .value_or(Refusal::notOnScreen());
        return std::nullopt;
    }
    // Occurrence counts from 1 in snapshot order; 0 or less means any match. Example: occurrence 3
    // with two matches gives "there are only 2 on screen".
    if (occurrence > 0) {
        if (static_cast<size_t>(occurrence) > candidates.size()) {
            why = {Refusal::Kind::NotOnScreen,
                   "there " + std::string(candidates.size() == 1 ? "is" : "are") + " only " +
                       std::to_string(candidates.size()) + " on screen"};
            return std::nullopt;
        }
        candidates = {candidates[static_cast<size_t>(occurrence - 1)]};
    }
    std::optional<Refusal> first;
    for (const auto* target : candidates) {
        const Point point = aimPoint(*target);
        auto reason = blocked(snapshot, *target, point);
        // A plain picture or text passes only if something at the aim point responds to a tap;
        // controls and perform targets skip this check.
        if (!reason && !target->control && !target->perform) {
            if (!respondsToTap(snapshot, ui::TouchDispatch::hitTest(point).get())) {
                reason = Refusal{Refusal::Kind::NotResponding, "nothing there responds to a tap"};
            }
        }
        if (!reason) {
            return Aim{*target, point};
        }
        if (!first) {
            first = reason;
        }
    }
    // Candidates is non-empty here and each failed candidate set a reason, so first is set. The
    // earliest candidate's refusal is reported, not the last one's.
    why = *first;
    return std::nullopt;
}

std::optional<Driver::Aim> Driver::aimAtTag(const ScreenSnapshot& snapshot, int tag, Refusal& why,
                                            std::optional<SwipeDirection> side) const {
    const ScreenNode* node = snapshot.findTag(tag);
    if (!node) {
        why = snapshot.whyNotShown([tag](const View& v) { return v.tag() == tag; })
                  .value_or(Refusal::notOnScreen());
        return std::nullopt;
    }
    auto view = node->view.lock();
    ScreenTarget target;
    target.view = view;
    target.rect = node->rect;
    // A tagged view counts as a control whenever it takes touches at all, so blocked applies its
    // respondsToTap check to it. The enabled flag is read only from a Control; other views keep
    // the target's default.
    target.control = view->isUserInteractionEnabled();
    if (auto* control = dynamic_cast<const ui::Control*>(view.get())) {
        target.enabled = control->isEnabled();
    }
    // The aim is the rect's middle, or the middle of one half. It gets no shift off controls as
    // aimPoint gives, and no tap-response check follows as in aimAt.
    const Point point = middleOf(node->rect, side);
    if (auto reason = blocked(snapshot, target, point)) {
        why = *reason;
        return std::nullopt;
    }
    return Aim{target, point};
}

}  // namespace driver
