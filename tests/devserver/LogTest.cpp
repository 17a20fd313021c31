// The server's log: stamped lines in a file that is set aside past its size, a few kept.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "LocalServer.h"
#include "devserver/Log.h"
#include "platform/core/Files.h"
#include "support/TempHome.h"

namespace devserver_test {
namespace {

using LogFromRequests = LocalServer;

// About 500 stamped lines of some 70 bytes each far exceed three files of 2000 bytes. So the file
// is set aside many times, and only the current file plus two older ones should remain.
TEST(ServerLog, TheFileIsSetAsideBySizeKeepingAFewOwnerOnly) {
    testing_support::TempDir temp;
    const auto file = temp.path() / "logs" / "devserver.log";
    {
        // The scope ends the Log before anything is inspected, closing its file.
        devserver::Log log(file, nullptr, {.fileBytes = 2000, .keptFiles = 2});
        ASSERT_TRUE(log.ok());
        for (int i = 1; i <= 500; ++i) {
            log.line("sms to 13800000000: " + std::to_string(100000 + i) +
                     " (valid for 10 minutes)");
        }
    }
    const auto dir = temp.path() / "logs";
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
        // No file may pass fileBytes, so a file is set aside before a line would push it over.
        // Every file must also be owner read/write only (0600).
        EXPECT_LE(entry.file_size(), 2000u) << names.back();
        struct stat info {};
        ASSERT_EQ(::stat(entry.path().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << names.back();
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"devserver.1.log", "devserver.2.log", "devserver.log"}));

    // The newest lines are in the file itself, whole and stamped, the older ones before them.
    const std::string newest = core::readFile(file).value_or("");
    // The last line written carries 100000 + 500 = 100500.
    EXPECT_TRUE(newest.ends_with("sms to 13800000000: 100500 (valid for 10 minutes)\n"));
    // Without the multiline flag, ^ matches only at the very start of the file, so this checks
    // that the first line is stamped.
    EXPECT_TRUE(std::regex_search(
        newest, std::regex("^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} sms to ")));
    const std::string older = core::readFile(dir / "devserver.1.log").value_or("");
    EXPECT_TRUE(older.ends_with("\n"));
    EXPECT_NE(older.find("sms to"), std::string::npos);

