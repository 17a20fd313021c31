/*
 * Lays out a sectioned collection as a flow: each section stacks an optional header, lines of
 * items filled greedily and spread from edge to edge, and an optional footer along the scroll
 * direction. computeGeometry stores a frame for every item, header and footer in sections_ and
 * sets the content size, and cellsIn and layoutSupplementaryViews use those frames to find what is
 * in sight. Cells come from the data source and go through the ListView base's reuse, while
 * headers and footers live in visibleViews_, keyed by section and a header flag, and are pooled by
 * kind and reuse identifier.
 */
#include "platform/ui/CollectionView.h"

#include <algorithm>

#include "platform/core/Text.h"
#include "platform/ui/ScreenDescription.h"

namespace ui {

CollectionViewCell::CollectionViewCell(std::string reuseIdentifier, Rect frame)
    : CollectionReusableView(std::move(reuseIdentifier), frame),
      contentView_(ui::make<View>(Rect{{0, 0}, frame.size})) {
    addSubview(contentView_);
}

void CollectionViewCell::setBackgroundView(std::shared_ptr<View> view) {
    if (backgroundView_) {
        backgroundView_->removeFromSuperview();
    }
    backgroundView_ = std::move(view);
    if (backgroundView_) {
        backgroundView_->setFrame(bounds());
        // Index 0 keeps the background below the content view added in the constructor; the
        // previous background is removed first so it does not stay behind.
        insertSubview(backgroundView_, 0);
    }
}

void CollectionViewCell::setFrame(const Rect& frame) {
    View::setFrame(frame);
    // Both subviews follow the cell's bounds on every frame change.
    contentView_->setFrame(bounds());
    if (backgroundView_) {
        backgroundView_->setFrame(bounds());
    }
}

CollectionView::CollectionView(Rect frame, CollectionViewFlowLayout layout)
    : ListView(frame), layout_(layout) {}

CollectionView::~CollectionView() = default;

void CollectionView::setCollectionViewLayout(const CollectionViewFlowLayout& layout) {
    layout_ = layout;
    relayoutIfLoaded();
}

void CollectionView::setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource) {
    dataSource_ = std::move(dataSource);
    // A new data source makes the loaded geometry and views stale, so the view is unloaded rather
    // than just laid out again.
    unload();
}

void CollectionView::setDelegate(std::weak_ptr<CollectionViewDelegate> delegate) {
    delegate_ = delegate;
    // The same object also serves as the scroll view's delegate; it is locked here, so an expired
    // delegate leaves the scroll view with none.
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
    relayoutIfLoaded();
}

// MARK: - Reuse

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCellWithReuseIdentifier(
    const std::string& identifier, IndexPath) {
    return dequeueCell(identifier);
}

void CollectionView::registerSupplementaryView(const std::string& kind,
                                               const std::string& identifier, ViewFactory factory) {
    views_.registerFactory({kind, identifier}, std::move(factory));
}

std::shared_ptr<CollectionReusableView> CollectionView::dequeueReusableSupplementaryViewOfKind(
    const std::string& kind, const std::string& identifier, IndexPath) {
    return views_.dequeue({kind, identifier}, identifier);
}

void CollectionView::enqueueView(std::pair<int, bool> key,
                                 const std::shared_ptr<CollectionReusableView>& view) {
    view->removeFromSuperview();
    // The pair's flag picks the kind, true for header and false for footer; a view with no reuse
    // identifier is removed from the view but never pooled.
    if (!view->reuseIdentifier().empty()) {
        const std::string kind =
            key.second ? kCollectionElementKindSectionHeader : kCollectionElementKindSectionFooter;
        views_.enqueue({kind, view->reuseIdentifier()}, view);
    }
}

void CollectionView::dropVisibleViews() {
    ListView::dropVisibleViews();
    // The map is moved out first so the enqueue loop works on a local map, and clear() puts the
    // moved-from member into a known empty state.
    auto views = std::move(visibleViews_);
    visibleViews_.clear();
    for (auto& [key, view] : views) {
        enqueueView(key, view);
    }
}

// MARK: - Layout

