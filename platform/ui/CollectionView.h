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

namespace ui {

class CollectionView;

inline constexpr const char* kCollectionElementKindSectionHeader = "header";
inline constexpr const char* kCollectionElementKindSectionFooter = "footer";

// A view the collection hands out again after it scrolled away (cells, section headers).
class CollectionReusableView : public View {
  protected:
    explicit CollectionReusableView(std::string reuseIdentifier = {}, Rect frame = {})
        : View(frame), reuseIdentifier_(std::move(reuseIdentifier)) {}

  public:
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    virtual void prepareForReuse() {}

  private:
    std::string reuseIdentifier_;
};

// One item. Subclasses build their views in the content view.
class CollectionViewCell : public CollectionReusableView {
  protected:
    explicit CollectionViewCell(std::string reuseIdentifier = {}, Rect frame = {});

  public:
    const std::shared_ptr<View>& contentView() const { return contentView_; }
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected) { selected_ = selected; }
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted) { highlighted_ = highlighted; }
    const std::shared_ptr<View>& backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<View> view);
    const std::shared_ptr<View>& selectedBackgroundView() const { return selectedBackground_; }
    void setSelectedBackgroundView(std::shared_ptr<View> view) {
        selectedBackground_ = std::move(view);
    }
    void setFrame(const Rect& frame) override;
    void describe(ScreenWriter& out, const ScreenPlace& at) const override;

  private:
    std::shared_ptr<View> contentView_;
    std::shared_ptr<View> backgroundView_;
    std::shared_ptr<View> selectedBackground_;
    bool selected_ = false;
    bool highlighted_ = false;
};

class CollectionViewDataSource {
  public:
    virtual ~CollectionViewDataSource() = default;
    virtual int numberOfSectionsInCollectionView(CollectionView& collectionView) {
        (void)collectionView;
        return 1;
    }
    virtual int numberOfItemsInSection(CollectionView& collectionView, int section) = 0;
    virtual std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(
        CollectionView& collectionView, IndexPath indexPath) = 0;
    // Section headers and footers (kind kCollectionElementKindSectionHeader or ...Footer),
    // asked for when the layout gives them a size.
    virtual std::shared_ptr<CollectionReusableView> viewForSupplementaryElementOfKind(
        CollectionView& collectionView, const std::string& kind, IndexPath indexPath) {
        (void)collectionView;
        (void)kind;
        (void)indexPath;
        return nullptr;
    }
};

// The collection's delegate, with the flow layout's questions. Every method is optional; a
// nullopt answer means "use the layout's own value".
class CollectionViewDelegate : public ScrollViewDelegate {
  public:
    virtual bool shouldHighlightItemAtIndexPath(CollectionView& cv, IndexPath ip) {
        (void)cv;
        (void)ip;
        return true;
    }
    virtual bool shouldSelectItemAtIndexPath(CollectionView& cv, IndexPath ip) {
        (void)cv;
        (void)ip;
        return true;
    }
    virtual void didSelectItemAtIndexPath(CollectionView& cv, IndexPath ip) {
        (void)cv;
        (void)ip;
    }
    virtual bool shouldDeselectItemAtIndexPath(CollectionView& cv, IndexPath ip) {
        (void)cv;
        (void)ip;
        return true;
    }
    virtual void didDeselectItemAtIndexPath(CollectionView& cv, IndexPath ip) {
        (void)cv;
        (void)ip;
    }
    virtual void willDisplayCell(CollectionView& cv, CollectionViewCell& cell, IndexPath ip) {
        (void)cv;
        (void)cell;
        (void)ip;
    }
    virtual std::optional<Size> sizeForItemAtIndexPath(CollectionView& cv, IndexPath ip) {
        (void)cv;
        (void)ip;
        return std::nullopt;
    }
    virtual std::optional<EdgeInsets> insetForSectionAtIndex(CollectionView& cv, int section) {
        (void)cv;
        (void)section;
        return std::nullopt;
    }
    virtual std::optional<double> minimumLineSpacingForSectionAtIndex(CollectionView& cv,
                                                                      int section) {
        (void)cv;
        (void)section;
        return std::nullopt;
    }
    virtual std::optional<double> minimumInteritemSpacingForSectionAtIndex(CollectionView& cv,
                                                                           int section) {
        (void)cv;
        (void)section;
        return std::nullopt;
    }
    virtual std::optional<Size> referenceSizeForHeaderInSection(CollectionView& cv, int section) {
        (void)cv;
        (void)section;
        return std::nullopt;
    }
    virtual std::optional<Size> referenceSizeForFooterInSection(CollectionView& cv, int section) {
        (void)cv;
        (void)section;
        return std::nullopt;
    }
};

enum class ScrollDirection { Vertical, Horizontal };
enum class CollectionViewScrollPosition {
    None,
    Top,
    CenteredVertically,
    Bottom,
    Left,
    CenteredHorizontally,
    Right
};

