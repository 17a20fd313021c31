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
        insertSubview(backgroundView_, 0);
    }
}

void CollectionViewCell::setFrame(const Rect& frame) {
    View::setFrame(frame);
    contentView_->setFrame(bounds());
    if (backgroundView_) {
        backgroundView_->setFrame(bounds());
    }
}

CollectionView::CollectionView(Rect frame, CollectionViewFlowLayout layout)
    : ScrollView(frame), layout_(layout) {}

CollectionView::~CollectionView() = default;

void CollectionView::setCollectionViewLayout(const CollectionViewFlowLayout& layout) {
    layout_ = layout;
    if (loaded_) {
        computeLayout();
        layoutVisible();
    }
}

void CollectionView::setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource) {
    dataSource_ = std::move(dataSource);
    dropVisible();
    loaded_ = false;
    setNeedsLayout();
}

void CollectionView::setDelegate(std::weak_ptr<CollectionViewDelegate> delegate) {
    delegate_ = delegate;
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
    if (loaded_) {
        computeLayout();
        layoutVisible();
    }
}

// MARK: - Reuse

void CollectionView::registerCell(const std::string& identifier, CellFactory factory) {
    cells_.registerFactory(identifier, std::move(factory));
}

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCellWithReuseIdentifier(
    const std::string& identifier, IndexPath) {
    return cells_.dequeue(identifier, identifier);
}

void CollectionView::registerSupplementaryView(const std::string& kind,
                                               const std::string& identifier, ViewFactory factory) {
    views_.registerFactory({kind, identifier}, std::move(factory));
}

std::shared_ptr<CollectionReusableView> CollectionView::dequeueReusableSupplementaryViewOfKind(
    const std::string& kind, const std::string& identifier, IndexPath) {
    return views_.dequeue({kind, identifier}, identifier);
}

void CollectionView::enqueue(const std::shared_ptr<CollectionViewCell>& cell) {
    cell->removeFromSuperview();
    cell->setHighlighted(false);
    if (!cell->reuseIdentifier().empty()) {
        cells_.enqueue(cell->reuseIdentifier(), cell);
    }
}

void CollectionView::enqueueView(std::pair<int, bool> key,
                                 const std::shared_ptr<CollectionReusableView>& view) {
    view->removeFromSuperview();
    if (!view->reuseIdentifier().empty()) {
        const std::string kind =
            key.second ? kCollectionElementKindSectionHeader : kCollectionElementKindSectionFooter;
        views_.enqueue({kind, view->reuseIdentifier()}, view);
    }
}

void CollectionView::dropVisible() {
    auto cells = std::move(visible_);
    visible_.clear();
    for (auto& [ip, cell] : cells) {
        enqueue(cell);
    }
    auto views = std::move(visibleViews_);
    visibleViews_.clear();
    for (auto& [key, view] : views) {
        enqueueView(key, view);
    }
}

// MARK: - Layout

void CollectionView::ensureLoaded() {
    if (!loaded_) {
        loaded_ = true;
        computeLayout();
    }
}

