// The demo shop's product pages of the machining library's recommended books, so that a book
// opens a page without an outside shop: /shop/books/1.html to /shop/books/10.html.
#include <string>

#include "devserver/Pages.h"

namespace devserver {
namespace {

constexpr int kBooks = 10;

PageReply bookPage(Services&, const std::string& number) {
    const int book = number.size() <= 2 ? std::stoi(number) : 0;
    if (book < 1 || book > kBooks) {
        return PageReply::notFound();
    }
    return {.body = htmlPage("推荐图书 " + number,
                             "<p>本页为演示书店的商品页。</p><p>商品编号 " + number + "</p>")};
}

const PageRegistration kBookPage(R"(/shop/books/([0-9]{1,2})\.html)", bookPage);

}  // namespace
}  // namespace devserver
