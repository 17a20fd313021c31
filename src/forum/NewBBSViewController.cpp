/*
 * Runs the post composer: a title field, a body that mixes text with inline pictures, and two
 * toolbars that rise with the keyboard and carry the tag choice. viewDidLoad builds the views,
 * subscribes to keyboard and forced-sign-out notices, then restores and discards the user's draft.
 * The keyboard height goes through kbHeight_ into moveToolbar and layoutFields, which place the
 * toolbar and shrink the body. Lengths are checked in UTF-16 units before and after each edit, and
 * publishing validates the form, then uploads text and pictures together.
 */
#include "forum/NewBBSViewController.h"

#include "base/Pubilc.h"
#include "base/UIViewController+Extension.h"
#include "forum/ExchangeRecommendViewController.h"
#include "forum/ForumRequest.h"
#include "forum/PostBody.h"
#include "net/RequestHelper.h"
#include "platform/core/Text.h"
#include "platform/core/Weak.h"
#include "platform/services/KeyboardManager.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarItems.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "store/Drafts.h"
#include "store/Notifications.h"
#include "store/UserInfo.h"

namespace {

// "10-400", as the body's hint and its message write it.
std::string bodyLengths() {
    // The minimum is the screen's own constant and the maximum is the protocol's limit for a post
    // body.
    return lengthRange(NewBBSViewController::kMinBodyUnits, protocol::limits::kPostBody);
}

constexpr double kComposerMargin = 15;
// This is the height taken by the status and navigation bars; the usable height below them is the
// screen height minus this.
constexpr double kComposerBarsHeight = 64;

// The same font and colour are used for restored text and for text around inserted pictures, so
// both match typed text.
ui::TextAttributes bodyAttributes() {
    ui::TextAttributes attributes;
    attributes.font = ui::Font::system(16);
    attributes.foregroundColor = Pubilc::colorWithHexString("4A4A4A");
    return attributes;
}

}  // namespace

void NewBBSViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();
    const ui::Size screenSize = ui::Screen::size();
    // viewHeight_ is fixed once here, and layoutFields derives the body's height from it.
    viewHeight_ = screenSize.height - kComposerBarsHeight;

    pushliedBtn_ = ui::make<ui::Button>(ui::Rect{screenSize.width - 50, 0, 50, 40});
    pushliedBtn_->setTitle("发布");
    pushliedBtn_->setTitleColor(ui::Color::black());
    pushliedBtn_->titleLabel()->setFont(ui::Font::system(15));
    pushliedBtn_->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Right);
    pushliedBtn_->setContentVerticalAlignment(ui::ContentVerticalAlignment::Center);
    pushliedBtn_->setContentEdgeInsets({0, -30, 0, 0});
    pushliedBtn_->addTarget(weak_from_this(), ui::ControlEvent::TouchUpInside,
                            core::weakCallback(this, &NewBBSViewController::userClickPushlied));
    navigationItem().setRightBarButtonItem(std::make_shared<ui::BarButtonItem>(pushliedBtn_));
    // This is set before layoutFields, which places the divider and the body below it.
    lineViewHegiht_ = 0.5;

    // Both text views share this controller as delegate. The handlers tell them apart by comparing
    // pointers with titleBBSTextView_, not by the tags set here.
    auto self = std::static_pointer_cast<NewBBSViewController>(shared_from_this());
    titleBBSTextView_ = ui::make<ui::TextView>();
    titleBBSTextView_->setFont(ui::Font::system(18));
    titleBBSTextView_->setTextContainerInset({10, 0, 10, 0});
    titleBBSTextView_->setDelegate(self);
    titleBBSTextView_->setTag(1);
    titleBBSTipsLabel_ = ui::make<ui::Label>();
    titleBBSTipsLabel_->setText("请输入标题（" + std::to_string(kMaxTitleUnits) + "字以内）");
    titleBBSTipsLabel_->setFont(ui::Font::system(18));
    titleBBSTipsLabel_->setTextColor(Pubilc::colorWithHexString("B0BEC5"));
    // The hint labels ignore touches, so taps reach the text view beneath them.
    titleBBSTipsLabel_->setUserInteractionEnabled(false);
    lineView_ = ui::make<ui::View>();
    lineView_->setBackgroundColor(Pubilc::colorWithHexString("D6D6D6"));
    descBBSTextView_ = ui::make<ui::TextView>();
    descBBSTextView_->setFont(ui::Font::system(16));
    descBBSTextView_->setTextColor(Pubilc::colorWithHexString("4A4A4A"));
    descBBSTextView_->setDelegate(self);
    descBBSTextView_->setTag(2);
    deesBBSTipsLabel_ = ui::make<ui::Label>();
    deesBBSTipsLabel_->setText("说说你的问题或经验（" + bodyLengths() + "字），可以插图");
    deesBBSTipsLabel_->setFont(ui::Font::system(16));
    deesBBSTipsLabel_->setTextColor(Pubilc::colorWithHexString("B0BEC5"));
    deesBBSTipsLabel_->setUserInteractionEnabled(false);
    // Each hint is added after its text view, so it draws over it as a placeholder.
    for (const std::shared_ptr<ui::View>& part :
         {std::static_pointer_cast<ui::View>(titleBBSTextView_),
          std::static_pointer_cast<ui::View>(titleBBSTipsLabel_), lineView_,
          std::static_pointer_cast<ui::View>(descBBSTextView_),
          std::static_pointer_cast<ui::View>(deesBBSTipsLabel_)}) {
        view()->addSubview(part);
    }
    // This first layout uses the initial bbsTitleViewHeight_ and buttomViewHeight_; both change
    // later with the title's width and the keyboard.
    layoutFields();

    // Both toolbars start just below the screen. Only the body's toolbar receives the @ and
    // picture buttons; the title's toolbar holds just its tag button.
    titlePopView_ = makeToolbar(tagsForTitle_);
    view()->addSubview(titlePopView_);
    descToolView_ = makeToolbar(tagsForDesc_);
    atBtn_ = ui::make<ui::Button>(ui::Rect{screenSize.width - 136, 0, 50, 50});
    atBtn_->setImage(ui::Image::named("at"));
    atBtn_->addTarget(weak_from_this(), ui::ControlEvent::TouchUpInside,
                      core::weakCallback(this, &NewBBSViewController::atWhoEvents));
    openPhontoBtn_ = ui::make<ui::Button>(ui::Rect{screenSize.width - 78, 0, 50, 50});
    openPhontoBtn_->setImage(ui::Image::named("openCarcem"));
    openPhontoBtn_->setAccessibilityLabel("插入图片");
    openPhontoBtn_->addTarget(weak_from_this(), ui::ControlEvent::TouchUpInside,
                              core::weakCallback(this, &NewBBSViewController::openPhontoEvents));
    descToolView_->addSubview(atBtn_);
    descToolView_->addSubview(openPhontoBtn_);
    view()->addSubview(descToolView_);

    auto& center = core::NotificationCenter::defaultCenter();
    // The tokens are stored in members. The keyboard height arrives as a KeyboardInfo in the
    // note's object, and a note without one is ignored.
    keyboardShows_ = center.addObserver(
        ui::kKeyboardWillShowNotification,
        core::weakCallback(this, [](NewBBSViewController& screen, const core::Notification& note) {
            if (const auto* info = std::any_cast<ui::KeyboardInfo>(&note.object)) {
                screen.willKBShow(info->height);
            }
        }));
    keyboardHides_ =
        center.addObserver(ui::kKeyboardWillHideNotification,
                           core::weakCallback(this, &NewBBSViewController::willHideKB));
    // On a forced sign-out, whatever has been typed is kept as a draft under the current user's
    // id.
    forcedSignOut_ = center.addObserver(notifications::kForcedSignOut,
                                        core::weakCallback(this, &NewBBSViewController::keepDraft));
    // The draft is restored before the title takes focus, so viewDidAppear later finds a filled
    // title and moves focus to the body.
    restoreDraft();
    titleBBSTextView_->becomeFirstResponder();
}

