/*
 * Builds a row of spinning wheels from a data source and a delegate, both held weakly, and turns
 * finger pans and taps into row selections. Loading is lazy: setting either source marks the
 * picker unloaded, and the next call that needs the wheels rebuilds them through ensureLoaded.
 * Each wheel keeps only the row views within half the picker's height of its selected row, moving
 * the others to a pool that later rows reuse. Selection by code goes through selectRow and tells
 * nobody; a finger goes through spinToRow, which also calls the delegate's didSelectRow.
 */
#include "platform/ui/PickerView.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Text.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenDescription.h"

namespace ui {

// An empty frame becomes a picker as wide as the screen and kDefaultHeight (216) high.
PickerView::PickerView(Rect frame)
    : View(frame.isEmpty() ? Rect{frame.origin, {Screen::size().width, kDefaultHeight}} : frame),
      spin_(ui::make<PanGestureRecognizer>()) {
    // The lines are added before any wheel exists; rebuild later inserts the wheel columns below
    // them, so they stay drawn on top.
    for (auto& line : lines_) {
        line = ui::make<View>();
        line->setBackgroundColor(Color::lightGray());
        line->setUserInteractionEnabled(false);
        addSubview(line);
    }
    placeLines();
    spin_->addTarget([this](GestureRecognizer& r) {
        using S = GestureRecognizer::State;
        auto& pan = static_cast<PanGestureRecognizer&>(r);
        const Point t = pan.translationInView(this);
        if (r.state() == S::Began) {
            const Point here = pan.locationInView(this);
            // The pan's start point is its current location minus its translation, so the wheel
            // under the finger's first touch is the one that spins.
            spinComponent_ = componentAt({here.x - t.x, here.y - t.y});
            // A wheel without rows gives -1 here, so the start row falls back to 0.
            spinStartRow_ = spinComponent_ >= 0 ? selectedRowInComponent(spinComponent_) : 0;
        }
        if (spinComponent_ < 0) {
            return;
        }
        // Dragging up spins to later rows, one row per row height, rounded: with 32-point rows, a
        // drag 50 points upwards gives -(-50)/32 = 1.56, which rounds to 2 rows on.
        const int rows =
            static_cast<int>(std::lround(-t.y / rowHeightForComponent(spinComponent_)));
        const int target = std::clamp(spinStartRow_ + rows, 0,
                                      std::max(0, numberOfRowsInComponent(spinComponent_) - 1));
        switch (r.state()) {
            case S::Began:
            case S::Changed:
                selectRow(target, spinComponent_, false);
                break;
            case S::Ended:
                // The start row is restored first so spinToRow sees a real change, moves to the
                // target and tells the delegate; selecting the target straight away would make
                // spinToRow return early without a report.
                selectRow(spinStartRow_, spinComponent_, false);
                spinToRow(target, spinComponent_);
                spinComponent_ = -1;
                break;
            // A cancelled or failed pan puts the wheel back where it started, unreported.
            default:
                selectRow(spinStartRow_, spinComponent_, false);
                spinComponent_ = -1;
                break;
        }
    });
    addGestureRecognizer(spin_);
}

void PickerView::setDataSource(std::weak_ptr<PickerViewDataSource> dataSource) {
    dataSource_ = std::move(dataSource);
    // Only marks the wheels stale; setNeedsLayout brings the rebuild through layoutSubviews,
    // unless another call loads first.
    loaded_ = false;
    setNeedsLayout();
}

void PickerView::setDelegate(std::weak_ptr<PickerViewDelegate> delegate) {
    delegate_ = std::move(delegate);
    loaded_ = false;
    setNeedsLayout();
}

int PickerView::numberOfComponents() {
    ensureLoaded();
    return static_cast<int>(wheels_.size());
}

// Does not load the wheels, so before the first load it answers 0 for every component. A negative
// count from the data source counts as 0.
int PickerView::numberOfRowsInComponent(int component) {
    auto ds = dataSource();
    if (!ds || component < 0 || component >= static_cast<int>(wheels_.size())) {
        return 0;
    }
    return std::max(0, ds->numberOfRowsInComponent(*this, component));
}

double PickerView::rowHeightForComponent(int component) {
    auto d = delegate();
    // A missing, zero or negative height from the delegate becomes kDefaultRowHeight (32).
    const double h =
        (d ? d->rowHeightForComponent(*this, component) : std::nullopt).value_or(kDefaultRowHeight);
    return h > 0 ? h : kDefaultRowHeight;
}

Rect PickerView::frameForComponent(int component) {
    const int n = static_cast<int>(wheels_.size());
    if (component < 0 || component >= n) {
        return {};
    }
    auto d = delegate();
    std::vector<double> widths;
    double total = 0;
    for (int c = 0; c < n; ++c) {
        const double w =
            (d ? d->widthForComponent(*this, c) : std::nullopt).value_or(bounds().width() / n);
        widths.push_back(w);
        total += w;
    }
    // The wheels are centred as a group: in a 320-point picker, two 100-point wheels start at x 60
    // and 160. When they are wider than the picker together, they start at 0 and run past the
    // right edge.
    double x = std::max(0.0, (bounds().width() - total) / 2);
    for (int c = 0; c < component; ++c) {
        x += widths[static_cast<size_t>(c)];
    }
    return {x, 0, widths[static_cast<size_t>(component)], bounds().height()};
}

void PickerView::ensureLoaded() {
    if (!loaded_) {
        rebuild();
    }
}

void PickerView::reloadAllComponents() {
    rebuild();
}

void PickerView::reloadComponent(int component) {
    ensureLoaded();
    if (component < 0 || component >= static_cast<int>(wheels_.size())) {
        return;
    }
    auto& wheel = wheels_[static_cast<size_t>(component)];
    for (auto& [row, view] : wheel.rows) {
        view->removeFromSuperview();
        wheel.reusable.push_back(view);
    }
    wheel.rows.clear();
    layoutWheel(component);
}

// Each wheel's selection carries over by index; all row views and pools are dropped with the old
// wheels. Components beyond the old count start at row 0.
void PickerView::rebuild() {
    loaded_ = true;
    std::vector<int> previous;
    for (auto& wheel : wheels_) {
        previous.push_back(wheel.selected);
        wheel.column->removeFromSuperview();
    }
    wheels_.clear();
    auto ds = dataSource();
    const int n = ds ? std::max(0, ds->numberOfComponentsInPickerView(*this)) : 0;
    wheels_.resize(static_cast<size_t>(n));
    for (int c = 0; c < n; ++c) {
        auto& wheel = wheels_[static_cast<size_t>(c)];
        wheel.column = ui::make<View>();
        wheel.column->setUserInteractionEnabled(false);
        wheel.column->setClipsToBounds(true);
        // Inserting at index c keeps the columns in order and below the two selection lines.
        insertSubview(wheel.column, static_cast<size_t>(c));
        wheel.selected =
            c < static_cast<int>(previous.size()) ? previous[static_cast<size_t>(c)] : 0;
    }
    for (int c = 0; c < n; ++c) {
        layoutWheel(c);
    }
}

void PickerView::layoutWheel(int component) {
    auto& wheel = wheels_[static_cast<size_t>(component)];
    const int rows = numberOfRowsInComponent(component);
    // The selection is clamped to the current row count, so a data source that shrinks leaves a
    // valid selection; with no rows it is 0 and no row is laid out, as last becomes -1.
    wheel.selected = std::clamp(wheel.selected, 0, std::max(0, rows - 1));
    const Rect column = frameForComponent(component);
    wheel.column->setFrame(column);
    const double rowHeight = rowHeightForComponent(component);
    const double centre = column.height() / 2;
    // Rows within half the column's height of the middle are kept: 216 points high with 32-point
    // rows gives ceil(108 / 32) = 4 rows each side of the selected one.
    const int reach = static_cast<int>(std::ceil(centre / rowHeight));
    const int first = std::max(0, wheel.selected - reach);
    const int last = std::min(rows - 1, wheel.selected + reach);

    for (auto it = wheel.rows.begin(); it != wheel.rows.end();) {
        if (it->first < first || it->first > last) {
            it->second->removeFromSuperview();
            wheel.reusable.push_back(it->second);
            it = wheel.rows.erase(it);
        } else {
            ++it;
        }
    }
    auto d = delegate();
    for (int row = first; row <= last; ++row) {
        std::shared_ptr<View> view;
        if (auto it = wheel.rows.find(row); it != wheel.rows.end()) {
            view = it->second;
        } else {
            std::shared_ptr<View> reusing;
            if (!wheel.reusable.empty()) {
                reusing = wheel.reusable.back();
                wheel.reusable.pop_back();
            }
            // The delegate is offered the pooled view; when it returns a different view, or none
            // while the pooled view is no label, the pooled view is dropped.
            if (d) {
                view = d->viewForRow(*this, row, component, reusing);
            }
            if (!view) {
                auto label = std::dynamic_pointer_cast<Label>(reusing);
                if (!label) {
                    label = ui::make<Label>();
                    label->setFont(Font::system(21));
                    label->setTextAlignment(TextAlignment::Center);
                }
                label->setText(
                    (d ? d->titleForRow(*this, row, component) : std::nullopt).value_or(""));
                view = label;
            }
            wheel.rows[row] = view;
            wheel.column->addSubview(view);
        }
        // The selected row is centred and the others stack by whole row heights: with selection 5,
        // row 6 of a 216-point wheel starts at 108 - 16 + 32 = 124.
        view->setFrame({0, centre - rowHeight / 2 + (row - wheel.selected) * rowHeight,
                        column.width(), rowHeight});
    }
}

void PickerView::placeLines() {
    // Both lines follow the first component's row height, whatever the others use.
    const double rowHeight = wheels_.empty() ? kDefaultRowHeight : rowHeightForComponent(0);
    const double centre = bounds().height() / 2;
    lines_[0]->setFrame({0, centre - rowHeight / 2, bounds().width(), 0.5});
    lines_[1]->setFrame({0, centre + rowHeight / 2, bounds().width(), 0.5});
}

// The animated flag is ignored: the wheel jumps to the row, clamped to its range.
void PickerView::selectRow(int row, int component, bool) {
    ensureLoaded();
    if (component < 0 || component >= static_cast<int>(wheels_.size())) {
        return;
    }
    const int rows = numberOfRowsInComponent(component);
    wheels_[static_cast<size_t>(component)].selected = std::clamp(row, 0, std::max(0, rows - 1));
    layoutWheel(component);
}

int PickerView::selectedRowInComponent(int component) {
    ensureLoaded();
    if (component < 0 || component >= static_cast<int>(wheels_.size()) ||
        numberOfRowsInComponent(component) == 0) {
        return -1;
    }
    return wheels_[static_cast<size_t>(component)].selected;
}

// The row is clamped first, and a row already selected gives no delegate call.
void PickerView::spinToRow(int row, int component) {
    ensureLoaded();
    const int rows = numberOfRowsInComponent(component);
    if (rows == 0) {
        return;
    }
    row = std::clamp(row, 0, rows - 1);
    if (row == selectedRowInComponent(component)) {
        return;
    }
    // Holds the picker alive while the delegate runs, in case the delegate lets go of its last
    // owner.
    auto self = weak_from_this().lock();
    selectRow(row, component, true);
    if (auto d = delegate()) {
        d->didSelectRow(*this, row, component);
    }
}

std::shared_ptr<View> PickerView::viewForRow(int row, int component) const {
    if (component < 0 || component >= static_cast<int>(wheels_.size())) {
        return nullptr;
    }
    const auto& rows = wheels_[static_cast<size_t>(component)].rows;
    auto it = rows.find(row);
    return it == rows.end() ? nullptr : it->second;
}

std::string PickerView::titleForRow(int row, int component) {
    ensureLoaded();
    if (auto d = delegate()) {
        if (auto title = d->titleForRow(*this, row, component)) {
            return *title;
        }
    }
    if (auto label = std::dynamic_pointer_cast<Label>(viewForRow(row, component))) {
        return label->text();
    }
    return {};
}

void PickerView::setFrame(const Rect& frame) {
    // Only a change of size moves the lines and lays the loaded wheels out again; a move alone
    // changes nothing inside.
    const bool resized = frame.size != this->frame().size;
    View::setFrame(frame);
    if (resized) {
        placeLines();
        if (loaded_) {
            for (int c = 0; c < static_cast<int>(wheels_.size()); ++c) {
                layoutWheel(c);
            }
        }
    }
}

// Laying out only loads; the wheels are placed by rebuild and by setFrame.
void PickerView::layoutSubviews() {
    ensureLoaded();
}

// Only the x coordinate counts, so the margins beside centred wheels belong to no component and
// give -1.
int PickerView::componentAt(Point p) {
    ensureLoaded();
    for (int c = 0; c < static_cast<int>(wheels_.size()); ++c) {
        const Rect r = frameForComponent(c);
        if (p.x >= r.minX() && p.x < r.maxX()) {
            return c;
        }
    }
    return -1;
}

void PickerView::touchesBegan(const Touch& touch) {
    touchStart_ = locationIn(touch);
}

void PickerView::touchesMoved(const Touch&) {}

void PickerView::touchesEnded(const Touch& touch) {
    // A touch that was cancelled, or whose start was never seen, is no tap.
    if (!touchStart_) {
        return;
    }
    touchStart_.reset();
    const Point p = locationIn(touch);
    const int c = componentAt(p);
    if (c < 0) {
        return;
    }
    // A tap on a row above or below the middle turns the wheel to it.
    const double offset = (p.y - bounds().height() / 2) / rowHeightForComponent(c);
    // With 32-point rows in a 216-point picker, a tap at y 172 gives (172 - 108) / 32 = 2 rows on;
    // a tap within half a row of the middle rounds to 0 and does nothing.
    const int rows = static_cast<int>(std::lround(offset));
    if (rows != 0) {
        spinToRow(selectedRowInComponent(c) + rows, c);
    }
}

void PickerView::touchesCancelled(const Touch&) {
    touchStart_.reset();
}

void PickerView::describe(ScreenWriter& out, const ScreenPlace& at) const {
    if (!at.onScreen()) {
        return;
    }
    // Reading the wheels asks the data source, which the picker's non-const API does.
    auto& picker = const_cast<PickerView&>(*this);
    out.line(*this, at, kindLine("picker", *this)).respondsToTap = true;
    const int components = picker.numberOfComponents();
    for (int c = 0; c < components; ++c) {
        const int rows = picker.numberOfRowsInComponent(c);
        const int selected = picker.selectedRowInComponent(c);
        std::string line = "wheel " + std::to_string(c) + ":";
        std::vector<std::pair<std::string, std::shared_ptr<View>>> aims;
        // Each wheel shows its selected row, marked with "*", and one row on each side; "..."
        // stands for rows beyond those shown. A wheel without rows has selection -1 and lists
        // none.
        if (selected - 1 > 0) {
            line += " ...";
        }
        for (int row = std::max(0, selected - 1); row <= std::min(rows - 1, selected + 1); ++row) {
            std::string title = picker.titleForRow(row, c);
            line += " " + std::string(row == selected ? "*" : "") + core::quoted(title);
            // Only rows in sight with a title become tap targets, at their on-screen rectangle
            // clipped to the visible area.
            if (auto rowView = viewForRow(row, c); rowView && !title.empty()) {
                aims.emplace_back(std::move(title), std::move(rowView));
            }
        }
        if (selected + 1 < rows - 1) {
            line += " ...";
        }
        // A wheel's line belongs to the picker but answers to no tag.
        auto& wheel = out.line(*this, {at.inner(), {}, at.clip}, std::move(line));
        wheel.tag = 0;
        for (const auto& [title, rowView] : aims) {
            const Rect rect =
                rowView->convertRect(rowView->bounds(), nullptr).intersection(at.visible);
            if (!rect.isEmpty()) {
                ScreenWriter::aim(wheel, *rowView, rect, {title});
            }
        }
    }
}

}  // namespace ui
