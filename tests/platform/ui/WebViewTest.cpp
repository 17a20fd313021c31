/*
 * Tests the web view against a local fake server, with the harness run loop driving replies. Each
 * load asks the delegate first, then reports start, and later exactly one finish or fail;
 * RecordingDelegate writes these as strings so tests compare whole sequences. The fixture's load
 * and waitForEnds wait until the count of ends rises, so a test moves on only once the view has
 * settled. Cases cover the sent user agent, failures that keep the earlier page, address schemes,
 * refusal by the delegate, history, cancelling, and turning HTML into title and text.
 */
#include "platform/ui/WebView.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/UserDefaults.h"
#include "support/FakeServer.h"
#include "support/Harness.h"

using testing::ElementsAre;
using testing_support::FakeReply;
using testing_support::FakeServer;
using ui::WebError;
using ui::WebView;
using ui::WebViewNavigationType;

namespace {

// Writes what the web view asks and tells as "should URL", "start", "finish", "fail CODE".
class RecordingDelegate : public ui::WebViewDelegate {
  public:
    // log holds one line per call; errors gets one entry per fail line, types one per should line,
    // and allow is what every should call answers.
    std::vector<std::string> log;
    std::vector<WebError> errors;
    std::vector<WebViewNavigationType> types;
    bool allow = true;

    bool webViewShouldStartLoadWithRequest(WebView&, const std::string& url,
                                           WebViewNavigationType type) override {
        log.push_back("should " + url);
        types.push_back(type);
        return allow;
    }
    void webViewDidStartLoad(WebView&) override { log.push_back("start"); }
    void webViewDidFinishLoad(WebView&) override { log.push_back("finish"); }
    void webViewDidFailLoadWithError(WebView&, const WebError& error) override {
        log.push_back("fail " + std::to_string(static_cast<int>(error.code)));
        errors.push_back(error);
    }
    // Counts finish and fail lines only; callers compare against a count taken earlier, so ends
    // already in the log cannot satisfy a new wait.
    size_t ends() const {
        return static_cast<size_t>(std::count_if(log.begin(), log.end(), [](const auto& line) {
            return line == "finish" || line.starts_with("fail");
        }));
    }
};

// Formats a code exactly as the delegate writes it, for matching log lines.
std::string failed(WebError::Code code) {
    return "fail " + std::to_string(static_cast<int>(code));
}

// serve puts the title both in the head and in the body's paragraph.
std::string page(const std::string& title, const std::string& body) {
    return "<html><head><title>" + title + "</title></head><body>" + body + "</body></html>";
}

class WebViewTest : public testing_support::HarnessTest {
  protected:
    // The delegate is set before any load, so even the first one is logged.
    WebViewTest() { web->setDelegate(delegate); }

    void serve(const std::string& path, const std::string& title) {
        server.serveBytes(path, page(title, "<p>" + title + " text</p>"), "text/html");
    }
    // Loads and waits for the load's end.
    void load(const std::string& url) {
        // The count is read before the request, so the wait needs this load's own end.
        const size_t ends = delegate->ends();
        web->loadRequest(url);
        waitForEnds(ends + 1);
    }
    void waitForEnds(size_t count) {
        // A fatal failure here ends only the helper, yet still fails the test.
        ASSERT_TRUE(harness.runUntil([&] { return delegate->ends() >= count; }));
    }

    FakeServer server;
    // The frame starts at y 64; the scroll view is expected to take the view's full 375 by 603
    // size.
    std::shared_ptr<WebView> web = ui::make<WebView>(ui::Rect{0, 64, 375, 603});
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(WebViewTest, SendsItsOwnAgentOrTheRegisteredOneAndScriptsReadWhatItSends) {
    serve("/faq.html", "FAQ");
    load(server.url("/faq.html"));
    EXPECT_EQ(server.lastRequest().header("User-Agent"), WebView::kDefaultUserAgent);
    // Scripts read the same agent the server received.
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("navigator.userAgent"),
              WebView::kDefaultUserAgent);

