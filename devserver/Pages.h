#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devserver/Services.h"

namespace devserver {

// A body made as it goes out, for a page too large to hold: each call gives the next piece, ""
// once there is no more, nothing on a failure (the connection is then cut short). It is called on
// the thread sending the reply, one call at a time, and may read the store there.
using BodyPieces = std::function<std::optional<std::string>()>;

// What a page answers to a GET.
struct PageReply {
    int status = 200;
    std::string contentType = "text/html; charset=utf-8";
    std::string body{};
    // When set, the body is made by these instead of `body`.
    BodyPieces pieces{};

    static PageReply notFound() { return {404, "text/plain; charset=utf-8", "not found"}; }
};

// A page's answer, given the part of the path its pattern captured.
using PageHandler = std::function<PageReply(Services& services, const std::string& captured)>;

// Where a page's handler runs: on a worker once the data is ready, as the operations do, or at once
// on its connection's own thread, for a page that needs nothing but its own text (it may not read
// the store then).
enum class PageRuns { OnAWorker, AtOnce };

struct Page {
    std::string pattern;  // a regular expression for the whole path, with a capture group or none
    PageHandler handler;
    PageRuns runs = PageRuns::OnAWorker;
};

// Registers a page the server serves on GET before main runs, at namespace scope in its file:
//
//     const PageRegistration kSharedProgramPage(R"(/share/program/([0-9a-f]{32}))", answer);
class PageRegistration {
  public:
    PageRegistration(std::string pattern, PageHandler handler, PageRuns runs = PageRuns::OnAWorker);
};

const std::vector<Page>& registeredPages();

// Text made safe to stand in HTML, in an element or an attribute: & < > " ' escaped.
std::string escapeHtml(std::string_view text);

// A whole page: the title (escaped) in <title> and <h1>, then `body` as it is.
std::string htmlPage(std::string_view title, std::string_view body);
// The same in two parts, for a body that goes out in pieces between them.
std::string htmlPageHead(std::string_view title);
std::string_view htmlPageTail();

}  // namespace devserver
