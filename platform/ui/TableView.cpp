/*
 * Builds the table on ListView's cell machinery: computeGeometry reads counts from the data source
 * and heights from the delegate into a TableGeometry, whose rectangles then decide which cells and
 * section header/footer views are placed and where. Insertions and deletions become a mapping from
 * old to new index paths, applied through moveRows to the visible cells and the row showing its
 * delete button. Geometry queries call ensureLoaded first, so they answer for the current data.
 * Selection changes reach the delegate through the didSelect and didDeselect hooks, which ListView
 * calls.
 */
#include "platform/ui/TableView.h"

#include <algorithm>

#include "platform/ui/ScreenDescription.h"

namespace ui {

TableView::TableView(Rect frame, TableViewStyle style) : ListView(frame), style_(style) {
    setAlwaysBounceVertical(true);
    installSwipeToDelete();
}

TableView::~TableView() = default;

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> dataSource) {
    dataSource_ = std::move(dataSource);
    // Unloading drops all loaded state, so the next layout asks the new data source for
    // everything.
    unload();
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate) {
    delegate_ = delegate;
    // The same object is also registered as the ScrollView's delegate. It is locked first, so an
    // expired delegate clears the scroll delegate as well.
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
    relayoutIfLoaded();
}

void TableView::setRowHeight(double height) {
    rowHeight_ = height;
    relayoutIfLoaded();
}

// Shared by the table header and footer setters. The old view leaves the view tree before the slot
// is overwritten, and a null view just clears the slot.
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

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(
    const std::string& identifier) {
    return dequeueCell(identifier);
}

// MARK: - Geometry

void TableView::computeGeometry() {
    auto ds = dataSource();
    auto d = tableDelegate();
    const double width = bounds().width();
    if (tableHeader_) {
        // Only the width is imposed; the edge view keeps its own height, which also becomes the
        // offset of the first section.
        tableHeader_->setFrame({0, 0, width, tableHeader_->frame().height()});
    }
    // A section header's or footer's height: the delegate's, else the standard one in a grouped
    // table or under a title, else none.
    const double standard =
        style_ == TableViewStyle::Plain ? kPlainSectionEdgeHeight : kGroupedSectionEdgeHeight;
    // Example: in a plain table with no delegate answer, a titled header gets 28 and an untitled
    // one 0; a grouped table gets 18 either way.
    const auto edgeHeight = [&](std::optional<double> asked, bool titled) {
        return asked.value_or(style_ == TableViewStyle::Grouped || titled ? standard : 0);
    };
    TableGeometry::Source source;
    source.top = tableHeader_ ? tableHeader_->frame().height() : 0;
    source.sections = ds ? ds->numberOfSectionsInTableView(*this) : 0;
    // These lambdas dereference `ds` without a check. They run only inside the TableGeometry
    // constructor, which calls them only when sections > 0, and that requires a data source.
    source.headerHeight = [&](int s) {
        return edgeHeight(d ? d->heightForHeaderInSection(*this, s) : std::nullopt,
                          ds->titleForHeaderInSection(*this, s).has_value());
    };
    source.rows = [&](int s) { return ds->numberOfRowsInSection(*this, s); };
    source.rowHeight = [&](IndexPath ip) {
        return (d ? d->heightForRowAtIndexPath(*this, ip) : std::nullopt).value_or(rowHeight_);
    };
    source.footerHeight = [&](int s) {
        return edgeHeight(d ? d->heightForFooterInSection(*this, s) : std::nullopt,
                          ds->titleForFooterInSection(*this, s).has_value());
    };
    // The lambdas capture locals by reference, so they must not outlive this call; TableGeometry
    // uses them only while it is being built.
    geometry_ = TableGeometry(source);
    double end = geometry_.end();
    if (tableFooter_) {
        // The table footer view sits directly after the last section, and the content height
        // includes it.
        tableFooter_->setFrame({0, end, width, tableFooter_->frame().height()});
        end += tableFooter_->frame().height();
    }
    setContentSize({width, end});
}

