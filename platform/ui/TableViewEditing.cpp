// The table's editing: the delete button a left swipe shows on an editable row, editing mode
// with its delete controls, and the confirmed deletion that goes to the data source.

#include <cmath>
#include <utility>

#include "platform/core/Weak.h"
#include "platform/ui/SystemText.h"
#include "platform/ui/TableView.h"

namespace ui {

namespace {

// A left swipe on an editable row shows its delete button; a right swipe on that row hides it.
class SwipeToDelete : public PanGestureRecognizer {
  public:
    // Row under the pan's starting point; set by canBegin, read by the table's action at Began.
    std::optional<IndexPath> row;
    // True shows a delete button, false hides one.
    bool leftward = false;

  protected:
    explicit SwipeToDelete(TableView* table) : table_(table) {}

    // Begins only for mostly horizontal pans (|x| > |y|). The row is looked up at the pan's start,
    // current location minus translation, so a drag crossing rows names the first one. Rightward
    // begins only on the confirming row; leftward only outside editing mode, on a row not
    // confirming, that the data source lets edit and whose delegate style, if there is a delegate,
    // is Delete.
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

// swipeToDelete_ owns the recognizer while the action keeps its raw pointer; it acts once per pan,
// at Began.
void TableView::installSwipeToDelete() {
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

bool TableView::isEditableRow(IndexPath ip) {
    auto ds = dataSource();
    return ds && ds->canEditRowAtIndexPath(*this, ip);
}

// No delegate counts as the Delete style.
bool TableView::deletes(IndexPath ip) {
    auto d = tableDelegate();
    return isEditableRow(ip) &&
           (!d || d->editingStyleForRowAtIndexPath(*this, ip) == TableViewCellEditingStyle::Delete);
}

// Syncs one cell with the editing state; the control shows only in single-row editing on deleting
// rows, and its tap looks the row up from the cell again, so a reused cell confirms its current
// row.
void TableView::configureEditing(TableViewCell& cell, IndexPath ip) {
    cell.setEditing(editing_);
    if (editing_ && !allowsMultipleEditing_ && deletes(ip)) {
        cell.showEditingControl(core::weakCallback(&cell, [this](TableViewCell& tapped) {
            if (auto at = indexPathForCell(tapped)) {
                showDeleteConfirmation(*at);
            }
        }));
    } else {
        cell.hideEditingControl();
    }
    // Any cell configured for the confirming row gets the button, titled by the delegate if there
    // is one, else the system word.
    if (confirming_ == ip) {
        auto d = tableDelegate();
        const std::string title =
            d ? d->titleForDeleteConfirmationButtonForRowAtIndexPath(*this, ip)
              : systemText(SystemWord::Delete);
        // commitDelete turns the address back into an index path at tap time.
        const TableViewCell* raw = &cell;
        cell.showDeleteConfirmation(title, [this, raw] { commitDelete(raw); });
    } else {
        cell.hideDeleteConfirmation();
    }
}

// No-op when unchanged; otherwise the delete button and selection are cleared before each visible
// cell is reconfigured.
void TableView::setEditing(bool editing, bool) {
    if (editing_ == editing) {
        return;
    }
    editing_ = editing;
    hideDeleteConfirmation();
    clearSelection();
    for (const auto& ip : visibleIndexPaths()) {
        configureCell(*visibleCell(ip), ip);
    }
}

// Returns false without change for rows that do not delete. Hiding first keeps at most one
// confirming row; confirming_ is set even off screen, but only a visible cell is reconfigured now.
bool TableView::showDeleteConfirmation(IndexPath ip) {
    if (!deletes(ip)) {
        return false;
    }
    hideDeleteConfirmation();
    confirming_ = ip;
    if (auto cell = visibleCell(ip)) {
        configureCell(*cell, ip);
    }
    return true;
}

void TableView::hideDeleteConfirmation() {
    if (!confirming_) {
        return;
    }
    // confirming_ is cleared before the cell is touched.
    const IndexPath ip = *std::exchange(confirming_, std::nullopt);
    if (auto cell = visibleCell(ip)) {
        cell->hideDeleteConfirmation();
    }
}

void TableView::commitDelete(const TableViewCell* cell) {
    auto self = weak_from_this().lock();  // the data source may let the table go
    // The row is read before the confirmation hides; a cell no longer in the table gives none, so
    // nothing is committed.
    const auto ip = cell ? indexPathForCell(*cell) : std::nullopt;
    hideDeleteConfirmation();
    auto ds = dataSource();
    if (ip && ds) {
        ds->commitEditingStyle(*this, TableViewCellEditingStyle::Delete, *ip);
    }
}

// A touch while a delete button shows only closes it.
void TableView::touchesBegan(const Touch& touch) {
    // A touch beginning over an open delete button never reaches ListView.
    touchHidesConfirmation_ = confirming_.has_value();
    if (!touchHidesConfirmation_) {
        ListView::touchesBegan(touch);
    }
}

void TableView::touchesEnded(const Touch& touch) {
    // exchange reads and resets the flag, so the swallowed touch only hides the button and the
    // next starts clean.
    if (std::exchange(touchHidesConfirmation_, false)) {
        hideDeleteConfirmation();
        return;
    }
    ListView::touchesEnded(touch);
}

// Reset so a cancelled touch cannot make a later end hide a button.
void TableView::touchesCancelled(const Touch& touch) {
    touchHidesConfirmation_ = false;
    ListView::touchesCancelled(touch);
}

}  // namespace ui
