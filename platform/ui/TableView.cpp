#include "platform/ui/TableView.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Text.h"
#include "platform/core/Weak.h"
#include "platform/ui/ScreenDescription.h"

namespace ui {

namespace {

// A left swipe on an editable row shows its delete button; a right swipe on that row hides it.
class SwipeToDelete : public PanGestureRecognizer {
  public:
    explicit SwipeToDelete(TableView* table) : table_(table) {}
    std::optional<IndexPath> row;
    bool leftward = false;

  protected:
    bool canBegin() override {
        const Point t = translationInView(nullptr);
        if (std::abs(t.x) <= std::abs(t.y)) {
            return false;
        }
        const Point here = locationInView(table_);
        row = table_->indexPathForRowAtPoint({here.x - t.x, here.y - t.y});
        if (!row) {
            return false;
        }
        leftward = t.x < 0;
        if (!leftward) {
            return table_->indexPathShowingDeleteConfirmation() == row;
        }
        return !table_->isEditing() && table_->indexPathShowingDeleteConfirmation() != row &&
               table_->dataSource() && table_->dataSource()->canEditRowAtIndexPath(*table_, *row) &&
               (!table_->tableDelegate() ||
                table_->tableDelegate()->editingStyleForRowAtIndexPath(*table_, *row) ==
                    TableViewCellEditingStyle::Delete);
    }

  private:
    TableView* table_;
};

}  // namespace

TableView::TableView(Rect frame, TableViewStyle style)
    : ScrollView(frame),
      style_(style),
      sectionHeaderHeight_(style == TableViewStyle::Plain ? 28 : 18),
      sectionFooterHeight_(style == TableViewStyle::Plain ? 28 : 18) {
    setAlwaysBounceVertical(true);
    auto swipe = ui::make<SwipeToDelete>(this);
    swipe->addTarget([this, swipe = swipe.get()](GestureRecognizer& r) {
        if (r.state() != GestureRecognizer::State::Began || !swipe->row) {
            return;
        }
        if (swipe->leftward) {
            showDeleteConfirmation(*swipe->row);
        } else {
            hideDeleteConfirmation();
        }
    });
    swipeToDelete_ = swipe;
    addGestureRecognizer(swipeToDelete_);
    // Scrolling closes a delete button.
    panGestureRecognizer()->addTarget([this](GestureRecognizer& r) {
        if (r.state() == GestureRecognizer::State::Began) {
            hideDeleteConfirmation();
        }
    });
}

TableView::~TableView() = default;

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> dataSource) {
    dataSource_ = std::move(dataSource);
    dropVisibleCells();
    loaded_ = false;
    setNeedsLayout();
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate) {
    delegate_ = delegate;
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
    relayoutIfLoaded();
}

void TableView::setRowHeight(double height) {
    rowHeight_ = height;
    relayoutIfLoaded();
}

void TableView::setSectionHeaderHeight(double height) {
    sectionHeaderHeight_ = height;
    relayoutIfLoaded();
}

void TableView::setSectionFooterHeight(double height) {
    sectionFooterHeight_ = height;
    relayoutIfLoaded();
}

void TableView::relayoutIfLoaded() {
    if (loaded_) {
        computeGeometry();
        layoutVisible();
    }
}

void TableView::relayoutUnlessBatched() {
    if (updateDepth_ == 0) {
        computeGeometry();
        layoutVisible();
    }
}

void TableView::replaceEdgeView(std::shared_ptr<View>& slot, std::shared_ptr<View> view) {
    if (slot) {
        slot->removeFromSuperview();
    }
    slot = std::move(view);
    if (slot) {
        addSubview(slot);
    }
    relayoutIfLoaded();
}

void TableView::setTableHeaderView(std::shared_ptr<View> view) {
    replaceEdgeView(tableHeader_, std::move(view));
}

void TableView::setTableFooterView(std::shared_ptr<View> view) {
    replaceEdgeView(tableFooter_, std::move(view));
}

// MARK: - Reuse

