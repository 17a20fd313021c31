#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "base/PagedList.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/TableView.h"

// A list screen's paged list in its table (PagedTable) or grid (PagedGrid): the wiring every list
// screen shares. The list makes its view, answers it as its data source and delegate from the
// records, and pages it with the screen's request; the screen says how a record's row is filled
// and what the row's actions do, and nothing else:
//
//     PagedTable<protocol::user::Follower> followers_{{}, idOf};   // a member of the screen
//     table_ = followers_.makeTable(
//         *this, *view(), view()->bounds(),
//         {.cell = decltype(followers_)::filledBy(&FollowerCell::fill),
//          .select = [this](const protocol::user::Follower& follower, int) { open(follower); }},
//         [this](long long page) { requeesetData(page); });
//     followers_.start();
//
// The list is a member of its screen: the view holds it through the screen, so a view that
// outlives its screen asks it nothing.

// The cell `view` keeps for class Cell under `identifier` (registered there), as that class.
template <class Cell>
std::shared_ptr<Cell> reusedCell(ui::TableView& table, ui::IndexPath,
                                 const std::string& identifier = Cell::kReuseIdentifier) {
    return std::static_pointer_cast<Cell>(table.dequeueReusableCellWithIdentifier(identifier));
}
template <class Cell>
std::shared_ptr<Cell> reusedCell(ui::CollectionView& grid, ui::IndexPath indexPath,
                                 const std::string& identifier = Cell::kReuseIdentifier) {
    return std::static_pointer_cast<Cell>(
        grid.dequeueReusableCellWithReuseIdentifier(identifier, indexPath));
}

// How a list's view gets the cell of a record: `make` reuses one and fills it; `registration`,
// when the cells are of a class the view keeps (filledBy), puts that class on the view.
template <class ListView, class ViewCell, class Record>
struct ListCells {
    using Make =
        std::function<std::shared_ptr<ViewCell>(ListView& view, ui::IndexPath, const Record&)>;

    ListCells() = default;
    template <class F>
    requires std::is_invocable_v<F&, ListView&, ui::IndexPath, const Record&> ListCells(F made)
        : make(std::move(made)) {}  // NOLINT: a lambda is a list's cells

    // The cells of class Cell the view keeps under `identifier`, each filled by its member
    // `fill` with the record (with what it points to, for a shared record).
    template <class Cell, class Filled>
    static ListCells filledBy(void (Cell::*fill)(const Filled&),
                              std::string identifier = Cell::kReuseIdentifier) {
        ListCells cells([fill, identifier](ListView& view, ui::IndexPath indexPath,
                                           const Record& record) -> std::shared_ptr<ViewCell> {
            auto cell = reusedCell<Cell>(view, indexPath, identifier);
            if constexpr (std::is_convertible_v<const Record&, const Filled&>) {
                ((*cell).*fill)(record);
            } else {
                ((*cell).*fill)(*record);
            }
            return cell;
        });
        cells.registration = [identifier](ListView& view) {
            view.template registerClass<Cell>(identifier);
        };
        return cells;
    }

    Make make;
    std::function<void(ListView& view)> registration;
};

// A table over `frame` whose data source and delegate are `answering` (held as long as `owner`
// lives: a screen, or a member of it), without separator lines, on a clear background.
template <class Answering>
std::shared_ptr<ui::TableView> makeListTable(const std::shared_ptr<const void>& owner,
                                             Answering* answering, const ui::Rect& frame) {
    auto table = ui::make<ui::TableView>(frame);
    const auto self = std::const_pointer_cast<void>(owner);
    table->setDataSource(std::shared_ptr<ui::TableViewDataSource>(self, answering));
    table->setDelegate(std::shared_ptr<ui::TableViewDelegate>(self, answering));
    table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    table->setBackgroundColor(ui::Color::clear());
    return table;
}

// A grid over `frame` in `layout`, answered by `answering` as makeListTable's table is, on
// `background`, bouncing even when its items do not fill it.
template <class Answering>
std::shared_ptr<ui::CollectionView> makeListGrid(const std::shared_ptr<const void>& owner,
                                                 Answering* answering, const ui::Rect& frame,
                                                 const ui::CollectionViewFlowLayout& layout,
                                                 const ui::Color& background) {
    auto grid = ui::make<ui::CollectionView>(frame, layout);
    const auto self = std::const_pointer_cast<void>(owner);
    grid->setDataSource(std::shared_ptr<ui::CollectionViewDataSource>(self, answering));
    grid->setDelegate(std::shared_ptr<ui::CollectionViewDelegate>(self, answering));
    grid->setBackgroundColor(background);
    grid->setAlwaysBounceVertical(true);
    return grid;
}

// What PagedTable and PagedGrid share: their cells, and how their view is put on the screen.
template <class Record, class Page, class ListView, class ViewCell>
class ShownPagedList : public PagedList<Record, Page> {
  public:
    using Cells = ListCells<ListView, ViewCell, Record>;
    using PagedList<Record, Page>::PagedList;

    template <class Cell, class Filled>
    static Cells filledBy(void (Cell::*fill)(const Filled&),
                          std::string identifier = Cell::kReuseIdentifier) {
        return Cells::filledBy(fill, std::move(identifier));
    }

  protected:
    // The view answered by `cells`: their class put on it, added to `parent`, and paged by the
    // screen's `request`.
    template <class Screen>
    void show(Screen& screen, ui::View& parent, const std::shared_ptr<ListView>& view,
              const Cells& cells, std::function<void(Page)> request) {
        if (cells.registration) {
            cells.registration(*view);
        }
        parent.addSubview(view);
        this->attach(screen, view, std::move(request));
    }
};

