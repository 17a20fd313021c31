/*
 * Runs the uploaded-videos screen: a paged table of one user's uploads, plus editing, deletion and
 * the way to the upload form on the signed-in user's own list. Whether the list is the user's own
 * is read from uid_ at each use, so setUid has to come before viewDidLoad for the buttons to
 * match. Rows live in rows_, which builds the table, keeps the records and calls requestData for
 * pages. The upload path runs from the action sheet through actionSheetDidDismissWithButtonIndex
 * to the image picker. The picker's delegate callback stores movFilePath_ and, once the picker has
 * closed, presents the form with this screen as its delegate; uploadVideoDone then reloads page 0.
 */
#include "video/UserUploadVideoViewController.h"

#include <algorithm>

#include "base/Pubilc.h"
#include "base/ScreenNavigation.h"
#include "base/ScreenRequest.h"
#include "base/UIViewController+Extension.h"
#include "net/RequestHelper.h"
#include "platform/core/Weak.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "store/UserInfo.h"
#include "video/PlayerVideoViewController.h"
#include "video/VideoModels.h"

std::string UserUploadVideoViewController::title() const {
    return isOwnList() ? kOwnTitle : kOtherTitle;
}

// An empty uid_ means the signed-in user's own list, so setUid with an empty id gives the same
// screen as no setUid at all.
bool UserUploadVideoViewController::isOwnList() const {
    return Pubilc::isNullOrEmpty(uid_);
}

void UserUploadVideoViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();
    setAnalyticsKeyWordsText(kAnalyticsName);
    // On another user's list these buttons are never made, so uploadBtn() and editBtn() return
    // null.
    if (isOwnList()) {
        const double width = ui::Screen::size().width;
        uploadBtn_ = ui::make<ui::Button>(ui::Rect{width - 45, 0, 30, 44});
        uploadBtn_->setImage(ui::Image::named(kUploadIcon));
        uploadBtn_->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Right);
        uploadBtn_->setContentVerticalAlignment(ui::ContentVerticalAlignment::Center);
        // The target is held through weak_from_this(), so the button does not keep the screen
        // alive.
        uploadBtn_->addTarget(
            weak_from_this(), ui::ControlEvent::TouchUpInside,
            core::weakCallback(this, &UserUploadVideoViewController::userClickUplodeVideoEvents));
        editBtn_ = ui::make<ui::Button>(ui::Rect{width - 95, 0, 35, 44});
        editBtn_->setTitle("编辑");
        editBtn_->setTitleColor(ui::Color::black());
        editBtn_->titleLabel()->setFont(ui::Font::system(15));
        editBtn_->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Right);
        editBtn_->addTarget(
            weak_from_this(), ui::ControlEvent::TouchUpInside,
            core::weakCallback(this, &UserUploadVideoViewController::userClickEditEvents));
        navigationItem().setRightBarButtonItems({std::make_shared<ui::BarButtonItem>(uploadBtn_),
                                                 std::make_shared<ui::BarButtonItem>(editBtn_)});
    }

    // rows_ owns the records, and each cell is filled by parseCellData with its record. The last
    // argument is how rows_ asks for page n.
    uploadTable_ = rows_.makeTable(
        *this, *view(), view()->bounds(),
        {.cell = decltype(rows_)::filledBy(&UserUploadVideoTableCell::parseCellData),
         .rowHeight = UserUploadVideoTableCell::kRowHeight,
         .select =
             [this](const UserUploadVideoModel& video, int) {
                 auto player = ui::make<PlayerVideoViewController>();
                 player->setVideoID(video.vId);
                 player->setIsuId(video.vIsuId);
                 // Without a navigation controller the tap builds the player and then drops it.
                 if (auto navigation = navigationController()) {
                     navigation->pushViewController(player, true);
                 }
             },
         .deletable = [this] { return isOwnList(); },
         .deleteTitle = "删除",
         .remove = [this](const UserUploadVideoModel& video) { deleteVideo(video.vId); }},
        [this](std::int64_t page) { requestData(page); });
    uploadTable_->setBackgroundColor(backgroundColor());
    uploadTable_->setTableFooterView(ui::make<ui::View>());
    // The table starts out of edit mode, and the edit button toggles it.
    uploadTable_->setEditing(false);
    // Page 0 alone: no refresh controls.
    rows_.pullDown();
}

void UserUploadVideoViewController::addTableRefresh() {
    rows_.addRefresh();
}

void UserUploadVideoViewController::requestData(std::int64_t page) {
    // Another user's list sends that user's uid with the page fields, while the own list sends an
    // empty one. Only the reply's userVideo array reaches rows_.
    rows_.requestPage<protocol::video::kUserVideos>(
        this, page, PagedListPager::userPageFields(page, isOwnList() ? "" : uid_),
        [](const protocol::video::UserVideos& reply) { return reply.userVideo; });
}

void UserUploadVideoViewController::uploadVideoDone() {
    // Page 0 replaces the whole list, so the list is read again from the start after an upload.
    requestData(0);
}

// ---- deleting

void UserUploadVideoViewController::userClickEditEvents() {
    uploadTable_->setEditing(!uploadTable_->isEditing(), true);
}