// The flow layout: items flow along lines (rows when scrolling vertically, columns when
// scrolling horizontally) within each section's insets, with at least the interitem spacing
// between items and the line spacing between lines. As on the platform, a line with several
// items spreads them over the whole line, a line with one item centres it, and items smaller
// than their line are centred across it. Headers and footers take their reference size.
struct CollectionViewFlowLayout {
    Size itemSize{50, 50};
    double minimumLineSpacing = 10;
    double minimumInteritemSpacing = 10;
    EdgeInsets sectionInset;
    Size headerReferenceSize;
    Size footerReferenceSize;
    ScrollDirection scrollDirection = ScrollDirection::Vertical;
};

// Items in sections, laid out by a flow layout. Like the table view, it makes cells only for
// the items on screen (as its subviews) and reuses cells by identifier; a tap selects an item.
class CollectionView : public ScrollView {
  public:
    using CellFactory =
        std::function<std::shared_ptr<CollectionViewCell>(const std::string& identifier)>;
    using ViewFactory =
        std::function<std::shared_ptr<CollectionReusableView>(const std::string& identifier)>;

  protected:
    explicit CollectionView(Rect frame = {}, CollectionViewFlowLayout layout = {});

  public:
    ~CollectionView() override;

    const CollectionViewFlowLayout& collectionViewLayout() const { return layout_; }
    void setCollectionViewLayout(const CollectionViewFlowLayout& layout);

    std::shared_ptr<CollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource);
    std::shared_ptr<CollectionViewDelegate> collectionDelegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<CollectionViewDelegate> delegate);

    // Reuse. Cells must be registered; dequeue hands out a queued cell (prepared for reuse) or
    // a new one, and none for an unknown identifier.
    void registerCell(const std::string& identifier, CellFactory factory);
    template <typename Cell>
    void registerClass(const std::string& identifier) {
        registerCell(identifier, [](const std::string& id) { return ui::make<Cell>(id); });
    }
    std::shared_ptr<CollectionViewCell> dequeueReusableCellWithReuseIdentifier(
        const std::string& identifier, IndexPath indexPath);
    void registerSupplementaryView(const std::string& kind, const std::string& identifier,
                                   ViewFactory factory);
    std::shared_ptr<CollectionReusableView> dequeueReusableSupplementaryViewOfKind(
        const std::string& kind, const std::string& identifier, IndexPath indexPath);

    void reloadData();
    void reloadItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths);
    void reloadSections(const std::vector<int>& sections);
    // The data source has changed already; the collection reads it again.
    void insertItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths);
    void deleteItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths);

    int numberOfSections();
    int numberOfItemsInSection(int section);

    // Geometry, in content coordinates.
    Rect frameForItemAtIndexPath(IndexPath indexPath);
    Rect frameForSupplementaryElementOfKind(const std::string& kind, int section);
    std::optional<IndexPath> indexPathForItemAtPoint(Point point);
    std::optional<IndexPath> indexPathForCell(const CollectionViewCell& cell) const;
    std::vector<IndexPath> indexPathsForVisibleItems() const;
    std::vector<std::shared_ptr<CollectionViewCell>> visibleCells() const;
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(IndexPath indexPath) const;
    std::shared_ptr<CollectionReusableView> supplementaryViewForElementKind(const std::string& kind,
                                                                            int section) const;
    void scrollToItemAtIndexPath(IndexPath indexPath, CollectionViewScrollPosition position,
                                 bool animated);

    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
    bool allowsMultipleSelection() const { return allowsMultiple_; }
    void setAllowsMultipleSelection(bool allows) { allowsMultiple_ = allows; }
    std::vector<IndexPath> indexPathsForSelectedItems() const;
    // By code: the delegate is not told.
    void selectItemAtIndexPath(std::optional<IndexPath> indexPath, bool animated,
                               CollectionViewScrollPosition position);
    void deselectItemAtIndexPath(IndexPath indexPath, bool animated);
    // As a tap on the item does it: asks and tells the delegate.
    void tapItemAtIndexPath(IndexPath indexPath);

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
    struct SectionLayout {
        Rect header;
        Rect footer;
        std::vector<Rect> items;
    };
    void ensureLoaded();
    void computeLayout();
    void layoutVisible();
    void enqueue(const std::shared_ptr<CollectionViewCell>& cell);
    // Takes a header (key.second) or footer off screen into the reuse queue.
    void enqueueView(std::pair<int, bool> key, const std::shared_ptr<CollectionReusableView>& view);
    void dropVisible();

    CollectionViewFlowLayout layout_;
    std::weak_ptr<CollectionViewDataSource> dataSource_;
    std::weak_ptr<CollectionViewDelegate> delegate_;
    ReuseQueue<std::string, CollectionViewCell> cells_;
    // By (kind, identifier).
    ReuseQueue<std::pair<std::string, std::string>, CollectionReusableView> views_;

    bool loaded_ = false;
    bool layingOut_ = false;
    bool layoutAgain_ = false;
    std::vector<SectionLayout> sections_;
    VisibleCells<CollectionViewCell> visible_;
    std::map<std::pair<int, bool>, std::shared_ptr<CollectionReusableView>> visibleViews_;

    bool allowsSelection_ = true;
    bool allowsMultiple_ = false;
    std::set<IndexPath> selected_;
    std::optional<IndexPath> touchItem_;
};

}  // namespace ui
