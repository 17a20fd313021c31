#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/BasisViewController.h"
#include "base/PagedListView.h"
#include "center/CenterLists.h"
#include "platform/core/Json.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"
#include "protocol/Replies.h"

// A favourite video: its cover, title, whether the user has watched it and its size.
class UserCollectVideoTableCell : public ui::TableViewCell {
  public:
    static constexpr const char* kReuseIdentifier = "collectVideoCellID";
    static constexpr double kRowHeight = 87;

  protected:
    explicit UserCollectVideoTableCell(
        ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
        std::string reuseIdentifier = kReuseIdentifier);

  public:
    // "已观看" in B0BEC5 or "未观看" in 1194F6; the size as "%.3f".
    void fill(const protocol::video::FavouriteVideo& video);
    void setFrame(const ui::Rect& frame) override;

    const std::shared_ptr<ui::ImageView>& collect_VideoFirstImage() const { return image_; }
    const std::shared_ptr<ui::Label>& collect_VideoDescLabel() const { return title_; }
    const std::shared_ptr<ui::Label>& collect_WatchFlagLabel() const { return watched_; }
    const std::shared_ptr<ui::Label>& collect_VideoSize() const { return size_; }

  private:
    std::shared_ptr<ui::ImageView> image_;
    std::shared_ptr<ui::Label> title_;
    std::shared_ptr<ui::Label> watched_;
    std::shared_ptr<ui::Label> size_;
};

// A row of two lines with a picture: a favourite comment with its post, a history entry, a draft.
class UserCollectBBSTableCell : public ui::TableViewCell {
  public:
    static constexpr double kRowHeight = 51;

  protected:
    explicit UserCollectBBSTableCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
                                     std::string reuseIdentifier = {});

  public:
    void setFrame(const ui::Rect& frame) override;

    const std::shared_ptr<ui::ImageView>& collect_BBSFirstImage() const { return image_; }
    const std::shared_ptr<ui::Label>& collect_BBSTitleLabel() const { return title_; }
    const std::shared_ptr<ui::Label>& collect_BBSDescLabel() const { return desc_; }

  private:
    std::shared_ptr<ui::ImageView> image_;
    std::shared_ptr<ui::Label> title_;
    std::shared_ptr<ui::Label> desc_;
};

// The signed-in user's favourites: the videos ("视频") and the post comments ("评论") on two
// pages side by side, switched by the segments in the navigation bar. A row opens its video or
// post; a swipe (or "编辑") takes it out of the favourites once the server agrees.
class UserCollectViewController
    : public center::TabbedLists<PagedTable<protocol::video::FavouriteVideo>,
                                 PagedTable<protocol::article::CollectedComment>> {
  public:
    static constexpr const char* kAnalyticsName = "我的收藏";
    static constexpr const char* kBBSCellIdentifier = "collectBBSCellID";

  protected:
    UserCollectViewController()
        : TabbedLists(
              {},
              [](const protocol::video::FavouriteVideo& video) { return jsonValueText(video.vId); },
              [](const protocol::article::CollectedComment& comment) {
                  return jsonValueText(comment.artComId);
              }) {}

  public:
    using Base = BasisViewController;
    static constexpr const char* kClassName = "UserCollectViewController";
    std::string className() const override { return kClassName; }

    void viewDidLoad() override;

    void requestVideoData(long long page);
    void requestBBSData(long long page);
    // "编辑": the page shown switches its table's editing; the other page leaves editing.
    void userClickEditEvents();

  private:
    // Takes the entry out of the favourites; its row goes once the server agrees, wherever it
    // stands by then. The id goes to the server as the entry holds it.
    void removeVideo(const core::Json& vId);
    void removeComment(const core::Json& artComId);
    // A row opens its video or its post.
    void open(const std::shared_ptr<ui::ViewController>& detail);
};