std::vector<std::pair<IndexPath, Rect>> TableView::cellsIn(const Rect& visible) const {
    // Without a data source no cells are laid out, even if geometry_ still holds earlier rows.
    return dataSource() ? geometry_.rowsIn(visible) : std::vector<std::pair<IndexPath, Rect>>{};
}

std::optional<IndexPath> TableView::indexPathAt(Point point) {
    ensureLoaded();
    return geometry_.rowAt(point, bounds().width());
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point point) {
    return indexPathAt(point);
}

Rect TableView::rectForRowAtIndexPath(IndexPath ip) {
    ensureLoaded();
    return geometry_.rectForRow(ip, bounds().width());
}

Rect TableView::rectForHeaderInSection(int section) {
    ensureLoaded();
    return geometry_.rectForHeader(section, bounds().width());
}

void TableView::scrollToRowAtIndexPath(IndexPath ip, TableViewScrollPosition position,
                                       bool animated) {
    // An empty Rect means that the row does not exist, so nothing scrolls.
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
            // Scrolls just far enough to show the row. The top check runs second, so a row taller
            // than the view ends up aligned to the top. Example: view height 400, offset 0, row
            // 500–544: the offset becomes 144.
            if (r.maxY() > y + h) {
                y = r.maxY() - h;
            }
            if (r.y() < y) {
                y = r.y();
            }
            break;
    }
    // Clamping keeps rows near either end from scrolling past the content limits, and the offset
    // is set only when it actually changes.
    y = std::clamp(y, minimumContentOffset().y, maximumContentOffset().y);
    if (y != contentOffset().y) {
        setContentOffset({contentOffset().x, y}, animated);
    }
}

// MARK: - Rows changed

void TableView::reloadRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths,
                                       TableViewRowAnimation) {
    // The named rows lose their cells, so the relayout asks the data source for new ones. Counts
    // and heights are read again by the relayout.
    releaseCellsWhere([&](IndexPath ip) {
        return std::find(indexPaths.begin(), indexPaths.end(), ip) != indexPaths.end();
    });
    relayoutIfLoaded();
}

void TableView::moveRows(const std::function<std::optional<IndexPath>(IndexPath)>& map) {
    // Loading first ensures that the remap applies to cells built from the data before the change.
    ensureLoaded();
    remap(map);
    if (confirming_) {
        // The delete button follows its row. If the row was deleted, the map gives nullopt and the
        // confirmation is cleared.
        confirming_ = map(*confirming_);
    }
    relayoutIfLoaded();
}

namespace {

// The rows of each section, sorted, each once.
std::map<int, std::vector<int>> rowsBySection(const std::vector<IndexPath>& indexPaths) {
    std::map<int, std::vector<int>> bySection;
    for (const auto& ip : indexPaths) {
        bySection[ip.section].push_back(ip.row);
    }
    for (auto& [section, rows] : bySection) {
        std::sort(rows.begin(), rows.end());
        // Sorting and removing duplicates let the insert mapping count each inserted row once and
        // let the delete mapping use binary searches.
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    }
    return bySection;
}

}  // namespace