void TableView::registerCell(const std::string& identifier, CellFactory factory) {
    cells_.registerFactory(identifier, std::move(factory));
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(
    const std::string& identifier) {
    return cells_.dequeue(identifier, identifier);
}

void TableView::registerHeaderFooterView(const std::string& identifier,
                                         HeaderFooterFactory factory) {
    headerFooters_.registerFactory(identifier, std::move(factory));
}

std::shared_ptr<TableViewHeaderFooterView> TableView::dequeueReusableHeaderFooterViewWithIdentifier(
    const std::string& identifier) {
    return headerFooters_.dequeue(identifier, identifier);
}

void TableView::enqueue(const std::shared_ptr<TableViewCell>& cell) {
    if (!cell) {
        return;
    }
    cell->removeFromSuperview();
    cell->setHighlighted(false);
    if (!cell->reuseIdentifier().empty()) {
        cells_.enqueue(cell->reuseIdentifier(), cell);
    }
}

void TableView::dropVisibleCells() {
    auto cells = std::move(visible_);
    visible_.clear();
    for (auto& [ip, cell] : cells) {
        enqueue(cell);
    }
    auto headers = std::move(visibleHeaders_);
    visibleHeaders_.clear();
    for (auto& [key, view] : headers) {
        view->removeFromSuperview();
        if (auto hf = std::dynamic_pointer_cast<TableViewHeaderFooterView>(view);
            hf && !hf->reuseIdentifier().empty()) {
            headerFooters_.enqueue(hf->reuseIdentifier(), hf);
        }
    }
}

// MARK: - Data

void TableView::ensureLoaded() {
    if (!loaded_) {
        loaded_ = true;
        computeGeometry();
    }
}

void TableView::computeGeometry() {
    auto ds = dataSource();
    auto d = tableDelegate();
    const int count = ds ? std::max(0, ds->numberOfSectionsInTableView(*this)) : 0;
    const double width = bounds().width();
    std::vector<Section> sections(static_cast<size_t>(count));
    double y = 0;
    if (tableHeader_) {
        tableHeader_->setFrame({0, 0, width, tableHeader_->frame().height()});
        y = tableHeader_->frame().height();
    }
    // A section header's or footer's height: the delegate's, else the standard one in a grouped
    // table or under a title, else none.
    const auto edgeHeight = [&](std::optional<double> asked, const auto& titled, double standard) {
        if (!asked) {
            asked = style_ == TableViewStyle::Grouped || titled() ? standard : 0;
        }
        return std::max(0.0, *asked);
    };
    for (int s = 0; s < count; ++s) {
        Section& sec = sections[static_cast<size_t>(s)];
        sec.headerY = y;
        sec.headerHeight = edgeHeight(
            d ? d->heightForHeaderInSection(*this, s) : std::nullopt,
            [&] { return ds->titleForHeaderInSection(*this, s).has_value(); },
            sectionHeaderHeight_);
        y += sec.headerHeight;
        const int rows = std::max(0, ds->numberOfRowsInSection(*this, s));
        sec.rowY.reserve(static_cast<size_t>(rows));
        sec.rowHeight.reserve(static_cast<size_t>(rows));
        for (int r = 0; r < rows; ++r) {
            const double h =
                std::max(0.0, (d ? d->heightForRowAtIndexPath(*this, {s, r}) : std::nullopt)
                                  .value_or(rowHeight_));
            sec.rowY.push_back(y);
            sec.rowHeight.push_back(h);
            y += h;
        }
        sec.footerY = y;
        sec.footerHeight = edgeHeight(
            d ? d->heightForFooterInSection(*this, s) : std::nullopt,
            [&] { return ds->titleForFooterInSection(*this, s).has_value(); },
            sectionFooterHeight_);
        y += sec.footerHeight;
        sec.endY = y;
    }
    if (tableFooter_) {
        tableFooter_->setFrame({0, y, width, tableFooter_->frame().height()});
        y += tableFooter_->frame().height();
    }
    sections_ = std::move(sections);
    setContentSize({width, y});
}

void TableView::reloadData() {
    dropVisibleCells();
    selected_.clear();
    confirming_.reset();
    loaded_ = true;
    computeGeometry();
    layoutVisible();
}

void TableView::reloadRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths,
                                       TableViewRowAnimation) {
    for (const auto& ip : indexPaths) {
        releaseVisibleCell(visible_, ip, [this](const auto& cell) { enqueue(cell); });
    }
    relayoutUnlessBatched();
}

