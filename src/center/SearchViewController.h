#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/AddTitleViewController.h"
#include "base/BasisViewController.h"
#include "base/ScreenNavigation.h"
#include "platform/core/Json.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "protocol/Replies.h"

// A search result as the list shows and opens it: a post or a video.
struct SearchResult {
    std::string id;     // "artId" or "vId"
    std::string title;  // "artTitle" or "vTitle"
    core::Json isuId;   // a video's category, as sent
};

// The search over videos or posts, presented modally in its own navigation container from a
// tab root's title bar, with the kind of content of the root that opened it. It shows the
// user's search history as the server keeps it, saves each searched keyword there, searches
// (first page only) and opens a result; "清空" empties the history on the server and in the
// local table "tbl_searchhistory".
class SearchViewController : public BasisViewController,
                             public ui::TableViewDataSource,
                             public ui::TableViewDelegate,
                             public ui::TextFieldDelegate {
  public:
    static constexpr const char* kAnalyticsName = "搜索";
    // What a keyword is called where its length is refused.
    static constexpr const char* kKeywordName = "搜索内容";
    static constexpr const char* kHistoryCellIdentifier = "historyCellID";
    static constexpr const char* kResultCellIdentifier = "userSearCellID";
    // The keyword field's tag, by which the driver fills it.
    static constexpr int kFieldTag = 700;

  protected:
    SearchViewController() = default;

  public:
    using Base = BasisViewController;
    static constexpr const char* kClassName = ScreenNavigation::kSearch;
    std::string className() const override { return kClassName; }

    // Runs the callback at once: the opener sets the search's kind in it before showing it.
    void setPushVcSearType(std::function<void()> callback);
    // The kind searched: posts (the `article` operations) for VcType::BBS, videos (the `video`
    // ones) for any other.
    VcType type() const { return type_; }
    void setType(VcType type) { type_ = type; }
    bool searchesPosts() const { return type_ == VcType::BBS; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // "取消": closes the search.
    void cancelEevents();
    // The search shows no back button: "取消" beside the field is the way out.
    std::shared_ptr<ui::View> backControl() const override { return cancelBtn_; }
    // "清空": the local table emptied, then the server's history.
    void cleanAllHistoryEvents();
    // One page of the server's history.
    void loadSearData(long long page);
    // A search for the keyword, with the loading overlay; the results show.
    void searingEvents(long long page, const std::string& keyword);

    // The keyword field's notifications (its own only).
    void loadSearTFChange();
    void loadStartChangeTF();
    void loadEndChangeTF();

    bool textFieldShouldReturn(ui::TextField& textField) override;

    int numberOfRowsInSection(ui::TableView& table, int) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             ui::IndexPath indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;

    const std::shared_ptr<ui::Button>& cancelBtn() const { return cancelBtn_; }
    const std::shared_ptr<ui::TextField>& searTF() const { return searTF_; }
    const std::shared_ptr<ui::TableView>& searHistoryTable() const { return historyTable_; }
    const std::shared_ptr<ui::View>& searHistoryTableHeaderView() const { return historyHeader_; }
    const std::shared_ptr<ui::TableView>& searLenovoTable() const { return resultTable_; }
    const std::vector<std::string>& searHistoryKeyArray() const { return history_; }
    const std::vector<SearchResult>& searResultArray() const { return results_; }

  private:
    // Posts `form` as the operation of the kind searched, `Posts` or `Videos`; `done` takes
    // either's reply.
    template <const protocol::Operation& Posts, const protocol::Operation& Videos, class Done>
    void send(protocol::Request<Posts> form, Done done, bool showHUD = false);
    void showResults(bool results);
    // Ends editing on the screen's view and on the keyword field in the navigation bar.
    void endEditing();

    std::function<void()> pushVcSearType_;
    VcType type_ = VcType::Skill;
    long long pageCount_ = 0;
    long long searingPageCount_ = 0;
    std::shared_ptr<ui::TextField> searTF_;
    std::shared_ptr<ui::Button> cancelBtn_;
    std::shared_ptr<ui::TableView> historyTable_;
    std::shared_ptr<ui::View> historyHeader_;
    std::shared_ptr<ui::TableView> resultTable_;
    std::vector<std::string> history_;
    std::vector<SearchResult> results_;
    std::vector<core::ObserverToken> observers_;
};
