/*
 * Shows one generated program as selectable, read-only text loaded from its file when the view
 * loads, and shares it. Sharing is a chain: the button uploads the text, and the upload's success
 * stores the returned link and opens the share sheet in the popup presenter. The QQ or WeChat
 * button then sends the file name, the text and that link, and the sheet's cancel button closes
 * it. Copy is the only edit-menu action offered and accepted.
 */
#include "machining/LookCodeViewController.h"

#include "base/Pubilc.h"
#include "base/ShareInfo.h"
#include "base/UIViewController+Extension.h"
#include "machining/ProgramFiles.h"
#include "net/RequestHelper.h"
#include "platform/core/Files.h"
#include "platform/core/Weak.h"
#include "platform/services/PopupPresenter.h"
#include "platform/ui/EditMenu.h"
#include "platform/ui/Pasteboard.h"
#include "store/UserInfo.h"

namespace {

// The status and navigation bars above the view, taken off the screen height for the layout.
constexpr double kViewerBarsHeight = 64;
const ui::Color kShareRed = Pubilc::colorWithHexString("FF3344");

}  // namespace

void LookCodeViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();
    const ui::Size screen = ui::Screen::size();
    const double height = screen.height - kViewerBarsHeight;

    // For a screen 667 tall, height is 603: the text view runs from 10 to 523 and the button from
    // 543 to 583, leaving 20 between them and 20 below the button.
    textview_ = ui::make<ui::TextView>(ui::Rect{10, 10, screen.width - 20, height - 90});
    textview_->setBackgroundColor(ui::Color::white());
    textview_->setFont(ui::Font::system(14));
    view()->addSubview(textview_);

    shareCodeBtn_ = ui::make<ui::Button>(ui::Rect{(screen.width - 160) / 2, height - 60, 160, 40});
    shareCodeBtn_->setTitle("分享代码");
    shareCodeBtn_->setTitleColor(ui::Color::white());
    shareCodeBtn_->titleLabel()->setFont(ui::Font::system(15));
    shareCodeBtn_->setBackgroundColor(kShareRed);
    shareCodeBtn_->addTarget(weak_from_this(), ui::ControlEvent::TouchUpInside,
                             core::weakCallback(this, &LookCodeViewController::clickShareCode));
    view()->addSubview(shareCodeBtn_);

    buildShareView();
    shareView_->setFrame({0, 0, screen.width, screen.height});
    Pubilc::cutRoundView(shareCodeBtn_, 20);
    Pubilc::cutRoundView(textview_, 8);
    textview_->setSelectable(true);
    textview_->setEditable(false);
    textview_->setShowsVerticalScrollIndicator(false);
    textview_->setShowsHorizontalScrollIndicator(false);
    // fileName_ must be set before this runs. When the file cannot be read, the text is left empty
    // rather than failing.
    textview_->setText(core::readFile(programPath(fileName_)).value_or(""));
    // The shared edit menu is replaced with the copy item alone, which is also the only action
    // canPerformAction accepts.
    ui::EditMenu::shared().setMenuItems({{kCopyTitle, kCopyAction}});
}

