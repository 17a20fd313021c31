/*
 * Turns a picked or recorded movie into an upload. On load the form starts exporting the movie to
 * a fixed MP4 path in the documents folder, and shows a frame of the movie as the cover. When the
 * export ends, its bytes are read into memory and the file is deleted. The send button checks the
 * fields and saves the cover as PNG. It then starts the upload, or leaves sendRequested_ set until
 * exportEnded sees the export done. Every end of a send passes through finishUpload, with
 * uploadTaken or sendFailed adding the outcome. Drafts are written by keepDraft and restored
 * through fromDraft and applyDraft. Each deletion of a movie goes through removeOwnFile.
 */
#include "video/UserFillInVideoMessageViewController.h"

#include <algorithm>
#include <system_error>

#include "base/BasisWebViewController.h"
#include "base/Pubilc.h"
#include "base/UIViewController+Extension.h"
#include "net/RequestHelper.h"
#include "platform/core/Files.h"
#include "platform/core/Paths.h"
#include "platform/core/Text.h"
#include "platform/core/UserDefaults.h"
#include "platform/core/Weak.h"
#include "platform/media/ExportSession.h"
#include "platform/media/FrameImage.h"
#include "platform/media/MovieInfo.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "store/Drafts.h"
#include "store/Notifications.h"
#include "store/UserInfo.h"
#include "video/VideoModels.h"