// A paged list in a table of one section, a row a record.
template <class Record, class Page = long long>
class PagedTable : public ShownPagedList<Record, Page, ui::TableView, ui::TableViewCell>,
                   public ui::TableViewDataSource,
                   public ui::TableViewDelegate {
    using Shown = ShownPagedList<Record, Page, ui::TableView, ui::TableViewCell>;

  public:
    using typename Shown::Cells;
    using Row = std::function<void(const Record& record, int row)>;
    // What the screen says about its rows: `cell` is the one thing it must give.
    struct Rows {
        Cells cell{};
        // Every row this high; none: the table's row height, or `height`'s of each record.
        std::optional<double> rowHeight{};
        std::function<double(const Record& record)> height{};
        // A tap on the row, once the row is deselected again (unless `keepSelection`: a row
        // that stays selected, or marked while editing with multiple selection).
        Row select{};
        bool keepSelection = false;
        // A marked row unmarked, while editing with multiple selection.
        Row deselect{};
        // Rows that can be deleted (by a swipe, or in editing): whether they can be now, the
        // delete button's title (none: the platform's) and what deleting the record does.
        std::function<bool()> deletable{};
        std::optional<std::string> deleteTitle{};
        std::function<void(const Record& record)> remove{};
    };

    using Shown::Shown;

    // The list's table over `frame`, added to `parent`, answered from the records by `rows` and
    // paged by `request` (PagedList::attach).
    template <class Screen>
    std::shared_ptr<ui::TableView> makeTable(Screen& screen, ui::View& parent,
                                             const ui::Rect& frame, Rows rows,
                                             std::function<void(Page)> request) {
        rows_ = std::move(rows);
        auto table = makeListTable(screen.shared_from_this(), this, frame);
        if (rows_.rowHeight) {
            table->setRowHeight(*rows_.rowHeight);
        }
        this->show(screen, parent, table, rows_.cell, std::move(request));
        return table;
    }

    int numberOfRowsInSection(ui::TableView&, int) override {
        return static_cast<int>(this->size());
    }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             ui::IndexPath indexPath) override {
        return rows_.cell.make(table, indexPath, this->at(indexPath.row));
    }
    std::optional<double> heightForRowAtIndexPath(ui::TableView&,
                                                  ui::IndexPath indexPath) override {
        if (!rows_.height) {
            return std::nullopt;
        }
        return rows_.height(this->at(indexPath.row));
    }
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override {
        if (!rows_.keepSelection) {
            table.deselectRowAtIndexPath(indexPath, true);
        }
        if (rows_.select) {
            rows_.select(this->at(indexPath.row), indexPath.row);
        }
    }
    void didDeselectRowAtIndexPath(ui::TableView&, ui::IndexPath indexPath) override {
        if (rows_.deselect) {
            rows_.deselect(this->at(indexPath.row), indexPath.row);
        }
    }
    bool canEditRowAtIndexPath(ui::TableView&, ui::IndexPath) override {
        return rows_.remove && (!rows_.deletable || rows_.deletable());
    }
    std::string titleForDeleteConfirmationButtonForRowAtIndexPath(
        ui::TableView& table, ui::IndexPath indexPath) override {
        if (rows_.deleteTitle) {
            return *rows_.deleteTitle;
        }
        return ui::TableViewDelegate::titleForDeleteConfirmationButtonForRowAtIndexPath(table,
                                                                                        indexPath);
    }
    void commitEditingStyle(ui::TableView& table, ui::TableViewCellEditingStyle style,
                            ui::IndexPath indexPath) override {
        if (style == ui::TableViewCellEditingStyle::Delete &&
            canEditRowAtIndexPath(table, indexPath)) {
            rows_.remove(this->at(indexPath.row));
        }
    }

  private:
    Rows rows_;
};

// A paged list in a grid of one section, an item a record.
template <class Record, class Page = long long>
class PagedGrid : public ShownPagedList<Record, Page, ui::CollectionView, ui::CollectionViewCell>,
                  public ui::CollectionViewDataSource,
                  public ui::CollectionViewDelegate {
    using Shown = ShownPagedList<Record, Page, ui::CollectionView, ui::CollectionViewCell>;

  public:
    using typename Shown::Cells;
    struct Items {
        Cells cell{};
        // A tap on the item.
        std::function<void(const Record& record)> select{};
    };

    using Shown::Shown;

    // The list's grid over `parent`'s bounds in `layout` on `background`, added to `parent`,
    // answered from the records by `items` and paged by `request` (PagedList::attach).
    template <class Screen>
    std::shared_ptr<ui::CollectionView> makeGrid(Screen& screen, ui::View& parent,
                                                 const ui::CollectionViewFlowLayout& layout,
                                                 const ui::Color& background, Items items,
                                                 std::function<void(Page)> request) {
        items_ = std::move(items);
        auto grid =
            makeListGrid(screen.shared_from_this(), this, parent.bounds(), layout, background);
        this->show(screen, parent, grid, items_.cell, std::move(request));
        return grid;
    }

    int numberOfItemsInSection(ui::CollectionView&, int) override {
        return static_cast<int>(this->size());
    }
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(
        ui::CollectionView& grid, ui::IndexPath indexPath) override {
        return items_.cell.make(grid, indexPath, this->at(indexPath.item()));
    }
    void didSelectItemAtIndexPath(ui::CollectionView&, ui::IndexPath indexPath) override {
        if (items_.select) {
            items_.select(this->at(indexPath.item()));
        }
    }

  private:
    Items items_;
};
