/*
 * A search screen with a keyword field in the navigation bar over two stacked tables: the server's
 * keyword history and the last search's results, one shown at a time by showResults. send chooses,
 * by searchesPosts(), the article or the video form of each request, so loading history, saving,
 * searching and clearing all follow the same kind. Starting to edit the keyword shows the results
 * table, and ending it shows the history. Return checks the keyword's length, saves it on the
 * server and searches from searingPageCount_. A tapped history row searches again, and a tapped
 * result opens a post or video detail.
 */
#include "center/SearchViewController.h"

#include "base/Pubilc.h"
#include "base/UIViewController+Extension.h"
#include "center/CenterLists.h"
#include "center/SearchHistoryInfo.h"
#include "forum/ForumRequest.h"
#include "platform/core/Weak.h"
#include "platform/services/KeyboardManager.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "store/UserInfo.h"

namespace {

constexpr double kRowHeight = 44;
constexpr double kHeaderHeight = 40;

std::shared_ptr<ui::ImageView> accessoryIcon() {
    auto icon = ui::make<ui::ImageView>(ui::Rect{0, 0, 15, 14});
    icon->setImage(ui::Image::named("cellGroupIcon"));
    return icon;
}

}  // namespace

void SearchViewController::setPushVcSearType(std::function<void()> callback) {
    // Run once, not kept: the opener sets the kind searched in it.
    if (callback) {
        callback();
    }
}

void SearchViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();
    searingPageCount_ = 0;
    setAnalyticsKeyWordsText(kAnalyticsName);
    setHiddenBackBtn(true);

    // The title view is the screen width less 15 on each side. The grey box takes width − 95 and
    // the cancel button the 60 after a 5 gap. For width 375: title view 345, box 280, button
    // 285–345, and the text field runs from 20 to 260 inside the box.
    const double width = ui::Screen::size().width;
    auto titleView = ui::make<ui::View>(ui::Rect{15, 2, width - 30, 36});
    const double boxWidth = width - 95;
    auto box = ui::make<ui::View>(ui::Rect{0, 0, boxWidth, 36});
    box->setBackgroundColor(Pubilc::colorWithHexString("ECEFF1"));
    Pubilc::cutRoundView(box, 18);
    titleView->addSubview(box);
    searTF_ = ui::make<ui::TextField>(ui::Rect{20, 0, width - 135, 36});
    searTF_->setTag(kFieldTag);
    searTF_->setPlaceholder("搜索");
    searTF_->setPlaceholderColor(Pubilc::colorWithHexString("B0BEC5"));
    searTF_->setTextColor(ui::Color::black());
    searTF_->setFont(ui::Font::system(15));
    searTF_->setBackgroundColor(ui::Color::clear());
    searTF_->setReturnKeyType(ui::ReturnKeyType::Search);
    const auto self = std::static_pointer_cast<SearchViewController>(shared_from_this());
    // The aliasing constructor gives a pointer to this screen's delegate part that shares
    // ownership with the screen itself. While the field holds that pointer, the screen stays
    // alive.
    searTF_->setDelegate(std::shared_ptr<ui::TextFieldDelegate>(self, this));
    titleView->addSubview(searTF_);
    cancelBtn_ = ui::make<ui::Button>(ui::Rect{boxWidth + 5, 0, 60, 36});
    cancelBtn_->setTitle("取消");
    cancelBtn_->setTitleColor(ui::Color::white());
    cancelBtn_->setBackgroundColor(ui::Color::black());
    cancelBtn_->titleLabel()->setFont(ui::Font::system(15));
    Pubilc::cutRoundView(cancelBtn_, 18);
    cancelBtn_->addTarget(weak_from_this(), ui::ControlEvent::TouchUpInside,
                          core::weakCallback(this, &SearchViewController::cancelEevents));
    titleView->addSubview(cancelBtn_);
    navigationItem().setTitleView(titleView);

    // Only the keyword field's own editing moves the tables: the other fields of the app (a
    // comment bar of a result opened above) are none of this screen's business.
    auto& center = core::NotificationCenter::defaultCenter();
    const void* field = searTF_.get();
    // The registration tokens are kept in observers_ alongside the screen.
    observers_.push_back(center.addObserver(
        ui::kTextFieldTextDidChangeNotification,
        core::weakCallback(this, &SearchViewController::loadSearTFChange), field));
    observers_.push_back(center.addObserver(
        ui::kTextFieldTextDidBeginEditingNotification,
        core::weakCallback(this, &SearchViewController::loadStartChangeTF), field));
    observers_.push_back(center.addObserver(
        ui::kTextFieldTextDidEndEditingNotification,
        core::weakCallback(this, &SearchViewController::loadEndChangeTF), field));

    // Both tables fill the view's bounds and lie on top of each other. Which one shows is decided
    // by showResults.
    historyTable_ = center::makeTable(*this, view()->bounds());
    historyTable_->setBackgroundColor(ui::Color::white());
    historyHeader_ = ui::make<ui::View>(ui::Rect{0, 0, width, kHeaderHeight});
    auto caption = ui::make<ui::Label>(ui::Rect{15, 10, 150, 20});
    caption->setText("搜索历史");
    caption->setFont(ui::Font::system(13));
    caption->setTextColor(Pubilc::colorWithHexString("77909D"));
    historyHeader_->addSubview(caption);
    auto clear = ui::make<ui::Button>(ui::Rect{width - 75, 5, 60, 30});
    clear->setTitle("清空");
    clear->setTitleColor(Pubilc::colorWithHexString("77909D"));
    clear->titleLabel()->setFont(ui::Font::system(13));
    clear->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Right);
    clear->addTarget(weak_from_this(), ui::ControlEvent::TouchUpInside,
                     core::weakCallback(this, &SearchViewController::cleanAllHistoryEvents));
    historyHeader_->addSubview(clear);
    historyTable_->setTableHeaderView(historyHeader_);
    resultTable_ = center::makeTable(*this, view()->bounds());
    resultTable_->setBackgroundColor(ui::Color::white());
    // The same setup goes to both tables: an empty footer view, 44-high rows and single-line
    // separators.
    for (const auto& table : {historyTable_, resultTable_}) {
        table->setTableFooterView(ui::make<ui::View>());
        table->setRowHeight(kRowHeight);
        table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::SingleLine);
        view()->addSubview(table);
    }
    historyTable_->registerClass<ui::TableViewCell>(kHistoryCellIdentifier);
    resultTable_->registerClass<ui::TableViewCell>(kResultCellIdentifier);
    // The history table shows first.
    showResults(false);
}