namespace {

// The longest start of `utf8` of at most `units` UTF-16 units (never half a character).
std::string firstUnits(std::string_view utf8, size_t units) {
    // The cut is made on code points, so a UTF-8 sequence is never split. charactersWithinUtf16
    // counts how many whole code points fit in the unit budget. For example, with "ab" followed by
    // a two-unit emoji and a budget of 3 units, only "ab" fits, so the emoji is dropped whole.
    std::u32string text = ui::toUtf32(utf8);
    text.resize(core::charactersWithinUtf16(text, units));
    return ui::toUtf8(text);
}

// Whether `path` is a file the app made in a folder of its own: the movies the picker copied and
// the documents. No other file is ever removed.
bool isOwnFile(const std::filesystem::path& path) {
    // weakly_canonical resolves "..", "." and symlinks, so a path such as "<documents>/sub/../x"
    // is compared by where it really leads. Any filesystem error counts as not own.
    std::error_code error;
    const auto file = std::filesystem::weakly_canonical(path, error);
    // Only regular files pass. A directory, a missing path or a special file returns false, so the
    // remove below never deletes a folder.
    if (error || !std::filesystem::is_regular_file(file, error)) {
        return false;
    }
    // Only the immediate parent is compared, so a file in a subfolder of the documents folder is
    // not own.
    for (const auto& folder :
         {svc::ImagePickerController::temporaryDirectory(), core::Paths::documents()}) {
        // Each std::filesystem call clears `error` when it succeeds. A failure to resolve the
        // first folder therefore skips only that folder, and the second is still checked.
        const auto own = std::filesystem::weakly_canonical(folder, error);
        if (!error && file.parent_path() == own) {
            return true;
        }
    }
    return false;
}

// Failures are swallowed through the error_code overload, so a missing or locked file neither
// throws nor reports.
void removeOwnFile(const std::filesystem::path& path) {
    if (isOwnFile(path)) {
        std::error_code error;
        std::filesystem::remove(path, error);
    }
}

// What a video draft holds besides its files.
constexpr const char* kDraftTitle = "title";
constexpr const char* kDraftDescription = "description";
constexpr const char* kDraftCategory = "category";
constexpr const char* kDraftCategoryId = "categoryId";
constexpr const char* kDraftMovie = "movie";  // the file's name, its extension kept
// The cover is stored as a file of the draft under this name, not as a field.
constexpr const char* kDraftCover = "cover.png";

// A missing key and a value that is not a string (a number, null) both give an empty string. An
// incomplete draft therefore loads with blank fields instead of throwing.
std::string draftText(const core::Json& fields, const char* key) {
    const auto it = fields.find(key);
    return it != fields.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A label with a system font of the given point size; the callers set alignment and colour
// themselves.
std::shared_ptr<ui::Label> label(const ui::Rect& frame, const std::string& text, double size) {
    auto made = ui::make<ui::Label>(frame, text);
    made->setFont(ui::Font::system(size));
    return made;
}

}  // namespace

// localVideoPath_ is cleared once the server took the movie (uploadTaken) or a draft moved it away
// (keepDraft). Only a path still set here is tried, and removeOwnFile leaves a movie outside the
// app's folders in place.
UserFillInVideoMessageViewController::~UserFillInVideoMessageViewController() {
    // Left without the video taken: the picked movie goes with the form.
    if (!localVideoPath_.empty()) {
        removeOwnFile(localVideoPath_);
    }
}

// Three conditions must all hold: the probe finds a video stream, the duration is positive, and a
// frame can be read at kCoverSeconds. That is the same call and time viewDidLoad uses for the
// cover.
bool UserFillInVideoMessageViewController::isMovie(const std::string& path) {
    const auto info = media::probeMovie(path);
    return info && info->video() && info->duration > 0 &&
           media::copyFrameImage(path, kCoverSeconds).has_value();
}

// Drafts are kept per user id, so after switching accounts the previous user's draft is not
// offered.
bool UserFillInVideoMessageViewController::hasDraft() {
    return drafts::find(drafts::kVideo, UserInfo::shareInstance().uID()).has_value();
}

std::shared_ptr<UserFillInVideoMessageViewController>
UserFillInVideoMessageViewController::fromDraft() {
    const std::string user = UserInfo::shareInstance().uID();
    const auto draft = drafts::find(drafts::kVideo, user);
    if (!draft) {
        return nullptr;
    }
    // Back where the picker leaves movies: from here it is the form's, as a picked one is.
    const auto movie = drafts::moveOut(*draft, draftText(draft->fields, kDraftMovie),
                                       svc::ImagePickerController::temporaryDirectory());
    std::shared_ptr<ui::Image> cover;
    if (const auto file = draft->file(kDraftCover)) {
        cover = ui::Image::contentsOfFile(*file);
    }
    // The draft is discarded before the movie is checked, and the cover has already been read into
    // memory by then. A draft whose movie could not be moved out is dropped too, so hasDraft stops
    // reporting it.
    drafts::discard(drafts::kVideo, user);
    if (!movie) {
        return nullptr;  // a draft whose movie is gone holds nothing to send
    }
    auto form = ui::make<UserFillInVideoMessageViewController>();
    form->setLocalVideoPath(movie->string());
    // The fields and cover are only stored here. The views do not exist until viewDidLoad, which
    // calls applyDraft.
    form->draftFields_ = draft->fields;
    form->draftCover_ = std::move(cover);
    return form;
}

// Clears the picker's whole folder, the export and a hidden ".output.mp4.part" beside it, ignoring
// errors. Called while a form exists, it would delete that form's movie along with the rest.
void UserFillInVideoMessageViewController::removeStaleFiles() {
    std::error_code error;
    std::filesystem::remove_all(svc::ImagePickerController::temporaryDirectory(), error);
    std::filesystem::remove(mp4FilePath(), error);
    std::filesystem::remove(
        mp4FilePath().parent_path() / ("." + std::string(kExportName) + ".part"), error);
}

// One fixed path for every export, so at most one export file exists at a time.
std::filesystem::path UserFillInVideoMessageViewController::mp4FilePath() {
    return core::Paths::documents() / kExportName;
}

void UserFillInVideoMessageViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();
    setAnalyticsKeyWordsText(kAnalyticsName);
    view()->setBackgroundColor(ui::Color::white());
    // All frames below are computed from the screen width.
    const double width = ui::Screen::size().width;