void LookCodeViewController::buildShareView() {
    const ui::Size screen = ui::Screen::size();
    shareView_ = ui::make<ui::View>(ui::Rect{0, 0, screen.width, screen.height});
    shareView_->setBackgroundColor(ui::Color::clear());
    // A 150-high white sheet sits at the bottom of a clear, full-screen view. QQ and WeChat sit 30
    // either side of the centre, and cancel fills the sheet's last 50.
    auto sheet = ui::make<ui::View>(ui::Rect{0, screen.height - 150, screen.width, 150});
    sheet->setBackgroundColor(ui::Color::white());
    shareView_->addSubview(sheet);

    const auto target = weak_from_this();
    const double half = screen.width / 2;
    auto qq = ui::make<ui::Button>(ui::Rect{half - 130, 20, 100, 60});
    qq->setTitle("QQ");
    qq->setTitleColor(ui::Color::black());
    qq->addTarget(target, ui::ControlEvent::TouchUpInside,
                  core::weakCallback(this, &LookCodeViewController::shretoQQ));
    sheet->addSubview(qq);
    auto wechat = ui::make<ui::Button>(ui::Rect{half + 30, 20, 100, 60});
    wechat->setTitle("微信");
    wechat->setTitleColor(ui::Color::black());
    wechat->addTarget(target, ui::ControlEvent::TouchUpInside,
                      core::weakCallback(this, &LookCodeViewController::sharetoWechat));
    sheet->addSubview(wechat);
    shareCancel_ = ui::make<ui::Button>(ui::Rect{0, 100, screen.width, 50});
    shareCancel_->setTitle("取消");
    shareCancel_->setTitleColor(ui::Color::gray());
    shareCancel_->addTarget(target, ui::ControlEvent::TouchUpInside,
                            core::weakCallback(this, &LookCodeViewController::cancelShare));
    sheet->addSubview(shareCancel_);
}

bool LookCodeViewController::canPerformAction(const std::string& action) const {
    return action == kCopyAction;
}

void LookCodeViewController::performAction(const std::string& action) {
    if (action == kCopyAction) {
        copyToClipboard();
    }
}

void LookCodeViewController::copyToClipboard() {
    // Before viewDidLoad there is no text view, and an empty string is copied.
    ui::Pasteboard::general().setString(textview_ ? textview_->text() : std::string());
}

void LookCodeViewController::clickShareCode() {
    using protocol::user::kShareProgram;
    // textview_ is read without a check, as this runs only from the button built next to it in
    // viewDidLoad.
    const std::string& source = textview_->text();
    // Sizes are counted in bytes of the text. Past the server's limit nothing is sent and the
    // person is told.
    if (source.size() > protocol::user::kMaxSharedProgramBytes) {
        createAlertforMessage(*this, kProgramTooLargeMessage);
        return;
    }
    protocol::user::Program form{.msTitle = fileName_};
    auto& requests = RequestHelper::shareInstance();
    auto success = core::weakCallback(this, &LookCodeViewController::uploaded);
    // Short programs go in the form's msSource field; longer ones go as a file named after the
    // program with .txt. Either way, success returns to uploaded through a weak callback, so a
    // closed screen gets nothing, and a failure shows an alert.
    if (source.size() <= protocol::user::kProgramInFormBytes) {
        form.msSource = source;
        requests.post<kShareProgram>(std::move(form), std::move(success),
                                     alertFailureOn(weak_from_this()), true);
        return;
    }
    // Past what a form's fields may hold: the program goes as the text file it is.
    std::vector<RequestHelper::UploadFile> files = {
        RequestHelper::TypedFile{fileName_ + ".txt", "text/plain; charset=utf-8", source}};
    requests.upload<kShareProgram>(std::move(form), std::move(files), std::move(success),
                                   alertFailureOn(weak_from_this()), true);
}

void LookCodeViewController::uploaded(const protocol::user::SharedProgram& shared) {
    shareURLString_ = shared.shareURL;
    // The link is stored before the sheet appears, so share sends the link of the latest upload.
    // shareCancel_ also serves as the popup's back control.
    svc::PopupPresenter::shared().show(shareView_, true, {.backControl = shareCancel_});
}

void LookCodeViewController::share(SharePlatform platform) {
    ShareInfo info;
    info.setShareTitle(fileName_);
    info.setShareDesc(textview_->text());
    info.setShareContentURL(shareURLString_);
    shareToPlatform(*this, platform, info);
}

void LookCodeViewController::shretoQQ() {
    share(SharePlatform::QQ);
}

void LookCodeViewController::sharetoWechat() {
    share(SharePlatform::WXSession);
}

void LookCodeViewController::cancelShare() {
    svc::PopupPresenter::shared().dismiss(true);
}
