/*
 * Turns per-piece heights into absolute y positions in one top-to-bottom pass, then answers
 * rectangle, hit-test and visibility queries from those stored positions. The constructor is the
 * only place the Source callbacks are called, so the geometry is a snapshot: a change in the data
 * means building a new TableGeometry. Width is never stored; each query takes it as a parameter,
 * so a change in width needs no rebuild.
 */
#include "platform/ui/TableGeometry.h"

#include <algorithm>

namespace ui {

TableGeometry::TableGeometry(const Source& source) {
    // Running y, starting below the table header view. Each piece starts where the one before
    // ended, so sections abut and rows stay in ascending y order, which rowAt's binary search
    // depends on.
    double y = source.top;
    // A negative section count gives no sections, and end_ then stays at `top`.
    sections_.resize(static_cast<size_t>(std::max(0, source.sections)));
    for (size_t s = 0; s < sections_.size(); ++s) {
        const int index = static_cast<int>(s);
        Section& sec = sections_[s];
        sec.headerY = y;
        sec.headerHeight = std::max(0.0, source.headerHeight(index));
        y += sec.headerHeight;
        const int rows = std::max(0, source.rows(index));
        sec.rowY.reserve(static_cast<size_t>(rows));
        sec.rowHeight.reserve(static_cast<size_t>(rows));
        for (int r = 0; r < rows; ++r) {
            // Clamped like every other height. Example: top 50, header 28, rows 44 and 44, footer
            // 0 put the rows at y 78 and 122, the footer at 166 and endY at 166.
            const double h = std::max(0.0, source.rowHeight({index, r}));
            sec.rowY.push_back(y);
            sec.rowHeight.push_back(h);
            y += h;
        }
        sec.footerY = y;
        sec.footerHeight = std::max(0.0, source.footerHeight(index));
        y += sec.footerHeight;
        sec.endY = y;
    }
    end_ = y;
}

const TableGeometry::Section* TableGeometry::section(int index) const {
    // Out-of-range indices give nullptr. The callers below turn that into 0 rows or an empty Rect.
    return index < 0 || index >= numberOfSections() ? nullptr
                                                    : &sections_[static_cast<size_t>(index)];
}

int TableGeometry::numberOfRows(int index) const {
    const auto* s = section(index);
    return s ? static_cast<int>(s->rowY.size()) : 0;
}

Rect TableGeometry::rectForRow(IndexPath ip, double width) const {
    // numberOfRows is 0 for an unknown section, so this check also guarantees that section() is
    // non-null on the next line.
    if (ip.row < 0 || ip.row >= numberOfRows(ip.section)) {
        return {};
    }
    const auto& s = *section(ip.section);
    const auto r = static_cast<size_t>(ip.row);
    return {0, s.rowY[r], width, s.rowHeight[r]};
}

Rect TableGeometry::rectForHeader(int index, double width) const {
    const auto* s = section(index);
    return s ? Rect{0, s->headerY, width, s->headerHeight} : Rect{};
}

Rect TableGeometry::rectForFooter(int index, double width) const {
    const auto* s = section(index);
    return s ? Rect{0, s->footerY, width, s->footerHeight} : Rect{};
}

std::optional<IndexPath> TableGeometry::rowAt(Point p, double width) const {
    if (p.x < 0 || p.x >= width) {
        return std::nullopt;
    }
    for (size_t si = 0; si < sections_.size(); ++si) {
        const auto& s = sections_[si];
        // Because sections are contiguous and ascending, at most one section can contain y.
        // Sections without rows are skipped, because no row can be hit in them.
        if (p.y < s.headerY || p.y >= s.endY || s.rowY.empty()) {
            continue;
        }
        // The row before the first row starting after y is the last row starting at or before y.
        // If that would be before the first row, y lies in the section header. With equal starts,
        // for example a 0-height row and a 44-height row both at y 100, y 120 picks the later row.
        auto it = std::upper_bound(s.rowY.begin(), s.rowY.end(), p.y);
        if (it == s.rowY.begin()) {
            return std::nullopt;
        }
        const auto r = static_cast<size_t>(it - s.rowY.begin() - 1);
        // A y below the last row's bottom lies in the footer, and a point there gives no row.
        if (p.y < s.rowY[r] + s.rowHeight[r]) {
            return IndexPath{static_cast<int>(si), static_cast<int>(r)};
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::vector<std::pair<IndexPath, Rect>> TableGeometry::rowsIn(const Rect& visible) const {
    const auto inView = [&](double y, double h) {
        // Half-open overlap test; pieces of height 0 never count as visible.
        return h > 0 && y < visible.maxY() && y + h > visible.minY();
    };
    std::vector<std::pair<IndexPath, Rect>> out;
    for (size_t si = 0; si < sections_.size(); ++si) {
        const auto& sec = sections_[si];
        // A whole section outside the view is skipped without testing its rows.
        if (!inView(sec.headerY, sec.endY - sec.headerY)) {
            continue;
        }
        for (size_t r = 0; r < sec.rowY.size(); ++r) {
            if (inView(sec.rowY[r], sec.rowHeight[r])) {
                out.push_back({{static_cast<int>(si), static_cast<int>(r)},
                               {0, sec.rowY[r], visible.width(), sec.rowHeight[r]}});
            }
        }
    }
    return out;
}

}  // namespace ui