void SearchViewController::viewWillAppear(bool animated) {
    BasisViewController::viewWillAppear(animated);
    svc::KeyboardManager::shared().setEnable(false);
    // Each appearance reloads the history from page 0, including a return from a detail opened
    // here.
    pageCount_ = 0;
    loadSearData(pageCount_);
}

void SearchViewController::viewWillDisappear(bool animated) {
    BasisViewController::viewWillDisappear(animated);
    svc::KeyboardManager::shared().setEnable(false);
}

void SearchViewController::endEditing() {
    view()->endEditing(true);
    // The keyword field lives in the navigation bar, outside the screen's view.
    if (const auto& titleView = navigationItem().titleView()) {
        titleView->endEditing(true);
    }
}

void SearchViewController::showResults(bool results) {
    resultTable_->setHidden(!results);
    historyTable_->setHidden(results);
}

namespace {

// Post results carry no isuId (nullptr). Video results carry vIsuId, which didSelectRowAtIndexPath
// passes to the video detail.
std::vector<SearchResult> resultsOf(const protocol::article::Found& found) {
    std::vector<SearchResult> results;
    for (const auto& post : found.searchResult) {
        results.push_back({post.artId, post.artTitle, nullptr});
    }
    return results;
}

std::vector<SearchResult> resultsOf(const protocol::video::Found& found) {
    std::vector<SearchResult> results;
    for (const auto& video : found.searchResult) {
        results.push_back({video.vId, video.vTitle, video.vIsuId});
    }
    return results;
}

}  // namespace

template <const protocol::Operation& Posts, const protocol::Operation& Videos, class Done>
void SearchViewController::send(protocol::Request<Posts> form, Done done, bool showHUD) {
    // The post and video operations must take one request form type, checked at compile time, so
    // the same form can go to either.
    static_assert(std::is_same_v<protocol::Request<Posts>, protocol::Request<Videos>>);
    if (searchesPosts()) {
        forum::post<Posts>(this, std::move(form), done, showHUD);
    } else {
        forum::post<Videos>(this, std::move(form), done, showHUD);
    }
}

void SearchViewController::loadSearData(long long page) {
    send<protocol::article::kKeywords, protocol::video::kKeywords>(
        PagedListPager::pageFields(page),
        [](SearchViewController& screen, const protocol::Keywords& reply) {
            // The reply's history replaces history_ whole before the history table reloads.
            screen.history_ = reply.history;
            screen.historyTable_->reloadData();
        });
}