// MARK: - Draft

namespace {

constexpr const char* kDraftTitle = "title";
constexpr const char* kDraftBody = "body";  // [{"text": ...} or {"picture": file name}, ...]
constexpr const char* kDraftTagNames = "tagNames";
constexpr const char* kDraftTagIds = "tagIds";

// A text member of a stored object; "" for anything else.
std::string draftText(const core::Json& object, const char* key) {
    // find is only called on an object. A missing key, a non-object or a non-string value all
    // yield "", so a damaged draft restores as blanks.
    const auto it = object.is_object() ? object.find(key) : object.end();
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

void NewBBSViewController::keepDraft() {
    const auto body = descBBSTextView_->displayedText();
    // An untouched composer, with an empty title, an empty body and no tag ids, stores nothing.
    if (titleBBSTextView_->text().empty() && body.empty() && tagIDArray_.empty()) {
        return;
    }
    core::Json segments = core::Json::array();
    std::vector<drafts::File> files;
    std::u32string text;
    const auto& characters = body.characters();
    // The body is walked one character at a time. Text gathers in text and is flushed as a segment
    // at each picture, and each picture becomes a numbered PNG file. For "ab[img]c" the segments
    // are text "ab", picture "picture-0.png", then text "c".
    for (size_t i = 0; i < characters.size(); ++i) {
        const auto attachment = body.attachmentAt(i);
        // An attachment character that carries no image is kept as plain text.
        if (characters[i] != ui::kAttachmentCharacter || !attachment || !attachment->image) {
            text.push_back(characters[i]);
            continue;
        }
        if (!text.empty()) {
            segments.push_back({{"text", ui::toUtf8(std::exchange(text, {}))}});
        }
        // Names follow the picture's order in this draft, not imgTags_, so the first picture is
        // always picture-0.png.
        const std::string file = "picture-" + std::to_string(files.size()) + ".png";
        const auto png = attachment->image->pngData();
        files.push_back({file, std::string(png.begin(), png.end())});
        segments.push_back({{"picture", file}});
    }
    if (!text.empty()) {
        segments.push_back({{"text", ui::toUtf8(text)}});
    }
    const core::Json fields = {{kDraftTitle, titleBBSTextView_->text()},
                               {kDraftBody, std::move(segments)},
                               {kDraftTagNames, tagNameArray_},
                               {kDraftTagIds, tagIDArray_}};
    drafts::keep(drafts::kPost, UserInfo::shareInstance().uID(), fields, files);
}

void NewBBSViewController::restoreDraft() {
    const std::string user = UserInfo::shareInstance().uID();
    const auto draft = drafts::find(drafts::kPost, user);
    if (!draft) {
        return;
    }
    const auto& fields = draft->fields;
    // textViewDidChange is called by hand so the restored title is trimmed, sized and hides its
    // hint just as typed text would.
    titleBBSTextView_->setText(draftText(fields, kDraftTitle));
    textViewDidChange(*titleBBSTextView_);
    const auto body = fields.find(kDraftBody);
    for (const auto& segment : body != fields.end() && body->is_array() ? *body : core::Json()) {
        const std::string picture = draftText(segment, "picture");
        // A segment is treated as a picture only when its file exists in the draft; otherwise it
        // is tried as text, and empty text adds nothing. Moving the selection to the end first
        // makes each picture append after what was restored before it.
        if (const auto file = picture.empty() ? std::nullopt : draft->file(picture)) {
            descBBSTextView_->setSelectedRange({descBBSTextView_->displayedText().length(), 0});
            // Each restored picture gets a fresh placeholder name from imgTags_, which
            // setAttributeStringWithImage then advances.
            setAttributeStringWithImage(ui::Image::contentsOfFile(*file),
                                        ImagePlaceholder(imgTags_));
        } else if (const auto text = draftText(segment, "text"); !text.empty()) {
            auto shown = descBBSTextView_->displayedText();
            shown.append(ui::AttributedString(text, bodyAttributes()));
            descBBSTextView_->setAttributedText(std::move(shown));
        }
    }
    // The body's hint is set once after the loop, because appending segments does not go through
    // textViewDidChange.
    deesBBSTipsLabel_->setHidden(!descBBSTextView_->displayedText().empty());
    const auto names = fields.find(kDraftTagNames);
    const auto ids = fields.find(kDraftTagIds);
    // Tags are restored only when both lists are arrays of equal, non-zero length, so each name is
    // paired with its own id.
    if (names != fields.end() && ids != fields.end() && names->is_array() && ids->is_array() &&
        names->size() == ids->size() && !ids->empty()) {
        std::vector<std::string> tagNames;
        std::vector<long long> tagIds;
        for (size_t i = 0; i < ids->size(); ++i) {
            tagNames.push_back(core::valueText((*names)[i]));
            tagIds.push_back(core::integerValue((*ids)[i]));
        }
        selectTags(tagNames, tagIds);
    }
    // The draft is dropped as soon as it has been read; in this screen only keepDraft writes one
    // again.
    drafts::discard(drafts::kPost, user);
}

// The toolbar is parked below the screen, and its tag button is handed out through the reference,
// so the two calls in viewDidLoad set tagsForTitle_ and tagsForDesc_.
std::shared_ptr<ui::View> NewBBSViewController::makeToolbar(
    std::shared_ptr<ui::Button>& tagsButton) {
    const ui::Size screen = ui::Screen::size();
    auto toolbar = ui::make<ui::View>(ui::Rect{0, screen.height, screen.width, kToolbarHeight});
    toolbar->setBackgroundColor(ui::Color::white());
    tagsButton = ui::make<ui::Button>(ui::Rect{kComposerMargin, 0, 100, kToolbarHeight});
    tagsButton->titleLabel()->setNumberOfLines(2);
    showTags(*tagsButton);
    tagsButton->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Left);
    tagsButton->setContentVerticalAlignment(ui::ContentVerticalAlignment::Center);
    tagsButton->addTarget(weak_from_this(), ui::ControlEvent::TouchUpInside,
                          core::weakCallback(this, &NewBBSViewController::clickSelectTags));
    toolbar->addSubview(tagsButton);
    return toolbar;
}

// The title, divider and body are stacked from bbsTitleViewHeight_, and the body fills what
// remains of viewHeight_ above the reserved bottom. With viewHeight_ 603, a 40-point title and a
// 0.5-point line, bodyTop is 45.5; a 10-point bottom leaves a 547.5-point body, and a reserve
// larger than the space clamps it to 0.
void NewBBSViewController::layoutFields() {
    const double width = ui::Screen::size().width;
    titleBBSTextView_->setFrame(
        {kComposerMargin, 0, width - 2 * kComposerMargin, bbsTitleViewHeight_});
    titleBBSTipsLabel_->setFrame({kComposerMargin + 5, 10, width - 2 * kComposerMargin - 10, 22});
    lineView_->setFrame({0, bbsTitleViewHeight_, width, lineViewHegiht_});
    const double bodyTop = bbsTitleViewHeight_ + lineViewHegiht_ + 5;
    descBBSTextView_->setFrame({kComposerMargin, bodyTop, width - 2 * kComposerMargin,
                                std::max(viewHeight_ - bodyTop - buttomViewHeight_, 0.0)});
    deesBBSTipsLabel_->setFrame(
        {kComposerMargin + 5, bodyTop + 8, width - 2 * kComposerMargin - 10, 20});
}

void NewBBSViewController::viewWillAppear(bool animated) {
    BasisViewController::viewWillAppear(animated);
    svc::KeyboardManager::shared().setEnable(false);
}

void NewBBSViewController::viewDidAppear(bool animated) {
    BasisViewController::viewDidAppear(animated);
    // Focus goes to the body when the title already has text, as it does after a restored draft.
    if (titleBBSTextView_->text().empty()) {
        titleBBSTextView_->becomeFirstResponder();
    } else {
        descBBSTextView_->becomeFirstResponder();
    }
}

void NewBBSViewController::viewWillDisappear(bool animated) {
    BasisViewController::viewWillDisappear(animated);
    svc::KeyboardManager::shared().setEnable(false);
    // Ending editing on both fields runs their end-editing callbacks, which lower the toolbars
    // below the screen.
    view()->endEditing(true);
}

// MARK: - Limits

// The limits count UTF-16 units; a picture in the body is one character of one unit.

std::string NewBBSViewController::bodyLengthMessage() {
    return "内容" + bodyLengths() + "字!";
}

bool NewBBSViewController::textViewShouldChangeText(ui::TextView& textView, ui::Range range,
                                                    const std::string& text) {
    // Deletions are always accepted, so even an overlong field can still be shortened.
    if (text.empty()) {
        return true;
    }
    // The projected length is the current length, minus the replaced range, plus the insertion,
    // all in UTF-16 units, with the range clamped to the text. With a 400-unit limit, a 398-unit
    // body replacing one character with "abc" gives 400 and is allowed; "abcd" gives 401 and is
    // refused.
    const auto characters = textView.displayedText().characters();
    const size_t start = std::min(range.location, characters.size());
    const size_t end = std::min(range.end(), characters.size());
    const size_t after =
        core::utf16Length(characters) -
        core::utf16Length(std::u32string_view(characters).substr(start, end - start)) +
        core::utf16Length(ui::toUtf32(text));
    if (&textView == titleBBSTextView_.get()) {
        // This is the same test as after <= kMaxTitleUnits.
        return after < kMaxTitleUnits + 1;
    }
    return after <= kMaxBodyUnits;
}

void NewBBSViewController::textViewDidChange(ui::TextView& textView) {
    if (&textView == titleBBSTextView_.get()) {
        const auto characters = ui::toUtf32(textView.text());
        // Text still over the limit is cut back on whole characters. charactersWithinUtf16 counts
        // how many characters fit, so a two-unit character that straddles the limit is dropped
        // entirely.
        if (core::utf16Length(characters) > kMaxTitleUnits) {
            textView.setText(ui::toUtf8(
                characters.substr(0, core::charactersWithinUtf16(characters, kMaxTitleUnits))));
        }
        const double width = ui::Screen::size().width;
        // The title field grows from 40 to 60 points once the one-line width of the text at 18
        // points exceeds the screen width minus 35, and layoutFields then moves the divider and
        // body down.
        bbsTitleViewHeight_ = loadUseroutPuttextLength(textView.text()) > width - 35 ? 60 : 40;
        layoutFields();
        titleBBSTipsLabel_->setHidden(!textView.text().empty());
        return;
    }
    const auto shown = textView.displayedText();
    if (core::utf16Length(shown.characters()) > kMaxBodyUnits) {
        const size_t keep = core::charactersWithinUtf16(shown.characters(), kMaxBodyUnits);
        // A body with attributes is cut as attributed text, so pictures before the cut survive;
        // plain text is cut by characters.
        if (textView.attributedText()) {
            textView.setAttributedText(shown.substring({0, keep}));
        } else {
            textView.setText(ui::toUtf8(shown.characters().substr(0, keep)));
        }
    }
    deesBBSTipsLabel_->setHidden(!textView.text().empty());
}

double NewBBSViewController::loadUseroutPuttextLength(const std::string& text) {
    // This is the width of the text laid out at the title's 18-point font.
    return ui::TextLayout::measure(text, ui::Font::system(18), 0).width;
}

// MARK: - Keyboard and toolbars

void NewBBSViewController::textViewDidBeginEditing(ui::TextView& textView) {
    didChengeTextView(textView);
}

void NewBBSViewController::textViewDidEndEditing(ui::TextView& textView) {
    didEndChengeTextView(textView);
}

void NewBBSViewController::willKBShow(double keyboardHeight) {
    // The height is stored first, since moveToolbar and didChengeTextView both read kbHeight_.
    kbHeight_ = keyboardHeight;
    // The field that took the focus may have asked before the keyboard told its height.
    if (titleBBSTextView_->isFirstResponder()) {
        moveToolbar(titlePopView_, true);
    } else if (descBBSTextView_->isFirstResponder()) {
        didChengeTextView(*descBBSTextView_);
    }
}

void NewBBSViewController::willHideKB() {
    // Ending editing lowers whichever toolbar was up, through the end-editing handler.
    view()->endEditing(true);
}

void NewBBSViewController::moveToolbar(const std::shared_ptr<ui::View>& toolbar, bool up) {
    const ui::Size screen = ui::Screen::size();
    auto frame = toolbar->frame();
    // Raised, the toolbar's top sits just above the keyboard inside the area below the bars. On a
    // 667-point screen with a 260-point keyboard and a 44-point toolbar it lands at 667 − 260 − 64
    // − 44 = 299. Lowered, it sits at the screen's bottom edge.
    frame.origin.y =
        up ? screen.height - kbHeight_ - kComposerBarsHeight - kToolbarHeight : screen.height;
    if (up) {
        // Only raising is animated, over 0.1 seconds; lowering moves the toolbar at once.
        ui::View::animate(0.1, [toolbar, frame] { toolbar->setFrame(frame); });
    } else {
        toolbar->setFrame(frame);
    }
}

void NewBBSViewController::didChengeTextView(ui::TextView& textView) {
    if (&textView == titleBBSTextView_.get()) {
        moveToolbar(titlePopView_, true);
        return;
    }
    moveToolbar(descToolView_, true);
    // While the body is edited it reserves the keyboard and toolbar height at its bottom, so its
    // end is not covered; when editing ends the reserve drops back to 10 points.
    buttomViewHeight_ = kbHeight_ + kToolbarHeight;
    layoutFields();
}

void NewBBSViewController::didEndChengeTextView(ui::TextView& textView) {
    if (&textView == titleBBSTextView_.get()) {
        moveToolbar(titlePopView_, false);
        return;
    }
    moveToolbar(descToolView_, false);
    buttomViewHeight_ = 10;
    layoutFields();
}

// MARK: - Tags

void NewBBSViewController::clickSelectTags() {
    auto picker = ui::make<SelectTagsViewController>();
    picker->setDelegate(std::static_pointer_cast<NewBBSViewController>(shared_from_this()));
    // The picker receives the current names to show them as chosen, with this screen as its
    // delegate.
    picker->setAlreadySelectTagsNameArray(tagNameArray_);
    if (auto navigation = navigationController()) {
        navigation->pushViewController(picker, true);
    }
}

void NewBBSViewController::selectTags(const std::vector<std::string>& names,
                                      const std::vector<long long>& tagsId) {
    // Both toolbars' buttons show the same text, one name per line: {"A", "B"} gives "#A#\n#B#",
    // which fits the buttons' two title lines.
    tagIDArray_ = tagsId;
    tagNameArray_ = names;
    tagsNameString_.clear();
    for (const auto& name : names) {
        if (!tagsNameString_.empty()) {
            tagsNameString_ += "\n";
        }
        tagsNameString_ += "#" + name + "#";
    }
    showTags(*tagsForTitle_);
    showTags(*tagsForDesc_);
}

void NewBBSViewController::showTags(ui::Button& button) {
    // With no tag chosen the button keeps its invitation: an empty title would leave nothing to
    // see or tap where the choice is made.
    const bool none = tagsNameString_.empty();
    button.setTitle(none ? kChooseTags : tagsNameString_);
    button.titleLabel()->setFont(ui::Font::system(none ? 15 : 12));
    button.setTitleColor(Pubilc::colorWithHexString(none ? "B0BEC5" : "FFC200"));
    button.setFrame({kComposerMargin, 0, 100, kToolbarHeight});
}

// MARK: - Pictures

void NewBBSViewController::openPhontoEvents() {
    view()->endEditing(true);
    auto sheet = ui::make<ui::AlertController>("设置头像", std::nullopt,
                                               ui::AlertControllerStyle::ActionSheet);
    // Each action reports its index through a callback bound weakly to this screen: 0 cancels, 1
    // is the camera, 2 is the library. The camera action is offered only when a camera source
    // exists.
    const auto answer = [this](int index) {
        return core::weakCallback(this, [index](NewBBSViewController& screen) {
            screen.actionSheetDidDismissWithButtonIndex(index);
        });
    };
    sheet->addAction(ui::AlertAction::make("取消", ui::AlertActionStyle::Cancel, answer(0)));
    // No camera, no offer of one.
    if (svc::ImagePickerController::isSourceTypeAvailable(
            svc::ImagePickerController::SourceType::Camera)) {
        sheet->addAction(
            ui::AlertAction::make("拍照上传", ui::AlertActionStyle::Default, answer(1)));
    }
    sheet->addAction(
        ui::AlertAction::make("从相册中选择", ui::AlertActionStyle::Default, answer(2)));
    presentViewController(sheet, true);
}

void NewBBSViewController::actionSheetDidDismissWithButtonIndex(int index) {
    // Cancel and any other index stop here.
    if (index != 1 && index != 2) {
        return;
    }
    // The camera's authorization is checked for both choices, so a restricted or denied status
    // also stops the library choice, with the same alert.
    const auto status = svc::Camera::shared().authorizationStatus();
    if (status == svc::Camera::Authorization::Restricted ||
        status == svc::Camera::Authorization::Denied) {
        auto alert = ui::make<ui::AlertController>("提示", std::string(kNoCamera));
        alert->addAction(ui::AlertAction::make("确定"));
        presentViewController(alert, true);
        return;
    }
    using Source = svc::ImagePickerController::SourceType;
    const Source source = index == 1 ? Source::Camera : Source::PhotoLibrary;
    // An unavailable source opens nothing and shows no message.
    if (svc::ImagePickerController::isSourceTypeAvailable(source)) {
        presentPicker(source);
    }
}

void NewBBSViewController::presentPicker(svc::ImagePickerController::SourceType source) {
    auto picker = ui::make<svc::ImagePickerController>();
    picker->setBarTintColor(ui::Color::black());
    picker->setAllowsEditing(true);
    picker->setDelegate(std::static_pointer_cast<NewBBSViewController>(shared_from_this()));
    picker->setSourceType(source);
    presentViewController(picker, true);
}

void NewBBSViewController::imagePickerControllerDidFinishPickingMediaWithInfo(
    svc::ImagePickerController& picker, const svc::PickedMedia& info) {
    // The picker is dismissed whatever the compression returns; a null image inserts nothing.
    const auto image = Pubilc::imageCompressForWidth(info.originalImage);
    picker.dismissViewController(true);
    if (!image) {
        return;
    }
    // The placeholder name comes from the running counter imgTags_, and
    // setAttributeStringWithImage records it and advances the counter.
    const std::string name = ImagePlaceholder(imgTags_);
    deesBBSTipsLabel_->setHidden(true);
    setAttributeStringWithImage(image, name);
}

void NewBBSViewController::setAttributeStringWithImage(const std::shared_ptr<ui::Image>& image,
                                                       const std::string& replaceName) {
    const ui::Size size = image ? image->size() : ui::Size{};
    // A picture without width or height has no shape to place.
    if (size.width <= 0 || size.height <= 0) {
        return;
    }
    const double w = descBBSTextView_->frame().width();
    auto attachment = std::make_shared<ui::TextAttachment>();
    attachment->image = image;
    // The picture is scaled to the body's width less 20 points while keeping its shape: in a
    // 345-point body, a 1000×750 image becomes 325×243.75.
    attachment->bounds = {0, 10, w - 20, (w - 20) * size.height / size.width};
    attachment->name = replaceName;

    auto body = descBBSTextView_->displayedText();
    // The insertion point is the caret clamped to the text length, and afterwards the caret is
    // placed just after the picture.
    const size_t at = std::min(descBBSTextView_->selectedRange().location, body.length());
    auto picture = ui::AttributedString::withAttachment(attachment);
    ui::TextAttributes around = bodyAttributes();
    picture.addAttributes(around, {0, 1});
    body.replaceCharacters({at, 0}, picture);
    // The body attributes are reapplied over the whole text, so text before and after a picture
    // keeps the body's font and colour.
    body.addAttributes(bodyAttributes(), {0, body.length()});
    descBBSTextView_->setAttributedText(std::move(body));
    descBBSTextView_->setSelectedRange({at + 1, 0});
    descBBSTextView_->setFont(ui::Font::system(16));
    descBBSTextView_->setTextColor(Pubilc::colorWithHexString("4A4A4A"));

    // The name is recorded for publishing, where a non-empty list sends the body through
    // composePostBody.
    imgTagsArray_.push_back(replaceName);
    ++imgTags_;
}

// MARK: - Publishing

void NewBBSViewController::userClickPushlied() {
    // The checks run as title, then body, then tags; the first failure shows its message and
    // stops.
    const std::string title = titleBBSTextView_->text();
    if (Pubilc::isNullOrEmpty(title)) {
        createAlertforMessage(*this, std::string(kNoTitle));
        return;
    }
    const auto body = descBBSTextView_->displayedText();
    const size_t units = core::utf16Length(body.characters());
    // Each picture counts as one unit toward the body's bounds.
    if (Pubilc::isNullOrEmpty(body.string()) || units < kMinBodyUnits || units > kMaxBodyUnits) {
        createAlertforMessage(*this, bodyLengthMessage());
        return;
    }
    if (tagIDArray_.empty()) {
        createAlertforMessage(*this, std::string(kNoTags));
        return;
    }
    protocol::article::Publish form{.artTitle = title};
    photos_.clear();
    // With pictures, composePostBody splits the body into text, picture placement and the files to
    // send; without them, the plain string is sent as it is.
    if (!imgTagsArray_.empty()) {
        auto composed = composePostBody(body);
        form.artContent = composed.artContent;
        form.artPicOccupy = Pubilc::willObjectToJSONString(composed.artPicOccupy);
        photos_ = std::move(composed.pictures);
    } else {
        form.artContent = body.string();
    }
    // The tag ids are sent as a JSON array string.
    form.isuIds = Pubilc::willObjectToJSONString(tagIDArray_);

    // The local copy is what the upload takes, while photos_ keeps the composed pictures on the
    // screen.
    std::vector<RequestHelper::UploadFile> files(photos_.begin(), photos_.end());
    // On success the screen ends editing, tells the recommended list to reload from its first
    // page, and pops itself off the navigation stack.
    forum::upload<protocol::article::kPublish>(
        this, std::move(form), std::move(files),
        [](NewBBSViewController& self, const protocol::article::Published&) {
            self.view()->endEditing(true);
            core::NotificationCenter::defaultCenter().post(notifications::kRefreshTableBbs);
            if (auto navigation = self.navigationController()) {
                navigation->popViewController(true);
            }
        },
        true);
}