    backBtn_ = ui::make<ui::Button>(ui::Rect{0, 0, 40, 40});
    backBtn_->setImage(ui::Image::named("backItemIcon"));
    backBtn_->setAccessibilityLabel("返回");
    // The negative left inset moves the icon 30 points left inside its 40-point button.
    backBtn_->setContentEdgeInsets({0, -30, 0, 0});
    backBtn_->addTarget(weak_from_this(), ui::ControlEvent::TouchUpInside,
                        core::weakCallback(this, &UserFillInVideoMessageViewController::goBack));
    navigationItem().setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>(backBtn_));

    // Everything a send needs stays above the keyboard: the cover and the title side by side,
    // then the description, its count, the category, the send button and the agreement.
    videoFirstVideoImage_ = ui::make<ui::ImageView>(ui::Rect{15, 10, 128, 80});
    videoFirstVideoImage_->setContentMode(ui::ContentMode::AspectFit);
    videoFirstVideoImage_->setBackgroundColor(Pubilc::colorWithHexString("222630"));
    // A frame of the movie or a picked photo: neither has a name, the label names it on screen.
    videoFirstVideoImage_->setAccessibilityLabel("封面");
    view()->addSubview(videoFirstVideoImage_);
    fiximgBtn_ = ui::make<ui::Button>(ui::Rect{39, 64, 80, 22});
    fiximgBtn_->setTitle("更换封面");
    fiximgBtn_->setTitleColor(ui::Color::white());
    fiximgBtn_->titleLabel()->setFont(ui::Font::system(12));
    fiximgBtn_->addTarget(
        weak_from_this(), ui::ControlEvent::TouchUpInside,
        core::weakCallback(this, &UserFillInVideoMessageViewController::fixImageEvents));
    view()->addSubview(fiximgBtn_);

    // On a 375-point screen the title field spans x 153 to 360, leaving the same 15-point right
    // margin as the cover's left margin.
    videoTitleTF_ = ui::make<ui::TextField>(ui::Rect{153, 10, width - 168, 40});
    videoTitleTF_->setTag(kTitleFieldTag);
    videoTitleTF_->setPlaceholder("请输入视频名称");
    videoTitleTF_->setFont(ui::Font::system(15));
    view()->addSubview(videoTitleTF_);
    videoDescTextView_ = ui::make<ui::TextView>(ui::Rect{15, 100, width - 30, 80});
    videoDescTextView_->setTag(kDescriptionTag);
    videoDescTextView_->setFont(ui::Font::system(15));
    videoDescTextView_->setDelegate(
        std::shared_ptr<ui::TextViewDelegate>(shared_from_this(), this));
    view()->addSubview(videoDescTextView_);
    // Starts at the full limit, because the description is empty at this point.
    wordNumberLabel_ = label({width - 75, 180, 60, 18}, std::to_string(kMaxDescriptionUnits), 13);
    wordNumberLabel_->setTextAlignment(ui::TextAlignment::Right);
    wordNumberLabel_->setTextColor(ui::Color::gray());
    view()->addSubview(wordNumberLabel_);

    skillView_ = ui::make<ui::View>(ui::Rect{15, 200, width - 30, 44});
    skillView_->addSubview(label({0, 0, 80, 44}, "视频分类", 15));
    skillTextField_ = ui::make<ui::TextField>(ui::Rect{85, 0, width - 130, 44});
    skillTextField_->setPlaceholder("请选择");
    skillTextField_->setTextAlignment(ui::TextAlignment::Right);
    // The row takes the tap: the field only shows the choice.
    skillTextField_->setUserInteractionEnabled(false);
    skillView_->addSubview(skillTextField_);
    auto skillTap = ui::make<ui::TapGestureRecognizer>();
    skillTap->addTarget(
        weak_from_this(),
        core::weakCallback(this, &UserFillInVideoMessageViewController::selectVideoSkillEvents));
    skillView_->addGestureRecognizer(skillTap);
    view()->addSubview(skillView_);

    uploadBtn_ = ui::make<ui::Button>(ui::Rect{30, 256, width - 60, 50});
    uploadBtn_->setTitle(kSend);
    uploadBtn_->setTitleColor(ui::Color::white());
    uploadBtn_->setBackgroundColor(ui::Color::black());
    uploadBtn_->addTarget(
        weak_from_this(), ui::ControlEvent::TouchUpInside,
        core::weakCallback(this, &UserFillInVideoMessageViewController::uploadVideoEvents));
    view()->addSubview(uploadBtn_);

    // The label is 110 wide, followed by a 4-point gap and the 86-wide button: 200 in all, centred
    // by (width − 200) / 2. On a 375-point screen the line starts at x 87.5.
    pointLabel_ = label({(width - 200) / 2, 318, 110, 22}, "上传即表示同意", 12);
    pointLabel_->setTextAlignment(ui::TextAlignment::Center);
    view()->addSubview(pointLabel_);
    protocolBtn_ = ui::make<ui::Button>(ui::Rect{(width - 200) / 2 + 114, 318, 86, 22});
    protocolBtn_->setTitle("《用户协议》");
    protocolBtn_->setTitleColor(Pubilc::colorWithHexString("1194F6"));
    protocolBtn_->titleLabel()->setFont(ui::Font::system(12));
    protocolBtn_->addTarget(
        weak_from_this(), ui::ControlEvent::TouchUpInside,
        core::weakCallback(this, &UserFillInVideoMessageViewController::pushProtocolVC));
    view()->addSubview(protocolBtn_);

    Pubilc::setBorderRaidus(10, 1, ui::Color::white(), fiximgBtn_);
    Pubilc::setBorderRaidus(0, 0.5, ui::Color::black(), pointLabel_);
    Pubilc::cutRoundView(uploadBtn_, 25);

    videoFirstVideoImage_->setUserInteractionEnabled(true);
    auto coverTap = ui::make<ui::TapGestureRecognizer>();
    coverTap->addTarget(
        weak_from_this(),
        core::weakCallback(this, &UserFillInVideoMessageViewController::openFiximageBtn));
    videoFirstVideoImage_->addGestureRecognizer(coverTap);

    // A forced sign-out saves the form's work as a draft through keepDraft.
    forcedSignOut_ = core::NotificationCenter::defaultCenter().addObserver(
        notifications::kForcedSignOut,
        core::weakCallback(this, &UserFillInVideoMessageViewController::keepDraft));

    // Order: the export starts from the picked path, then the movie's frame becomes the cover.
    // applyDraft runs last, so a draft's own cover replaces that frame.
    encodeToMP4(localVideoPath_);
    videoFirstVideoImage_->setImage(thumbnailImageForVideo(localVideoPath_, kCoverSeconds));
    applyDraft();
}

