#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/IndexPath.h"
#include "platform/ui/ReuseQueue.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"

namespace ui {

class TableView;

// Where a table's rows come from. Held weakly. The method names are the second parts of the
// platform's data source selectors (cellForRowAtIndexPath, numberOfRowsInSection, ...).
class TableViewDataSource {
  public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(TableView& tableView) {
        (void)tableView;
        return 1;
    }
    virtual int numberOfRowsInSection(TableView& tableView, int section) = 0;
    virtual std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tableView,
                                                                 IndexPath indexPath) = 0;
    virtual std::optional<std::string> titleForHeaderInSection(TableView& tableView, int section) {
        (void)tableView;
        (void)section;
        return std::nullopt;
    }
    virtual std::optional<std::string> titleForFooterInSection(TableView& tableView, int section) {
        (void)tableView;
        (void)section;
        return std::nullopt;
    }
    // Rows that answer true can be deleted: by a left swipe, or in editing mode.
    virtual bool canEditRowAtIndexPath(TableView& tableView, IndexPath indexPath) {
        (void)tableView;
        (void)indexPath;
        return false;
    }
    // The user confirmed a deletion (or an insertion). The data source updates its data and
    // tells the table (deleteRowsAtIndexPaths or reloadData).
    virtual void commitEditingStyle(TableView& tableView, TableViewCellEditingStyle style,
                                    IndexPath indexPath) {
        (void)tableView;
        (void)style;
        (void)indexPath;
    }
};

// What a table asks and tells its delegate. Held weakly; every method is optional. A method
// that answers an optional value answers nullopt for "use the table's own".
class TableViewDelegate : public ScrollViewDelegate {
  public:
    virtual std::optional<double> heightForRowAtIndexPath(TableView& tableView,
                                                          IndexPath indexPath) {
        (void)tableView;
        (void)indexPath;
        return std::nullopt;
    }
    virtual std::optional<double> heightForHeaderInSection(TableView& tableView, int section) {
        (void)tableView;
        (void)section;
        return std::nullopt;
    }
    virtual std::optional<double> heightForFooterInSection(TableView& tableView, int section) {
        (void)tableView;
        (void)section;
        return std::nullopt;
    }
    virtual std::shared_ptr<View> viewForHeaderInSection(TableView& tableView, int section) {
        (void)tableView;
        (void)section;
        return nullptr;
    }
    virtual std::shared_ptr<View> viewForFooterInSection(TableView& tableView, int section) {
        (void)tableView;
        (void)section;
        return nullptr;
    }
    virtual void willDisplayCell(TableView& tableView, TableViewCell& cell, IndexPath indexPath) {
        (void)tableView;
        (void)cell;
        (void)indexPath;
    }
    virtual bool shouldHighlightRowAtIndexPath(TableView& tableView, IndexPath indexPath) {
        (void)tableView;
        (void)indexPath;
        return true;
    }
    // The row a tap selects (another row, or none to select nothing).
    virtual std::optional<IndexPath> willSelectRowAtIndexPath(TableView& tableView,
                                                              IndexPath indexPath) {
        (void)tableView;
        return indexPath;
    }
    virtual void didSelectRowAtIndexPath(TableView& tableView, IndexPath indexPath) {
        (void)tableView;
        (void)indexPath;
    }
    virtual std::optional<IndexPath> willDeselectRowAtIndexPath(TableView& tableView,
                                                                IndexPath indexPath) {
        (void)tableView;
        return indexPath;
    }
    virtual void didDeselectRowAtIndexPath(TableView& tableView, IndexPath indexPath) {
        (void)tableView;
        (void)indexPath;
    }
    virtual TableViewCellEditingStyle editingStyleForRowAtIndexPath(TableView& tableView,
                                                                    IndexPath indexPath) {
        (void)tableView;
        (void)indexPath;
        return TableViewCellEditingStyle::Delete;
    }
    virtual std::string titleForDeleteConfirmationButtonForRowAtIndexPath(TableView& tableView,
                                                                          IndexPath indexPath) {
        (void)tableView;
        (void)indexPath;
        return "Delete";
    }
};

enum class TableViewStyle { Plain, Grouped };
enum class TableViewRowAnimation { Fade, Right, Left, Top, Bottom, None, Middle, Automatic };
enum class TableViewScrollPosition { None, Top, Middle, Bottom };
enum class TableViewCellSeparatorStyle { None, SingleLine };

