#pragma once

#include <memory>
#include <string>

#include "base/AddTitleViewController.h"
#include "base/PagedListView.h"
#include "platform/ui/CollectionView.h"
#include "protocol/Replies.h"

class KeyedButton;

// The "技术流" tab's root: the recommended videos in a two-column grid, one section per skill
// category under a header with a button for all of the category's videos; pull down to load it
// again. Its title switch ("推荐" / "订阅") lays a freshly loaded page over it at every tap.
class SkillRecommendViewController : public AddTitleViewController,
                                     public ui::CollectionViewDataSource,
                                     public ui::CollectionViewDelegate {
  protected:
    SkillRecommendViewController() = default;

  public:
    using Base = AddTitleViewController;
    static constexpr const char* kClassName = "SkillRecommendViewController";
    std::string className() const override { return kClassName; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    // `video::kRecommended`: the groups replace the grid.
    void requeesetData();
    void addTableRefresh();
    // "推荐" lays a new recommended page over this screen, "订阅" a subscribed-uploaders page;
    // the page it covers goes.
    void changeVC(const std::shared_ptr<ui::Button>& button) override;
    // A header's button: the category screen of its category.
    void openMoreVideo(const std::shared_ptr<KeyedButton>& button);

    int numberOfSectionsInCollectionView(ui::CollectionView& collectionView) override;
    int numberOfItemsInSection(ui::CollectionView& collectionView, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(
        ui::CollectionView& collectionView, ui::IndexPath indexPath) override;
    std::shared_ptr<ui::CollectionReusableView> viewForSupplementaryElementOfKind(
        ui::CollectionView& collectionView, const std::string& kind,
        ui::IndexPath indexPath) override;
    std::optional<ui::Size> referenceSizeForHeaderInSection(ui::CollectionView& collectionView,
                                                            int section) override;
    void didSelectItemAtIndexPath(ui::CollectionView& collectionView,
                                  ui::IndexPath indexPath) override;

    const std::shared_ptr<ui::CollectionView>& containerCollectionView() const {
        return containerCollectionView_;
    }
    // The groups: a skill category and its videos.
    const std::vector<protocol::video::CategoryGroup>& videoSourceArray() const {
        return videoSourceArray_.records();
    }
    // The page the title switch shows over this screen, or none.
    const std::shared_ptr<AddTitleViewController>& switchedPage() const { return switchedPage_; }

    // The grids' layout: two items a row, (screen width - 2) / 2 by 180, 3 points between rows.
    static ui::CollectionViewFlowLayout gridLayout();

  private:
    const protocol::video::CategoryGroup& group(int section) const;

    std::shared_ptr<ui::CollectionView> containerCollectionView_;
    // One page, refreshed by pulling down; nothing to pull up.
    PagedList<protocol::video::CategoryGroup> videoSourceArray_{
        {.pullUp = false}, [](const protocol::video::CategoryGroup& group) {
            return std::to_string(group.issue.isuId);
        }};
    std::shared_ptr<AddTitleViewController> switchedPage_;
};
