/*
 * Keeps the list of pages registered before main runs and builds the HTML those pages answer with.
 * Registrations append to one shared list, and the server reads it through registeredPages.
 * escapeHtml guards the title in the page head, while a body goes in exactly as given.
 */
#include "devserver/Pages.h"

namespace devserver {

namespace {

// A function-local static is built on its first call, so registrations made by other files' static
// initializers find the list constructed whatever order those run in.
std::vector<Page>& pages() {
    static std::vector<Page> registered;
    return registered;
}

}  // namespace

PageRegistration::PageRegistration(std::string pattern, PageHandler handler, PageRuns runs) {
    pages().push_back({std::move(pattern), std::move(handler), runs});
}

const std::vector<Page>& registeredPages() {
    return pages();
}

std::string escapeHtml(std::string_view text) {
    std::string out;
    // This leaves room for a few escapes beyond the text's own length, and the string grows past
    // it when more are needed.
    out.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string htmlPageHead(std::string_view title) {
    const std::string escaped = escapeHtml(title);
    std::string head = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>";
    head += escaped;
    head += "</title></head><body><h1>";
    head += escaped;
    head += "</h1>";
    return head;
}

std::string_view htmlPageTail() {
    return "</body></html>";
}

std::string htmlPage(std::string_view title, std::string_view body) {
    std::string page = htmlPageHead(title);
    page += body;
    page += htmlPageTail();
    return page;
}

}  // namespace devserver