    // A server started again appends to what is there.
    const auto before = std::filesystem::file_size(file);
    // A second Log on the same path with a larger limit appends. The file was at most 2000 bytes,
    // so one short line fits without being set aside.
    devserver::Log again(file, nullptr, {.fileBytes = 4000, .keptFiles = 2});
    again.line("seeded accounts");
    EXPECT_GT(std::filesystem::file_size(file), before);
}

std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

TEST(ServerLog, ARequestsValueIsQuotedEscapedAndCut) {
    struct Case {
        std::string value;
        std::string shown;
    };
    const Case cases[] = {
        {"Login.php", R"("Login.php")"},
        {"", R"("")"},
        {"x\nsms to 13800000000: 123456", R"("x\nsms to 13800000000: 123456")"},
        {"a\r\tb\x7f", R"("a\r\tb\x7f")"},
        {"\x1b[2J\x1b]0;title\x07", R"("\x1b[2J\x1b]0;title\x07")"},
        {"say \"hi\" \\", R"("say \"hi\" \\")"},
        {"\xc2\x9b"
         "31m",
         R"("\u009b31m")"},  // the 8-bit CSI
        {"a\xe2\x80\xa8"
         "b",
         R"("a\u2028b")"},  // a line separator
        {"a\xe2\x80\xae"
         "b",
         R"("a\u202eb")"},              // a right-to-left override
        {"\xff\xc3", R"("\xff\xc3")"},  // no UTF-8
        {"车工 ok", R"("车工 ok")"},
        {std::string(200, 'a'), '"' + std::string(200, 'a') + '"'},
        {std::string(8192, 'a'), '"' + std::string(200, 'a') + "\"..."},
        {repeated("车", 201), '"' + repeated("车", 200) + "\"..."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(devserver::logged(c.value), c.shown);
    }
}

// Log::line shows a line break as \x0a rather than \n and cuts a 100,000-byte line. So two calls
// give exactly two lines, together under twice kMaxLineBytes.
TEST(ServerLog, ALineStaysOneLineOfBoundedLength) {
    testing_support::TempDir temp;
    const auto file = temp.path() / "devserver.log";
    {
        devserver::Log log(file, nullptr);
        log.line("one\ntwo\r\x1b[2J");
        log.line(std::string(100'000, 'z'));
    }
    const std::string text = core::readFile(file).value_or("");
    const auto lines = std::count(text.begin(), text.end(), '\n');
    EXPECT_EQ(lines, 2) << text.substr(0, 200);
    EXPECT_NE(text.find(" one\\x0atwo\\x0d\\x1b[2J\n"), std::string::npos) << text.substr(0, 200);
    EXPECT_LT(text.size(), 2 * devserver::Log::kMaxLineBytes);
}

// A script name with an encoded line break wrote a line that the tests took for an SMS code.
TEST_F(LogFromRequests, NoRequestWritesALineOrACodeOfItsOwn) {
    // The URL-encoded text mimics the server's SMS line. The variants add an encoded line break,
    // or CRLF plus a date, to start a forged line, and one is an overlong name. Each is posted as
    // the script name and must get HTTP 200, since refusals travel in the JSON.
    const std::string forged = "sms%20to%2013800000000:%20123456%20(valid%20for%2010%20minutes)";
    for (const std::string& script : std::vector<std::string>{
             "x%0A" + forged, forged, "x%0D%0A2030-01-01%2000:00:00%20" + forged,
             "%1B%5D0;title%07", std::string(4000, 'n')}) {
        const auto result = client_->Post("/tornivoApp/api/" + script, "type=1",
                                          "application/x-www-form-urlencoded");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 200);
    }
    // No forged text is read as a code. Then a real request gives a six-character code, which
    // shows the reader still works.
    EXPECT_EQ(lastSmsCode("13800000000"), "");
    ASSERT_EQ(post("MessageCode.php", {{"type", "1"}, {"pNum", "13800000000"}})["code"], 200);
    EXPECT_EQ(lastSmsCode("13800000000").size(), 6u) << "the server's own line is read";

    const std::string log = core::readFile(temp_.path() / "server.log").value_or("");
    // An unknown script appears in the log through logged(): quoted, with \n escaped, then its
    // type and code.
    EXPECT_NE(
        log.find(R"log("x\nsms to 13800000000: 123456 (valid for 10 minutes)" type 1: 500)log"),
        std::string::npos)
        << log;
    EXPECT_EQ(log.find('\x1b'), std::string::npos);
    std::size_t longest = 0;
    // Measures every log line. The 4000-character script name must have been cut, keeping the
    // longest line under 300.
    for (std::size_t at = 0, end; (end = log.find('\n', at)) != std::string::npos; at = end + 1) {
        longest = std::max(longest, end - at);
    }
    EXPECT_LT(longest, 300u);
}

// A refusal says why in the log, after its code, and the reply stays the bare refusal it was.
TEST_F(LogFromRequests, ARefusalNamesItsReasonInTheLogAndNowhereElse) {
    const auto user = registerUser("13800000001");
    const std::string id = user["userId"].get<std::string>();
    const std::string code = user["accessCode"];
    // Adds the signed-in user's id and access code to a form.
    const auto signedIn = [&](Fields fields) {
        fields.emplace("access_code", code);
        fields.emplace("uId", id);
        return fields;
    };
    const auto publish = [&](const std::string& title, const std::string& body,
                             const std::string& tags) {
        return signedIn(
            {{"type", "1"}, {"artTitle", title}, {"artContent", body}, {"isuIds", tags}});
    };
    const std::string body = "车一根台阶轴，先粗车再精车。";
    const core::Json fail = {{"code", 500}, {"msg", "FAIL"}, {"data", core::Json::object()}};
    struct Case {
        std::string script;
        Fields fields;
        core::Json reply;
        std::string line;
    };
    // Each refusal must give exactly the bare reply shown, while its reason appears only in the
    // log. Article.php titles allow 25 units, so 26 is refused, and bodies need 10, so "太短" (2) is
    // refused. Only a script the server does not know, Nowhere.php, appears quoted.
    const Case cases[] = {
        {"Article.php", publish("  ", body, "[2]"), fail, "Article.php type 1: 500 (title blank)"},
        {"Article.php", publish(std::string(26, 'x'), body, "[2]"), fail,
         "Article.php type 1: 500 (title over 25 UTF-16 units)"},
        {"Article.php", publish("台阶轴", "太短", "[2]"), fail,
         "Article.php type 1: 500 (body under 10 UTF-16 units, a picture counting one)"},
        {"Article.php", publish("台阶轴", body, "[2, 999]"), fail,
         "Article.php type 1: 500 (no such skill tag)"},
        {"Article.php", publish("台阶轴", body, "[1, 2, 3]"), fail,
         "Article.php type 1: 500 (over 2 skill tags)"},
        {"Article.php",
         signedIn({{"type", "7"}, {"artId", "987654"}, {"timeFlg", kTimeFlag}, {"offset", "0"}}),
         fail, "Article.php type 7: 500 (no such post)"},
        {"Article.php", signedIn({{"type", "21"}, {"artComIds", "[\"3\", -1]"}}), fail,
         "Article.php type 21: 500 (artComIds holds something not an id)"},
        {"User.php",
         {{"type", "2"}, {"access_code", code}, {"uId", "1"}, {"uName", "车工"}},
         fail,
         "User.php type 2: 500 (uId is not the signed-in user)"},
        {"User.php",
         {{"type", "14"}, {"uId", id}, {"uJGCommonRegId", "x"}},
         {{"code", 501}, {"msg", "SIGNED IN ELSEWHERE"}, {"data", core::Json::object()}},
         "User.php type 14: 501 (no access code)"},
        {"Login.php",
         {{"type", "2"}, {"uMark", "13800000002"}, {"uPsd", kPassword}},
         {{"code", -1}, {"msg", "NOT EXIST"}, {"data", core::Json::object()}},
         "Login.php type 2: -1 (no account of that number)"},
        {"Login.php",
         {{"type", "2"}, {"uMark", "13800000001"}, {"uPsd", "not-the-one"}},
         fail,
         "Login.php type 2: 500 (wrong password)"},
        {"Nowhere.php", {{"type", "1"}}, fail, R"("Nowhere.php" type 1: 500 (no such operation))"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(post(c.script, c.fields), c.reply) << c.line;
        // The log is read again after each post because lines accumulate, and each expected line
        // must follow a space and end at a line break.
        const std::string log = core::readFile(temp_.path() / "server.log").value_or("");
        EXPECT_NE(log.find(" " + c.line + "\n"), std::string::npos) << c.line << "\n" << log;
    }
}

}  // namespace
}  // namespace devserver_test