void CollectionView::computeLayout() {
    auto ds = dataSource();
    auto d = collectionDelegate();
    const bool vertical = layout_.scrollDirection == ScrollDirection::Vertical;
    // Work in (along, across): along the scrolling, across the lines.
    const double acrossTotal = vertical ? bounds().width() : bounds().height();
    auto rect = [&](double along, double across, double alongSize, double acrossSize) {
        return vertical ? Rect{across, along, acrossSize, alongSize}
                        : Rect{along, across, alongSize, acrossSize};
    };
    const int count = ds ? std::max(0, ds->numberOfSectionsInCollectionView(*this)) : 0;
    std::vector<SectionLayout> sections(static_cast<size_t>(count));
    double along = 0;
    for (int s = 0; s < count; ++s) {
        SectionLayout& sec = sections[static_cast<size_t>(s)];
        const EdgeInsets inset =
            (d ? d->insetForSectionAtIndex(*this, s) : std::nullopt).value_or(layout_.sectionInset);
        const double lineSpacing =
            (d ? d->minimumLineSpacingForSectionAtIndex(*this, s) : std::nullopt)
                .value_or(layout_.minimumLineSpacing);
        const double itemSpacing =
            (d ? d->minimumInteritemSpacingForSectionAtIndex(*this, s) : std::nullopt)
                .value_or(layout_.minimumInteritemSpacing);
        const Size header = (d ? d->referenceSizeForHeaderInSection(*this, s) : std::nullopt)
                                .value_or(layout_.headerReferenceSize);
        const Size footer = (d ? d->referenceSizeForFooterInSection(*this, s) : std::nullopt)
                                .value_or(layout_.footerReferenceSize);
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
        std::vector<Size> sizes;
        sizes.reserve(static_cast<size_t>(items));
        for (int i = 0; i < items; ++i) {
            sizes.push_back((d ? d->sizeForItemAtIndexPath(*this, {s, i}) : std::nullopt)
                                .value_or(layout_.itemSize));
        }
        sec.items.resize(sizes.size());
        size_t first = 0;
        bool firstLine = true;
        while (first < sizes.size()) {
            // Fill one line.
            size_t last = first;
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
            if (!firstLine) {
                along += lineSpacing;
            }
            firstLine = false;
            const double gap = n > 1 ? (available - sum) / static_cast<double>(n - 1) : 0;
            double across = n > 1 ? acrossStart : acrossStart + (available - sum) / 2;
            for (size_t i = first; i <= last; ++i) {
                const double itemAcross = vertical ? sizes[i].width : sizes[i].height;
                const double itemAlong = vertical ? sizes[i].height : sizes[i].width;
                sec.items[i] =
                    rect(along + (lineAlong - itemAlong) / 2, across, itemAlong, itemAcross);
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
    setContentSize(vertical ? Size{acrossTotal, along} : Size{along, acrossTotal});
}

void CollectionView::layoutVisible() {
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
        auto d = collectionDelegate();
        const Rect visible = bounds();
        std::vector<std::pair<IndexPath, Rect>> wanted;
        for (size_t s = 0; ds && s < sections_.size(); ++s) {
            for (size_t i = 0; i < sections_[s].items.size(); ++i) {
                if (sections_[s].items[i].intersects(visible)) {
                    wanted.push_back(
                        {{static_cast<int>(s), static_cast<int>(i)}, sections_[s].items[i]});
                }
            }
        }
        releaseVisibleCellsWhere(
            visible_, [&](IndexPath ip) { return notWanted(wanted, ip); },
            [this](const auto& cell) { enqueue(cell); });
        VisibleCells<CollectionViewCell> next;
        for (const auto& [ip, frame] : wanted) {
            std::shared_ptr<CollectionViewCell> cell;
            if (auto it = visible_.find(ip); it != visible_.end()) {
                cell = it->second;
                visible_.erase(it);
                cell->setFrame(frame);
                next[ip] = cell;
                continue;
            }
            cell = ds->cellForItemAtIndexPath(*this, ip);
            if (!cell) {
                continue;
            }
            cell->setFrame(frame);
            cell->setSelected(selected_.count(ip) > 0);
            if (cell->superviewPointer() != this) {
                addSubview(cell);
            }
            next[ip] = cell;
            if (d) {
                d->willDisplayCell(*this, *cell, ip);
            }
        }
        for (auto& [ip, cell] : visible_) {
            enqueue(cell);
        }
        visible_ = std::move(next);

        std::map<std::pair<int, bool>, std::shared_ptr<CollectionReusableView>> nextViews;
        for (size_t s = 0; ds && s < sections_.size(); ++s) {
            for (bool header : {true, false}) {
                const Rect frame = header ? sections_[s].header : sections_[s].footer;
                if (!frame.intersects(visible)) {
                    continue;
                }
                const std::pair<int, bool> key{static_cast<int>(s), header};
                std::shared_ptr<CollectionReusableView> view;
                if (auto it = visibleViews_.find(key); it != visibleViews_.end()) {
                    view = it->second;
                    visibleViews_.erase(it);
                } else {
                    view = ds->viewForSupplementaryElementOfKind(
                        *this,
                        header ? kCollectionElementKindSectionHeader
                               : kCollectionElementKindSectionFooter,
                        {static_cast<int>(s), 0});
                }
                if (!view) {
                    continue;
                }
                view->setFrame(frame);
                if (view->superviewPointer() != this) {
                    addSubview(view);
                }
                nextViews[key] = view;
            }
        }
        for (auto& [key, view] : visibleViews_) {
            enqueueView(key, view);
        }
        visibleViews_ = std::move(nextViews);
    } while (layoutAgain_ && ++rounds < 4);
    layingOut_ = false;
}

void CollectionView::reloadData() {
    dropVisible();
    selected_.clear();
    loaded_ = true;
    computeLayout();
    layoutVisible();
}

void CollectionView::reloadItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths) {
    for (const auto& ip : indexPaths) {
        releaseVisibleCell(visible_, ip, [this](const auto& cell) { enqueue(cell); });
    }
    computeLayout();
    layoutVisible();
}

void CollectionView::reloadSections(const std::vector<int>& sections) {
    releaseVisibleCellsWhere(
        visible_, [&](IndexPath ip) { return inSections(sections, ip); },
        [this](const auto& cell) { enqueue(cell); });
    computeLayout();
    layoutVisible();
}

void CollectionView::insertItemsAtIndexPaths(const std::vector<IndexPath>&) {
    // Items move: every visible cell is asked for again; the selection stays by position.
    dropVisible();
    computeLayout();
    layoutVisible();
}

void CollectionView::deleteItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths) {
    for (const auto& ip : indexPaths) {
        selected_.erase(ip);
    }
    dropVisible();
    computeLayout();
    layoutVisible();
}

