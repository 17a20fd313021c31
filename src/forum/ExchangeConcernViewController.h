#pragma once

#include <memory>
#include <string>

#include "base/AddTitleViewController.h"
#include "forum/PostList.h"
#include "platform/ui/TableView.h"

// The posts the signed-in user follows, page by page, laid over the forum's root by its title
// switch. Un-following a post here takes it off the list.
class ExchangeConcernViewController : public AddTitleViewController {
  protected:
    ExchangeConcernViewController() = default;

  public:
    using Base = AddTitleViewController;
    static constexpr const char* kClassName = "ExchangeConcernViewController";
    std::string className() const override { return kClassName; }

    void viewDidLoad() override;

    // One page (`article::kFollowed`) without the overlay; the refresh controls end as soon as
    // it is sent.
    void requeesetData(unsigned page);
    void addTableRefresh();

    void clickStarEvents(const std::string& bbsID);
    void clickCommentEvents(const std::string& bbsID, const std::string& bbsTitle);
    void clickConcernEvents(const std::string& bbsID, const std::string& bbsUID);
    void clickNewBBSEvents();

    const std::shared_ptr<ui::TableView>& BBSConcernTable() const { return table_; }
    const forum::PostRecords& DataArray() const { return DataArray_.records(); }
    unsigned requestPageCount() const { return DataArray_.pageCount(); }

  private:
    std::shared_ptr<ui::TableView> table_;
    forum::PostPages<unsigned> DataArray_;
    std::shared_ptr<ui::Button> writeButton_;
};