void CollectionView::computeGeometry() {
    auto ds = dataSource();
    auto d = collectionDelegate();
    const bool vertical = layout_.scrollDirection == ScrollDirection::Vertical;
    // Work in (along, across): along the scrolling, across the lines.
    const double acrossTotal = vertical ? bounds().width() : bounds().height();
    // Turns (along, across) back into a rect by swapping for vertical scrolling; for example,
    // vertical scrolling in a 320-wide view makes acrossTotal 320.
    auto rect = [&](double along, double across, double alongSize, double acrossSize) {
        return vertical ? Rect{across, along, acrossSize, alongSize}
                        : Rect{along, across, alongSize, acrossSize};
    };
    // Without a data source there are no sections, so the loop below never uses ds.
    const int count = ds ? std::max(0, ds->numberOfSectionsInCollectionView(*this)) : 0;
    std::vector<SectionLayout> sections(static_cast<size_t>(count));
    double along = 0;
    for (int s = 0; s < count; ++s) {
        SectionLayout& sec = sections[static_cast<size_t>(s)];
        const EdgeInsets inset = layout_.sectionInset;
        const double lineSpacing = layout_.minimumLineSpacing;
        const double itemSpacing = layout_.minimumInteritemSpacing;
        // The delegate may size each header, and without an answer the layout's header size is
        // used; footers always take the layout's size. A header or footer of zero length gets no
        // frame and adds no length.
        const Size header = (d ? d->referenceSizeForHeaderInSection(*this, s) : std::nullopt)
                                .value_or(layout_.headerReferenceSize);
        const Size footer = layout_.footerReferenceSize;
        const double headerAlong = vertical ? header.height : header.width;
        if (headerAlong > 0) {
            sec.header = rect(along, 0, headerAlong, acrossTotal);
        }
        along += headerAlong;
        const double before = vertical ? inset.top : inset.left;
        const double after = vertical ? inset.bottom : inset.right;
        const double acrossStart = vertical ? inset.left : inset.top;
        const double available =
            acrossTotal - (vertical ? inset.left + inset.right : inset.top + inset.bottom);
        along += before;

        const int items = std::max(0, ds->numberOfItemsInSection(*this, s));
        // Every item takes the layout's single item size.
        const std::vector<Size> sizes(static_cast<size_t>(items), layout_.itemSize);
        sec.items.resize(sizes.size());
        size_t first = 0;
        bool firstLine = true;
        while (first < sizes.size()) {
            // Fill one line.
            size_t last = first;
            // The first item of a line is always taken, even when it is wider than the line, and
            // further items join while item plus spacing still fit, with a small tolerance for
            // rounding. Example: available 300, items 90, spacing 10: three items use 290, a
            // fourth would need 390, so each line holds three.
            double used = vertical ? sizes[first].width : sizes[first].height;
            while (last + 1 < sizes.size()) {
                const double next = vertical ? sizes[last + 1].width : sizes[last + 1].height;
                if (used + itemSpacing + next > available + 1e-9) {
                    break;
                }
                used += itemSpacing + next;
                ++last;
            }
            const size_t n = last - first + 1;
            double lineAlong = 0;
            double sum = 0;
            for (size_t i = first; i <= last; ++i) {
                lineAlong = std::max(lineAlong, vertical ? sizes[i].height : sizes[i].width);
                sum += vertical ? sizes[i].width : sizes[i].height;
            }
            // Line spacing goes only between lines, never before the first one.
            if (!firstLine) {
                along += lineSpacing;
            }
            firstLine = false;
            // Leftover width is shared out between the items so a full line reaches both edges: in
            // the example, a sum of 270 leaves 30, a gap of 15, so items start 0, 105 and 210 past
            // the inset. A lone item is centred instead, 105 in.
            const double gap = n > 1 ? (available - sum) / static_cast<double>(n - 1) : 0;
            double across = n > 1 ? acrossStart : acrossStart + (available - sum) / 2;
            for (size_t i = first; i <= last; ++i) {
                const double itemAcross = vertical ? sizes[i].width : sizes[i].height;
                const double itemAlong = vertical ? sizes[i].height : sizes[i].width;
                // Each item is centred along the line, against the line's longest item.
                sec.items[i] =
                    rect(along + (lineAlong - itemAlong) / 2, across, itemAlong, itemAcross);
                // The longest item along the scroll sets how far before the visible edge cellsIn
                // has to start searching.
                sec.longestItem = std::max(sec.longestItem, itemAlong);
                across += itemAcross + gap;
            }
            along += lineAlong;
            first = last + 1;
        }
        along += after;
        const double footerAlong = vertical ? footer.height : footer.width;
        if (footerAlong > 0) {
            sec.footer = rect(along, 0, footerAlong, acrossTotal);
        }
        along += footerAlong;
    }
    sections_ = std::move(sections);
    // The content spans the whole view across, and along it the summed headers, insets, lines and
    // footers.
    setContentSize(vertical ? Size{acrossTotal, along} : Size{along, acrossTotal});
}

