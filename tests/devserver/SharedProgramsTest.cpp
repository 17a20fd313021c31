// "User.php" type 16, a program shared from the viewer, and the page that shows it.
#include "LocalServer.h"
#include "devserver/Pages.h"
#include "devserver/seed/DemoAccount.h"

namespace devserver_test {
namespace {

using SharedProgramsTest = LocalServer;

constexpr const char* kProgram = "T0707\nS500 M3\nG0 X22 Z5\nM30\n";

class Sharing : public LocalServer {
  protected:
    Sharing() {
        const auto user = signIn(devserver::demo::kPhone, devserver::demo::kPassword);
        code = user["accessCode"].get<std::string>();
        id = user["userId"].dump();
        if (user["userId"].is_string()) {
            id = user["userId"].get<std::string>();
        }
    }
    core::Json share(const std::string& title, const std::string& source) {
        return post("User.php", {{"type", "16"},
                                 {"uId", id},
                                 {"msTitle", title},
                                 {"msSource", source},
                                 {"access_code", code}});
    }
    std::string code;
    std::string id;
};

TEST_F(Sharing, AnswersALinkToAPageShowingTheProgramEscaped) {
    const std::string source = std::string(kProgram) + "(<script>alert('x')</script> & \"q\")\n";
    const auto reply = share("矩形螺纹外螺纹", source);
    ASSERT_EQ(reply["code"], 200) << reply;
    const std::string url = reply["data"]["shareURL"].get<std::string>();
    EXPECT_TRUE(url.starts_with(server_->baseUrl() + "/share/program/")) << url;

    const auto page = get(url);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(page->body.find("<title>矩形螺纹外螺纹</title>"), std::string::npos);
    EXPECT_NE(
        page->body.find("<pre>T0707\nS500 M3\nG0 X22 Z5\nM30\n(&lt;script&gt;alert(&#39;x&#39;)"
                        "&lt;/script&gt; &amp; &quot;q&quot;)\n</pre>"),
        std::string::npos)
        << page->body;
    EXPECT_EQ(page->body.find("<script>"), std::string::npos);

    // Every share is a page of its own; the first stays.
    const auto again = share("矩形螺纹外螺纹", "M30\n");
    ASSERT_EQ(again["code"], 200);
    EXPECT_NE(again["data"]["shareURL"], url);
    EXPECT_NE(get(url)->body.find("G0 X22 Z5"), std::string::npos);
}

TEST_F(Sharing, AnEmptyProgramIsSharedButNotAnEmptyOrUnprintableTitle) {
    EXPECT_EQ(share("公制蜗杆", "")["code"], 200);
    EXPECT_EQ(share("", kProgram)["code"], 500);
    EXPECT_EQ(share("名\n字", kProgram)["code"], 500);
    EXPECT_EQ(share("公制蜗杆", std::string("bad \xff byte"))["code"], 500);
}

TEST_F(Sharing, AProgramOfTensOfThousandsOfLinesShares) {
    // About 1.4 MB, far past the 8 KiB of a form body that the HTTP library reads on its own. It
    // is kept in pieces of 64 KiB, the first of which ends inside a character.
    std::string source = std::string(65'535, ' ') + "螺\"纹<\n";
    for (int line = 1; line <= 54'000; ++line) {
        source += "N" + std::to_string(line) + " G1 X" + std::to_string(line % 40) + ".25 Z-" +
                  std::to_string(line % 300) + ".5 F0.12\n";
    }
    const auto reply = share("宏程序 长螺纹", source);
    ASSERT_EQ(reply["code"], 200) << reply;
    const auto page = get(reply["data"]["shareURL"].get<std::string>());
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find("N54000 G1 X0.25 Z-0.5 F0.12\n</pre>"), std::string::npos);
    EXPECT_TRUE(
        page->body ==
        devserver::htmlPage("宏程序 长螺纹", "<pre>" + devserver::escapeHtml(source) + "</pre>"));
    // Made as it goes out, a piece at a time: its length is not known before.
    EXPECT_EQ(page->get_header_value("Transfer-Encoding"), "chunked");
}

// A program past what a form's fields hold comes as a text file part: the largest the app writes
// (a million lines, about 17 MB) is kept whole.
TEST_F(Sharing, AProgramOfAMillionLinesComesAsAFileAndIsKeptWhole) {
    std::string source;
    for (int line = 1; line <= 1'000'000; ++line) {
        source += "G32 X" + std::to_string(line % 40) + ".25 Z-" + std::to_string(line % 300) +
                  " F6 Q90000\n";
    }
    ASSERT_GT(source.size(), 16u * 1024 * 1024);
    const Fields fields = {
        {"type", "16"}, {"uId", id}, {"msTitle", "公制蜗杆"}, {"access_code", code}};
    const auto reply = upload("User.php", fields, "msSource", source);
    ASSERT_EQ(reply["code"], 200) << reply;
    const auto page = get(reply["data"]["shareURL"].get<std::string>());
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find("<pre>G32 X1.25 Z-1 F6 Q90000\n"), std::string::npos);
    EXPECT_NE(page->body.find("G32 X0.25 Z-100 F6 Q90000\n</pre>"), std::string::npos);

    // A file part is held to what the field is: text, and the caller's program.
    EXPECT_EQ(upload("User.php", fields, "msSource", "bad \xff byte")["code"], 500);
    EXPECT_EQ(upload("User.php", fields, "msSource", "")["code"], 200);
}

TEST_F(Sharing, OnlyTheSignedInCallerShares) {
    const auto elsewhere = post("User.php", {{"type", "16"},
                                             {"uId", id},
                                             {"msTitle", "公制蜗杆"},
                                             {"msSource", kProgram},
                                             {"access_code", "not-a-code"}});
    EXPECT_EQ(elsewhere["code"], 501);
    id = "999";
    EXPECT_EQ(share("公制蜗杆", kProgram)["code"], 500);
}

TEST_F(SharedProgramsTest, UnknownPagesAreNotFound) {
    EXPECT_EQ(get("/share/program/0123456789abcdef0123456789abcdef")->status, 404);
    EXPECT_EQ(get("/share/program/../devserver.db")->status, 404);
    EXPECT_EQ(get("/shop/books/3.html")->status, 200);
    EXPECT_EQ(get("/shop/books/11.html")->status, 404);
}

}  // namespace
}  // namespace devserver_test
