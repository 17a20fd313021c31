#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/IndexPath.h"
#include "platform/ui/ListView.h"
#include "platform/ui/SystemText.h"
#include "platform/ui/TableGeometry.h"
#include "platform/ui/TableViewCell.h"

namespace ui {

class TableView;

// Where a table's rows come from. Held weakly. The method names are the second parts of the
// platform's data source selectors (cellForRowAtIndexPath, numberOfRowsInSection, ...).
class TableViewDataSource {
  public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(TableView&) { return 1; }
    virtual int numberOfRowsInSection(TableView& tableView, int section) = 0;
    virtual std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tableView,
                                                                 IndexPath indexPath) = 0;
    virtual std::optional<std::string> titleForHeaderInSection(TableView&, int) {
        return std::nullopt;
    }
    virtual std::optional<std::string> titleForFooterInSection(TableView&, int) {
        return std::nullopt;
    }
    // Rows that answer true can be deleted: by a left swipe, or in editing mode.
    virtual bool canEditRowAtIndexPath(TableView&, IndexPath) { return false; }
    // The user confirmed a deletion (or an insertion). The data source updates its data and
    // tells the table (deleteRowsAtIndexPaths or reloadData).
    virtual void commitEditingStyle(TableView&, TableViewCellEditingStyle, IndexPath) {}
};

// What a table asks and tells its delegate. Held weakly; every method is optional. A method
// that answers an optional value answers nullopt for "use the table's own".
class TableViewDelegate : public ScrollViewDelegate {
  public:
    virtual std::optional<double> heightForRowAtIndexPath(TableView&, IndexPath) {
        return std::nullopt;
    }
    virtual std::optional<double> heightForHeaderInSection(TableView&, int) { return std::nullopt; }
    virtual std::optional<double> heightForFooterInSection(TableView&, int) { return std::nullopt; }
    virtual std::shared_ptr<View> viewForHeaderInSection(TableView&, int) { return nullptr; }
    virtual std::shared_ptr<View> viewForFooterInSection(TableView&, int) { return nullptr; }
    virtual void didSelectRowAtIndexPath(TableView&, IndexPath) {}
    virtual void didDeselectRowAtIndexPath(TableView&, IndexPath) {}
    virtual TableViewCellEditingStyle editingStyleForRowAtIndexPath(TableView&, IndexPath) {
        return TableViewCellEditingStyle::Delete;
    }
    virtual std::string titleForDeleteConfirmationButtonForRowAtIndexPath(TableView&, IndexPath) {
        return systemText(SystemWord::Delete);
    }
};

enum class TableViewStyle { Plain, Grouped };
enum class TableViewRowAnimation { Fade, Right, Left, Top, Bottom, None, Middle, Automatic };
enum class TableViewScrollPosition { None, Top, Middle, Bottom };
enum class TableViewCellSeparatorStyle { None, SingleLine };

// Rows in sections, one column wide (the cells, their reuse and the selection work as in every
// ListView). Where the pieces stand is a TableGeometry: the table header view, then per section
// its header, rows and footer, then the table footer view. A section header or footer is as
// high as the delegate says, else, in a grouped table or under a title, the standard height.
//
// A tap on a row selects it and tells the delegate; a left swipe on a row that can be edited
// shows its delete button; in editing mode editable rows show a delete control, or, with
// multiple selection during editing, taps mark rows (TableViewEditing.cpp).
class TableView : public ListView<TableViewCell> {
  public:
    // The standard heights of section headers and footers.
    static constexpr double kPlainSectionEdgeHeight = 28;
    static constexpr double kGroupedSectionEdgeHeight = 18;

  protected:
    explicit TableView(Rect frame = {}, TableViewStyle style = TableViewStyle::Plain);

  public:
    ~TableView() override;

    TableViewStyle style() const { return style_; }