// Runs once per draft; a form without draft fields returns at once.
void UserFillInVideoMessageViewController::applyDraft() {
    if (!draftFields_) {
        return;
    }
    videoTitleTF_->setText(draftText(*draftFields_, kDraftTitle));
    videoDescTextView_->setText(draftText(*draftFields_, kDraftDescription));
    // A stored description longer than the limit is cut first. Example with a 40-unit limit: a
    // 25-unit description leaves the label showing 15. min keeps the size_t subtraction from
    // wrapping.
    textViewDidChange(*videoDescTextView_);
    wordNumberLabel_->setText(std::to_string(
        kMaxDescriptionUnits -
        std::min(core::utf16Length(videoDescTextView_->text()), kMaxDescriptionUnits)));
    // The category is restored only when both a non-empty name and an id are stored, so a stray id
    // alone leaves "请选择" showing.
    const auto id = draftFields_->find(kDraftCategoryId);
    if (const auto name = draftText(*draftFields_, kDraftCategory);
        !name.empty() && id != draftFields_->end()) {
        selectSkill(name, core::integerValue(*id));
    }
    if (draftCover_) {
        videoFirstVideoImage_->setImage(draftCover_);
    }
    // Cleared after use so the form does not keep a second reference to the draft's cover.
    draftFields_.reset();
    draftCover_.reset();
}

