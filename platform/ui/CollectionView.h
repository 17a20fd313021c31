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
#include "platform/ui/ReuseQueue.h"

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
    virtual int numberOfSectionsInCollectionView(CollectionView&) { return 1; }
    virtual int numberOfItemsInSection(CollectionView& collectionView, int section) = 0;
    virtual std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(
        CollectionView& collectionView, IndexPath indexPath) = 0;
    // Section headers and footers (kind kCollectionElementKindSectionHeader or ...Footer),
    // asked for when the layout gives them a size.
    virtual std::shared_ptr<CollectionReusableView> viewForSupplementaryElementOfKind(
        CollectionView&, const std::string&, IndexPath) {
        return nullptr;
    }
};

// The collection's delegate, with the flow layout's question about section headers. Every method
// is optional.
class CollectionViewDelegate : public ScrollViewDelegate {
  public:
    virtual void didSelectItemAtIndexPath(CollectionView&, IndexPath) {}
    // The size of a section's header; none: the layout's headerReferenceSize.
    virtual std::optional<Size> referenceSizeForHeaderInSection(CollectionView&, int) {
        return std::nullopt;
    }
};

enum class ScrollDirection { Vertical, Horizontal };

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

// Items in sections, laid out by a flow layout; the cells, their reuse and the selection (one
// item, by a tap) work as in every ListView. Section headers and footers are supplementary
// views of the data source, reused by kind and identifier.
class CollectionView : public ListView<CollectionViewCell> {
  public:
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
    template <typename Cell>
    void registerClass(const std::string& identifier) {
        registerCell(identifier, [](const std::string& id) { return ui::make<Cell>(id); });
    }
    [[nodiscard]] std::shared_ptr<CollectionViewCell> dequeueReusableCellWithReuseIdentifier(
        const std::string& identifier, IndexPath indexPath);
    void registerSupplementaryView(const std::string& kind, const std::string& identifier,
                                   ViewFactory factory);
    [[nodiscard]] std::shared_ptr<CollectionReusableView> dequeueReusableSupplementaryViewOfKind(
        const std::string& kind, const std::string& identifier, IndexPath indexPath);

    int numberOfItemsInSection(int section) { return numberOfItems(section); }

    // Geometry, in content coordinates.
    Rect frameForItemAtIndexPath(IndexPath indexPath);
    Rect frameForSupplementaryElementOfKind(const std::string& kind, int section);
    std::vector<IndexPath> indexPathsForVisibleItems() const { return visibleIndexPaths(); }
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(IndexPath indexPath) const {
        return visibleCell(indexPath);
    }
    std::shared_ptr<CollectionReusableView> supplementaryViewForElementKind(const std::string& kind,
                                                                            int section) const;

    std::vector<IndexPath> indexPathsForSelectedItems() const {
        return {selection().begin(), selection().end()};
    }

    void setFrame(const Rect& frame) override;

  protected:
    void computeGeometry() override;
    int sectionCount() const override { return static_cast<int>(sections_.size()); }
    int itemCount(int section) const override {
        return static_cast<int>(sections_[static_cast<size_t>(section)].items.size());
    }
    std::vector<std::pair<IndexPath, Rect>> cellsIn(const Rect& visible) const override;
    std::optional<IndexPath> indexPathAt(Point point) override;
    std::shared_ptr<CollectionViewCell> cellFromDataSource(IndexPath indexPath) override;
    void layoutSupplementaryViews(const Rect& visible) override;
    void dropVisibleViews() override;
    void didSelect(IndexPath indexPath) override;

  private:
    struct SectionLayout {
        Rect header;
        Rect footer;
        // In line order: their starts along the scrolling direction never decrease.
        std::vector<Rect> items;
        // The longest item along the scrolling direction.
        double longestItem = 0;
    };
    // Takes a header (key.second) or footer off screen into the reuse queue.
    void enqueueView(std::pair<int, bool> key, const std::shared_ptr<CollectionReusableView>& view);

    CollectionViewFlowLayout layout_;
    std::weak_ptr<CollectionViewDataSource> dataSource_;
    std::weak_ptr<CollectionViewDelegate> delegate_;
    // By (kind, identifier).
    ReuseQueue<std::pair<std::string, std::string>, CollectionReusableView> views_;
    std::vector<SectionLayout> sections_;
    std::map<std::pair<int, bool>, std::shared_ptr<CollectionReusableView>> visibleViews_;
};

}  // namespace ui