// Rows in sections, one column wide. The table asks its data source for the number of rows and
// for the cells of the rows on screen only; the visible cells are its subviews, laid out at their
// rows (the geometry: table header view, then per section its header, rows and footer, then
// the table footer view). Cells that scroll away (or are reloaded) go to a reuse queue by their
// identifier and come back from dequeueReusableCellWithIdentifier.
//
// A tap on a row selects it (asking and telling the delegate); a left swipe on a row that can
// be edited shows its delete button; in editing mode editable rows show a delete control, or,
// with multiple selection during editing, taps mark rows.
class TableView : public ScrollView {
  public:
    using CellFactory =
        std::function<std::shared_ptr<TableViewCell>(const std::string& identifier)>;
    using HeaderFooterFactory =
        std::function<std::shared_ptr<TableViewHeaderFooterView>(const std::string& identifier)>;

  protected:
    explicit TableView(Rect frame = {}, TableViewStyle style = TableViewStyle::Plain);

  public:
    ~TableView() override;

    TableViewStyle style() const { return style_; }

    std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<TableViewDataSource> dataSource);
    std::shared_ptr<TableViewDelegate> tableDelegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<TableViewDelegate> delegate);

    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double height);
    double estimatedRowHeight() const { return estimatedRowHeight_; }
    void setEstimatedRowHeight(double height) { estimatedRowHeight_ = height; }
    // Plain tables use these only for sections with a title; grouped ones for every section.
    double sectionHeaderHeight() const { return sectionHeaderHeight_; }
    void setSectionHeaderHeight(double height);
    double sectionFooterHeight() const { return sectionFooterHeight_; }
    void setSectionFooterHeight(double height);
    TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(TableViewCellSeparatorStyle style) { separatorStyle_ = style; }
    const std::optional<Color>& separatorColor() const { return separatorColor_; }
    void setSeparatorColor(std::optional<Color> color) { separatorColor_ = color; }
    const EdgeInsets& separatorInset() const { return separatorInset_; }
    void setSeparatorInset(const EdgeInsets& inset) { separatorInset_ = inset; }

    const std::shared_ptr<View>& tableHeaderView() const { return tableHeader_; }
    void setTableHeaderView(std::shared_ptr<View> view);
    const std::shared_ptr<View>& tableFooterView() const { return tableFooter_; }
    void setTableFooterView(std::shared_ptr<View> view);
    const std::shared_ptr<View>& backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<View> view) { backgroundView_ = std::move(view); }

    // Reuse.
    void registerCell(const std::string& identifier, CellFactory factory);
    template <typename Cell>
    void registerClass(const std::string& identifier) {
        registerCell(identifier, [](const std::string& id) {
            return ui::make<Cell>(TableViewCellStyle::Default, id);
        });
    }
    // A cell from the reuse queue (prepared for reuse), else a new one from the registered
    // factory, else none.
    std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);
    void registerHeaderFooterView(const std::string& identifier, HeaderFooterFactory factory);
    std::shared_ptr<TableViewHeaderFooterView> dequeueReusableHeaderFooterViewWithIdentifier(
        const std::string& identifier);

    // Data. reloadData asks for everything again (and clears the selection); the others
    // re-read the counts and heights and ask only for the cells of the rows named.
    void reloadData();
    void reloadRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths,
                                TableViewRowAnimation animation = TableViewRowAnimation::Automatic);
    void reloadSections(const std::vector<int>& sections,
                        TableViewRowAnimation animation = TableViewRowAnimation::Automatic);
    void insertRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths,
                                TableViewRowAnimation animation = TableViewRowAnimation::Automatic);
    void deleteRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths,
                                TableViewRowAnimation animation = TableViewRowAnimation::Automatic);
    // Batches: the geometry is read again at endUpdates.
    void beginUpdates();
    void endUpdates();

    int numberOfSections();
    int numberOfRowsInSection(int section);

    // Geometry, in the table's content coordinates.
    Rect rectForSection(int section);
    Rect rectForRowAtIndexPath(IndexPath indexPath);
    Rect rectForHeaderInSection(int section);
    Rect rectForFooterInSection(int section);
    std::optional<IndexPath> indexPathForRowAtPoint(Point point);
    std::optional<IndexPath> indexPathForCell(const TableViewCell& cell) const;
    std::vector<IndexPath> indexPathsForVisibleRows() const;
    // In row order.
    std::vector<std::shared_ptr<TableViewCell>> visibleCells() const;
    // The cell of a visible row, or none.
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(IndexPath indexPath) const;
    std::shared_ptr<View> headerViewForSection(int section) const;
    std::shared_ptr<View> footerViewForSection(int section) const;
    void scrollToRowAtIndexPath(IndexPath indexPath, TableViewScrollPosition position,
                                bool animated);

    // Selection.
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
    bool allowsMultipleSelection() const { return allowsMultiple_; }
    void setAllowsMultipleSelection(bool allows) { allowsMultiple_ = allows; }
    bool allowsSelectionDuringEditing() const { return allowsSelectionEditing_; }
    void setAllowsSelectionDuringEditing(bool allows) { allowsSelectionEditing_ = allows; }
    bool allowsMultipleSelectionDuringEditing() const { return allowsMultipleEditing_; }
    void setAllowsMultipleSelectionDuringEditing(bool allows) { allowsMultipleEditing_ = allows; }
    std::optional<IndexPath> indexPathForSelectedRow() const;
    std::vector<IndexPath> indexPathsForSelectedRows() const;
    // By code: the delegate is not told.
    void selectRowAtIndexPath(std::optional<IndexPath> indexPath, bool animated,
                              TableViewScrollPosition position = TableViewScrollPosition::None);
    void deselectRowAtIndexPath(IndexPath indexPath, bool animated);
    // As a tap on the row does it: asks and tells the delegate.
    void tapRowAtIndexPath(IndexPath indexPath);

    // Editing.
    bool isEditing() const { return editing_; }
    void setEditing(bool editing, bool animated = false);
    // The row whose delete button shows, if any.
    std::optional<IndexPath> indexPathShowingDeleteConfirmation() const;
    // Shows a row's delete button, as a left swipe does (only on rows that can be edited).
    bool showDeleteConfirmation(IndexPath indexPath);
    void hideDeleteConfirmation();

    void setFrame(const Rect& frame) override;
    void layoutSubviews() override;
    void touchesBegan(const Touch& touch) override;
    void touchesMoved(const Touch& touch) override;
    void touchesEnded(const Touch& touch) override;
    void touchesCancelled(const Touch& touch) override;
    void describe(ScreenWriter& out, const ScreenPlace& at) const override;

  protected:
    void contentOffsetDidChange() override;

  private:
    struct Section {
        double headerY = 0;
        double headerHeight = 0;
        double footerHeight = 0;
        std::vector<double> rowY;
        std::vector<double> rowHeight;
        double footerY = 0;
        double endY = 0;
    };
    void ensureLoaded();
    void computeGeometry();
    // After a change to the geometry's inputs: read it again and lay out, once loaded.
    void relayoutIfLoaded();
    // After rows changed: the same, unless between beginUpdates and endUpdates.
    void relayoutUnlessBatched();
    // Sets the table header or footer view (slot), in place of the one before.
    void replaceEdgeView(std::shared_ptr<View>& slot, std::shared_ptr<View> view);
    void layoutVisible();
    void enqueue(const std::shared_ptr<TableViewCell>& cell);
    void dropVisibleCells();
    void configureCell(TableViewCell& cell, IndexPath indexPath);
    bool isEditableRow(IndexPath indexPath);
    bool selectsMultiple() const;
    void commitDelete(const TableViewCell* cell);
    std::shared_ptr<View> makeHeaderFooter(int section, bool header, double height);
    // Moves visible cells and the selection after rows were inserted or deleted.
    void remap(const std::function<std::optional<IndexPath>(IndexPath)>& map);

    TableViewStyle style_;
    std::weak_ptr<TableViewDataSource> dataSource_;
    std::weak_ptr<TableViewDelegate> delegate_;
    double rowHeight_ = 44;
    double estimatedRowHeight_ = 0;
    double sectionHeaderHeight_;
    double sectionFooterHeight_;
    TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::SingleLine;
    std::optional<Color> separatorColor_;
    EdgeInsets separatorInset_{0, 15, 0, 0};
    std::shared_ptr<View> tableHeader_;
    std::shared_ptr<View> tableFooter_;
    std::shared_ptr<View> backgroundView_;

    ReuseQueue<std::string, TableViewCell> cells_;
    ReuseQueue<std::string, TableViewHeaderFooterView> headerFooters_;

    bool loaded_ = false;
    bool layingOut_ = false;
    bool layoutAgain_ = false;
    int updateDepth_ = 0;
    std::vector<Section> sections_;
    VisibleCells<TableViewCell> visible_;
    std::map<std::pair<int, bool>, std::shared_ptr<View>> visibleHeaders_;  // (section, header?)

    bool allowsSelection_ = true;
    bool allowsMultiple_ = false;
    bool allowsSelectionEditing_ = false;
    bool allowsMultipleEditing_ = false;
    std::set<IndexPath> selected_;
    bool editing_ = false;
    std::optional<IndexPath> confirming_;

    std::optional<IndexPath> touchRow_;
    bool touchHidesConfirmation_ = false;
    std::shared_ptr<PanGestureRecognizer> swipeToDelete_;
};

}  // namespace ui