void UserFillInVideoMessageViewController::keepDraft() {
    // Without a movie, or before the view has loaded, there is nothing to keep, and no draft is
    // written.
    if (localVideoPath_.empty() || !videoTitleTF_) {
        return;
    }
    const std::filesystem::path movie = localVideoPath_;
    const std::string movieName = std::string(kDraftMovie) + movie.extension().string();
    std::vector<drafts::File> files;
    // A movie in the app's folders is handed over by path. Any other movie is read and stored as
    // bytes, and an unreadable one stops the save.
    if (isOwnFile(movie)) {
        files.push_back({movieName, movie});
    } else if (auto bytes = core::readFile(movie)) {
        // A movie of the person's own stays where it is; the draft keeps a copy.
        files.push_back({movieName, std::move(*bytes)});
    } else {
        return;
    }
    // The cover currently shown, including a photo picked in place of the movie's frame, is stored
    // as PNG.
    if (const auto cover = videoFirstVideoImage_->image()) {
        const auto png = cover->pngData();
        files.push_back({kDraftCover, std::string(png.begin(), png.end())});
    }
    const core::Json fields = {{kDraftTitle, videoTitleTF_->text()},
                               {kDraftDescription, videoDescTextView_->text()},
                               {kDraftCategory, skillTextField_->text()},
                               {kDraftCategoryId, skid_},
                               {kDraftMovie, movieName}};
    drafts::keep(drafts::kVideo, UserInfo::shareInstance().uID(), fields, files);
    // A movie moved into the draft is no longer the form's to remove.
    std::error_code error;
    // This check is how the form learns whether drafts::keep moved the file. If the file is still
    // there, for example because a copy was kept, the path stays the form's to remove.
    if (!std::filesystem::exists(movie, error)) {
        localVideoPath_.clear();
    }
}

void UserFillInVideoMessageViewController::viewWillAppear(bool animated) {
    BasisViewController::viewWillAppear(animated);
    // An empty title gets the keyboard first. A draft or an earlier visit with a title puts the
    // cursor in the description instead.
    if (videoTitleTF_->text().empty()) {
        videoTitleTF_->becomeFirstResponder();
    } else {
        videoDescTextView_->becomeFirstResponder();
    }
}

void UserFillInVideoMessageViewController::viewWillDisappear(bool animated) {
    BasisViewController::viewWillDisappear(animated);
    view()->endEditing(true);
}

void UserFillInVideoMessageViewController::goBack() {
    // Three cases. An upload running keeps going and marks the form as left. A send still waiting
    // for the export is given up. No send just closes.
    if (upload_.isRunning()) {
        // The upload goes on without the screen; how it ends is told, and kept if it failed.
        left_ = true;
    } else if (sendRequested_) {
        finishUpload();  // nothing sent yet: leaving gives up the send
    }
    if (auto navigation = navigationController()) {
        navigation->dismissViewController(true);
    }
}

// ---- the movie

std::shared_ptr<ui::Image> UserFillInVideoMessageViewController::thumbnailImageForVideo(
    const std::string& path, double seconds) {
    // Gives nullptr when no frame can be read, and the image view then keeps no image.
    auto frame = media::copyFrameImage(path, seconds);
    if (!frame) {
        return nullptr;
    }
    return ui::Image::fromPixels(frame->width, frame->height, std::move(frame->rgba));
}

void UserFillInVideoMessageViewController::encodeToMP4(const std::string& path) {
    std::error_code error;
    // Any earlier output is deleted first, so a read in convertFinish can only see this export's
    // file. The state is set before the session starts so that a send tapped meanwhile waits.
    std::filesystem::remove(mp4FilePath(), error);
    exportState_ = ExportState::Exporting;
    exportSession_ = media::ExportSession::create(path, mp4FilePath());
    exportSession_->exportAsynchronously(
        core::weakCallback(this, [](UserFillInVideoMessageViewController& form,
                                    media::ExportSession&) { form.exportEnded(); }));
}

