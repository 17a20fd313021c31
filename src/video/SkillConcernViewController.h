#pragma once

#include <cstdint>
#include <memory>

#include "base/AddTitleViewController.h"
#include "base/PagedListView.h"
#include "platform/ui/CollectionView.h"
#include "protocol/Replies.h"

// The "订阅" page of the "技术流" tab: the uploaders the user subscribes to, each with their
// latest video, page by page. It lies over the tab root, which made it; a tap opens the latest
// video on the root's navigation stack.
class SkillConcernViewController : public AddTitleViewController {
  protected:
    SkillConcernViewController() = default;

  public:
    using Base = AddTitleViewController;
    static constexpr const char* kClassName = "SkillConcernViewController";
    std::string className() const override { return kClassName; }

    // The tab root that made the page. Held weakly: the root holds the page.
    std::shared_ptr<AddTitleViewController> rootViewController() const {
        return rootViewController_.lock();
    }
    void setRootViewController(const std::shared_ptr<AddTitleViewController>& root) {
        rootViewController_ = root;
    }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    // `user::kSubscribedUploaders` for page `page`: page 0 replaces the list, later pages add to
    // it.
    void requeesetData(std::int64_t page);
    void addTableRefresh();

    const std::shared_ptr<ui::CollectionView>& concernCollectionView() const {
        return concernCollectionView_;
    }
    const std::vector<protocol::user::Uploader>& dataArray() const { return dataArray_.records(); }
    std::int64_t requestPageCount() const { return dataArray_.pageCount(); }

  private:
    // An uploader's item opens the uploader's latest video.
    void openLatest(const protocol::user::Uploader& uploader);

    std::weak_ptr<AddTitleViewController> rootViewController_;
    std::shared_ptr<ui::CollectionView> concernCollectionView_;
    PagedGrid<protocol::user::Uploader, std::int64_t> dataArray_{
        {}, [](const protocol::user::Uploader& uploader) { return uploader.uId; }};
};