int CollectionView::numberOfSections() {
    ensureLoaded();
    return static_cast<int>(sections_.size());
}

int CollectionView::numberOfItemsInSection(int section) {
    ensureLoaded();
    if (section < 0 || section >= static_cast<int>(sections_.size())) {
        return 0;
    }
    return static_cast<int>(sections_[static_cast<size_t>(section)].items.size());
}

Rect CollectionView::frameForItemAtIndexPath(IndexPath ip) {
    ensureLoaded();
    if (ip.section < 0 || ip.section >= static_cast<int>(sections_.size())) {
        return {};
    }
    const auto& items = sections_[static_cast<size_t>(ip.section)].items;
    if (ip.row < 0 || ip.row >= static_cast<int>(items.size())) {
        return {};
    }
    return items[static_cast<size_t>(ip.row)];
}

Rect CollectionView::frameForSupplementaryElementOfKind(const std::string& kind, int section) {
    ensureLoaded();
    if (section < 0 || section >= static_cast<int>(sections_.size())) {
        return {};
    }
    const auto& s = sections_[static_cast<size_t>(section)];
    return kind == kCollectionElementKindSectionHeader ? s.header : s.footer;
}

std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(Point p) {
    ensureLoaded();
    for (size_t s = 0; s < sections_.size(); ++s) {
        for (size_t i = 0; i < sections_[s].items.size(); ++i) {
            if (sections_[s].items[i].contains(p)) {
                return IndexPath{static_cast<int>(s), static_cast<int>(i)};
            }
        }
    }
    return std::nullopt;
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell& cell) const {
    return indexPathOfVisibleCell(visible_, cell);
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() const {
    return visibleIndexPaths(visible_);
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() const {
    return visibleCellList(visible_);
}

std::shared_ptr<CollectionViewCell> CollectionView::cellForItemAtIndexPath(IndexPath ip) const {
    return visibleCellAt(visible_, ip);
}

std::shared_ptr<CollectionReusableView> CollectionView::supplementaryViewForElementKind(
    const std::string& kind, int section) const {
    auto it = visibleViews_.find({section, kind == kCollectionElementKindSectionHeader});
    return it == visibleViews_.end() ? nullptr : it->second;
}

void CollectionView::scrollToItemAtIndexPath(IndexPath ip, CollectionViewScrollPosition position,
                                             bool animated) {
    const Rect r = frameForItemAtIndexPath(ip);
    if (r.isEmpty()) {
        return;
    }
    Point o = contentOffset();
    const Size size = bounds().size;
    switch (position) {
        case CollectionViewScrollPosition::Top:
            o.y = r.y();
            break;
        case CollectionViewScrollPosition::CenteredVertically:
            o.y = r.midY() - size.height / 2;
            break;
        case CollectionViewScrollPosition::Bottom:
            o.y = r.maxY() - size.height;
            break;
        case CollectionViewScrollPosition::Left:
            o.x = r.x();
            break;
        case CollectionViewScrollPosition::CenteredHorizontally:
            o.x = r.midX() - size.width / 2;
            break;
        case CollectionViewScrollPosition::Right:
            o.x = r.maxX() - size.width;
            break;
        case CollectionViewScrollPosition::None:
            scrollRectToVisible(r, animated);
            return;
    }
    const Point low = minimumContentOffset();
    const Point high = maximumContentOffset();
    o = {std::clamp(o.x, low.x, high.x), std::clamp(o.y, low.y, high.y)};
    if (o != contentOffset()) {
        setContentOffset(o, animated);
    }
}

// MARK: - Selection

std::vector<IndexPath> CollectionView::indexPathsForSelectedItems() const {
    return {selected_.begin(), selected_.end()};
}

void CollectionView::selectItemAtIndexPath(std::optional<IndexPath> ip, bool animated,
                                           CollectionViewScrollPosition position) {
    if (!selectIndexPath(selected_, visible_, ip, allowsMultiple_)) {
        return;
    }
    if (position != CollectionViewScrollPosition::None) {
        scrollToItemAtIndexPath(*ip, position, animated);
    }
}

void CollectionView::deselectItemAtIndexPath(IndexPath ip, bool) {
    deselectIndexPath(selected_, visible_, ip);
}

void CollectionView::tapItemAtIndexPath(IndexPath ip) {
    if (!allowsSelection_ || frameForItemAtIndexPath(ip).isEmpty()) {
        return;
    }
    auto self = weak_from_this().lock();
    auto d = collectionDelegate();
    if (allowsMultiple_ && selected_.count(ip)) {
        if (d && !d->shouldDeselectItemAtIndexPath(*this, ip)) {
            return;
        }
        deselectItemAtIndexPath(ip, false);
        if (d) {
            d->didDeselectItemAtIndexPath(*this, ip);
        }
        return;
    }
    if (d && !d->shouldSelectItemAtIndexPath(*this, ip)) {
        return;
    }
    if (!allowsMultiple_) {
        const auto previous = selected_;
        for (const auto& old : previous) {
            if (old == ip) {
                continue;
            }
            deselectItemAtIndexPath(old, false);
            if (d) {
                d->didDeselectItemAtIndexPath(*this, old);
            }
        }
    }
    selected_.insert(ip);
    if (auto cell = cellForItemAtIndexPath(ip)) {
        cell->setSelected(true);
    }
    if (d) {
        d->didSelectItemAtIndexPath(*this, ip);
    }
}

void CollectionView::setFrame(const Rect& frame) {
    const bool resized = frame.size != this->frame().size;
    ScrollView::setFrame(frame);
    if (resized && loaded_) {
        computeLayout();
        layoutVisible();
    }
}

void CollectionView::layoutSubviews() {
    layoutVisible();
}

void CollectionView::contentOffsetDidChange() {
    if (loaded_) {
        layoutVisible();
    }
}

void CollectionView::touchesBegan(const Touch& touch) {
    touchItem_ = indexPathForItemAtPoint(locationIn(touch));
    if (!touchItem_ || !allowsSelection_) {
        return;
    }
    auto d = collectionDelegate();
    if (!d || d->shouldHighlightItemAtIndexPath(*this, *touchItem_)) {
        if (auto cell = cellForItemAtIndexPath(*touchItem_)) {
            cell->setHighlighted(true);
        }
    }
}

void CollectionView::touchesMoved(const Touch&) {}

void CollectionView::touchesEnded(const Touch& touch) {
    auto item = touchItem_;
    touchItem_.reset();
    if (!item) {
        return;
    }
    if (auto cell = cellForItemAtIndexPath(*item)) {
        cell->setHighlighted(false);
    }
    if (indexPathForItemAtPoint(locationIn(touch)) == item) {
        tapItemAtIndexPath(*item);
    }
}

void CollectionView::touchesCancelled(const Touch&) {
    if (touchItem_) {
        if (auto cell = cellForItemAtIndexPath(*touchItem_)) {
            cell->setHighlighted(false);
        }
    }
    touchItem_.reset();
}

void CollectionViewCell::describe(ScreenWriter& out, const ScreenPlace& at) const {
    if (at.onScreen()) {
        out.row(*this, at, "item", isSelected());
    }
}

void CollectionView::describe(ScreenWriter& out, const ScreenPlace& at) const {
    describeScrolling(out, at, SubviewOrder::Position);
}

}  // namespace ui
