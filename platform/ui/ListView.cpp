/*
 * Implements the cell machinery tables and collections share, instantiated for both cell types at
 * the end. Layout asks the subclass which index paths show in the bounds, keeps the cells already
 * showing for them, asks the data source only for the rest and returns the others to reuse queues
 * keyed by identifier. The selection is a set of index paths kept apart from the cells and applied
 * to each cell as it shows; touches highlight the cell under a finger and end in tap().
 */
#include "platform/ui/ListView.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/CollectionView.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ScreenDescription.h"
#include "platform/ui/TableViewCell.h"

namespace ui {

template <class Cell>
ListView<Cell>::ListView(Rect frame) : ScrollView(frame) {}

template <class Cell>
ListView<Cell>::~ListView() = default;

// MARK: - Reuse

template <class Cell>
void ListView<Cell>::registerCell(const std::string& identifier, CellFactory factory) {
    cells_.registerFactory(identifier, std::move(factory));
}

template <class Cell>
std::shared_ptr<Cell> ListView<Cell>::dequeueCell(const std::string& identifier) {
    return cells_.dequeue(identifier, identifier);
}

template <class Cell>
void ListView<Cell>::enqueue(const std::shared_ptr<Cell>& cell) {
    if (!cell) {
        return;
    }
    // The cell leaves its superview and loses its highlight before it waits, so a reused cell
    // shows no stale touch; one with an empty identifier is only let go.
    cell->removeFromSuperview();
    cell->setHighlighted(false);
    if (!cell->reuseIdentifier().empty()) {
        cells_.enqueue(cell->reuseIdentifier(), cell);
    }
}

template <class Cell>
void ListView<Cell>::dropVisibleViews() {
    // Moving out and then clearing leaves visible_ empty before any cell is enqueued.
    auto cells = std::move(visible_);
    visible_.clear();
    for (auto& [ip, cell] : cells) {
        enqueue(cell);
    }
}

// MARK: - Visible cells

template <class Cell>
std::optional<IndexPath> ListView<Cell>::indexPathForCell(const Cell& cell) const {
    for (const auto& [ip, c] : visible_) {
        if (c.get() == &cell) {
            return ip;
        }
    }
    return std::nullopt;
}

template <class Cell>
std::vector<std::shared_ptr<Cell>> ListView<Cell>::visibleCells() const {
    std::vector<std::shared_ptr<Cell>> out;
    for (const auto& [ip, cell] : visible_) {
        out.push_back(cell);
    }
    return out;
}

template <class Cell>
std::vector<IndexPath> ListView<Cell>::visibleIndexPaths() const {
    std::vector<IndexPath> out;
    for (const auto& [ip, cell] : visible_) {
        out.push_back(ip);
    }
    return out;
}

template <class Cell>
std::shared_ptr<Cell> ListView<Cell>::visibleCell(IndexPath ip) const {
    auto it = visible_.find(ip);
    return it == visible_.end() ? nullptr : it->second;
}

template <class Cell>
void ListView<Cell>::releaseCellsWhere(const std::function<bool(IndexPath)>& matches) {
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (matches(it->first)) {
            auto cell = it->second;
            it = visible_.erase(it);
            enqueue(cell);
        } else {
            ++it;
        }
    }
}

template <class Cell>
void ListView<Cell>::remap(const std::function<std::optional<IndexPath>(IndexPath)>& map) {
    // Example: after a row is inserted at row 2 of section 0, a map adding one to rows 2 and up
    // moves the cell at row 3 to row 4; a map returning none for a deleted row sends its cell to
    // the reuse queue and drops it from the selection.
    std::map<IndexPath, std::shared_ptr<Cell>> moved;
    auto cells = std::move(visible_);
    visible_.clear();
    for (auto& [ip, cell] : cells) {
        if (auto to = map(ip)) {
            moved[*to] = cell;
        } else {
            enqueue(cell);
        }
    }
    visible_ = std::move(moved);
    std::set<IndexPath> selected;
    for (const auto& ip : selected_) {
        if (auto to = map(ip)) {
            selected.insert(*to);
        }
    }
    selected_ = std::move(selected);
}