    // What the app does at launch: its own agent with "velmora" appended, registered.
    const auto probe = ui::make<WebView>();
    // A new view's own agent with a suffix added, registered as a default; after that, both the
    // view that already existed and the probe report the registered agent.
    const std::string agent =
        probe->stringByEvaluatingJavaScriptFromString("navigator.userAgent") + "velmora";
    core::UserDefaults::standard().registerDefaults({{"UserAgent", agent}});

    load(server.url("/faq.html"));
    EXPECT_EQ(server.lastRequest().header("User-Agent"),
              "Mozilla/5.0 (Tornivo; Linux) TornivoWebView/1.0velmora");
    // Evaluation tolerates surrounding blanks and a trailing semicolon; a call such as alert
    // yields an empty string.
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString(" navigator.userAgent; "), agent);
    EXPECT_EQ(probe->stringByEvaluatingJavaScriptFromString("navigator.userAgent"), agent);
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.title"), "FAQ");
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("alert(1)"), "");

    // A stored agent cannot add header lines.
    core::UserDefaults::standard().setObject("Agent\r\nX-Injected: 1", "UserAgent");
    load(server.url("/faq.html"));
    EXPECT_EQ(server.lastRequest().header("User-Agent"), "AgentX-Injected: 1");
    EXPECT_EQ(server.lastRequest().header("X-Injected"), "");
}

TEST_F(WebViewTest, APageStartsThenFinishesOnTheRunLoopAndShowsItsTitleAndText) {
    server.serveBytes("/book.html",
                      "<!DOCTYPE html><html><head><title>车工 &amp; 铣工</title>"
                      "<style>p { color: red }</style><script>var a = '<p>no</p>';</script>"
                      "</head><body><h1>Lathe</h1><p>Price: &lt;50&gt;&nbsp;yuan</p>\n"
                      "<!-- hidden --><ul><li>one</li><li>t<b>w</b>o</li></ul></body></html>",
                      "text/html; charset=utf-8");
    const std::string url = server.url("/book.html");
    web->loadRequest(url);
    // The end never comes inside the call: a screen sets up its overlay after loading.
    EXPECT_THAT(delegate->log, ElementsAre("should " + url, "start"));
    EXPECT_TRUE(web->isLoading());
    EXPECT_EQ(web->request(), url);

    waitForEnds(1);
    EXPECT_THAT(delegate->log, ElementsAre("should " + url, "start", "finish"));
    EXPECT_FALSE(web->isLoading());
    EXPECT_EQ(web->title(), "车工 & 铣工");
    // Style, script and comment content are left out, entities are decoded, the non-breaking space
    // becomes a blank, and the bold letter inside a word does not split it.
    EXPECT_EQ(web->visibleText(), "Lathe Price: <50> yuan one two");
    EXPECT_EQ(web->accessibilityLabel(), web->visibleText());
    EXPECT_EQ(web->scrollView()->frame().size, (ui::Size{375, 603}));
    EXPECT_GT(web->scrollView()->contentSize().height, 0);
}

TEST_F(WebViewTest, FailuresEndTheLoadAndKeepThePageShown) {
    serve("/ok.html", "Shown");
    // The server holds the /slow reply, so only the view's own timeout can end that load.
    server.setReply("/slow.html", FakeReply::raw(page("Late", "")).held());
    load(server.url("/ok.html"));

    struct Case {
        std::string url;
        WebError::Code code;
        long status;
        // waitForHeld first ensures the request reached the server, so advancing the app's clock
        // by the load timeout is what triggers the timeout failure.
        double virtualSeconds;  // time let pass on the app's clock
    };
    // A 404 reply gives HttpStatus with status 404; the refused connection and the timeout carry
    // status 0.
    const Case cases[] = {
        {server.url("/missing.html"), WebError::Code::HttpStatus, 404, 0},
        {"http://127.0.0.1:1/refused.html", WebError::Code::CannotConnect, 0, 0},  // nobody listens
        {server.url("/slow.html"), WebError::Code::TimedOut, 0, WebView::kLoadTimeout},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        delegate->log.clear();
        delegate->errors.clear();
        web->loadRequest(c.url);
        if (c.virtualSeconds > 0) {
            ASSERT_TRUE(server.waitForHeld(1));
            harness.runFor(c.virtualSeconds);
        }
        waitForEnds(1);
        EXPECT_THAT(delegate->log, ElementsAre("should " + c.url, "start", failed(c.code)));
        EXPECT_EQ(delegate->errors.at(0).url, c.url);
        EXPECT_EQ(delegate->errors.at(0).status, c.status);
        EXPECT_FALSE(delegate->errors.at(0).localizedDescription.empty());
        EXPECT_FALSE(web->isLoading());
        // After each failure the title and request are still those of the /ok.html page loaded
        // before.
        EXPECT_EQ(web->title(), "Shown");
        EXPECT_EQ(web->request(), server.url("/ok.html"));
    }
    // Lets go of the held /slow reply the view has already given up on.
    server.releaseHeld();
}

