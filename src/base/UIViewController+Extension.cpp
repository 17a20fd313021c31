#include "base/UIViewController+Extension.h"

#include <algorithm>
#include <memory>

#include "base/BasisViewController.h"
#include "base/Pubilc.h"
#include "base/ScreenNavigation.h"
#include "platform/services/Share.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "store/UserInfo.h"

namespace {

constexpr const char* kConfirm = "确定";

// A reply's "code" as the server sends it: a whole number, or its decimal text.
std::optional<long long> statusCode(const core::Json& reply) {
    const auto it = reply.find("code");
    if (it == reply.end()) {
        return std::nullopt;
    }
    if (it->is_number()) {
        return core::wholeNumber(*it);
    }
    if (it->is_string()) {
        const auto& text = it->get_ref<const std::string&>();
        try {
            size_t used = 0;
            const long long value = std::stoll(text, &used);
            return used == text.size() ? std::optional(value) : std::nullopt;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> sharePlatformName(SharePlatform platform) {
    switch (platform) {
        case SharePlatformQQ:
            return "qq";
        case SharePlatformWXSession:
            return "wxsession";
        case SharePlatformWXTimeline:
            return "wxtimeline";
        case SharePlatformSina:
            return "sina";
        case SharePlatformQzone:
            return "qzone";
    }
    return std::nullopt;
}

void createAlertforMessage(ui::ViewController& screen, const std::optional<std::string>& message) {
    if (!message) {
        return;
    }
    for (const auto& shown : ui::Application::shared().alerts()) {
        if (shown->hasTitle() && shown->title() == *message && !shown->message() &&
            shown->actions().size() == 1 && shown->actions().front()->title() == kConfirm) {
            return;
        }
    }
    auto alert = ui::make<ui::AlertController>(*message, std::nullopt);
    alert->addAction(ui::AlertAction::make(kConfirm));
    screen.presentViewController(alert, true);
}

std::string tooManyTriesMessage(const core::Json& reply) {
    long long seconds = 0;
    if (const auto data = reply.find("data"); data != reply.end() && data->is_object()) {
        if (const auto wait = data->find("retryAfter"); wait != data->end()) {
            seconds = core::wholeNumber(*wait).value_or(0);
        }
    }
    const long long minutes = std::max(1LL, seconds / 60 + (seconds % 60 > 0 ? 1 : 0));
    return "尝试次数过多,请" + std::to_string(minutes) + "分钟后再试";
}

std::optional<std::string> returnDBFailStatic(const core::Json& reply) {
    if (!reply.is_object()) {
        return std::nullopt;
    }
    const auto code = statusCode(reply);
    const auto msg = reply.find("msg");
    if (!code || msg == reply.end() || !msg->is_string()) {
        return std::nullopt;
    }
    const auto& text = msg->get_ref<const std::string&>();
    if (*code == -1 && text == "ALREADY EXIST") {
        return "该手机号已经注册";
    }
    if (*code == -1 && text == "NOT EXIST") {
        return "该手机号还没有注册";
    }
    if (*code == 500 && text == "FAIL") {
        return "请求参数不正确";
    }
    if (*code == 500 && text == kTooManyTries) {
        return tooManyTriesMessage(reply);
    }
    if (*code == 500 && text == kQuotaExceeded) {
        return "存储空间已用完,请删除部分上传后再试";
    }
    return std::nullopt;
}

void responseCreateAlert(ui::ViewController& screen, const core::Json& reply) {
    createAlertforMessage(screen, returnDBFailStatic(reply));
}

void shareToPlatform(ui::ViewController& screen, SharePlatform platform,
                     const ShareInfo& shareData) {
    const auto name = sharePlatformName(platform);
    if (!name) {
        return;
    }
    // The microblog takes neither the title nor the link.
    svc::Share::Content content;
    if (platform != SharePlatformSina) {
        content.title = shareData.shareTitle();
        content.url = shareData.shareContentURL();
    }
    content.text = shareData.shareDesc();
    content.picture.name = "logo";
    svc::Share::shared().share(*name, std::move(content), screen.weak_from_this().lock());
}

void pushUserCenter(ui::ViewController& screen, const core::Json& userId) {
    if (Pubilc::isNullOrEmpty(userId)) {
        return;
    }
    const auto& id = userId.get_ref<const std::string&>();
    if (id == UserInfo::shareInstance().uID()) {
        createAlertforMessage(screen, "请到个人中心查看");
        return;
    }
    auto navigation = screen.navigationController();
    auto center = ScreenNavigation::makeScreen(ScreenNavigation::kOtherUserCenter,
                                               {{ScreenNavigation::kUserIdParameter, id}});
    if (navigation && navigation->viewControllers().size() == 1) {
        BasisViewController::hideTabbar(center);
    }
    if (navigation && center) {
        navigation->pushViewController(center, true);
    }
}