// MARK: - Loading and layout

template <class Cell>
void ListView<Cell>::ensureLoaded() {
    // Loading is lazy: the first count or layout reads the geometry once, and unload() makes the
    // next one read it again.
    if (!loaded_) {
        loaded_ = true;
        computeGeometry();
    }
}

template <class Cell>
void ListView<Cell>::unload() {
    dropVisibleViews();
    loaded_ = false;
    setNeedsLayout();
}

template <class Cell>
void ListView<Cell>::reloadData() {
    // Cells leave and the selection clears before didReload and the new geometry, so the new
    // layout asks the data source for every cell afresh.
    dropVisibleViews();
    selected_.clear();
    didReload();
    loaded_ = true;
    computeGeometry();
    layoutVisible();
}

template <class Cell>
void ListView<Cell>::relayoutIfLoaded() {
    if (loaded_) {
        computeGeometry();
        layoutVisible();
    }
}

template <class Cell>
int ListView<Cell>::numberOfSections() {
    ensureLoaded();
    return sectionCount();
}

template <class Cell>
int ListView<Cell>::numberOfItems(int section) {
    ensureLoaded();
    return section < 0 || section >= sectionCount() ? 0 : itemCount(section);
}

template <class Cell>
bool ListView<Cell>::contains(IndexPath ip) {
    return ip.row >= 0 && ip.row < numberOfItems(ip.section);
}

template <class Cell>
void ListView<Cell>::configureCell(Cell& cell, IndexPath ip) {
    cell.setSelected(selected_.count(ip) > 0);
}

template <class Cell>
void ListView<Cell>::layoutVisible() {
    // A layout started from inside a layout, such as a data source changing the bounds, only marks
    // another round; the loop below runs at most four rounds.
    if (layingOut_) {
        layoutAgain_ = true;
        return;
    }
    ensureLoaded();
    auto self = weak_from_this().lock();  // the data source may let the list go
    layingOut_ = true;
    int rounds = 0;
    do {
        layoutAgain_ = false;
        const Rect visible = bounds();
        const auto wanted = cellsIn(visible);
        // Cells that left the screen go to the reuse queue before new ones are asked for.
        releaseCellsWhere([&](IndexPath ip) {
            return std::none_of(wanted.begin(), wanted.end(),
                                [&](const auto& w) { return w.first == ip; });
        });
        std::map<IndexPath, std::shared_ptr<Cell>> next;
        for (const auto& [ip, frame] : wanted) {
            // A cell already showing for this path only moves to its new frame; it is not
            // configured again.
            if (auto it = visible_.find(ip); it != visible_.end()) {
                auto cell = it->second;
                visible_.erase(it);
                cell->setFrame(frame);
                next[ip] = cell;
                continue;
            }
            auto cell = cellFromDataSource(ip);
            if (!cell) {
                continue;
            }
            cell->setFrame(frame);
            configureCell(*cell, ip);
            // A cell that is already a subview here, such as one handed out for two paths, is not
            // added again.
            if (cell->superviewPointer() != this) {
                addSubview(cell);
            }
            next[ip] = cell;
        }
        // Cells the data source handed out twice or asked for during this pass.
        for (auto& [ip, cell] : visible_) {
            if (std::none_of(next.begin(), next.end(),
                             [&](const auto& kv) { return kv.second == cell; })) {
                enqueue(cell);
            }
        }
        visible_ = std::move(next);
        layoutSupplementaryViews(visible);
    } while (layoutAgain_ && ++rounds < 4);
    layingOut_ = false;
}

template <class Cell>
void ListView<Cell>::layoutSubviews() {
    layoutVisible();
}