void SearchViewController::searingEvents(long long page, const std::string& keyword) {
    // endEditing comes first. If ending the edit switches to the history table, the
    // showResults(true) after it still leaves the results shown. The old results stay visible
    // until the reply replaces results_.
    endEditing();
    showResults(true);
    send<protocol::article::kSearch, protocol::video::kSearch>(
        {.sechKeyword = keyword, .page = PagedListPager::pageFields(page)},
        [](SearchViewController& screen, const auto& reply) {
            screen.results_ = resultsOf(reply);
            screen.resultTable_->reloadData();
        },
        true);
}

bool SearchViewController::textFieldShouldReturn(ui::TextField& textField) {
    // A field whose Return key is not Search is passed through untouched.
    if (textField.returnKeyType() != ui::ReturnKeyType::Search) {
        return true;
    }
    const std::string keyword = textField.text();
    // Neither saved nor searched: the field keeps the keyword to be shortened.
    if (!checkTextLimit(*this, keyword, kKeywordName, protocol::limits::kSearchKeyword)) {
        return true;
    }
    endEditing();
    // The save's reply is ignored.
    send<protocol::article::kSaveKeyword, protocol::video::kSaveKeyword>(
        {.sechHKeyword = keyword}, [](SearchViewController&, const protocol::NoData&) {});
    // The search goes at once, without waiting for the save.
    searingEvents(searingPageCount_, keyword);
    return true;
}

void SearchViewController::cleanAllHistoryEvents() {
    // A local table that cannot be emptied does not stop the server's history from going.
    SearchHistoryInfo::clearSearchHistory();
    // history_ is emptied only in the server's reply callback, so the history stays on screen
    // until the server answers.
    send<protocol::article::kClearKeywords, protocol::video::kClearKeywords>(
        {}, [](SearchViewController& screen, const protocol::NoData&) {
            screen.history_.clear();
            screen.historyTable_->reloadData();
        });
}

void SearchViewController::cancelEevents() {
    // Editing ends before the screen is dismissed.
    endEditing();
    dismissViewController(true);
}

void SearchViewController::loadSearTFChange() {}

void SearchViewController::loadStartChangeTF() {
    // Starting to edit shows the results table, even when no search has filled it yet.
    showResults(true);
}

void SearchViewController::loadEndChangeTF() {
    // Ending the edit goes back to the history table, unless something, as in searingEvents, shows
    // the results again afterwards.
    showResults(false);
}

void SearchViewController::scrollViewWillBeginDragging(ui::ScrollView& scrollView) {
    // Dragging the results hides the keyboard. Dragging the history does not.
    if (&scrollView == resultTable_.get()) {
        endEditing();
    }
}

int SearchViewController::numberOfRowsInSection(ui::TableView& table, int) {
    // One data source serves both tables, told apart by identity: the history table counts
    // history_, and any other table counts results_.
    return static_cast<int>(&table == historyTable_.get() ? history_.size() : results_.size());
}

std::shared_ptr<ui::TableViewCell> SearchViewController::cellForRowAtIndexPath(
    ui::TableView& table, ui::IndexPath indexPath) {
    // The row indexes history_ or results_ directly. This holds because every change to them is
    // followed by a reload of its table.
    const auto row = static_cast<size_t>(indexPath.row);
    if (&table == historyTable_.get()) {
        auto cell = table.dequeueReusableCellWithIdentifier(kHistoryCellIdentifier);
        cell->imageView()->setImage(ui::Image::named("loadHistoryIcon"));
        cell->setAccessoryView(accessoryIcon());
        cell->textLabel()->setText(history_[row]);
        cell->textLabel()->setFont(ui::Font::system(12));
        cell->textLabel()->setTextColor(Pubilc::colorWithHexString("B0BEC5"));
        return cell;
    }
    auto cell = table.dequeueReusableCellWithIdentifier(kResultCellIdentifier);
    cell->setAccessoryView(accessoryIcon());
    cell->textLabel()->setText(results_[row].title);
    cell->textLabel()->setFont(ui::Font::system(12));
    cell->textLabel()->setTextColor(ui::Color::black());
    return cell;
}

void SearchViewController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
    const auto row = static_cast<size_t>(indexPath.row);
    if (&table == historyTable_.get()) {
        // Searched again as it is: not saved again, the field left as it was.
        return searingEvents(0, history_[row]);
    }
    // Without a navigation controller, a tapped result does nothing beyond the deselect.
    auto navigation = navigationController();
    if (!navigation) {
        return;
    }
    const auto& result = results_[row];
    // Posts open by id and title, and videos by id and isuId. The current searchesPosts() chooses
    // between them, the same test send used for the search.
    const auto detail = searchesPosts() ? center::postDetail(result.id, result.title)
                                        : center::videoDetail(result.id, result.isuId);
    if (detail) {
        navigation->pushViewController(detail, true);
    }
}