void UserUploadVideoViewController::deleteVideo(const std::string& vId) {
    // The ids go as a JSON array turned into a string; here the array holds the single vId.
    screen_request::post<protocol::video::kDeleteUploads>(
        this, {.vIds = Pubilc::willObjectToJSONString(core::Json::array({vId}))},
        [vId](UserUploadVideoViewController& screen, const protocol::NoData&) {
            // The list may have changed while the request was out.
            if (const auto row = screen.rows_.erase(vId)) {
                // erase gives the row where vId stands when the reply arrives, e.g. row 1 for b in
                // [a, b, c]. If the id is gone already, nothing is deleted.
                screen.uploadTable_->deleteRowsAtIndexPaths({ui::IndexPath::forRow(*row, 0)},
                                                            ui::TableViewRowAnimation::Bottom);
            }
        },
        false);
}

// ---- uploading

void UserUploadVideoViewController::userClickUplodeVideoEvents() {
    auto sheet = ui::make<ui::AlertController>("上传视频", std::nullopt,
                                               ui::AlertControllerStyle::ActionSheet);
    // Each action gets its own callback, wrapped by weakCallback, that passes its button on to
    // actionSheetDidDismissWithButtonIndex.
    const auto answer = [this](SheetButton button) {
        return core::weakCallback(this, [button](UserUploadVideoViewController& screen) {
            screen.actionSheetDidDismissWithButtonIndex(button);
        });
    };
    // No camera, no offer of one.
    if (svc::ImagePickerController::isSourceTypeAvailable(
            svc::ImagePickerController::SourceType::Camera)) {
        sheet->addAction(ui::AlertAction::make("拍摄新视频", ui::AlertActionStyle::Default,
                                               answer(SheetButton::RecordMovie)));
    }
    sheet->addAction(ui::AlertAction::make("本地视频", ui::AlertActionStyle::Default,
                                           answer(SheetButton::LocalMovie)));
    // This is checked when the sheet is built, so a draft saved later shows up on the next tap.
    if (UserFillInVideoMessageViewController::hasDraft()) {
        sheet->addAction(ui::AlertAction::make(kResumeDraft, ui::AlertActionStyle::Default,
                                               answer(SheetButton::ResumeDraft)));
    }
    sheet->addAction(
        ui::AlertAction::make("取消", ui::AlertActionStyle::Cancel, answer(SheetButton::Cancel)));
    presentViewController(sheet, true);
}

void UserUploadVideoViewController::actionSheetDidDismissWithButtonIndex(SheetButton button) {
    if (button == SheetButton::Cancel) {
        return;
    }
    if (button == SheetButton::ResumeDraft) {
        // With no draft form, no screen is shown and the choice ends silently.
        if (auto form = UserFillInVideoMessageViewController::fromDraft()) {
            presentForm(form);
        }
        return;
    }
    // Only RecordMovie and LocalMovie reach this point. A Restricted or Denied status stops both
    // with an alert; other statuses go on.
    const auto status = svc::Camera::shared().authorizationStatus();
    if (status == svc::Camera::Authorization::Restricted ||
        status == svc::Camera::Authorization::Denied) {
        auto alert = ui::make<ui::AlertController>("提示", kCameraRefused);
        alert->addAction(ui::AlertAction::make("确定"));
        presentViewController(alert, true);
        return;
    }
    using Source = svc::ImagePickerController::SourceType;
    const Source source =
        button == SheetButton::RecordMovie ? Source::Camera : Source::PhotoLibrary;
    // An unavailable source ends the choice without a message.
    if (!svc::ImagePickerController::isSourceTypeAvailable(source)) {
        return;
    }
    auto picker = ui::make<svc::ImagePickerController>();
    picker->setSourceType(source);
    picker->setMediaTypes({svc::PickedMedia::kMovie});
    picker->setAllowsEditing(true);
    // Aliasing constructor: the pointer shares the screen's ownership while pointing at its
    // delegate base, so no separate owner of the screen is made.
    picker->setDelegate(
        std::shared_ptr<svc::ImagePickerControllerDelegate>(shared_from_this(), this));
    presentViewController(picker, true);
}

void UserUploadVideoViewController::imagePickerControllerDidFinishPickingMediaWithInfo(
    svc::ImagePickerController& picker, const svc::PickedMedia& info) {
    // Only a movie result updates movFilePath_, and the picker offers movies alone.
    if (info.mediaType == svc::PickedMedia::kMovie) {
        if (!UserFillInVideoMessageViewController::isMovie(info.mediaURL.string())) {
            // Refused while the picker is still open: another file can be picked at once.
            std::error_code error;
            // The error_code overload reports a failed removal in error instead of throwing.
            std::filesystem::remove(info.mediaURL, error);
            createAlertforMessage(*this, UserFillInVideoMessageViewController::kNotAMovie);
            return;
        }
        movFilePath_ = info.mediaURL.string();
    }
    // The form comes once the picker has gone: this screen presents one screen at a time.
    picker.dismissViewController(
        true, core::weakCallback(this, [](UserUploadVideoViewController& screen) {
            // With no accepted movie path, no form is shown.
            if (screen.movFilePath_.empty()) {
                return;
            }
            auto form = ui::make<UserFillInVideoMessageViewController>();
            // Handed over directly: no shared setting in between that another movie could replace.
            form->setLocalVideoPath(screen.movFilePath_);
            screen.presentForm(form);
        }));
}

void UserUploadVideoViewController::presentForm(
    const std::shared_ptr<UserFillInVideoMessageViewController>& form) {
    // This is the same kind of aliasing pointer as the picker's delegate, and through it the form
    // reaches uploadVideoDone.
    form->setDelegate(std::shared_ptr<FillInVideoDelegate>(shared_from_this(), this));
    // The form is shown inside its own navigation stack.
    presentViewController(ScreenNavigation::makeNavigation(form), true);
}