template <class Cell>
void ListView<Cell>::contentOffsetDidChange() {
    if (loaded_) {
        layoutVisible();
    }
}

// MARK: - Selection

template <class Cell>
bool ListView<Cell>::select(std::optional<IndexPath> ip) {
    // Without multiple selection the earlier selection is cleared first; a missing path clears it
    // either way and returns false.
    if (!selectsMultiple() || !ip) {
        clearSelection();
    }
    if (!ip) {
        return false;
    }
    selected_.insert(*ip);
    if (auto cell = visibleCell(*ip)) {
        cell->setSelected(true);
    }
    return true;
}

template <class Cell>
void ListView<Cell>::deselect(IndexPath ip) {
    selected_.erase(ip);
    if (auto cell = visibleCell(ip)) {
        cell->setSelected(false);
    }
}

template <class Cell>
void ListView<Cell>::clearSelection() {
    // Iterates over a copy, since deselect erases from selected_.
    const auto previous = selected_;
    for (const auto& ip : previous) {
        deselect(ip);
    }
}

template <class Cell>
void ListView<Cell>::tap(IndexPath ip) {
    if (!selectsOnTap() || !contains(ip)) {
        return;
    }
    auto self = weak_from_this().lock();  // the delegate may let the list go
    // With multiple selection a tap on a selected path toggles it off and tells the delegate only
    // of the deselection.
    if (selectsMultiple() && selected_.count(ip)) {
        deselect(ip);
        didDeselect(ip);
        return;
    }
    if (!selectsMultiple()) {
        // Single selection: each other selected path is deselected, with its delegate call, before
        // the new one is selected; tapping the path already selected keeps it and still calls
        // didSelect.
        const auto previous = selected_;
        for (const auto& old : previous) {
            if (old != ip) {
                deselect(old);
                didDeselect(old);
            }
        }
    }
    selected_.insert(ip);
    if (auto cell = visibleCell(ip)) {
        cell->setSelected(true);
    }
    didSelect(ip);
}

// MARK: - Touches

template <class Cell>
void ListView<Cell>::touchesBegan(const Touch& touch) {
    touched_ = indexPathAt(locationIn(touch));
    touchStart_ = touch.location;
    if (touched_ && selectsOnTap()) {
        if (auto cell = visibleCell(*touched_)) {
            cell->setHighlighted(true);
        }
    }
}

template <class Cell>
void ListView<Cell>::touchesMoved(const Touch& touch) {
    // A finger that travels (a sideways swipe the list does not scroll with) is no tap.
    if (touched_ &&
        std::hypot(touch.location.x - touchStart_.x, touch.location.y - touchStart_.y) >=
            PanGestureRecognizer::kHysteresis) {
        touchesCancelled(touch);
    }
}

template <class Cell>
void ListView<Cell>::touchesEnded(const Touch& touch) {
    // touched_ is cleared first, so tap() and its delegate see no pending touch.
    const auto touched = std::exchange(touched_, std::nullopt);
    if (!touched) {
        return;
    }
    if (auto cell = visibleCell(*touched)) {
        cell->setHighlighted(false);
    }
    // A tap counts only when the finger lifts over the index path it came down on.
    if (indexPathAt(locationIn(touch)) == touched) {
        tap(*touched);
    }
}

template <class Cell>
void ListView<Cell>::touchesCancelled(const Touch&) {
    if (const auto touched = std::exchange(touched_, std::nullopt)) {
        if (auto cell = visibleCell(*touched)) {
            cell->setHighlighted(false);
        }
    }
}

template <class Cell>
void ListView<Cell>::describe(ScreenWriter& out, const ScreenPlace& at) const {
    describeScrolling(out, at, SubviewOrder::Position);
}

// Explicit instantiations for the two cell types the header declares extern, so the template
// bodies are compiled here only.
template class ListView<TableViewCell>;
template class ListView<CollectionViewCell>;

}  // namespace ui
