#pragma once

#include <memory>
#include <string>
#include <vector>

#include "account/RegisterAddTagViewController.h"
#include "base/BasisViewController.h"
#include "center/UserTableHeaderView.h"
#include "platform/core/Json.h"
#include "platform/ui/TableView.h"
#include "protocol/Replies.h"

// The "我" tab's root: the signed-in user's own centre. The header shows the stored user with
// the counts and tags the server gives, the counters open the user's relation lists and a menu
// of six rows opens the user's cache, posts, comments, favourites, history and the settings.
// It keeps the stored user up to date from the server: the centre record is merged into it.
class MyPersonalCenterViewController : public BasisViewController,
                                       public ui::TableViewDataSource,
                                       public ui::TableViewDelegate,
                                       public uploadUserTagsDelegate {
  public:
    static constexpr const char* kAnalyticsName = "我的个人中心";

  protected:
    MyPersonalCenterViewController() = default;

  public:
    using Base = BasisViewController;
    static constexpr const char* kClassName = "MyPersonalCenterViewController";
    std::string className() const override { return kClassName; }

    // A new screen of a class the menu's rows name, or none: a row naming another class opens
    // nothing.
    static std::shared_ptr<ui::ViewController> makeMenuScreen(const std::string& className);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // The centre record with the overlay; on 200 a new header with the tags, the record merged
    // into the stored user.
    void requestData();
    // On "requestUserCenterData": the counts again, without the overlay or a new header.
    void reloadUserAction();
    // On "ChangeUserData": the header from the stored user and the counts held.
    void loadTableHeaderSource();
    // A new header for the tags, installed in place of the one before.
    void addViewForTableHeaderView(const std::vector<std::string>& tags);

    // The counters: subscriptions, followed posts and followers.
    void lookConcern();
    void lookStar();
    void lookZhuiS();
    // The tag arrow: the skill-tag picker, to edit the user's tags.
    void uplaodUserTag();
    // The tags saved from the tag picker become the centre's own and the header is rebuilt.
    void uploadSuccessTags(const std::vector<std::string>& tags) override;

    int numberOfSectionsInTableView(ui::TableView&) override;
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             ui::IndexPath indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    std::optional<double> heightForFooterInSection(ui::TableView&, int section) override;
    std::optional<double> heightForHeaderInSection(ui::TableView&, int) override { return 0; }

    const protocol::user::CentreInfo& response() const { return response_; }
    const std::vector<std::string>& userTagsArray() const { return userTagsArray_; }
    const std::shared_ptr<UserTableHeaderView>& tableHeaderView() const { return header_; }
    const std::shared_ptr<ui::TableView>& userCenterTable() const { return table_; }
    // Two sections of MenuRowInfo rows.
    static const std::vector<std::vector<core::Json>>& userTableDataSoure();

  private:
    protocol::user::CentreInfo response_;  // counts "0" until a reply comes
    std::vector<std::string> userTagsArray_;
    std::shared_ptr<UserTableHeaderView> header_;
    std::shared_ptr<ui::TableView> table_;
};
