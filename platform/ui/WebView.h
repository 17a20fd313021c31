#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/ScrollView.h"

namespace ui {

class WebView;

// Why a load began.
enum class WebViewNavigationType { Other, BackForward, Reload };

// Why a load ended without a page.
struct WebError {
    enum class Code {
        UnsupportedURL,  // not an http or https address
        Cancelled,       // stopLoading, or another load took its place
        TimedOut,        // no complete reply within WebView::kLoadTimeout
        CannotConnect,   // no usable reply: DNS, connection, TLS, a broken transfer
        HttpStatus,      // a reply with a status outside 200-299 (in `status`)
        PageTooLarge,    // a body over WebView::kMaximumPageSize
    };

    Code code = Code::CannotConnect;
    std::string url;
    long status = 0;  // with HttpStatus
    // What went wrong, in English, for people.
    std::string localizedDescription;
};

// What a web view asks and tells its delegate. Held weakly; every method is optional.
//
// Every load that starts (webViewDidStartLoad) ends exactly once, with webViewDidFinishLoad or
// webViewDidFailLoadWithError, and never inside the call that started it: a screen that loads in
// viewDidLoad and then sets up its loading overlay still hears the end.
class WebViewDelegate {
  public:
    virtual ~WebViewDelegate() = default;
    // Asked before every load (loadRequest, loadHTMLString, reload, back and forward). A refusal
    // drops the load: nothing is sent and nothing else is reported.
    virtual bool webViewShouldStartLoadWithRequest(WebView&, const std::string&,
                                                   WebViewNavigationType) {
        return true;
    }
    virtual void webViewDidStartLoad(WebView&) {}
    virtual void webViewDidFinishLoad(WebView&) {}
    // A load that ended without a page; the page shown before stays. An address that is not http
    // or https fails without a start.
    virtual void webViewDidFailLoadWithError(WebView&, const WebError&) {}
};

// A headless web view: it fetches pages through net::HttpClient::shared() and keeps what a
// reader would see of them, the title and the visible text, but draws nothing, runs no script
// and follows no link by itself (the app loads what its screens ask for). Only http and https
// addresses are fetched; no local file is ever read.
//
// Every request carries the user agent: the user default "UserAgent" when it is set, else
// kDefaultUserAgent. The history is a simple list: a load that finishes becomes the current page
// and drops the pages ahead of it; back and forward fetch their page again.
//
// Made with ui::make, as every view: replies reach the view through a weak_ptr,
// and one let go while it loads reports nothing more.
class WebView : public View {
  public:
    static constexpr const char* kDefaultUserAgent =
        "Mozilla/5.0 (Tornivo; Linux) TornivoWebView/1.0";
    static constexpr const char* kUserAgentKey = "UserAgent";
    static constexpr double kLoadTimeout = 60;               // seconds of the app's clock
    static constexpr size_t kMaximumPageSize = 8u << 20;     // bytes of one page's body
    static constexpr const char* kBlankURL = "about:blank";  // an HTML string without a base

  protected:
    explicit WebView(Rect frame = {});

  public:
    ~WebView() override;

    std::shared_ptr<WebViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<WebViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // Fetches `url` (GET) and shows it when it arrives. A load in progress is cancelled first.
    void loadRequest(const std::string& url);
    // Shows `html` as a page of `baseURL` (kBlankURL when empty); nothing is fetched.
    void loadHTMLString(const std::string& html, const std::string& baseURL = {});
    // Ends the load in progress, reported as a failure with Code::Cancelled.
    void stopLoading();
    // Loads the current page again (or restarts the first load while it runs).
    void reload();
    void goBack();
    void goForward();
    bool canGoBack() const;
    bool canGoForward() const;
    bool isLoading() const { return pending_.has_value(); }

    // The address of the load in progress, else of the page shown; "" before any.
    std::string request() const;
    // The page's <title>, entities decoded and blanks collapsed.
    const std::string& title() const { return title_; }
    // What a reader sees of the page: the text outside tags, scripts and styles, entities
    // decoded and blanks collapsed to single spaces (block elements part words).
    const std::string& visibleText() const { return text_; }

    // Kept for the screens that set it; a headless page has nothing to scale.
    bool scalesPageToFit() const { return scalesPageToFit_; }
    void setScalesPageToFit(bool scales) { scalesPageToFit_ = scales; }

    // The page's scroller, filling the view; its content is as tall as the visible text laid out
    // at the view's width.
    const std::shared_ptr<ScrollView>& scrollView() const { return scrollView_; }

    // There is no script engine: this answers the two expressions the app reads,
    // "navigator.userAgent" (the agent this view sends) and "document.title", and "" to anything
    // else.
    std::string stringByEvaluatingJavaScriptFromString(std::string_view script) const;

    // The agent this view sends now.
    static std::string userAgent();

    void setFrame(const Rect& frame) override;
    // The visible text, unless a label was set.
    std::string accessibilityLabel() const override;

  private:
    struct Entry {
        std::string url;
        std::optional<std::string> html;  // an HTML string's page: shown again without a fetch
    };
    struct Pending {
        Entry entry;
        // Where the page goes in the history when it arrives: a new page after the current one,
        // or the entry at `index` (back, forward, reload).
        bool isNew = true;
        size_t index = 0;
        std::uint64_t request = 0;  // the HTTP request, while it runs
    };

    void start(Pending load, WebViewNavigationType type);
    // Ends the load in progress without reporting it; returns its address when one ran.
    std::optional<std::string> cancelPending();
    void finish(std::uint64_t generation, const std::string& html, bool isHtml);
    void fail(std::uint64_t generation, WebError error);
    void updateContentSize();

    std::weak_ptr<WebViewDelegate> delegate_;
    std::shared_ptr<ScrollView> scrollView_;
    std::vector<Entry> history_;
    std::optional<size_t> current_;  // index into history_ of the page shown
    std::optional<Pending> pending_;
    std::uint64_t generation_ = 0;  // bumped by every load, so late replies are dropped
    std::string title_;
    std::string text_;
    bool scalesPageToFit_ = false;
};

// The parts of an HTML page a headless view keeps (exposed for tests).
struct HtmlText {
    std::string title;
    std::string visibleText;
};
HtmlText extractHtmlText(std::string_view html);

}  // namespace ui