void UserFillInVideoMessageViewController::exportEnded() {
    // A completed export can still end Failed when its file is empty or unreadable (see
    // convertFinish). So the state is tested again after the call, not the session status.
    if (exportSession_->status() == media::ExportSession::Status::Completed) {
        convertFinish();
    } else {
        exportState_ = ExportState::Failed;
    }
    exportSession_.reset();
    // When Done, an upload starts only if a send was tapped while exporting; otherwise it waits
    // for the tap.
    if (exportState_ == ExportState::Done) {
        if (sendRequested_) {
            startUpload();
        }
        return;
    }
    // Said as soon as it is known, while the form is there to pick another movie for.
    finishUpload();
    createAlertforMessage(*this, std::string(kExportFailed));
}

void UserFillInVideoMessageViewController::convertFinish() {
    auto bytes = core::readFile(mp4FilePath());
    // A missing or zero-byte file counts as Failed and leaves videoData_ empty.
    exportState_ = bytes && !bytes->empty() ? ExportState::Done : ExportState::Failed;
    videoData_ = std::move(bytes).value_or(std::string());
    // Kept in memory from here: the export's file is not needed any more.
    removeOwnFile(mp4FilePath());
}

// ---- the form's controls

void UserFillInVideoMessageViewController::pushProtocolVC() {
    auto web = ui::make<BasisWebViewController>();
    // The agreement page's address is appended to the request server's base address.
    web->setWebURL(RequestServerAddress() + "/ds/123/zcsm.html");
    web->setWebTitle("用户协议");
    if (auto navigation = navigationController()) {
        navigation->pushViewController(web, true);
    }
}

void UserFillInVideoMessageViewController::selectVideoSkillEvents() {
    auto picker = ui::make<SelectVideoSkillViewController>();
    // The aliasing constructor shares ownership with the form while pointing at its delegate base.
    // The picker holding it therefore keeps the form alive.
    picker->setDelegate(
        std::shared_ptr<SelectVideoSkillViewControllerDelegate>(shared_from_this(), this));
    if (auto navigation = navigationController()) {
        navigation->pushViewController(picker, true);
    }
}

void UserFillInVideoMessageViewController::selectSkill(const std::optional<std::string>& name,
                                                       long long skillID) {
    // A missing name clears the field, which uploadVideoEvents then refuses as no category.
    skillTextField_->setText(name.value_or(""));
    skid_ = skillID;
}

bool UserFillInVideoMessageViewController::textViewShouldChangeText(ui::TextView& textView,
                                                                    ui::Range range,
                                                                    const std::string& text) {
    if (&textView != videoDescTextView_.get()) {
        return true;
    }
    // The length after the edit is measured in UTF-16 units: the current length, minus the
    // replaced range (clamped to the text), plus the insertion. Example: 38 units and a two-unit
    // emoji typed give 40, accepted with the label at 0. One more letter gives 41 and is refused.
    const std::string& current = textView.text();
    const size_t length =
        core::utf16Length(current) -
        core::utf16Length(ui::substringOf(current, ui::clampedRange(current, range))) +
        core::utf16Length(text);
    // A key typed past the limit is refused; more than one character at once is a paste, which
    // goes in and is cut to the limit once it is in (textViewDidChange).
    if (!text.empty() && length > kMaxDescriptionUnits && ui::characterCount(text) == 1) {
        return false;
    }
    wordNumberLabel_->setText(
        std::to_string(kMaxDescriptionUnits - std::min(length, kMaxDescriptionUnits)));
    return true;
}

void UserFillInVideoMessageViewController::textViewDidChange(ui::TextView& textView) {
    // Applies only to the description. A paste that went past the limit is cut to whole characters
    // and the count is set to 0.
    if (&textView == videoDescTextView_.get() &&
        core::utf16Length(textView.text()) > kMaxDescriptionUnits) {
        textView.setText(firstUnits(textView.text(), kMaxDescriptionUnits));
        wordNumberLabel_->setText("0");
    }
}

