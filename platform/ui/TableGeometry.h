#pragma once

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/IndexPath.h"

namespace ui {

// Where a table's pieces stand, top to bottom: the table header view, then per section its
// header, its rows and its footer, then the table footer view. Made from heights alone; every
// piece is as wide as the table. Index paths outside the sections give empty rectangles.
class TableGeometry {
  public:
    // What the table reads from its data source and delegate. Negative heights count as 0.
    struct Source {
        double top = 0;  // the table header view's height
        int sections = 0;
        std::function<double(int section)> headerHeight;
        std::function<int(int section)> rows;
        std::function<double(IndexPath)> rowHeight;
        std::function<double(int section)> footerHeight;
    };

    TableGeometry() = default;
    explicit TableGeometry(const Source& source);

    int numberOfSections() const { return static_cast<int>(sections_.size()); }
    // 0 outside the sections.
    int numberOfRows(int section) const;
    // Where the last section ends (the table footer view starts).
    double end() const { return end_; }

    Rect rectForRow(IndexPath indexPath, double width) const;
    Rect rectForHeader(int section, double width) const;
    Rect rectForFooter(int section, double width) const;
    std::optional<IndexPath> rowAt(Point point, double width) const;
    // The rows with a part inside `visible`, in order, with their rectangles.
    std::vector<std::pair<IndexPath, Rect>> rowsIn(const Rect& visible) const;

  private:
    struct Section {
        double headerY = 0;
        double headerHeight = 0;
        std::vector<double> rowY;
        std::vector<double> rowHeight;
        double footerY = 0;
        double footerHeight = 0;
        double endY = 0;
    };
    const Section* section(int index) const;

    std::vector<Section> sections_;
    double end_ = 0;
};

}  // namespace ui