void TableView::reloadSections(const std::vector<int>& sections, TableViewRowAnimation) {
    releaseVisibleCellsWhere(
        visible_, [&](IndexPath ip) { return inSections(sections, ip); },
        [this](const auto& cell) { enqueue(cell); });
    for (auto it = visibleHeaders_.begin(); it != visibleHeaders_.end();) {
        if (std::find(sections.begin(), sections.end(), it->first.first) != sections.end()) {
            it->second->removeFromSuperview();
            it = visibleHeaders_.erase(it);
        } else {
            ++it;
        }
    }
    relayoutUnlessBatched();
}

void TableView::remap(const std::function<std::optional<IndexPath>(IndexPath)>& map) {
    std::map<IndexPath, std::shared_ptr<TableViewCell>> moved;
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
    if (confirming_) {
        if (auto to = map(*confirming_)) {
            confirming_ = to;
        } else {
            confirming_.reset();
        }
    }
    relayoutUnlessBatched();
}

namespace {

// The rows of each section, sorted.
std::map<int, std::vector<int>> sortedRowsBySection(const std::vector<IndexPath>& indexPaths) {
    std::map<int, std::vector<int>> bySection;
    for (const auto& ip : indexPaths) {
        bySection[ip.section].push_back(ip.row);
    }
    for (auto& [section, rows] : bySection) {
        std::sort(rows.begin(), rows.end());
    }
    return bySection;
}

}  // namespace

void TableView::insertRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths,
                                       TableViewRowAnimation) {
    ensureLoaded();
    const auto bySection = sortedRowsBySection(indexPaths);
    remap([&](IndexPath ip) -> std::optional<IndexPath> {
        auto it = bySection.find(ip.section);
        if (it == bySection.end()) {
            return ip;
        }
        int row = ip.row;
        for (int inserted : it->second) {
            if (inserted <= row) {
                ++row;
            }
        }
        return IndexPath{ip.section, row};
    });
}

void TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths,
                                       TableViewRowAnimation) {
    ensureLoaded();
    auto bySection = sortedRowsBySection(indexPaths);
    for (auto& [s, rows] : bySection) {
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    }
    if (confirming_ &&
        std::find(indexPaths.begin(), indexPaths.end(), *confirming_) != indexPaths.end()) {
        hideDeleteConfirmation();
    }
    remap([&](IndexPath ip) -> std::optional<IndexPath> {
        auto it = bySection.find(ip.section);
        if (it == bySection.end()) {
            return ip;
        }
        const auto& rows = it->second;
        if (std::binary_search(rows.begin(), rows.end(), ip.row)) {
            return std::nullopt;
        }
        const auto shift = std::lower_bound(rows.begin(), rows.end(), ip.row) - rows.begin();
        return IndexPath{ip.section, ip.row - static_cast<int>(shift)};
    });
}

void TableView::beginUpdates() {
    ++updateDepth_;
}

void TableView::endUpdates() {
    if (updateDepth_ > 0 && --updateDepth_ == 0) {
        computeGeometry();
        layoutVisible();
    }
}

int TableView::numberOfSections() {
    ensureLoaded();
    return static_cast<int>(sections_.size());
}

int TableView::numberOfRowsInSection(int section) {
    ensureLoaded();
    if (section < 0 || section >= static_cast<int>(sections_.size())) {
        return 0;
    }
    return static_cast<int>(sections_[static_cast<size_t>(section)].rowY.size());
}

// MARK: - Geometry