void UserFillInVideoMessageViewController::fixImageEvents() {
    // The keyboard is closed first so it doesn't stay over the action sheet.
    view()->endEditing(true);
    enum class Choice { TakePhoto, ChoosePhoto, Cancel };
    auto sheet = ui::make<ui::AlertController>("设置头像", std::nullopt,
                                               ui::AlertControllerStyle::ActionSheet);
    // Each choice becomes its own callback; Cancel does nothing, and the other two open the picker
    // with the matching source.
    const auto answer = [this](Choice choice) {
        return core::weakCallback(this, [choice](UserFillInVideoMessageViewController& form) {
            if (choice == Choice::Cancel) {
                return;
            }
            using Source = svc::ImagePickerController::SourceType;
            form.presentPicker(choice == Choice::TakePhoto ? Source::Camera : Source::PhotoLibrary);
        });
    };
    // No camera, no offer of one.
    if (svc::ImagePickerController::isSourceTypeAvailable(
            svc::ImagePickerController::SourceType::Camera)) {
        sheet->addAction(ui::AlertAction::make("拍照上传", ui::AlertActionStyle::Default,
                                               answer(Choice::TakePhoto)));
    }
    sheet->addAction(ui::AlertAction::make("从相册中选择", ui::AlertActionStyle::Default,
                                           answer(Choice::ChoosePhoto)));
    sheet->addAction(
        ui::AlertAction::make("取消", ui::AlertActionStyle::Cancel, answer(Choice::Cancel)));
    presentViewController(sheet, true);
}

void UserFillInVideoMessageViewController::cameraRefused() {
    auto alert = ui::make<ui::AlertController>("提示", kCameraRefused);
    alert->addAction(ui::AlertAction::make("确定"));
    presentViewController(alert, true);
}

void UserFillInVideoMessageViewController::presentPicker(
    svc::ImagePickerController::SourceType source) {
    // The camera's authorization status is checked before either source is shown. Restricted or
    // denied shows the refusal alert and stops.
    const auto status = svc::Camera::shared().authorizationStatus();
    if (status == svc::Camera::Authorization::Restricted ||
        status == svc::Camera::Authorization::Denied) {
        cameraRefused();
        return;
    }
    if (!svc::ImagePickerController::isSourceTypeAvailable(source)) {
        return;
    }
    auto picker = ui::make<svc::ImagePickerController>();
    picker->setBarTintColor(ui::Color::black());
    picker->setAllowsEditing(true);
    picker->setSourceType(source);
    picker->setDelegate(
        std::shared_ptr<svc::ImagePickerControllerDelegate>(shared_from_this(), this));
    presentViewController(picker, true);
}

void UserFillInVideoMessageViewController::imagePickerControllerDidFinishPickingMediaWithInfo(
    svc::ImagePickerController& picker, const svc::PickedMedia& info) {
    // The photo is compressed before the picker closes. If it can't be made, the cover stays as it
    // was.
    auto cover = Pubilc::imageCompressForWidth(info.originalImage);
    picker.dismissViewController(true);
    if (cover) {
        videoFirstVideoImage_->setImage(cover);
    }
}

// ---- the send

