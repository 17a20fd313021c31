/*
 * Builds the about screen in viewDidLoad: a centred label with the bundle's short version, and a
 * button. Through a weak callback, the button opens the server's user agreement page in a web
 * screen pushed on the navigation stack.
 */
#include "account/UserAboutMeViewController.h"

#include "base/BasisWebViewController.h"
#include "net/RequestHelper.h"
#include "platform/core/Bundle.h"
#include "platform/core/Weak.h"
#include "platform/ui/NavigationController.h"

void UserAboutMeViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();
    const double width = view()->bounds().size.width;

    versionString_ = ui::make<ui::Label>(ui::Rect{0, 120, width, 60});
    versionString_->setNumberOfLines(0);
    versionString_->setTextAlignment(ui::TextAlignment::Center);
    // Zero lines on the label lets the embedded line break put the version on its own second line.
    versionString_->setText("Tornivo\nV " +
                            core::valueText(core::Bundle::main().objectForInfoDictionaryKey(
                                core::Bundle::kShortVersionStringKey)));
    view()->addSubview(versionString_);

    agreementBtn_ = ui::make<ui::Button>(ui::Rect{(width - 200) / 2, 400, 200, 30});
    agreementBtn_->setTitle("《用户协议》");
    agreementBtn_->setTitleColor(ui::Color::rgb(14, 186, 244));
    agreementBtn_->titleLabel()->setFont(ui::Font::system(14));
    agreementBtn_->addTarget(
        weak_from_this(), ui::ControlEvent::TouchUpInside,
        core::weakCallback(this, &UserAboutMeViewController::pushToUseragreement));
    view()->addSubview(agreementBtn_);
}

void UserAboutMeViewController::pushToUseragreement() {
    auto web = ui::make<BasisWebViewController>();
    web->setWebURL(RequestServerAddress() + "/ds/123/zcsm.html");
    web->setWebTitle("用户协议");
    // Without a navigation controller the web screen is built and then dropped, and nothing is
    // shown.
    if (auto navigation = navigationController()) {
        navigation->pushViewController(web, true);
    }
}
