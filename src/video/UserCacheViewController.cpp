/*
 * Shows the download manager's finished and unfinished records in one table, finished first, and
 * lets the user select several to delete. initData copies both lists from DownloadManager each
 * time the screen appears, then reloads. rows_ joins the two lists, and every table callback
 * indexes rows_. Configuring an unfinished row makes this screen the manager's delegate.
 * downloadResponse then attaches per-URL callbacks that update the visible cell or reload
 * everything once that download completes. Edit mode shows the select-all button and the delete
 * bar, and collects the chosen URLs in deleteArray_.
 */
#include "video/UserCacheViewController.h"

#include <algorithm>

#include "base/Pubilc.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Weak.h"
#include "platform/ui/NavigationController.h"
#include "video/PlayerVideoViewController.h"
#include "video/UserCacheTableCell.h"

void UserCacheViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();
    setAnalyticsKeyWordsText(kTitle);
    const double width = ui::Screen::size().width;

    // The edit button sits at the right edge. The select-all button sits to its left and stays
    // hidden until editing. Both targets reach the screen through weak_from_this and weakCallback.
    editBtn_ = textBarButton({width - 50, 0, 35, 44}, "编辑", ui::Color::black());
    editBtn_->addTarget(weak_from_this(), ui::ControlEvent::TouchUpInside,
                        core::weakCallback(this, &UserCacheViewController::userClickEditEvents));
    otherBtn_ =
        textBarButton({width - 120, 0, 60, 44}, "全选", Pubilc::colorWithHexString("FF3344"));
    otherBtn_->setHidden(true);
    otherBtn_->addTarget(weak_from_this(), ui::ControlEvent::TouchUpInside,
                         core::weakCallback(this, &UserCacheViewController::selectAll));
    navigationItem().setRightBarButtonItems({std::make_shared<ui::BarButtonItem>(editBtn_),
                                             std::make_shared<ui::BarButtonItem>(otherBtn_)});

    userCacheTable_ = ui::make<ui::TableView>(view()->bounds());
    userCacheTable_->setBackgroundColor(backgroundColor());
    const auto self = std::static_pointer_cast<UserCacheViewController>(shared_from_this());
    // The aliasing shared_ptr constructor shares ownership of the screen while pointing at its
    // data-source and delegate interfaces.
    userCacheTable_->setDataSource(std::shared_ptr<ui::TableViewDataSource>(self, this));
    userCacheTable_->setDelegate(std::shared_ptr<ui::TableViewDelegate>(self, this));
    // Two identifiers for one cell class, so finished and unfinished rows are reused only among
    // their own layout.
    userCacheTable_->registerClass<UserCacheTableCell>(kFinishedCellID);
    userCacheTable_->registerClass<UserCacheTableCell>(kUnfinishedCellID);
    userCacheTable_->setTableFooterView(ui::make<ui::View>());
    userCacheTable_->setRowHeight(UserCacheTableCell::kRowHeight);
    userCacheTable_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    userCacheTable_->setEditing(false);
    view()->addSubview(userCacheTable_);

    // The delete bar starts hidden. layoutTable places it at the bottom of the view.
    deleteView_ = ui::make<ui::View>(ui::Rect{0, 0, width, kDeleteBarHeight});
    deleteView_->setBackgroundColor(ui::Color::white());
    Pubilc::addRoundView(deleteView_, {1, 5});
    deleteView_->setHidden(true);
    deleteBtn_ = ui::make<ui::Button>(ui::Rect{30, 10, width - 60, 40});
    deleteBtn_->setTitle(kDeleteTitle);
    deleteBtn_->setTitleColor(ui::Color::white());
    deleteBtn_->setBackgroundColor(Pubilc::colorWithHexString("FF3344"));
    Pubilc::cutRoundView(deleteBtn_, 20);
    deleteBtn_->addTarget(weak_from_this(), ui::ControlEvent::TouchUpInside,
                          core::weakCallback(this, &UserCacheViewController::clickDelectEvents));
    deleteView_->addSubview(deleteBtn_);
    view()->addSubview(deleteView_);
}

void UserCacheViewController::viewWillAppear(bool animated) {
    BasisViewController::viewWillAppear(animated);
    // Data is read again at every appearance, so records that changed while another screen was
    // shown are picked up.
    initData();
}

