#pragma once

#include <memory>
#include <string>

#include "base/BasisViewController.h"
#include "base/LodingHUD.h"
#include "platform/ui/WebView.h"

// A screen showing one web page under the caller's title, pushed on the current navigation stack:
//
//     auto web = ui::make<BasisWebViewController>();
//     web->setWebURL(RequestServerAddress() + "/ds/123/zcsm.html");
//     web->setWebTitle("用户协议");
//     navigationController()->pushViewController(web, true);  // a tab root: hideTabbar first
//
// The address is escaped (blanks and other characters that may not stand in an address become
// percent escapes) and loaded under a LodingHUD over the whole window, which hides one second
// after each finished load and at once when a load fails. Only http and https addresses are
// loaded or followed; another leaves the page empty. The standard back button pops the screen;
// there is no control for the page history.
class BasisWebViewController : public BasisViewController, public ui::WebViewDelegate {
  public:
    static constexpr double kHideDelaySeconds = 1.0;

  protected:
    BasisWebViewController() = default;

  public:
    ~BasisWebViewController() override;

    std::string className() const override { return "BasisWebViewController"; }

    const std::string& webURL() const { return webURL_; }
    void setWebURL(std::string url) { webURL_ = std::move(url); }
    const std::string& webTitle() const { return webTitle_; }
    void setWebTitle(std::string title) { webTitle_ = std::move(title); }
    // The bar shows the caller's title.
    std::string title() const override { return webTitle_; }

    const std::shared_ptr<ui::WebView>& basisWeb() const { return basisWeb_; }
    const std::shared_ptr<LodingHUD>& lodingHUD() const { return lodingHUD_; }

    void viewDidLoad() override;

    bool webViewShouldStartLoadWithRequest(ui::WebView& webView, const std::string& url,
                                           ui::WebViewNavigationType type) override;
    void webViewDidFinishLoad(ui::WebView& webView) override;
    void webViewDidFailLoadWithError(ui::WebView& webView, const ui::WebError& error) override;

    // Whether the screen loads or follows this address: http and https only.
    static bool isWebAddress(std::string_view url);

  private:
    void hideOverlayNow();

    std::string webURL_;
    std::string webTitle_;
    std::shared_ptr<ui::WebView> basisWeb_;
    std::shared_ptr<LodingHUD> lodingHUD_;
};