void UserFillInVideoMessageViewController::uploadVideoEvents() {
    // A second tap during a send does nothing. The checks run in order: network, title, title
    // length, description, category, export, and the first failure alerts and stops.
    if (sendRequested_) {
        return;
    }
    if (!net::Reachability::shared().isReachable()) {
        createAlertforMessage(*this, std::string(kNoNetwork));
        return;
    }
    if (Pubilc::isNullOrEmpty(videoTitleTF_->text())) {
        createAlertforMessage(*this, std::string(kNoTitle));
        return;
    }
    if (!checkTextLimit(*this, videoTitleTF_->text(), kTitleName, protocol::limits::kVideoTitle)) {
        return;
    }
    if (Pubilc::isNullOrEmpty(videoDescTextView_->text())) {
        createAlertforMessage(*this, std::string(kNoDescription));
        return;
    }
    if (Pubilc::isNullOrEmpty(skillTextField_->text())) {
        createAlertforMessage(*this, std::string(kNoCategory));
        return;
    }
    if (exportState_ == ExportState::Failed) {
        createAlertforMessage(*this, std::string(kExportFailed));
        return;
    }
    // The form stays, every field as it is, until the server has taken the video.
    view()->endEditing(true);
    uploadBtn_->setEnabled(false);
    uploadBtn_->setTitle(kSending);
    cancelUpload();
    // The cover is saved as PNG now, so a photo picked after the tap does not change this send.
    const auto image = videoFirstVideoImage_->image();
    const auto png = image ? image->pngData() : std::vector<std::uint8_t>{};
    uploadCover_.assign(png.begin(), png.end());
    // Network changes are followed only from here; finishUpload drops the token.
    netWork_ = core::NotificationCenter::defaultCenter().addObserver(
        net::Reachability::kChangedNotification,
        core::weakCallback(this, [](UserFillInVideoMessageViewController& form) {
            form.checkNetwork(net::Reachability::shared().currentReachabilityStatus());
        }));
    sendRequested_ = true;
    // The send waits for the export.
    if (exportState_ == ExportState::Done) {
        startUpload();
    }
}

// Title, description and category are read when the upload starts. For a send that waited for the
// export, edits made while waiting are sent.
void UserFillInVideoMessageViewController::startUpload() {
    // The ends hold the form: one left meanwhile still hears how its upload ended.
    auto self = std::static_pointer_cast<UserFillInVideoMessageViewController>(shared_from_this());
    upload_.start(
        {.vDescribe = videoDescTextView_->text(), .vIsuId = skid_, .vTitle = videoTitleTF_->text()},
        videoData_, uploadCover_,
        {.taken = [self] { self->uploadTaken(); },
         .failed = [self](const std::string& message) { self->sendFailed(message); },
         // The sign-out kept the form's work as a draft.
         .signedOut = [self] { self->finishUpload(); }});
}

void UserFillInVideoMessageViewController::uploadTaken() {
    // The button is reset first, then the message, the delegate and the movie's removal. Clearing
    // the path keeps the destructor from trying again.
    finishUpload();
    createAlertforMessage(*this, std::string(kUploaded));
    if (auto listener = delegate_.lock()) {
        listener->uploadVideoDone();
    }
    // The server has the movie: the app's copy of it goes, and the form with it.
    removeOwnFile(localVideoPath_);
    localVideoPath_.clear();
    // A form already left is not dismissed a second time.
    if (auto navigation = navigationController(); navigation && !left_) {
        navigation->dismissViewController(true);
    }
}

void UserFillInVideoMessageViewController::sendFailed(const std::string& message) {
    // A form still shown keeps every field for another try. One already left saves them as a
    // draft, since nobody can retry there.
    finishUpload();
    createAlertforFailure(*this, message);
    if (left_) {
        keepDraft();
    }
}

void UserFillInVideoMessageViewController::checkNetwork(net::NetworkStatus status) {
    // Without a send, network changes are ignored. Losing the network only warns; the upload
    // decides how to follow the status.
    if (!sendRequested_) {
        return;
    }
    if (status == net::NetworkStatus::NotReachable) {
        createAlertforMessage(*this, std::string(kNoNetwork));
    }
    upload_.followNetwork(status);
}

void UserFillInVideoMessageViewController::cancelUpload() {
    upload_.cancel();
}

// Resets the button and the send flag whatever the ending, and clears the observer token so
// network changes are no longer followed.
void UserFillInVideoMessageViewController::finishUpload() {
    sendRequested_ = false;
    uploadBtn_->setEnabled(true);
    uploadBtn_->setTitle(kSend);
    netWork_ = {};
}