void UserCacheViewController::viewDidLayoutSubviews() {
    BasisViewController::viewDidLayoutSubviews();
    layoutTable();
}

void UserCacheViewController::layoutTable() {
    const ui::Rect bounds = view()->bounds();
    // While editing, the table loses the delete bar's height at the bottom. max keeps a short view
    // from giving a negative height.
    userCacheTable_->setFrame(
        {0, 0, bounds.width(), std::max(0.0, bounds.height() - tableButtomLayoutHeight_)});
    deleteView_->setFrame(
        {0, bounds.height() - kDeleteBarHeight, bounds.width(), kDeleteBarHeight});
}

void UserCacheViewController::initData() {
    auto& engine = DownloadManager::sharedInstance();
    loadIngArray_ = engine.downloadingArray();
    loadArray_ = engine.downloadedArray();
    // Finished records come first. With 2 finished and 3 unfinished, rows 0 to 1 are finished and
    // rows 2 to 4 unfinished.
    rows_ = loadArray_;
    rows_.insert(rows_.end(), loadIngArray_.begin(), loadIngArray_.end());
    userCacheTable_->reloadData();
    // Editing ends once the list is empty, for example after the last record was deleted.
    if (rows_.empty() && userCacheTable_->isEditing()) {
        showEditing(false);
    }
}

// A record counts as finished only if its URL is in loadArray_.
bool UserCacheViewController::isFinished(const std::string& url) const {
    return std::any_of(loadArray_.begin(), loadArray_.end(),
                       [&url](const DownloadModel& model) { return model.url == url; });
}

std::optional<size_t> UserCacheViewController::rowOf(const std::string& url) const {
    const auto it = std::find_if(rows_.begin(), rows_.end(),
                                 [&url](const DownloadModel& model) { return model.url == url; });
    // Gives the index of the first row with this URL, or none.
    return it == rows_.end() ? std::nullopt
                             : std::optional(static_cast<size_t>(it - rows_.begin()));
}

std::shared_ptr<UserCacheTableCell> UserCacheViewController::cellOf(const std::string& url) const {
    const auto row = rowOf(url);
    if (!row) {
        return nullptr;
    }
    // Null when the URL has no row, or its row has no cell on screen. The posted progress updates
    // rely on this.
    return std::dynamic_pointer_cast<UserCacheTableCell>(
        userCacheTable_->cellForRowAtIndexPath(ui::IndexPath::forRow(static_cast<int>(*row), 0)));
}

int UserCacheViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(rows_.size());
}

std::shared_ptr<ui::TableViewCell> UserCacheViewController::cellForRowAtIndexPath(
    ui::TableView& table, ui::IndexPath indexPath) {
    // indexPath.row is taken to be within rows_, as numberOfRowsInSection reported.
    const DownloadModel& record = rows_[static_cast<size_t>(indexPath.row)];
    // By the list the record came from, so that rows deleted above do not shift the layouts.
    const bool finished = isFinished(record.url);
    auto cell = std::static_pointer_cast<UserCacheTableCell>(
        table.dequeueReusableCellWithIdentifier(finished ? kFinishedCellID : kUnfinishedCellID));
    // Exactly one of the two bottom areas shows, chosen by the same test as the identifier.
    cell->downLoadView()->setHidden(!finished);
    cell->downLoadingView()->setHidden(finished);
    cell->setDownloadVideoModel(record);
    if (finished) {
        cell->downLoadWatchFlagLabel()->setText(kNotWatched);
        cell->downLoadWatchFlagLabel()->setTextColor(Pubilc::colorWithHexString("1194F6"));
    } else {
        const auto self = std::static_pointer_cast<UserCacheViewController>(shared_from_this());
        // Each unfinished row that is configured sets this screen as the manager's delegate again.
        DownloadManager::sharedInstance().setDelegate(
            std::shared_ptr<DownloadDelegate>(self, this));
    }
    return cell;
}

