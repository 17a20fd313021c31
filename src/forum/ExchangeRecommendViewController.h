#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/AddTitleViewController.h"
#include "forum/ExchangeHomeDetailViewController.h"
#include "forum/PostList.h"
#include "platform/core/Json.h"
#include "platform/services/BannerCarousel.h"
#include "platform/ui/TableView.h"
#include "store/Notifications.h"

// The "机械圈" tab's root: the recommended posts page by page under a banner of featured pages,
// with the title switch "推荐" / "关注" that lays a fresh recommended or followed page over the
// root. Stars and follows are made in the rows; a row or its comment button opens the post.
class ExchangeRecommendViewController : public AddTitleViewController,
                                        public svc::BannerCarouselDelegate,
                                        public BBSDetailDelegate {
  public:
    // Posted when the recommended list should load again from its first page.
    static constexpr const char* kRefreshTableBbs = notifications::kRefreshTableBbs;
    // Posted after a follow: the personal centre reloads its counts.
    static constexpr const char* kRequestUserCenterData = notifications::kRequestUserCenterData;
    // The banner's height and the carousel's frame inside it.
    static constexpr double kBannerHeight = 158;

  protected:
    ExchangeRecommendViewController() = default;

  public:
    using Base = AddTitleViewController;
    static constexpr const char* kClassName = "ExchangeRecommendViewController";
    std::string className() const override { return kClassName; }

    void viewDidLoad() override;

    // The first page, with the loading overlay.
    void requestData();
    // One page without the overlay; the refresh controls end as soon as it is sent.
    void requeesetData(unsigned page);
    // The banner over the list, and its entries (`manage::kBanner`).
    void setTableforView();
    void setTableforViewData();
    void addTableRefresh();
    // The observer of "refreshTable_bbs": the pull-down refresh begins. A root covered by a page
    // of the title switch leaves it to that page.
    void refreshTable();

    // The row buttons' actions.
    void clickStarEvents(const std::string& bbsID);
    void clickCommentEvents(const std::string& bbsID, const std::string& bbsTitle, int row);
    void clickConcernEvents(const std::string& bbsID, const std::string& bbsUID);
    // The write button: opens the composer.
    void clickNewBBSEvents();

    // The title switch: a new followed (102) or recommended (101) page over the root, in place
    // of the page shown before.
    void changeVC(const std::shared_ptr<ui::Button>& button) override;

    // BBSDetailDelegate: the detail opened from a row changed its post.
    void operationStarSuccess(bool alreadyStarred, const std::string& artStarCount,
                              const std::string& bbsID) override;
    void operationConcernSuccess(bool artIsFocused, const std::string& bbsID) override;

    // BannerCarouselDelegate: a banner entry opens its page.
    void cycleScrollViewDidSelectItemAtIndex(svc::BannerCarousel& carousel, int index) override;

    const std::shared_ptr<ui::TableView>& BBSTable() const { return table_; }
    const forum::PostRecords& tableDataArray() const { return tableDataArray_.records(); }
    unsigned requestPageCount() const { return tableDataArray_.pageCount(); }
    const std::vector<protocol::manage::BannerImage>& imagesURLStrings() const {
        return imagesURLStrings_;
    }
    const std::shared_ptr<svc::BannerCarousel>& cycleScrollView() const { return cycleScrollView_; }
    const std::shared_ptr<ui::Button>& writeButton() const { return writeButton_; }
    // The page the title switch laid over this root, if any.
    const std::shared_ptr<ui::ViewController>& page() const { return page_; }

  private:
    void sendPage(unsigned page, bool showHUD);
    void showPage(std::shared_ptr<ui::ViewController> page);

    std::shared_ptr<ui::TableView> table_;
    forum::PostPages<unsigned> tableDataArray_;
    std::vector<protocol::manage::BannerImage> imagesURLStrings_;
    std::shared_ptr<svc::BannerCarousel> cycleScrollView_;
    std::shared_ptr<ui::Button> writeButton_;
    std::shared_ptr<ui::ViewController> page_;
};

// A button that opens the composer, over the bottom right of a post list.
std::shared_ptr<ui::Button> makeWriteButton(ui::View& list);