std::vector<std::pair<IndexPath, Rect>> CollectionView::cellsIn(const Rect& visible) const {
    std::vector<std::pair<IndexPath, Rect>> out;
    if (!dataSource()) {
        return out;
    }
    // Items start along the scrolling direction in line order: the ones in sight are found by a
    // binary search and a walk through them, so a long list costs no more per screen.
    const bool vertical = layout_.scrollDirection == ScrollDirection::Vertical;
    const auto start = [vertical](const Rect& r) { return vertical ? r.minY() : r.minX(); };
    const double end = vertical ? visible.maxY() : visible.maxX();
    for (size_t s = 0; s < sections_.size(); ++s) {
        const auto& items = sections_[s].items;
        // Starting one longest item before the visible edge catches items that begin before it but
        // reach into it; partition_point relies on items sorted by where they start along the
        // scroll, which line-by-line filling of equal sizes gives.
        const double from = (vertical ? visible.minY() : visible.minX()) - sections_[s].longestItem;
        auto it = std::partition_point(items.begin(), items.end(),
                                       [&](const Rect& item) { return start(item) < from; });
        // The walk stops at the first item starting at or past the visible end, and items before
        // that are kept only if they actually intersect.
        for (; it != items.end() && start(*it) < end; ++it) {
            if (it->intersects(visible)) {
                const auto index = static_cast<int>(it - items.begin());
                out.push_back({{static_cast<int>(s), index}, *it});
            }
        }
    }
    return out;
}

std::shared_ptr<CollectionViewCell> CollectionView::cellFromDataSource(IndexPath ip) {
    auto ds = dataSource();
    return ds ? ds->cellForItemAtIndexPath(*this, ip) : nullptr;
}

void CollectionView::layoutSupplementaryViews(const Rect& visible) {
    // Gives placeSectionViews three callbacks: the stored frame of a section's header or footer,
    // the data source's view for it, and enqueueView to recycle one that leaves sight.
    placeSectionViews<CollectionReusableView>(
        visibleViews_, visible,
        [this](int section, bool header) {
            const auto& s = sections_[static_cast<size_t>(section)];
            return header ? s.header : s.footer;
        },
        [this](int section, bool header) -> std::shared_ptr<CollectionReusableView> {
            auto ds = dataSource();
            return ds ? ds->viewForSupplementaryElementOfKind(
                            *this,
                            header ? kCollectionElementKindSectionHeader
                                   : kCollectionElementKindSectionFooter,
                            {section, 0})
                      : nullptr;
        },
        [this](std::pair<int, bool> key, const std::shared_ptr<CollectionReusableView>& view) {
            enqueueView(key, view);
        });
}

Rect CollectionView::frameForItemAtIndexPath(IndexPath ip) {
    // An index path that contains rejects yields an empty rect.
    if (!contains(ip)) {
        return {};
    }
    return sections_[static_cast<size_t>(ip.section)].items[static_cast<size_t>(ip.row)];
}

Rect CollectionView::frameForSupplementaryElementOfKind(const std::string& kind, int section) {
    ensureLoaded();
    if (section < 0 || section >= sectionCount()) {
        return {};
    }
    const auto& s = sections_[static_cast<size_t>(section)];
    // Any kind other than the header kind gets the footer frame.
    return kind == kCollectionElementKindSectionHeader ? s.header : s.footer;
}

std::optional<IndexPath> CollectionView::indexPathAt(Point p) {
    ensureLoaded();
    // A linear scan in section and item order: the first item containing the point wins, and a
    // point in a gap, a header or a footer gives none.
    for (size_t s = 0; s < sections_.size(); ++s) {
        for (size_t i = 0; i < sections_[s].items.size(); ++i) {
            if (sections_[s].items[i].contains(p)) {
                return IndexPath{static_cast<int>(s), static_cast<int>(i)};
            }
        }
    }
    return std::nullopt;
}

std::shared_ptr<CollectionReusableView> CollectionView::supplementaryViewForElementKind(
    const std::string& kind, int section) const {
    // Only views placed in sight by the last layout are found; any other gives null.
    auto it = visibleViews_.find({section, kind == kCollectionElementKindSectionHeader});
    return it == visibleViews_.end() ? nullptr : it->second;
}

void CollectionView::didSelect(IndexPath ip) {
    if (auto d = collectionDelegate()) {
        d->didSelectItemAtIndexPath(*this, ip);
    }
}

void CollectionView::setFrame(const Rect& frame) {
    // Compared before the base call changes the frame: a pure move keeps the layout, and only a
    // new size lays the lines out again.
    const bool resized = frame.size != this->frame().size;
    ScrollView::setFrame(frame);
    if (resized) {
        relayoutIfLoaded();
    }
}

void CollectionViewCell::describe(ScreenWriter& out, const ScreenPlace& at) const {
    // Off screen a cell writes nothing.
    if (at.onScreen()) {
        out.row(*this, at, "item", isSelected());
    }
}

}  // namespace ui