TEST_F(WebViewTest, OnlyHttpAndHttpsAddressesAreFetched) {
    // Non-http schemes, a scheme-only relative address, an empty one and a bare path are all asked
    // about, never started, and fail with UnsupportedURL on the run loop, not inside the call.
    for (const std::string url : {"file:///etc/passwd", "ftp://127.0.0.1/a", "javascript:alert(1)",
                                  "http:relative", "", "/etc/passwd"}) {
        SCOPED_TRACE(url);
        delegate->log.clear();
        web->loadRequest(url);
        EXPECT_THAT(delegate->log, ElementsAre("should " + url));
        waitForEnds(1);
        EXPECT_THAT(delegate->log,
                    ElementsAre("should " + url, failed(WebError::Code::UnsupportedURL)));
        EXPECT_FALSE(web->isLoading());
    }
    // Waiting until the server is quiet shows that none of them produced a request.
    ASSERT_TRUE(harness.runUntilQuiet(server));
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(web->visibleText(), "");
}

// A refused load is only asked about: no start, no end, no request sent, and request() stays
// empty.
TEST_F(WebViewTest, ALoadTheDelegateRefusesSendsNothing) {
    serve("/ad.html", "Ad");
    delegate->allow = false;
    web->loadRequest(server.url("/ad.html"));
    ASSERT_TRUE(harness.runUntilQuiet(server));
    EXPECT_THAT(delegate->log, ElementsAre("should " + server.url("/ad.html")));
    EXPECT_FALSE(web->isLoading());
    EXPECT_EQ(web->request(), "");
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(WebViewTest, BackAndForwardWalkTheHistoryAndANewPageDropsThePagesAhead) {
    for (const std::string name : {"a", "b", "c", "d"}) {
        serve("/" + name, name);
    }
    EXPECT_FALSE(web->canGoBack());
    load(server.url("/a"));
    load(server.url("/b"));
    load(server.url("/c"));
    EXPECT_TRUE(web->canGoBack());
    EXPECT_FALSE(web->canGoForward());

    const size_t fetched = server.requestCount();
    // Going back fetches the page again, and the delegate sees a BackForward navigation.
    web->goBack();
    waitForEnds(delegate->ends() + 1);
    EXPECT_EQ(web->title(), "b");
    EXPECT_EQ(delegate->types.back(), WebViewNavigationType::BackForward);
    EXPECT_EQ(server.requestCount(), fetched + 1);  // fetched again
    web->goBack();
    waitForEnds(delegate->ends() + 1);
    EXPECT_EQ(web->title(), "a");
    EXPECT_FALSE(web->canGoBack());
    EXPECT_TRUE(web->canGoForward());
    web->goForward();
    waitForEnds(delegate->ends() + 1);
    EXPECT_EQ(web->title(), "b");
    EXPECT_EQ(web->request(), server.url("/b"));

    // Loading d while on b drops c from the forward list.
    load(server.url("/d"));  // from b: c is gone
    EXPECT_FALSE(web->canGoForward());
    web->goBack();
    waitForEnds(delegate->ends() + 1);
    EXPECT_EQ(web->title(), "b");

    // Reload keeps the forward list, so d is still ahead.
    web->reload();
    waitForEnds(delegate->ends() + 1);
    EXPECT_EQ(delegate->types.back(), WebViewNavigationType::Reload);
    EXPECT_EQ(web->title(), "b");
    EXPECT_TRUE(web->canGoForward());  // d is still ahead
}

TEST_F(WebViewTest, StoppingOrReplacingALoadReportsItCancelledAndALateReplyIsDropped) {
    server.setReply("/held.html", FakeReply::raw(page("Held", "")).held());
    const std::string held = server.url("/held.html");
    web->loadRequest(held);
    ASSERT_TRUE(server.waitForHeld(1));
    // stopLoading reports Cancelled before it returns.
    web->stopLoading();
    EXPECT_THAT(delegate->log,
                ElementsAre("should " + held, "start", failed(WebError::Code::Cancelled)));
    EXPECT_FALSE(web->isLoading());

    // An HTML string replaces a load in progress: the old one ends before the new one starts.
    delegate->log.clear();
    web->loadRequest(held);
    ASSERT_TRUE(server.waitForHeld(2));
    // The HTML string is asked about first, then the held load ends as Cancelled, and only then
    // does the string's load start.
    web->loadHTMLString("<title>Local</title><p>Terms &#24120;</p>", "http://127.0.0.1/terms");
    EXPECT_THAT(delegate->log,
                ElementsAre("should " + held, "start", "should http://127.0.0.1/terms",
                            failed(WebError::Code::Cancelled), "start"));
    server.releaseHeld();
    // The held replies released now arrive for loads already ended and add no further ends, so the
    // total stays 2.
    ASSERT_TRUE(harness.runUntilQuiet(server));  // the held replies arrive and are dropped
    EXPECT_EQ(delegate->log.back(), "finish");
    EXPECT_EQ(delegate->ends(), 2u);
    EXPECT_EQ(web->title(), "Local");
    EXPECT_EQ(web->visibleText(), "Terms 常");
    EXPECT_EQ(web->request(), "http://127.0.0.1/terms");

    // A view let go while it loads reports nothing afterwards.
    server.setReply("/late.html", FakeReply::raw(page("Late", "")).delayed(0.05));
    web->loadRequest(server.url("/late.html"));
    // Releasing the view while the delayed reply is pending means no further end is ever logged.
    web.reset();
    ASSERT_TRUE(harness.runUntilQuiet(server));
    EXPECT_EQ(delegate->ends(), 2u);
}

// Blanks collapse and tag names match in any case; paragraphs and line breaks separate words while
// inline tags do not; quoted > inside attributes does not end a tag; image alt text is left out;
// script content is skipped up to its closing tag even with a blank before >; noscript content is
// kept; unknown entities and a lone & stay as written, while invalid numeric references are
// replaced; a < that starts no tag is kept; the first title wins; textarea content stays raw; a
// tag cut off at the end is dropped.
TEST(HtmlText, MarkupIsStrippedAndTextReadsAsShown) {
    struct Case {
        const char* html;
        const char* title;
        const char* text;
    };
    const Case cases[] = {
        {"plain  text\n\twith   blanks ", "", "plain text with blanks"},
        {"<TITLE> A\n B </TITLE><P>one</P><P>two</P>", "A B", "one two"},
        {"in<b>li</b>ne<br>next<br/>line", "", "inline next line"},
        {"<a href=\"x>y\" title='it>s'>link</a> <img alt=\"pic\" src=a.png>", "", "link"},
        {"<script type=\"text/javascript\">if (a<b) document.write('</p>')</SCRIPT >after", "",
         "after"},
        {"<noscript>needs script</noscript>", "", "needs script"},
        {"&amp;lt; &#65;&#x42;&#X43; &bogus; & alone &#0; &#xD800;", "",
         "&lt; ABC &bogus; & alone \xEF\xBF\xBD \xEF\xBF\xBD"},
        {"a < b and c<3 <!-- <p>gone</p> --> end", "", "a < b and c<3 end"},
        {"<title>first</title><title>second</title>body", "first", "body"},
        {"<textarea>keep <b>this</b></textarea><p>unclosed", "", "keep <b>this</b> unclosed"},
        {"<p>tag never closes <a href=\"", "", "tag never closes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        const auto page = ui::extractHtmlText(c.html);
        EXPECT_EQ(page.title, c.title);
        EXPECT_EQ(page.visibleText, c.text);
    }
}

}  // namespace
