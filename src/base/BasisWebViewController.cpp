/*
 * Builds the web screen once its view loads: a web view that fills the view and has this
 * controller as its delegate, an escaped address loaded only when it is http or https, and a
 * loading overlay on a window. The delegate callbacks then decide which addresses are followed and
 * when the overlay goes.
 */
#include "base/BasisWebViewController.h"

#include "base/Pubilc.h"
#include "platform/core/Text.h"
#include "platform/ui/Application.h"

BasisWebViewController::~BasisWebViewController() {
    // A page still loading when the screen goes reports nothing more: its overlay must not stay.
    hideOverlayNow();
}

bool BasisWebViewController::isWebAddress(std::string_view url) {
    return core::startsWithIgnoringAsciiCase(url, "http://") ||
           core::startsWithIgnoringAsciiCase(url, "https://");
}

void BasisWebViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();

    basisWeb_ = ui::make<ui::WebView>(view()->bounds());
    // The delegate pointer shares ownership with the controller itself, so shared_from_this needs
    // the controller to be held by a shared_ptr already.
    basisWeb_->setDelegate(std::shared_ptr<ui::WebViewDelegate>(shared_from_this(), this));
    view()->addSubview(basisWeb_);

    const std::string address = Pubilc::URLEncodedString(webURL_);
    // A non-web address returns before any load and before the overlay is made, so lodingHUD_
    // stays null and every later hide call does nothing.
    if (!isWebAddress(address)) {
        return;
    }
    basisWeb_->loadRequest(address);

    auto& application = ui::Application::shared();
    auto window = application.screenWindow();
    // The screen window comes first and the key window is the fallback; with neither, the page
    // loads without an overlay.
    if (!window) {
        window = application.keyWindow();
    }
    if (window) {
        lodingHUD_ = ui::make<LodingHUD>(*window);
        window->addSubview(lodingHUD_);
    }
}

bool BasisWebViewController::webViewShouldStartLoadWithRequest(ui::WebView&, const std::string& url,
                                                               ui::WebViewNavigationType) {
    if (isWebAddress(url)) {
        return true;
    }
    // A refused address takes the overlay down at once rather than leaving it over a load that
    // this navigation never starts.
    hideOverlayNow();
    return false;
}

void BasisWebViewController::webViewDidFinishLoad(ui::WebView&) {
    if (lodingHUD_) {
        lodingHUD_->hide(true, kHideDelaySeconds);
    }
}

void BasisWebViewController::webViewDidFailLoadWithError(ui::WebView&, const ui::WebError&) {
    hideOverlayNow();
}

void BasisWebViewController::hideOverlayNow() {
    if (lodingHUD_) {
        lodingHUD_->hide(true);
    }
}
