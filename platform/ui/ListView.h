#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/IndexPath.h"
#include "platform/ui/ReuseQueue.h"
#include "platform/ui/ScrollView.h"

namespace ui {

// What tables and collections share: cells only for the index paths in sight (as subviews),
// handed out again by reuse identifier; the bounds of sections and rows; the selection; a tap
// on a cell (highlight while the finger is down, select when it lifts on the same cell).
//
// A list (TableView, CollectionView) supplies its geometry and asks its data source for cells
// through the hooks below; everything else happens here, the same way for both.
template <class Cell>
class ListView : public ScrollView {
  public:
    using CellFactory = std::function<std::shared_ptr<Cell>(const std::string& identifier)>;

    ~ListView() override;

    // Reuse: a registered factory per identifier; cells that left the screen wait in a queue.
    void registerCell(const std::string& identifier, CellFactory factory);

    // Reads everything again: counts, geometry, cells (the selection is cleared).
    void reloadData();

    int numberOfSections();

    // The visible cells.
    std::optional<IndexPath> indexPathForCell(const Cell& cell) const;
    // In index path order.
    std::vector<std::shared_ptr<Cell>> visibleCells() const;

    void layoutSubviews() override;
    void touchesBegan(const Touch& touch) override;
    void touchesMoved(const Touch& touch) override;
    void touchesEnded(const Touch& touch) override;
    void touchesCancelled(const Touch& touch) override;
    // Rows and items read in the order they stand, whatever the order of reuse.
    void describe(ScreenWriter& out, const ScreenPlace& at) const override;

  protected:
    explicit ListView(Rect frame);

    // ---- what a list supplies
    // Reads the counts and sizes from the data source and delegate (geometry only, no cells).
    virtual void computeGeometry() = 0;
    virtual int sectionCount() const = 0;
    // Asked only for a section within the bounds.
    virtual int itemCount(int section) const = 0;
    // The index paths whose cells show in `visible` (content coordinates), with their frames.
    virtual std::vector<std::pair<IndexPath, Rect>> cellsIn(const Rect& visible) const = 0;
    virtual std::optional<IndexPath> indexPathAt(Point point) = 0;
    // A new cell from the data source, or none.
    virtual std::shared_ptr<Cell> cellFromDataSource(IndexPath indexPath) = 0;
    // Brings a cell that is about to show up to date; the base sets its selection.
    virtual void configureCell(Cell& cell, IndexPath indexPath);
    // Lays out what else shows in `visible` (section headers and footers).
    virtual void layoutSupplementaryViews(const Rect&) {}
    // Takes the cells (and what else shows) off the list, into the reuse queues.
    virtual void dropVisibleViews();
    // Whether a tap selects now, and whether it adds to the selection rather than replacing it.
    virtual bool selectsOnTap() const { return true; }
    virtual bool selectsMultiple() const { return false; }
    // The delegate hears of a tap's selection changes.
    virtual void didSelect(IndexPath indexPath) = 0;
    virtual void didDeselect(IndexPath) {}
    // After reloadData cleared the selection (the table also forgets its delete button).
    virtual void didReload() {}

    // ---- for the list
    void ensureLoaded();
    bool isLoaded() const { return loaded_; }
    // Loading the data source again at the next layout (a new data source).
    void unload();
    // Places the cells in sight, asking the data source for those it does not have yet.
    void layoutVisible();
    // Reads the geometry again and lays out, if loaded.
    void relayoutIfLoaded();
    void contentOffsetDidChange() override;

    // The number of rows or items in a section; 0 outside the bounds.
    int numberOfItems(int section);
    // Whether the index path names a row or item.
    bool contains(IndexPath indexPath);

    [[nodiscard]] std::shared_ptr<Cell> dequeueCell(const std::string& identifier);
    // Off the list into its reuse queue (a cell without identifier is let go).
    void enqueue(const std::shared_ptr<Cell>& cell);
    std::shared_ptr<Cell> visibleCell(IndexPath indexPath) const;
    std::vector<IndexPath> visibleIndexPaths() const;
    // Takes out of the visible ones (into the reuse queue) the cells whose index path matches.
    void releaseCellsWhere(const std::function<bool(IndexPath)>& matches);
    // Moves the visible cells and the selection after rows were inserted or deleted; a cell
    // whose row went away is released.
    void remap(const std::function<std::optional<IndexPath>(IndexPath)>& map);

    // Places the section headers and footers in sight (`shown`, by section and header or not):
    // those shown already move to their frames, the others are made (none: nothing shows);
    // those out of sight go to `release`.
    template <class V>
    void placeSectionViews(
        std::map<std::pair<int, bool>, std::shared_ptr<V>>& shown, const Rect& visible,
        const std::function<Rect(int section, bool header)>& frameOf,
        const std::function<std::shared_ptr<V>(int section, bool header)>& make,
        const std::function<void(std::pair<int, bool>, const std::shared_ptr<V>&)>& release) {
        std::map<std::pair<int, bool>, std::shared_ptr<V>> next;
        for (int s = 0; s < sectionCount(); ++s) {
            for (const bool header : {true, false}) {
                const Rect frame = frameOf(s, header);
                if (!frame.intersects(visible)) {
                    continue;
                }
                const std::pair<int, bool> key{s, header};
                std::shared_ptr<V> view;
                if (auto it = shown.find(key); it != shown.end()) {
                    view = std::move(it->second);
                    shown.erase(it);
                } else {
                    view = make(s, header);
                }
                if (!view) {
                    continue;
                }
                view->setFrame(frame);
                if (view->superviewPointer() != this) {
                    addSubview(view);
                }
                next[key] = std::move(view);
            }
        }
        for (const auto& [key, view] : shown) {
            release(key, view);
        }
        shown = std::move(next);
    }

    const std::set<IndexPath>& selection() const { return selected_; }
    // By code (the delegate is not told): `indexPath` selected, the earlier selection cleared
    // unless several may be selected; none clears it. Returns whether something was selected.
    bool select(std::optional<IndexPath> indexPath);
    void deselect(IndexPath indexPath);
    void clearSelection();
    // As a tap does it: selects (or, with several, toggles) and tells the delegate.
    void tap(IndexPath indexPath);

  private:
    ReuseQueue<std::string, Cell> cells_;
    std::map<IndexPath, std::shared_ptr<Cell>> visible_;
    std::set<IndexPath> selected_;
    bool loaded_ = false;
    bool layingOut_ = false;
    bool layoutAgain_ = false;
    std::optional<IndexPath> touched_;
    Point touchStart_;  // in the window: a finger that moves away from it is not a tap
};

class TableViewCell;
class CollectionViewCell;
extern template class ListView<TableViewCell>;
extern template class ListView<CollectionViewCell>;

}  // namespace ui
