#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/BasisViewController.h"
#include "base/PagedListView.h"
#include "platform/ui/CollectionView.h"

// All videos of one skill category, page by page, in the grid of the tab root, titled with the
// category's name: pull down for the first page again, pull up for the next.
class MoreVideoViewController : public BasisViewController {
  protected:
    MoreVideoViewController() = default;

  public:
    using Base = BasisViewController;
    static constexpr const char* kClassName = "MoreVideoViewController";
    std::string className() const override { return kClassName; }

    std::int64_t isID() const { return isID_; }
    void setIsID(std::int64_t id) { isID_ = id; }
    const std::string& isName() const { return isName_; }
    void setIsName(std::string name) { isName_ = std::move(name); }
    // The navigation bar shows the category's name.
    std::string title() const override { return isName_; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    // `video::kCategory` for page `page`: page 0 replaces the list, later pages add to it.
    void requestData(std::int64_t page);
    void addTableRefresh();

    const std::shared_ptr<ui::CollectionView>& collectionView() const { return collectionView_; }
    const std::vector<protocol::VideoItem>& videoSourceArray() const {
        return videoSourceArray_.records();
    }
    std::int64_t pageCount() const { return videoSourceArray_.pageCount(); }

  private:
    std::int64_t isID_ = 0;
    std::string isName_;
    std::shared_ptr<ui::CollectionView> collectionView_;
    PagedGrid<protocol::VideoItem, std::int64_t> videoSourceArray_{
        {}, [](const protocol::VideoItem& video) { return video.vId; }};
};
