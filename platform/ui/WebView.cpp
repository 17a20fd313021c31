/*
 * Keeps a web page as a plain title and text. A small HTML scanner skips tags, comments and hidden
 * elements and decodes common character references. WebView loads one page at a time, either an
 * http or https address through HttpClient or a given HTML string; the load in progress sits in
 * pending_. Each start or cancel advances generation_, and completion callbacks carry the
 * generation they were made with, so finish() and fail() drop results of superseded loads.
 * finish() commits the load to history_ and current_, measures the text into the scroll view's
 * content size and tells the delegate. fail() only reports, leaving the last page shown.
 */
#include "platform/ui/WebView.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <iterator>
#include <utility>

#include "platform/core/RunLoop.h"
#include "platform/core/Text.h"
#include "platform/core/UserDefaults.h"
#include "platform/core/Weak.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Text.h"

namespace ui {

namespace {

// Used both to measure the text's height for the scroll view's content size and as the font the
// text is laid out in.
constexpr double kTextFontSize = 16;  // the size the page's text is laid out in

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
bool isAlpha(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
bool isAlnum(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

bool isWebURL(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    const auto scheme = url.substr(0, colon);
    const auto rest = url.substr(colon + 1);
    return (core::equalsIgnoringAsciiCase(scheme, "http") ||
            core::equalsIgnoringAsciiCase(scheme, "https")) &&
           rest.size() > 2 && rest.starts_with("//");
}

std::string_view trimmed(std::string_view s) {
    // Only ASCII blanks are trimmed, the same set collapseBlanks uses.
    while (!s.empty() && isBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && isBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// Runs of blanks become one space; none at either end.
std::string collapseBlanks(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    // A pending blank is written only before the next non-blank character and only once output
    // exists, so "  a \n b  " becomes "a b".
    bool blank = false;
    for (char c : s) {
        if (isBlank(c)) {
            blank = true;
            continue;
        }
        if (blank && !out.empty()) {
            out += ' ';
        }
        blank = false;
        out += c;
    }
    return out;
}

void appendUtf8(std::string& out, char32_t c) {
    // NUL, values beyond U+10FFFF and surrogate halves become U+FFFD, the replacement character,
    // so the output stays valid UTF-8.
    if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        c = 0xFFFD;
    }
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // Example: U+00E9 gives 0xC0 | (0xE9 >> 6) = 0xC3, then 0x80 | (0xE9 & 0x3F) = 0xA9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The character a reference stands for ("amp", "#65", "#x41"), or none.
std::optional<char32_t> referencedCharacter(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, char32_t>, 6> kNamed{{
        {"amp", '&'},
        {"lt", '<'},
        {"gt", '>'},
        {"quot", '"'},
        {"apos", '\''},
        {"nbsp", ' '},  // a plain space, so that the text reads and matches as people type it
    }};
    // A name shorter than two characters, or one not starting with '#', can only be a named
    // reference. A bare "#" is looked up by name and is not found.
    if (name.size() < 2 || name.front() != '#') {
        for (const auto& [entity, c] : kNamed) {
            if (name == entity) {
                return c;
            }
        }
        return std::nullopt;
    }
    name.remove_prefix(1);
    int base = 10;
    if (name.front() == 'x' || name.front() == 'X') {
        base = 16;
        name.remove_prefix(1);
    }
    // At most eight digits are read, so the value fits in char32_t: 99999999 decimal or 0xFFFFFFFF
    // hex. "#x" with no digits is refused, and out-of-range values are replaced in appendUtf8.
    if (name.empty() || name.size() > 8) {
        return std::nullopt;
    }
    char32_t value = 0;
    for (char c : name) {
        const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                          : base == 16 && std::isxdigit(static_cast<unsigned char>(c))
                              ? core::asciiLower(c) - 'a' + 10
                              : -1;
        if (digit < 0) {
            return std::nullopt;
        }
        // Example: "#x41" gives 4 * 16 + 1 = 65, which is 'A'.
        value = value * static_cast<char32_t>(base) + static_cast<char32_t>(digit);
    }
    return value;
}

// Decodes the common references; anything else stays as written.
void appendDecoded(std::string& out, std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto amp = text.find('&', i);
        // Text up to the next '&', or all that remains, is copied unchanged.
        out.append(text.substr(i, amp == std::string_view::npos ? amp : amp - i));
        if (amp == std::string_view::npos) {
            return;
        }
        // References are short: look no further, so a text full of '&' stays linear.
        const auto name = text.substr(amp + 1, 10);
        if (const auto semicolon = name.find(';'); semicolon != std::string_view::npos) {
            if (auto c = referencedCharacter(name.substr(0, semicolon))) {
                appendUtf8(out, *c);
                // The decoded reference is skipped up to and including its ';'. For "&amp;" that
                // means five characters from the '&'.
                i = amp + 1 + semicolon + 1;
                continue;
            }
        }
        // An '&' with no ';' in reach, or with an unknown name, is kept as written, and scanning
        // resumes right after it.
        out += '&';
        i = amp + 1;
    }
}

// Elements whose content is text up to their end tag rather than markup.
enum class RawKind { None, Hidden, Title, Shown };

RawKind rawKindOf(std::string_view name) {
    for (std::string_view hidden :
         {"script", "style", "iframe", "noembed", "noframes", "template"}) {
        if (name == hidden) {
            return RawKind::Hidden;
        }
    }
    if (name == "title") {
        return RawKind::Title;
    }
    if (name == "textarea" || name == "xmp") {
        return RawKind::Shown;
    }
    return RawKind::None;
}

// Elements that start on a line of their own: their edges part words.
bool isBlockElement(std::string_view name) {
    static constexpr std::string_view kBlocks[] = {
        "address", "article",  "aside",      "blockquote", "body",    "br",      "caption",
        "center",  "dd",       "details",    "dialog",     "dir",     "div",     "dl",
        "dt",      "fieldset", "figcaption", "figure",     "footer",  "form",    "h1",
        "h2",      "h3",       "h4",         "h5",         "h6",      "head",    "header",
        "hr",      "html",     "legend",     "li",         "main",    "menu",    "nav",
        "ol",      "option",   "p",          "pre",        "section", "summary", "table",
        "tbody",   "td",       "tfoot",      "th",         "thead",   "tr",      "ul"};
    // Names are lowercased by the caller before the lookup, so the match is case-insensitive.
    return std::find(std::begin(kBlocks), std::end(kBlocks), name) != std::end(kBlocks);
}

// Where the tag that starts at `from` (just after its name) ends: after its '>', or the end.
size_t endOfTag(std::string_view html, size_t from) {
    char quote = 0;
    bool afterEquals = false;
    for (size_t j = from; j < html.size(); ++j) {
        const char c = html[j];
        // A '>' inside a quoted attribute value does not end the tag: in <a title="x>y"> the tag
        // ends at the last '>'.
        if (quote != 0) {
            if (c == quote) {
                quote = 0;
            }
        } else if (c == '>') {
            return j + 1;
        } else if (c == '=') {
            afterEquals = true;
        } else if (afterEquals && (c == '"' || c == '\'')) {
            quote = c;
            afterEquals = false;
        } else if (!isBlank(c)) {
            afterEquals = false;
        }
    }
    return html.size();
}

// Where "</name" (any case, then a blank, '/' or '>') starts at or after `from`, or the end.
size_t findEndTag(std::string_view html, size_t from, std::string_view name) {
    for (size_t j = html.find("</", from); j != std::string_view::npos;
         j = html.find("</", j + 2)) {
        const size_t after = j + 2 + name.size();
        // The name must end at a blank, '/', '>' or the end of the text, so "</scriptx" does not
        // close a script.
        if (after <= html.size() &&
            core::equalsIgnoringAsciiCase(html.substr(j + 2, name.size()), name) &&
            (after == html.size() || isBlank(html[after]) || html[after] == '/' ||
             html[after] == '>')) {
            return j;
        }
    }
    return html.size();
}

}  // namespace

HtmlText extractHtmlText(std::string_view html) {
    std::string text;
    std::optional<std::string> title;
    size_t i = 0;
    while (i < html.size()) {
        const auto open = html.find('<', i);
        // Text before the next '<' is decoded and kept.
        appendDecoded(text, html.substr(i, open == std::string_view::npos ? open : open - i));
        if (open == std::string_view::npos) {
            break;
        }
        i = open;
        const std::string_view rest = html.substr(open);
        if (rest.starts_with("<!--")) {
            const auto close = html.find("-->", open + 4);
            // An unclosed comment swallows the rest of the page.
            i = close == std::string_view::npos ? html.size() : close + 3;
            continue;
        }
        if (rest.size() > 1 && (rest[1] == '!' || rest[1] == '?')) {  // doctype, instructions
            const auto close = html.find('>', open);
            i = close == std::string_view::npos ? html.size() : close + 1;
            continue;
        }
        const bool closing = rest.size() > 1 && rest[1] == '/';
        const size_t nameStart = open + (closing ? 2 : 1);
        // A '<' not followed by a letter, or "</" not followed by one, starts no tag: "a < b"
        // keeps its '<'.
        if (nameStart >= html.size() || !isAlpha(html[nameStart])) {
            text += '<';  // a '<' that starts no tag is text
            i = open + 1;
            continue;
        }
        size_t nameEnd = nameStart;
        std::string name;
        // Names are read in lowercase so that later lookups ignore case.
        while (nameEnd < html.size() && (isAlnum(html[nameEnd]) || html[nameEnd] == '-')) {
            name += core::asciiLower(html[nameEnd++]);
        }
        i = endOfTag(html, nameEnd);
        if (isBlockElement(name)) {
            // Opening and closing block tags both add a space, so "<p>a</p><p>b</p>" reads "a b"
            // rather than "ab". collapseBlanks merges the extra spaces.
            text += ' ';
        }
        // Only an opening tag starts raw content, so a stray end tag is skipped like any other
        // tag.
        const RawKind raw = closing ? RawKind::None : rawKindOf(name);
        if (raw == RawKind::None) {
            continue;
        }
        // Without an end tag, the raw content runs to the end of the page.
        const size_t end = findEndTag(html, i, name);
        const std::string_view content = html.substr(i, end - i);
        // Only the first title is kept. Content of hidden elements and of later titles is dropped.
        if (raw == RawKind::Title && !title) {
            title.emplace();
            appendDecoded(*title, content);
        } else if (raw == RawKind::Shown) {
            // The spaces keep a text area's or xmp element's text from merging with the words
            // around it.
            text += ' ';
            appendDecoded(text, content);
            text += ' ';
        }
        // Continues after the end tag's closing '>', found with the same quote rules as any other
        // tag.
        i = end == html.size() ? end : endOfTag(html, end + 2 + name.size());
    }
    // Example: "<title>A&amp;B</title><p>x</p>" gives the title "A&B" and the text "x".
    return {collapseBlanks(title.value_or("")), collapseBlanks(text)};
}

WebView::WebView(Rect frame) : View(frame), scrollView_(ui::make<ScrollView>(bounds())) {
    addSubview(scrollView_);
}

WebView::~WebView() {
    // Cancels without the delegate call that stopLoading makes, so no delegate hears from a view
    // being destroyed.
    cancelPending();
}

std::string WebView::userAgent() {
    std::string agent;
    if (auto stored = core::UserDefaults::standard().stringForKey(kUserAgentKey)) {
        // The default comes from a file: no control character may reach the header.
        for (char c : *stored) {
            // Bytes below 0x20 and DEL are dropped, so a stored value cannot break the request
            // header. A value that is blank after trimming falls back to kDefaultUserAgent.
            if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) {
                agent += c;
            }
        }
    }
    const auto kept = trimmed(agent);
    return kept.empty() ? std::string(kDefaultUserAgent) : std::string(kept);
}

void WebView::loadRequest(const std::string& url) {
    start(Pending{Entry{url, std::nullopt}}, WebViewNavigationType::Other);
}

void WebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
    // An HTML string loaded without a base URL is recorded under kBlankURL, which also keeps it
    // from failing the http or https check in start().
    start(Pending{Entry{baseURL.empty() ? std::string(kBlankURL) : baseURL, html}},
          WebViewNavigationType::Other);
}

void WebView::stopLoading() {
    if (auto url = cancelPending()) {
        if (auto delegate = delegate_.lock()) {
            delegate->webViewDidFailLoadWithError(
                *this, WebError{WebError::Code::Cancelled, *url, 0, "The load was cancelled."});
        }
    }
}

void WebView::reload() {
    if (pending_) {
        Pending again = *pending_;
        // The copy must not carry the id of the request that start() is about to cancel. It keeps
        // the pending load's entry, new-load flag and index.
        again.request = 0;
        start(std::move(again), WebViewNavigationType::Reload);
    } else if (current_) {
        // A reload replays the current history entry as a load that is not new, so finish() sets
        // current_ back to the same index instead of adding an entry.
        start(Pending{history_[*current_], false, *current_}, WebViewNavigationType::Reload);
    }
}

bool WebView::canGoBack() const {
    return current_ && *current_ > 0;
}

bool WebView::canGoForward() const {
    // Example: with three entries and current_ at 1, there is one entry ahead, so going forward is
    // allowed.
    return current_ && *current_ + 1 < history_.size();
}

void WebView::goBack() {
    if (canGoBack()) {
        start(Pending{history_[*current_ - 1], false, *current_ - 1},
              WebViewNavigationType::BackForward);
    }
}

void WebView::goForward() {
    if (canGoForward()) {
        start(Pending{history_[*current_ + 1], false, *current_ + 1},
              WebViewNavigationType::BackForward);
    }
}

std::string WebView::request() const {
    if (pending_) {
        // A load in progress wins over the page shown.
        return pending_->entry.url;
    }
    return current_ ? history_[*current_].url : std::string();
}

std::string WebView::stringByEvaluatingJavaScriptFromString(std::string_view script) const {
    auto expression = trimmed(script);
    // Trailing semicolons and blanks are stripped repeatedly: " document.title ;; " becomes
    // "document.title".
    while (!expression.empty() && expression.back() == ';') {
        expression = trimmed(expression.substr(0, expression.size() - 1));
    }
    // Only these two expressions are answered. Anything else gives an empty string.
    if (expression == "navigator.userAgent") {
        return userAgent();
    }
    if (expression == "document.title") {
        return title_;
    }
    return {};
}

void WebView::setFrame(const Rect& frame) {
    View::setFrame(frame);
    scrollView_->setFrame(bounds());
    // The text wraps to the new width, so its height is measured again.
    updateContentSize();
}

std::string WebView::accessibilityLabel() const {
    auto own = View::accessibilityLabel();
    // Without a label of its own, the view reads out the page's text.
    return own.empty() ? text_ : own;
}

void WebView::start(Pending load, WebViewNavigationType type) {
    // A delegate that refuses leaves the load in progress, if any, untouched.
    if (auto delegate = delegate_.lock();
        delegate && !delegate->webViewShouldStartLoadWithRequest(*this, load.entry.url, type)) {
        return;
    }
    // The load in progress ends first; a delegate that starts another one as it hears of the
    // cancel sees that one cancelled too.
    while (pending_) {
        stopLoading();
    }
    // The failure is posted to the run loop and so reaches the delegate after start() returns. No
    // start call is sent, pending_ stays empty, and any earlier load has already been cancelled.
    if (!load.entry.html && !isWebURL(load.entry.url)) {
        core::RunLoop::main().post(core::weakCallback(this, [url = load.entry.url](WebView& view) {
            if (auto delegate = view.delegate_.lock()) {
                delegate->webViewDidFailLoadWithError(
                    view, WebError{WebError::Code::UnsupportedURL, url, 0,
                                   "Only http and https addresses can be shown."});
            }
        }));
        return;
    }

    // Example: a load started at generation 5 is stopped, which moves generation_ to 6. Its late
    // response still carries 5 and is ignored.
    const std::uint64_t generation = ++generation_;
    pending_ = std::move(load);
    if (pending_->entry.html) {
        // Even an HTML string finishes on a later turn of the run loop, so webViewDidStartLoad,
        // sent at the end of start(), reaches the delegate first.
        core::RunLoop::main().post(
            core::weakCallback(this, [generation, html = *pending_->entry.html](WebView& view) {
                view.finish(generation, html, true);
            }));
    } else {
        auto request = net::Request::get(pending_->entry.url, {{"User-Agent", userAgent()}});
        request.timeout = kLoadTimeout;
        // Collected here rather than by the client, so that an endless body is cut off.
        auto body = std::make_shared<std::string>();
        request.onData = [body](std::string_view data) {
            // The chunk that would pass kMaximumPageSize is refused and never appended, so the
            // body never grows beyond the limit.
            if (body->size() + data.size() > kMaximumPageSize) {
                return false;
            }
            body->append(data);
            return true;
        };
        pending_->request = net::HttpClient::shared().send(
            std::move(request),
            core::weakCallback(this, [generation, body](WebView& view, net::Result result) {
                if (result.ok()) {
                    const auto media = result.response.mediaType();
                    // Pages with no media type are treated as HTML.
                    if (media.empty() || media == "text/html" || media == "application/xhtml+xml") {
                        view.finish(generation, *body, true);
                    } else {
                        // Plain text reads as it is; other kinds (pictures) show no text.
                        view.finish(generation, media == "text/plain" ? *body : std::string(),
                                    false);
                    }
                    return;
                }
                WebError error;
                error.status = result.response.status;
                error.localizedDescription = result.message;
                switch (result.failure) {
                    case net::Failure::TimedOut:
                        error.code = WebError::Code::TimedOut;
                        break;
                    case net::Failure::HttpStatus:
                        error.code = WebError::Code::HttpStatus;
                        break;
                    case net::Failure::Aborted:
                        // Aborted is reported as a page that was too large.
                        error.code = WebError::Code::PageTooLarge;
                        error.localizedDescription = "The page is too large.";
                        break;
                    // Every other failure is reported as a failure to connect.
                    default:
                        error.code = WebError::Code::CannotConnect;
                        break;
                }
                view.fail(generation, std::move(error));
            }));
    }
    if (auto delegate = delegate_.lock()) {
        delegate->webViewDidStartLoad(*this);
    }
}

std::optional<std::string> WebView::cancelPending() {
    if (!pending_) {
        return std::nullopt;
    }
    auto url = std::move(pending_->entry.url);
    if (pending_->request != 0) {
        net::HttpClient::shared().cancel(pending_->request);
    }
    pending_.reset();
    // Advancing the generation makes any result already on its way for the cancelled load stale.
    ++generation_;
    return url;
}

void WebView::finish(std::uint64_t generation, const std::string& content, bool isHtml) {
    // Results of a cancelled or replaced load are dropped.
    if (!pending_ || generation != generation_) {
        return;
    }
    Pending load = std::move(*pending_);
    pending_.reset();
    if (load.isNew) {
        if (current_) {
            // A new load after going back drops the entries ahead. Example: history [A, B, C] with
            // current_ 0, then loading D, gives [A, D] with current_ 1.
            history_.resize(*current_ + 1);
        } else {
            history_.clear();
        }
        history_.push_back(std::move(load.entry));
        current_ = history_.size() - 1;
    } else {
        current_ = load.index;
    }
    if (isHtml) {
        auto page = extractHtmlText(content);
        title_ = std::move(page.title);
        text_ = std::move(page.visibleText);
    } else {
        // A non-HTML response has no title, and its text is only the body with blanks collapsed.
        title_.clear();
        text_ = collapseBlanks(content);
    }
    updateContentSize();
    // Each new page starts scrolled to the top.
    scrollView_->setContentOffset(scrollView_->minimumContentOffset());
    if (auto delegate = delegate_.lock()) {
        delegate->webViewDidFinishLoad(*this);
    }
}

void WebView::fail(std::uint64_t generation, WebError error) {
    if (!pending_ || generation != generation_) {
        return;
    }
    // The view's history, title and text are left as they were, so the last page stays shown.
    error.url = std::move(pending_->entry.url);
    pending_.reset();
    if (auto delegate = delegate_.lock()) {
        delegate->webViewDidFailLoadWithError(*this, error);
    }
}

void WebView::updateContentSize() {
    const double width = bounds().width();
    const double height =
        text_.empty() ? 0 : TextLayout::measure(text_, Font::system(kTextFontSize), width).height;
    scrollView_->setContentSize({width, height});
}

}  // namespace ui