void UserCacheViewController::downloadResponse(const DownloadModel& model) {
    const std::string url = model.url;
    // Reports for URLs that are not in this screen's unfinished list are ignored.
    if (std::none_of(loadIngArray_.begin(), loadIngArray_.end(),
                     [&url](const DownloadModel& each) { return each.url == url; })) {
        return;
    }
    // The engine calls these on the main loop, some from inside its own calls (start, pause);
    // each hands its work to a later turn of the loop, where it finds the row the record has
    // then (none once it is off screen or gone).
    const std::weak_ptr<UserCacheViewController> weak =
        std::static_pointer_cast<UserCacheViewController>(shared_from_this());
    // Per-URL callbacks capture the screen weakly, so work posted after the screen is released
    // does nothing.
    DownloadManager::sharedInstance().setCallbacks(
        url,
        [weak, url](double fraction, const std::string&, const std::string&,
                    const std::string& written, const std::string& total) {
            // The strings are copied into the posted closure because the callback's reference
            // parameters do not outlive the call.
            core::RunLoop::main().post([weak, url, fraction, written, total] {
                if (const auto screen = weak.lock()) {
                    if (const auto cell = screen->cellOf(url)) {
                        cell->showProgress(fraction, written, total);
                    }
                }
            });
        },
        [weak](DownloadState state) {
            // Only completion matters. It reloads both lists through initData, which shows the
            // record in whichever list the manager now reports it.
            if (state != DownloadState::Completed) {
                return;
            }
            core::RunLoop::main().post([weak] {
                if (const auto screen = weak.lock()) {
                    screen->initData();
                }
            });
        });
}

void UserCacheViewController::showEditing(bool editing) {
    // The selection is cleared only when the mode actually changes, so asking for the current mode
    // keeps it.
    if (userCacheTable_->isEditing() != editing) {
        userCacheTable_->setEditing(editing, true);
        deleteArray_.clear();
    }
    otherBtn_->setHidden(!editing);
    deleteView_->setHidden(!editing);
    // This height is what layoutTable takes off the table.
    tableButtomLayoutHeight_ = editing ? kDeleteBarHeight : 0;
    layoutTable();
}

void UserCacheViewController::userClickEditEvents() {
    if (rows_.empty()) {
        // Nothing to edit: the bar goes and so does an editing mode the list was left in.
        showEditing(false);
        return;
    }
    // Multiple selection is allowed before edit mode is toggled.
    userCacheTable_->setAllowsMultipleSelectionDuringEditing(true);
    showEditing(!userCacheTable_->isEditing());
}

void UserCacheViewController::selectAll() {
    deleteArray_.clear();
    // Every row is selected in the table. deleteArray_ is then rebuilt from rows_, so each
    // record's URL appears once.
    for (size_t row = 0; row < rows_.size(); ++row) {
        userCacheTable_->selectRowAtIndexPath(ui::IndexPath::forRow(static_cast<int>(row), 0), true,
                                              ui::TableViewScrollPosition::Top);
    }
    for (const auto& record : rows_) {
        deleteArray_.push_back(record.url);
    }
}

void UserCacheViewController::clickDelectEvents() {
    auto& engine = DownloadManager::sharedInstance();
    // Each chosen URL is deleted by the manager and removed from all three lists.
    for (const auto& url : deleteArray_) {
        engine.deleteFile(url);
        const auto matches = [&url](const DownloadModel& model) { return model.url == url; };
        std::erase_if(rows_, matches);
        std::erase_if(loadArray_, matches);
        std::erase_if(loadIngArray_, matches);
    }
    // The screen is still editing here, so userClickEditEvents turns editing off. That also hides
    // the bar and clears deleteArray_, whether rows remain or not.
    userCacheTable_->reloadData();
    userClickEditEvents();
}

void UserCacheViewController::didSelectRowAtIndexPath(ui::TableView& table,
                                                      ui::IndexPath indexPath) {
    const DownloadModel& record = rows_[static_cast<size_t>(indexPath.row)];
    if (table.isEditing()) {
        // The check keeps each URL in deleteArray_ only once.
        if (std::find(deleteArray_.begin(), deleteArray_.end(), record.url) == deleteArray_.end()) {
            deleteArray_.push_back(record.url);
        }
        return;
    }
    auto player = ui::make<PlayerVideoViewController>();
    // Outside editing, a tap plays the record with its video and issue ids.
    player->setVideoID(record.vID);
    player->setIsuId(record.isid);
    if (auto navigation = navigationController()) {
        navigation->pushViewController(player, true);
    }
}

void UserCacheViewController::didDeselectRowAtIndexPath(ui::TableView& table,
                                                        ui::IndexPath indexPath) {
    if (table.isEditing()) {
        // Removes every copy of that URL from deleteArray_.
        std::erase(deleteArray_, rows_[static_cast<size_t>(indexPath.row)].url);
    }
}
