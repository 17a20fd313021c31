#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/BasisViewController.h"
#include "base/ScreenNavigation.h"
#include "center/UserTableHeaderView.h"
#include "platform/core/Json.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "protocol/Replies.h"

// Another user's public centre, opened with that user's id: the header with the user's counts
// and tags and a back button, a menu of that user's posts, comments and videos, and a button
// to follow the user.
class OtherUserCenterViewController : public BasisViewController,
                                      public ui::TableViewDataSource,
                                      public ui::TableViewDelegate {
  public:
    static constexpr const char* kAnalyticsName = "别人的个人中心";
    static constexpr const char* kFollow = "+ 追随";
    static constexpr const char* kFollowed = "追随成功!";

  protected:
    OtherUserCenterViewController() = default;

  public:
    using Base = BasisViewController;
    static constexpr const char* kClassName = ScreenNavigation::kOtherUserCenter;
    std::string className() const override { return kClassName; }

    // The user whose centre this is; set before the screen is shown.
    const std::string& useriD() const { return useriD_; }
    void setUseriD(std::string userId) { useriD_ = std::move(userId); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // The header's own back button: the navigation bar is hidden here.
    std::shared_ptr<ui::View> backControl() const override {
        return header_ ? header_->popBtn() : nullptr;
    }

    // The user's centre record, with the overlay; on 200 a new header with the user's tags.
    void requestData();
    void addViewForTableHeaderView(const std::vector<std::string>& tags);
    // The header from the centre record held.
    void loadTableHeaderSource();
    void lookConcern();
    void lookStar();
    void lookZhuiS();
    // The follow button: `user::kFollowUser`; "追随成功!" on 200, nothing else changes.
    void userZhuisuserEvents();
    void popViewController();

    int numberOfRowsInSection(ui::TableView&, int) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             ui::IndexPath indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;

    const protocol::user::CentreInfo& response() const { return response_; }
    const std::shared_ptr<UserTableHeaderView>& tableHeaderView() const { return header_; }
    const std::shared_ptr<ui::TableView>& userCenterTable() const { return table_; }
    const std::shared_ptr<ui::View>& fooderView() const { return fooderView_; }
    const std::shared_ptr<ui::Button>& zhuisBtn() const { return zhuisBtn_; }
    // Three MenuRowInfo rows.
    const std::vector<core::Json>& userTableDataSoure();

  private:
    std::string useriD_;
    protocol::user::CentreInfo response_;
    std::shared_ptr<UserTableHeaderView> header_;
    std::shared_ptr<ui::TableView> table_;
    std::shared_ptr<ui::View> fooderView_;
    std::shared_ptr<ui::Button> zhuisBtn_;
    std::vector<core::Json> menu_;
    // The stack whose bar this screen hid: popped, the screen has left it before it disappears.
    std::weak_ptr<ui::NavigationController> barOwner_;
};