    std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<TableViewDataSource> dataSource);
    std::shared_ptr<TableViewDelegate> tableDelegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<TableViewDelegate> delegate);

    // The height of rows the delegate does not size.
    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double height);
    TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(TableViewCellSeparatorStyle style) { separatorStyle_ = style; }

    const std::shared_ptr<View>& tableHeaderView() const { return tableHeader_; }
    void setTableHeaderView(std::shared_ptr<View> view);
    const std::shared_ptr<View>& tableFooterView() const { return tableFooter_; }
    void setTableFooterView(std::shared_ptr<View> view);

    // Reuse: a cell from the reuse queue (prepared for reuse), else a new one from the factory
    // registered for the identifier, else none.
    template <typename Cell>
    void registerClass(const std::string& identifier) {
        registerCell(identifier, [](const std::string& id) {
            return ui::make<Cell>(TableViewCellStyle::Default, id);
        });
    }
    [[nodiscard]] std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(
        const std::string& identifier);

    // Data. reloadData (ListView) asks for everything again; these read the counts and heights
    // again and ask only for the cells of the rows named. The data source has changed already.
    void reloadRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths,
                                TableViewRowAnimation animation = TableViewRowAnimation::Automatic);
    void insertRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths,
                                TableViewRowAnimation animation = TableViewRowAnimation::Automatic);
    void deleteRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths,
                                TableViewRowAnimation animation = TableViewRowAnimation::Automatic);
    int numberOfRowsInSection(int section) { return numberOfItems(section); }

    // Geometry, in the table's content coordinates.
    Rect rectForRowAtIndexPath(IndexPath indexPath);
    Rect rectForHeaderInSection(int section);
    std::optional<IndexPath> indexPathForRowAtPoint(Point point);
    std::vector<IndexPath> indexPathsForVisibleRows() const { return visibleIndexPaths(); }
    // The cell of a visible row, or none.
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(IndexPath indexPath) const {
        return visibleCell(indexPath);
    }
    std::shared_ptr<View> headerViewForSection(int section) const;
    void scrollToRowAtIndexPath(IndexPath indexPath, TableViewScrollPosition position,
                                bool animated);

    // Selection. A tap selects one row; while editing, only with multiple selection during
    // editing, and then it marks rows.
    bool allowsMultipleSelectionDuringEditing() const { return allowsMultipleEditing_; }
    void setAllowsMultipleSelectionDuringEditing(bool allows) { allowsMultipleEditing_ = allows; }
    std::optional<IndexPath> indexPathForSelectedRow() const;
    std::vector<IndexPath> indexPathsForSelectedRows() const;
    // By code: the delegate is not told. `position` scrolls the row there.
    void selectRowAtIndexPath(std::optional<IndexPath> indexPath, bool animated,
                              TableViewScrollPosition position = TableViewScrollPosition::None);
    void deselectRowAtIndexPath(IndexPath indexPath, bool animated);

    // Editing.
    bool isEditing() const { return editing_; }
    void setEditing(bool editing, bool animated = false);
    // The row whose delete button shows, if any.
    std::optional<IndexPath> indexPathShowingDeleteConfirmation() const { return confirming_; }
    // Shows a row's delete button, as a left swipe does (only on rows that can be edited).
    bool showDeleteConfirmation(IndexPath indexPath);
    void hideDeleteConfirmation();

    void setFrame(const Rect& frame) override;
    void touchesBegan(const Touch& touch) override;
    void touchesEnded(const Touch& touch) override;
    void touchesCancelled(const Touch& touch) override;

  protected:
    void computeGeometry() override;
    int sectionCount() const override { return geometry_.numberOfSections(); }
    int itemCount(int section) const override { return geometry_.numberOfRows(section); }
    std::vector<std::pair<IndexPath, Rect>> cellsIn(const Rect& visible) const override;
    std::optional<IndexPath> indexPathAt(Point point) override;
    std::shared_ptr<TableViewCell> cellFromDataSource(IndexPath indexPath) override;
    void configureCell(TableViewCell& cell, IndexPath indexPath) override;
    void layoutSupplementaryViews(const Rect& visible) override;
    void dropVisibleViews() override;
    bool selectsOnTap() const override { return !editing_ || allowsMultipleEditing_; }
    bool selectsMultiple() const override { return editing_ && allowsMultipleEditing_; }
    void didSelect(IndexPath indexPath) override;
    void didDeselect(IndexPath indexPath) override;
    void didReload() override { confirming_.reset(); }

  private:
    // Sets the table header or footer view (slot), in place of the one before.
    void replaceEdgeView(std::shared_ptr<View>& slot, std::shared_ptr<View> view);
    std::shared_ptr<View> makeHeaderFooter(int section, bool header);
    // Moves the visible cells, the selection and the delete button after rows were inserted or
    // deleted, and lays out again.
    void moveRows(const std::function<std::optional<IndexPath>(IndexPath)>& map);

    // Editing (TableViewEditing.cpp).
    void installSwipeToDelete();
    bool isEditableRow(IndexPath indexPath);
    bool deletes(IndexPath indexPath);
    void configureEditing(TableViewCell& cell, IndexPath indexPath);
    void commitDelete(const TableViewCell* cell);

    TableViewStyle style_;
    std::weak_ptr<TableViewDataSource> dataSource_;
    std::weak_ptr<TableViewDelegate> delegate_;
    double rowHeight_ = 44;
    TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::SingleLine;
    std::shared_ptr<View> tableHeader_;
    std::shared_ptr<View> tableFooter_;

    TableGeometry geometry_;
    std::map<std::pair<int, bool>, std::shared_ptr<View>> visibleHeaders_;  // (section, header?)

    bool allowsMultipleEditing_ = false;
    bool editing_ = false;
    std::optional<IndexPath> confirming_;
    bool touchHidesConfirmation_ = false;
    std::shared_ptr<PanGestureRecognizer> swipeToDelete_;
};

}  // namespace ui