Rect TableView::rectForSection(int section) {
    ensureLoaded();
    if (section < 0 || section >= static_cast<int>(sections_.size())) {
        return {};
    }
    const auto& s = sections_[static_cast<size_t>(section)];
    return {0, s.headerY, bounds().width(), s.endY - s.headerY};
}

Rect TableView::rectForRowAtIndexPath(IndexPath ip) {
    ensureLoaded();
    if (ip.section < 0 || ip.section >= static_cast<int>(sections_.size())) {
        return {};
    }
    const auto& s = sections_[static_cast<size_t>(ip.section)];
    if (ip.row < 0 || ip.row >= static_cast<int>(s.rowY.size())) {
        return {};
    }
    return {0, s.rowY[static_cast<size_t>(ip.row)], bounds().width(),
            s.rowHeight[static_cast<size_t>(ip.row)]};
}

Rect TableView::rectForHeaderInSection(int section) {
    ensureLoaded();
    if (section < 0 || section >= static_cast<int>(sections_.size())) {
        return {};
    }
    const auto& s = sections_[static_cast<size_t>(section)];
    return {0, s.headerY, bounds().width(), s.headerHeight};
}

Rect TableView::rectForFooterInSection(int section) {
    ensureLoaded();
    if (section < 0 || section >= static_cast<int>(sections_.size())) {
        return {};
    }
    const auto& s = sections_[static_cast<size_t>(section)];
    return {0, s.footerY, bounds().width(), s.footerHeight};
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point p) {
    ensureLoaded();
    if (p.x < 0 || p.x >= bounds().width()) {
        return std::nullopt;
    }
    for (size_t si = 0; si < sections_.size(); ++si) {
        const auto& s = sections_[si];
        if (p.y < s.headerY || p.y >= s.endY || s.rowY.empty()) {
            continue;
        }
        auto it = std::upper_bound(s.rowY.begin(), s.rowY.end(), p.y);
        if (it == s.rowY.begin()) {
            return std::nullopt;
        }
        const auto r = static_cast<size_t>(it - s.rowY.begin() - 1);
        if (p.y < s.rowY[r] + s.rowHeight[r]) {
            return IndexPath{static_cast<int>(si), static_cast<int>(r)};
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const {
    return indexPathOfVisibleCell(visible_, cell);
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const {
    return visibleIndexPaths(visible_);
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() const {
    return visibleCellList(visible_);
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(IndexPath ip) const {
    return visibleCellAt(visible_, ip);
}

std::shared_ptr<View> TableView::headerViewForSection(int section) const {
    auto it = visibleHeaders_.find({section, true});
    return it == visibleHeaders_.end() ? nullptr : it->second;
}

std::shared_ptr<View> TableView::footerViewForSection(int section) const {
    auto it = visibleHeaders_.find({section, false});
    return it == visibleHeaders_.end() ? nullptr : it->second;
}

void TableView::scrollToRowAtIndexPath(IndexPath ip, TableViewScrollPosition position,
                                       bool animated) {
    const Rect r = rectForRowAtIndexPath(ip);
    if (r.isEmpty()) {
        return;
    }
    const double h = bounds().height();
    double y = contentOffset().y;
    switch (position) {
        case TableViewScrollPosition::Top:
            y = r.y();
            break;
        case TableViewScrollPosition::Middle:
            y = r.midY() - h / 2;
            break;
        case TableViewScrollPosition::Bottom:
            y = r.maxY() - h;
            break;
        case TableViewScrollPosition::None:
            if (r.maxY() > y + h) {
                y = r.maxY() - h;
            }
            if (r.y() < y) {
                y = r.y();
            }
            break;
    }
    y = std::clamp(y, minimumContentOffset().y, maximumContentOffset().y);
    if (y != contentOffset().y) {
        setContentOffset({contentOffset().x, y}, animated);
    }
}

// MARK: - Layout

std::shared_ptr<View> TableView::makeHeaderFooter(int section, bool header, double height) {
    auto d = tableDelegate();
    std::shared_ptr<View> view;
    if (d) {
        view = header ? d->viewForHeaderInSection(*this, section)
                      : d->viewForFooterInSection(*this, section);
    }
    if (!view) {
        auto ds = dataSource();
        auto title = !ds      ? std::nullopt
                     : header ? ds->titleForHeaderInSection(*this, section)
                              : ds->titleForFooterInSection(*this, section);
        if (!title) {
            return nullptr;
        }
        auto made = ui::make<TableViewHeaderFooterView>();
        made->textLabel()->setText(*title);
        view = made;
    }
    (void)height;
    return view;
}

void TableView::configureCell(TableViewCell& cell, IndexPath ip) {
    cell.setSelected(selected_.count(ip) > 0);
    cell.setEditing(editing_);
    auto d = tableDelegate();
    const bool deletable =
        isEditableRow(ip) &&
        (!d || d->editingStyleForRowAtIndexPath(*this, ip) == TableViewCellEditingStyle::Delete);
    if (editing_ && deletable && !allowsMultipleEditing_) {
        cell.showEditingControl(core::weakCallback(&cell, [this](TableViewCell& tapped) {
            if (auto at = indexPathForCell(tapped)) {
                showDeleteConfirmation(*at);
            }
        }));
    } else {
        cell.hideEditingControl();
    }
    if (confirming_ == ip) {
        const std::string title =
            d ? d->titleForDeleteConfirmationButtonForRowAtIndexPath(*this, ip) : "Delete";
        const TableViewCell* raw = &cell;
        cell.showDeleteConfirmation(title, [this, raw] { commitDelete(raw); });
    } else {
        cell.hideDeleteConfirmation();
    }
}

void TableView::layoutVisible() {
    if (layingOut_) {
        layoutAgain_ = true;
        return;
    }
    ensureLoaded();
    auto self = weak_from_this().lock();
    layingOut_ = true;
    int rounds = 0;
    do {
        layoutAgain_ = false;
        auto ds = dataSource();
        auto d = tableDelegate();
        const Rect visible = bounds();
        const double width = visible.width();
        VisibleCells<TableViewCell> next;
        std::map<std::pair<int, bool>, std::shared_ptr<View>> nextHeaders;
        auto inView = [&](double y, double h) {
            return h > 0 && y < visible.maxY() && y + h > visible.minY();
        };
        auto placeHeader = [&](int s, bool header, double y, double h) {
            if (!inView(y, h)) {
                return;
            }
            const std::pair<int, bool> key{s, header};
            std::shared_ptr<View> view;
            if (auto it = visibleHeaders_.find(key); it != visibleHeaders_.end()) {
                view = it->second;
                visibleHeaders_.erase(it);
            } else {
                view = makeHeaderFooter(s, header, h);
            }
            if (!view) {
                return;
            }
            view->setFrame({0, y, width, h});
            if (view->superviewPointer() != this) {
                addSubview(view);
            }
            nextHeaders[key] = view;
        };
        // Rows that left the screen go to the reuse queue before new rows ask for cells.
        std::vector<std::pair<IndexPath, Rect>> wanted;
        for (size_t si = 0; ds && si < sections_.size(); ++si) {
            const auto& sec = sections_[si];
            if (!inView(sec.headerY, sec.endY - sec.headerY)) {
                continue;
            }
            for (size_t r = 0; r < sec.rowY.size(); ++r) {
                if (inView(sec.rowY[r], sec.rowHeight[r])) {
                    wanted.push_back({{static_cast<int>(si), static_cast<int>(r)},
                                      {0, sec.rowY[r], width, sec.rowHeight[r]}});
                }
            }
        }
        releaseVisibleCellsWhere(
            visible_, [&](IndexPath ip) { return notWanted(wanted, ip); },
            [this](const auto& cell) { enqueue(cell); });
        for (const auto& [ip, frame] : wanted) {
            if (auto it = visible_.find(ip); it != visible_.end()) {
                auto cell = it->second;
                visible_.erase(it);
                cell->setFrame(frame);
                next[ip] = cell;
                continue;
            }
            auto cell = ds->cellForRowAtIndexPath(*this, ip);
            if (!cell) {
                continue;
            }
            cell->setFrame(frame);
            configureCell(*cell, ip);
            if (cell->superviewPointer() != this) {
                addSubview(cell);
            }
            next[ip] = cell;
            if (d) {
                d->willDisplayCell(*this, *cell, ip);
            }
        }
        for (size_t si = 0; ds && si < sections_.size(); ++si) {
            const auto& sec = sections_[si];
            placeHeader(static_cast<int>(si), true, sec.headerY, sec.headerHeight);
            placeHeader(static_cast<int>(si), false, sec.footerY, sec.footerHeight);
        }
        for (auto& [ip, cell] : visible_) {
            if (std::none_of(next.begin(), next.end(),
                             [&](const auto& kv) { return kv.second == cell; })) {
                enqueue(cell);
            }
        }
        for (auto& [key, view] : visibleHeaders_) {
            view->removeFromSuperview();
        }
        visible_ = std::move(next);
        visibleHeaders_ = std::move(nextHeaders);
    } while (layoutAgain_ && ++rounds < 4);
    layingOut_ = false;
}

void TableView::setFrame(const Rect& frame) {
    const bool resized = frame.size != this->frame().size;
    ScrollView::setFrame(frame);
    if (resized && loaded_) {
        if (tableHeader_) {
            tableHeader_->setFrame({0, 0, frame.width(), tableHeader_->frame().height()});
        }
        if (tableFooter_) {
            tableFooter_->setFrame(
                {0, tableFooter_->frame().y(), frame.width(), tableFooter_->frame().height()});
        }
        setContentSize({frame.width(), contentSize().height});
        layoutVisible();
    }
}

void TableView::layoutSubviews() {
    layoutVisible();
}

void TableView::contentOffsetDidChange() {
    if (loaded_) {
        layoutVisible();
    }
}

// MARK: - Selection

bool TableView::selectsMultiple() const {
    return editing_ ? allowsMultipleEditing_ : allowsMultiple_;
}

std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
    if (selected_.empty()) {
        return std::nullopt;
    }
    return *selected_.begin();
}

std::vector<IndexPath> TableView::indexPathsForSelectedRows() const {
    return {selected_.begin(), selected_.end()};
}

void TableView::selectRowAtIndexPath(std::optional<IndexPath> ip, bool,
                                     TableViewScrollPosition position) {
    if (!selectIndexPath(selected_, visible_, ip, selectsMultiple())) {
        return;
    }
    if (position != TableViewScrollPosition::None) {
        scrollToRowAtIndexPath(*ip, position, false);
    }
}

void TableView::deselectRowAtIndexPath(IndexPath ip, bool) {
    deselectIndexPath(selected_, visible_, ip);
}

void TableView::tapRowAtIndexPath(IndexPath ip) {
    const bool canSelect =
        editing_ ? (allowsSelectionEditing_ || allowsMultipleEditing_) : allowsSelection_;
    if (!canSelect || rectForRowAtIndexPath(ip).isEmpty()) {
        return;
    }
    auto self = weak_from_this().lock();
    auto d = tableDelegate();
    if (selectsMultiple() && selected_.count(ip)) {
        auto target = d ? d->willDeselectRowAtIndexPath(*this, ip) : ip;
        if (!target) {
            return;
        }
        deselectRowAtIndexPath(*target, false);
        if (d) {
            d->didDeselectRowAtIndexPath(*this, *target);
        }
        return;
    }
    auto target = d ? d->willSelectRowAtIndexPath(*this, ip) : ip;
    if (!target) {
        return;
    }
    if (!selectsMultiple()) {
        const auto previous = selected_;
        for (const auto& old : previous) {
            if (old == *target) {
                continue;
            }
            deselectRowAtIndexPath(old, false);
            if (d) {
                d->didDeselectRowAtIndexPath(*this, old);
            }
        }
    }
    selected_.insert(*target);
    if (auto cell = cellForRowAtIndexPath(*target)) {
        cell->setSelected(true);
    }
    if (d) {
        d->didSelectRowAtIndexPath(*this, *target);
    }
}

void TableView::touchesBegan(const Touch& touch) {
    touchHidesConfirmation_ = confirming_.has_value();
    touchRow_.reset();
    if (touchHidesConfirmation_) {
        return;  // the tap only closes the delete button
    }
    touchRow_ = indexPathForRowAtPoint(locationIn(touch));
    if (!touchRow_) {
        return;
    }
    const bool canSelect =
        editing_ ? (allowsSelectionEditing_ || allowsMultipleEditing_) : allowsSelection_;
    auto d = tableDelegate();
    if (canSelect && (!d || d->shouldHighlightRowAtIndexPath(*this, *touchRow_))) {
        if (auto cell = cellForRowAtIndexPath(*touchRow_)) {
            cell->setHighlighted(true);
        }
    }
}

void TableView::touchesMoved(const Touch&) {}

void TableView::touchesEnded(const Touch& touch) {
    if (touchHidesConfirmation_) {
        touchHidesConfirmation_ = false;
        hideDeleteConfirmation();
        return;
    }
    auto row = touchRow_;
    touchRow_.reset();
    if (!row) {
        return;
    }
    if (auto cell = cellForRowAtIndexPath(*row)) {
        cell->setHighlighted(false);
    }
    if (indexPathForRowAtPoint(locationIn(touch)) == row) {
        tapRowAtIndexPath(*row);
    }
}

void TableView::touchesCancelled(const Touch&) {
    touchHidesConfirmation_ = false;
    if (touchRow_) {
        if (auto cell = cellForRowAtIndexPath(*touchRow_)) {
            cell->setHighlighted(false);
        }
    }
    touchRow_.reset();
}

// MARK: - Editing

bool TableView::isEditableRow(IndexPath ip) {
    auto ds = dataSource();
    return ds && ds->canEditRowAtIndexPath(*this, ip);
}

void TableView::setEditing(bool editing, bool) {
    if (editing_ == editing) {
        return;
    }
    editing_ = editing;
    hideDeleteConfirmation();
    for (const auto& ip : selected_) {
        if (auto cell = cellForRowAtIndexPath(ip)) {
            cell->setSelected(false);
        }
    }
    selected_.clear();
    for (const auto& [ip, cell] : visible_) {
        configureCell(*cell, ip);
    }
}

std::optional<IndexPath> TableView::indexPathShowingDeleteConfirmation() const {
    return confirming_;
}

bool TableView::showDeleteConfirmation(IndexPath ip) {
    if (!isEditableRow(ip)) {
        return false;
    }
    auto d = tableDelegate();
    if (d && d->editingStyleForRowAtIndexPath(*this, ip) != TableViewCellEditingStyle::Delete) {
        return false;
    }
    hideDeleteConfirmation();
    confirming_ = ip;
    if (auto cell = cellForRowAtIndexPath(ip)) {
        configureCell(*cell, ip);
    }
    return true;
}

void TableView::hideDeleteConfirmation() {
    if (!confirming_) {
        return;
    }
    const IndexPath ip = *confirming_;
    confirming_.reset();
    if (auto cell = cellForRowAtIndexPath(ip)) {
        cell->hideDeleteConfirmation();
    }
}

void TableView::commitDelete(const TableViewCell* cell) {
    auto self = weak_from_this().lock();
    std::optional<IndexPath> ip;
    for (const auto& [at, c] : visible_) {
        if (c.get() == cell) {
            ip = at;
        }
    }
    hideDeleteConfirmation();
    auto ds = dataSource();
    if (ip && ds) {
        ds->commitEditingStyle(*this, TableViewCellEditingStyle::Delete, *ip);
    }
}

void TableView::describe(ScreenWriter& out, const ScreenPlace& at) const {
    describeScrolling(out, at, SubviewOrder::Position);
}

}  // namespace ui
