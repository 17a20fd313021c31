/*
 * Keeps an ordered list of segments, each with a title or image, an enabled flag and a width, plus
 * one selected index that inserts and removals shift so it keeps pointing at the same segment.
 * Geometry is computed on demand: rectForSegmentAtIndex places fixed-width segments left to right
 * and splits the leftover bounds width evenly among zero-width ones, and segmentAtPoint and
 * describe both build on it. A touch that ends inside the control picks the segment under it.
 * Unless that segment is disabled or already selected, it updates the selection and sends
 * ValueChanged. describe writes one screen line listing the segments, marks the selected one with
 * an asterisk, and adds a tap target for each visible segment.
 */
#include "platform/ui/SegmentedControl.h"

#include <algorithm>

#include "platform/core/Text.h"
#include "platform/ui/ScreenDescription.h"

namespace ui {

// Each title becomes an enabled, zero-width segment, so all segments start by sharing the width
// evenly.
SegmentedControl::SegmentedControl(std::vector<std::string> items, Rect frame) : Control(frame) {
    for (auto& title : items) {
        segments_.push_back({std::move(title), nullptr, true, 0});
    }
}

void SegmentedControl::insertSegmentWithTitle(std::string title, int index, bool) {
    // Clamping turns an out-of-range index into an insert at the front or the end: with 3
    // segments, index 7 appends at 3 and -2 inserts at 0.
    index = std::clamp(index, 0, numberOfSegments());
    segments_.insert(segments_.begin() + index, {std::move(title), nullptr, true, 0});
    // An insert at or before the selected segment pushes the selection right. With segment 1
    // selected, inserting at 1 moves the selection to 2, so the same segment stays selected. After
    // clamping, index is at least 0, so kNoSegment (-1) is never shifted.
    if (selected_ >= index) {
        ++selected_;
    }
}

void SegmentedControl::insertSegmentWithImage(std::shared_ptr<Image> image, int index, bool) {
    index = std::clamp(index, 0, numberOfSegments());
    // An image segment has an empty title, which describe treats as having no title.
    segments_.insert(segments_.begin() + index, {{}, std::move(image), true, 0});
    if (selected_ >= index) {
        ++selected_;
    }
}

void SegmentedControl::removeSegmentAtIndex(int index, bool) {
    if (!valid(index)) {
        return;
    }
    segments_.erase(segments_.begin() + index);
    // Removing the selected segment clears the selection instead of moving it to a neighbour.
    // Removing one before it shifts the selection left by one.
    if (selected_ == index) {
        selected_ = kNoSegment;
    } else if (selected_ > index) {
        --selected_;
    }
}

void SegmentedControl::removeAllSegments() {
    segments_.clear();
    selected_ = kNoSegment;
}

void SegmentedControl::setTitle(std::string title, int segment) {
    if (valid(segment)) {
        segments_[static_cast<size_t>(segment)].title = std::move(title);
    }
}

std::string SegmentedControl::titleForSegmentAtIndex(int segment) const {
    // Out-of-range indices, kNoSegment included, read as an empty title. accessibilityLabel relies
    // on this when nothing is selected.
    return valid(segment) ? segments_[static_cast<size_t>(segment)].title : std::string();
}

void SegmentedControl::setImage(std::shared_ptr<Image> image, int segment) {
    if (valid(segment)) {
        segments_[static_cast<size_t>(segment)].image = std::move(image);
    }
}

std::shared_ptr<Image> SegmentedControl::imageForSegmentAtIndex(int segment) const {
    return valid(segment) ? segments_[static_cast<size_t>(segment)].image : nullptr;
}

void SegmentedControl::setEnabledForSegment(bool enabled, int segment) {
    if (valid(segment)) {
        segments_[static_cast<size_t>(segment)].enabled = enabled;
    }
}

bool SegmentedControl::isEnabledForSegmentAtIndex(int segment) const {
    return valid(segment) && segments_[static_cast<size_t>(segment)].enabled;
}

void SegmentedControl::setWidthForSegment(double width, int segment) {
    if (valid(segment)) {
        // Negative widths are stored as 0, which makes the segment flexible again.
        segments_[static_cast<size_t>(segment)].width = std::max(0.0, width);
    }
}

double SegmentedControl::widthForSegmentAtIndex(int segment) const {
    return valid(segment) ? segments_[static_cast<size_t>(segment)].width : 0;
}

Rect SegmentedControl::rectForSegmentAtIndex(int segment) const {
    if (!valid(segment)) {
        return {};
    }
    // First pass: sum the fixed widths and count the zero-width segments that share whatever is
    // left.
    double fixed = 0;
    int flexible = 0;
    for (const auto& s : segments_) {
        fixed += s.width;
        flexible += s.width > 0 ? 0 : 1;
    }
    // Worked example: bounds 300 wide with widths {50, 0, 0} gives fixed 50, flexible 2 and share
    // 125. Segment 2 then starts at 50 + 125 = 175 and is 125 wide. When the fixed widths exceed
    // the bounds, the share is 0, so flexible segments collapse rather than go negative.
    const double share = flexible ? std::max(0.0, bounds().width() - fixed) / flexible : 0;
    double x = 0;
    for (int i = 0; i < segment; ++i) {
        const auto& s = segments_[static_cast<size_t>(i)];
        x += s.width > 0 ? s.width : share;
    }
    const auto& s = segments_[static_cast<size_t>(segment)];
    return {x, 0, s.width > 0 ? s.width : share, bounds().height()};
}

int SegmentedControl::segmentAtPoint(Point point) const {
    // The first segment whose rect contains the point wins. A point outside every rect gives
    // kNoSegment, for example past the last segment when fixed widths fall short of the bounds.
    for (int i = 0; i < numberOfSegments(); ++i) {
        if (rectForSegmentAtIndex(i).contains(point)) {
            return i;
        }
    }
    return kNoSegment;
}

void SegmentedControl::setSelectedSegmentIndex(int index) {
    // An invalid index deselects rather than being clamped, and no action is sent.
    selected_ = valid(index) ? index : kNoSegment;
}

void SegmentedControl::endTracking(const Touch& touch) {
    const Point p = locationIn(touch);
    if (!pointInside(p)) {
        return;
    }
    const int segment = segmentAtPoint(p);
    // kNoSegment fails isEnabledForSegmentAtIndex, so a lift over a gap does nothing. Tapping the
    // already selected segment sends nothing unless the control is momentary.
    if (!isEnabledForSegmentAtIndex(segment) || (segment == selected_ && !momentary_)) {
        return;
    }
    // A momentary control keeps no selection: selected_ is already kNoSegment when the
    // ValueChanged handlers run.
    selected_ = momentary_ ? kNoSegment : segment;
    sendActions(ControlEvent::ValueChanged);
}

std::string SegmentedControl::accessibilityLabel() const {
    auto own = View::accessibilityLabel();
    // An explicitly set label wins. Otherwise the label is the selected segment's title, which is
    // empty when nothing is selected or the segment shows an image.
    return own.empty() ? titleForSegmentAtIndex(selected_) : own;
}

void SegmentedControl::describe(ScreenWriter& out, const ScreenPlace& at) const {
    if (!at.onScreen()) {
        return;
    }
    std::string line = kindLine("segments", *this);
    struct Aim {
        std::string name;
        Rect rect;
        bool enabled;
    };
    std::vector<Aim> aims;
    for (int i = 0; i < numberOfSegments(); ++i) {
        std::string name = titleForSegmentAtIndex(i);
        std::string shown = core::quoted(name);
        // A segment without a title falls back to its image's name and is shown as a picture
        // instead of a quoted string. With neither, it keeps the empty quoted name.
        if (name.empty()) {
            if (auto image = imageForSegmentAtIndex(i)) {
                name = image->name();
                shown = picture(name);
            }
        }
        line += " " + std::string(i == selectedSegmentIndex() ? "*" : "") + shown;
        // The segment's box is converted out of the control's coordinates and clipped to
        // at.visible, so only segments at least partly on screen get a tap target.
        const Rect rect = convertRect(rectForSegmentAtIndex(i), nullptr).intersection(at.visible);
        if (!rect.isEmpty()) {
            // A target is enabled only when both the control and the segment are enabled.
            aims.push_back({std::move(name), rect, isEnabled() && isEnabledForSegmentAtIndex(i)});
        }
    }
    appendFlag(line, !isEnabled(), "disabled");
    auto& node = out.line(*this, at, std::move(line));
    for (const auto& a : aims) {
        ScreenWriter::aim(node, *this, a.rect, {a.name}, true, a.enabled);
    }
}

}  // namespace ui