void TableView::insertRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths,
                                       TableViewRowAnimation) {
    const auto bySection = rowsBySection(indexPaths);
    moveRows([&](IndexPath ip) -> std::optional<IndexPath> {
        auto it = bySection.find(ip.section);
        if (it == bySection.end()) {
            return ip;
        }
        int row = ip.row;
        // The inserted rows are new indices in ascending order, so each bump can push the row past
        // later insertions. Example: old row 2 with {0, 3} inserted becomes 3 and then 4.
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
    const auto bySection = rowsBySection(indexPaths);
    if (confirming_ &&
        std::find(indexPaths.begin(), indexPaths.end(), *confirming_) != indexPaths.end()) {
        // Hidden before remapping, while confirming_ still names the deleted row.
        hideDeleteConfirmation();
    }
    moveRows([&](IndexPath ip) -> std::optional<IndexPath> {
        auto it = bySection.find(ip.section);
        if (it == bySection.end()) {
            return ip;
        }
        const auto& rows = it->second;
        if (std::binary_search(rows.begin(), rows.end(), ip.row)) {
            return std::nullopt;
        }
        // The shift is the number of deleted rows above this one. Example: deleting {1, 3} moves
        // old row 4 to 2 and maps old row 3 to nullopt.
        const auto shift = std::lower_bound(rows.begin(), rows.end(), ip.row) - rows.begin();
        return IndexPath{ip.section, ip.row - static_cast<int>(shift)};
    });
}

// MARK: - Layout

std::shared_ptr<TableViewCell> TableView::cellFromDataSource(IndexPath ip) {
    auto ds = dataSource();
    return ds ? ds->cellForRowAtIndexPath(*this, ip) : nullptr;
}

void TableView::configureCell(TableViewCell& cell, IndexPath ip) {
    ListView::configureCell(cell, ip);
    // Editing state is applied after ListView's own setup, so it applies on reused cells too.
    configureEditing(cell, ip);
}

// The delegate's view takes precedence. Otherwise a title yields a standard header/footer view,
// and with neither there is no view.
std::shared_ptr<View> TableView::makeHeaderFooter(int section, bool header) {
    if (auto d = tableDelegate()) {
        auto view = header ? d->viewForHeaderInSection(*this, section)
                           : d->viewForFooterInSection(*this, section);
        if (view) {
            return view;
        }
    }
    auto ds = dataSource();
    auto title = !ds      ? std::nullopt
                 : header ? ds->titleForHeaderInSection(*this, section)
                          : ds->titleForFooterInSection(*this, section);
    if (!title) {
        return nullptr;
    }
    auto made = ui::make<TableViewHeaderFooterView>();
    made->textLabel()->setText(*title);
    return made;
}

void TableView::layoutSupplementaryViews(const Rect& visible) {
    placeSectionViews<View>(
        visibleHeaders_, visible,
        [&](int section, bool header) {
            // The rectangles come from the stored geometry, and the views span the visible width.
            return header ? geometry_.rectForHeader(section, visible.width())
                          : geometry_.rectForFooter(section, visible.width());
        },
        [this](int section, bool header) { return makeHeaderFooter(section, header); },
        [](std::pair<int, bool>, const std::shared_ptr<View>& view) {
            view->removeFromSuperview();
        });
}

void TableView::dropVisibleViews() {
    ListView::dropVisibleViews();
    // The map is moved out and emptied before the views are removed, so the loop runs over a local
    // copy.
    auto headers = std::move(visibleHeaders_);
    visibleHeaders_.clear();
    for (auto& [key, view] : headers) {
        view->removeFromSuperview();
    }
}

std::shared_ptr<View> TableView::headerViewForSection(int section) const {
    // Only header views that are currently placed are found; the key's bool is true for headers.
    auto it = visibleHeaders_.find({section, true});
    return it == visibleHeaders_.end() ? nullptr : it->second;
}

void TableView::setFrame(const Rect& frame) {
    // Heights do not depend on width, so a resize only updates the widths of the edge views and
    // the content and lays out the visible area again, without rebuilding the geometry.
    const bool resized = frame.size != this->frame().size;
    ScrollView::setFrame(frame);
    if (resized && isLoaded()) {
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

// MARK: - Selection

std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
    if (selection().empty()) {
        return std::nullopt;
    }
    // The first index path in the selection's iteration order.
    return *selection().begin();
}

std::vector<IndexPath> TableView::indexPathsForSelectedRows() const {
    return {selection().begin(), selection().end()};
}

void TableView::selectRowAtIndexPath(std::optional<IndexPath> ip, bool,
                                     TableViewScrollPosition position) {
    // Scrolls only when select reports true and a position other than None is given.
    if (select(ip) && position != TableViewScrollPosition::None) {
        scrollToRowAtIndexPath(*ip, position, false);
    }
}

void TableView::deselectRowAtIndexPath(IndexPath ip, bool) {
    deselect(ip);
}

void TableView::didSelect(IndexPath ip) {
    if (auto d = tableDelegate()) {
        d->didSelectRowAtIndexPath(*this, ip);
    }
}

void TableView::didDeselect(IndexPath ip) {
    if (auto d = tableDelegate()) {
        d->didDeselectRowAtIndexPath(*this, ip);
    }
}

}  // namespace ui
