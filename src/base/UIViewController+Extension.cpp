/*
 * Shows one-button alerts and request failures without stacking duplicates, builds the texts about
 * length limits, hands shares to the share service and pushes another user's centre. Every alert
 * goes through presentMessageAlert, which looks at the alerts already shown before presenting a
 * new one.
 */
#include "base/UIViewController+Extension.h"

#include <algorithm>
#include <memory>

#include "base/BasisViewController.h"
#include "base/Pubilc.h"
#include "base/ScreenNavigation.h"
#include "net/RequestHelper.h"
#include "platform/services/Share.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "store/UserInfo.h"

namespace {

constexpr const char* kConfirm = "确定";

}  // namespace

// Returns a name only for the five listed platforms; any other numeric value falls through the
// switch to none.
std::optional<std::string> sharePlatformName(SharePlatform platform) {
    switch (platform) {
        case SharePlatform::QQ:
            return "qq";
        case SharePlatform::WXSession:
            return "wxsession";
        case SharePlatform::WXTimeline:
            return "wxtimeline";
        case SharePlatform::Sina:
            return "sina";
        case SharePlatform::Qzone:
            return "qzone";
    }
    return std::nullopt;
}

namespace {

// The alert of createAlertforMessage, whose button runs `confirmed`; false when the same alert
// shows already and none is made.
bool presentMessageAlert(ui::ViewController& screen, const std::string& message,
                         ui::AlertAction::Handler confirmed = {}) {
    // An alert counts as the same when its title is the message, it has no message body, and its
    // single button is kConfirm.
    for (const auto& shown : ui::Application::shared().alerts()) {
        if (shown->hasTitle() && shown->title() == message && !shown->message() &&
            shown->actions().size() == 1 && shown->actions().front()->title() == kConfirm) {
            return false;
        }
    }
    auto alert = ui::make<ui::AlertController>(message, std::nullopt);
    alert->addAction(
        ui::AlertAction::make(kConfirm, ui::AlertActionStyle::Default, std::move(confirmed)));
    screen.presentViewController(alert, true);
    return true;
}

}  // namespace

void createAlertforMessage(ui::ViewController& screen, const std::optional<std::string>& message) {
    if (message) {
        presentMessageAlert(screen, *message);
    }
}

void createAlertforFailure(ui::ViewController& screen, const std::string& message) {
    if (!message.empty()) {
        createAlertforMessage(screen, message);
    }
}

void createAlertforFailure(ui::ViewController& screen, const std::string& message,
                           std::function<void()> dismissed) {
    // An empty message and a duplicate alert both skip the alert, and dismissed then runs at once;
    // otherwise it runs from the button.
    if (message.empty() ||
        !presentMessageAlert(screen, message, [dismissed](ui::AlertAction&) { dismissed(); })) {
        dismissed();
    }
}

RequestHelper::Failure alertFailureOn(std::weak_ptr<ui::ViewController> screen) {
    // The screen is held weakly, so a failure that arrives after the screen has gone shows
    // nothing.
    return [screen = std::move(screen)](int, const std::string& message) {
        if (auto shown = screen.lock()) {
            createAlertforFailure(*shown, message);
        }
    };
}

std::string tooLongMessage(std::string_view what, const protocol::TextLimit& limit) {
    // Example: what "评论" with limit.most 500 gives "评论500字以内!".
    return std::string(what) + std::to_string(limit.most) + "字以内!";
}

std::string lengthRange(std::size_t least, const protocol::TextLimit& limit) {
    return std::to_string(least) + "-" + std::to_string(limit.most);
}

bool checkTextLimit(ui::ViewController& screen, std::string_view text, std::string_view what,
                    const protocol::TextLimit& limit) {
    // The alert tells the person that the limit was passed; the caller learns it only from the
    // false result.
    if (protocol::fits(text, limit)) {
        return true;
    }
    createAlertforMessage(screen, tooLongMessage(what, limit));
    return false;
}

void shareToPlatform(ui::ViewController& screen, SharePlatform platform,
                     const ShareInfo& shareData) {
    const auto name = sharePlatformName(platform);
    // Nothing is shared for a platform with no service name.
    if (!name) {
        return;
    }
    // The microblog takes neither the title nor the link.
    svc::Share::Content content;
    if (platform != SharePlatform::Sina) {
        content.title = shareData.shareTitle();
        content.url = shareData.shareContentURL();
    }
    content.text = shareData.shareDesc();
    // The picture is always the bundled logo, so shareImageURL is never read here.
    content.picture.name = "logo";
    svc::Share::shared().share(*name, std::move(content), screen.weak_from_this().lock());
}

void pushUserCenter(ui::ViewController& screen, const core::Json& userId) {
    if (Pubilc::isNullOrEmpty(userId)) {
        return;
    }
    const auto& id = userId.get_ref<const std::string&>();
    // Checked before any screen is made, so the user's own id never builds a centre.
    if (id == UserInfo::shareInstance().uID()) {
        createAlertforMessage(screen, "请到个人中心查看");
        return;
    }
    auto navigation = screen.navigationController();
    auto center = ScreenNavigation::makeScreen(ScreenNavigation::kOtherUserCenter,
                                               {{ScreenNavigation::kUserIdParameter, id}});
    // A stack holding one screen means the push starts from a tab root, so the new centre is
    // marked to hide the tab bar.
    if (navigation && navigation->viewControllers().size() == 1) {
        BasisViewController::hideTabbar(center);
    }
    // Nothing is pushed without a navigation controller, or when ScreenNavigation made no screen.
    if (navigation && center) {
        navigation->pushViewController(center, true);
    }
}
