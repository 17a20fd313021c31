// Request bodies are bounded the same whatever their framing, arrive whole within the bounds, and
// a request whose framing could be read two ways is refused and its connection closed.
#include <chrono>
#include <thread>

#include "LocalServer.h"
#include "devserver/Files.h"

namespace devserver_test {
namespace {

using namespace std::chrono_literals;

// How a body is delimited: by Content-Length, by chunked transfer coding, or by neither, with the
// body simply following the blank line.
enum class Framing { Length, Chunks, None };

constexpr const char* kBoundary = "fence";

// Builds a raw POST to a script under /tornivoApp/api/. Chunks cuts the body into pieces of 8192
// bytes, each led by its size in hex. A body of 20000 bytes goes as "2000", "2000" and "e20",
// followed by the closing "0" chunk.
std::string request(const std::string& script, const std::string& contentType,
                    const std::string& body, Framing framing) {
    std::string head = "POST /tornivoApp/api/" + script +
                       " HTTP/1.1\r\nHost: x\r\nContent-Type: " + contentType + "\r\n";
    if (framing == Framing::Length) {
        return head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }
    if (framing == Framing::None) {
        return head + "\r\n" + body;
    }
    std::string chunked = head + "Transfer-Encoding: chunked\r\n\r\n";
    for (std::size_t at = 0; at < body.size(); at += 8192) {
        const std::string piece = body.substr(at, 8192);
        char size[16];
        // %zx prints the size_t piece size in lowercase hex, followed by CRLF. 16 bytes hold those
        // digits and the line end.
        std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
        chunked += size + piece + "\r\n";
    }
    return chunked + "0\r\n\r\n";
}

// One multipart part. With a file name it becomes a file part typed image/png.
std::string part(const std::string& name, const std::string& value,
                 const std::string& fileName = "") {
    std::string disposition = "Content-Disposition: form-data; name=\"" + name + "\"";
    if (!fileName.empty()) {
        disposition += "; filename=\"" + fileName + "\"\r\nContent-Type: image/png";
    }
    return std::string("--") + kBoundary + "\r\n" + disposition + "\r\n\r\n" + value + "\r\n";
}

// Joins the parts and closes the body with the final "--fence--" line.
std::string multipart(const std::vector<std::string>& parts) {
    std::string body;
    for (const auto& p : parts) {
        body += p;
    }
    return body + "--" + kBoundary + "--\r\n";
}

const std::string kMultipartType = std::string("multipart/form-data; boundary=") + kBoundary;
const std::string kFormType = "application/x-www-form-urlencoded";

// Whether no upload is left where uploads are written (waiting for requests to end).
bool incomingIsEmpty(const std::filesystem::path& dataDir) {
    // Polls every 5 ms for up to 5 seconds, since an upload's file leaves incoming only as its
    // request ends, which can come after the reply has been read. false means files were still
    // there at the deadline.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (filesUnder(dataDir / "incoming") > 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

using Bodies = SmallLimits;

// Each bound must give the same outcome whether the body is framed by length or by chunks. Within
// a bound the handler answers; past it the reply is 413, or the connection closes unanswered when
// a chunked form goes far past. A form with no length gets 411.
TEST_F(Bodies, AreBoundedTheSameByLengthAndInChunks) {
    const auto form = [](std::size_t bytes) {
        // Makes a form body of exactly bytes bytes. The prefix "type=99&note=" is 13 characters,
        // so form(1024) adds 1011 'a's.
        return "type=99&note=" + std::string(bytes - 13, 'a');
    };
    // An upload whose file part has fileBytes bytes and whose plain "note" field has fieldBytes.
    const auto upload = [](std::size_t fileBytes, std::size_t fieldBytes = 0) {
        return multipart({part("type", "99"), part("note", std::string(fieldBytes, 'b')),
                          part("uIcon", std::string(fileBytes, 'c'), "a.png")});
    };
    struct Case {
        const char* name;
        std::string contentType;
        std::string body;
        Framing framing;
        int status;             // 0: closed unanswered
        bool headOnly = false;  // answered before the body is sent
    };
    // The headOnly cases send only the head, so their 413 has to come from the declared
    // Content-Length before any body byte arrives.
    const Case cases[] = {
        {"a form within its bound", kFormType, form(60 * 1024), Framing::Length, 200},
        {"a form within its bound", kFormType, form(60 * 1024), Framing::Chunks, 200},
        {"a form past its bound", kFormType, form(70 * 1024), Framing::Length, 413, true},
        {"a form past its bound", kFormType, form(70 * 1024), Framing::Chunks, 413},
        {"a form far past its bound", kFormType, form(200 * 1024), Framing::Chunks, 0},
        {"a form without a length", kFormType, form(1024), Framing::None, 411},
        {"an upload within its bound", kMultipartType, upload(250 * 1024), Framing::Length, 200},
        {"an upload within its bound", kMultipartType, upload(250 * 1024), Framing::Chunks, 200},
        {"an upload past its bound", kMultipartType, upload(300 * 1024), Framing::Length, 413},
        {"an upload past its bound", kMultipartType, upload(300 * 1024), Framing::Chunks, 413},
        {"a multipart body past both bounds", kMultipartType, upload(400 * 1024), Framing::Length,
         413, true},
        {"an upload's fields past their bound", kMultipartType, upload(1024, 70 * 1024),
         Framing::Chunks, 413},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.framing == Framing::Chunks ? " in chunks" : ""));
        const std::string whole = request("User.php", c.contentType, c.body, c.framing);
        RawConnection connection(server_->port());
        // The cut falls just after the blank line that ends the head.
        connection.send(c.headOnly ? whole.substr(0, whole.find("\r\n\r\n") + 4) : whole);
        std::string answer;
        // A 200 only shows that the body reached the handler, which answers type 99 with code 500
        // inside the JSON.
        if (c.status == 200) {
            answer = connection.readReply(5);
            EXPECT_EQ(statusOf(answer), 200);
            EXPECT_NE(answer.find("\"code\":500"), std::string::npos) << "the handler answered";
            continue;
        }
        // Every case other than 200 must end with the server closing the connection.
        EXPECT_TRUE(connection.readUntilClosed(5, &answer)) << "closed";
        EXPECT_EQ(statusOf(answer), c.status) << answer.substr(0, 60);
    }
    // Checked once after all cases: every upload's spooled file is removed with its request,
    // refused or not.
    EXPECT_TRUE(incomingIsEmpty(dataDir())) << "each upload's file went with its request";
}

// A PNG upload that spans several chunks and parser reads is served back byte for byte through its
// userIcon URL after either framing.
TEST_F(Bodies, AnUploadArrivesWholeByLengthOrInChunks) {
    const auto user = registerUser("13800000031");
    std::vector<std::uint8_t> pixels(160 * 120 * 3);
    // Xorshift noise with shifts 13, 17 and 5 from seed 12345, so the pixels hardly compress and
    // the PNG stays large.
    std::uint32_t noise = 12345;
    for (auto& pixel : pixels) {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        pixel = static_cast<std::uint8_t>(noise);
    }
    const std::string png = devserver::encodePng(160, 120, pixels);
    // At more than 40,000 bytes the icon alone fills at least five of the 8192-byte chunks.
    ASSERT_GT(png.size(), 40'000u) << "several pieces of the parser's and the chunks";
    for (const auto framing : {Framing::Length, Framing::Chunks}) {
        RawConnection connection(server_->port());
        connection.send(request(
            "User.php", kMultipartType,
            multipart({part("type", "1"), part("uId", user["userId"].get<std::string>()),
                       part("access_code", user["accessCode"]), part("uIcon", png, "me.png")}),
            framing));
        const std::string answer = connection.readReply(5);
        ASSERT_EQ(statusOf(answer), 200) << answer;
        // The JSON reply is the part after the head's blank line.
        const auto reply = core::parseJson(answer.substr(answer.find("\r\n\r\n") + 4));
        ASSERT_TRUE(reply && (*reply)["code"] == 200) << answer;
        const auto served = get((*reply)["data"]["userIcon"].get<std::string>());
        ASSERT_TRUE(served);
        EXPECT_TRUE(served->body == png) << served->body.size() << " bytes";
    }
    EXPECT_TRUE(incomingIsEmpty(dataDir()));
}

using Framings = LocalServer;

// A request whose body length could be read two ways gets 400 and a close, with one reply and
// nothing after it answered as a second request. The last two cases are allowed forms and get 200.
TEST_F(Framings, ARequestWhoseBodyCouldBeReadTwoWaysIsRefusedAndClosed) {
    const std::string api =
        "POST /tornivoApp/api/User.php HTTP/1.1\r\nHost: x\r\nContent-Type: " + kFormType + "\r\n";
    // What would be read as a second request if the first were read the other way.
    const std::string smuggled = "GET /ds/123/zcsm.html HTTP/1.1\r\nHost: x\r\n\r\n";
    struct Case {
        const char* name;
        std::string request;
        int status;
        // libmicrohttpd 0.9.75 answers a length it cannot read itself, before any of ours, and
        // writes its status line twice.
        bool oneReply = true;
    };
    // Together with type=99 this gives the query 1001 fields, and that request gets 400.
    std::string thousandFields;
    for (int i = 0; i < 1000; ++i) {
        thousandFields += "&f" + std::to_string(i) + "=v";
    }
    // In "a length and chunks", reading the 12 declared bytes stops after "7\r\ntype=99\r\n",
    // which would leave the zero chunk and the smuggled GET to be read as a new request. In "two
    // lengths", reading 7 bytes would leave the GET as its own request.
    const Case cases[] = {
        {"a query of a thousand fields",
         "POST /tornivoApp/api/User.php?type=99" + thousandFields +
             " HTTP/1.1\r\nHost: x\r\nContent-Type: " + kFormType +
             "\r\nContent-Length: 7\r\n\r\ntype=99",
         400},
        {"a length and chunks",
         api + "Content-Length: 12\r\nTransfer-Encoding: chunked\r\n\r\n7\r\ntype=99\r\n0\r\n\r\n" +
             smuggled,
         400},
        {"two lengths", api + "Content-Length: 7\r\nContent-Length: 48\r\n\r\ntype=99" + smuggled,
         400},
        {"a length that is no number", api + "Content-Length: 7x\r\n\r\ntype=99", 400, false},
        {"a coding besides chunks",
         api + "Transfer-Encoding: gzip, chunked\r\n\r\n7\r\ntype=99\r\n0\r\n\r\n", 400},
        {"chunks named twice",
         api + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n7\r\ntype=99\r\n0"
               "\r\n\r\n",
         400},
        {"HTTP/1.1 without a host", "GET /ds/123/cjwt.html HTTP/1.1\r\n\r\n", 400},
        {"two hosts", "GET /ds/123/cjwt.html HTTP/1.1\r\nHost: x\r\nHost: y\r\n\r\n", 400},
        // As HTTP allows: one length said twice, and HTTP/1.0, which has no host.
        {"the same length twice",
         api + "Connection: close\r\nContent-Length: 7\r\nContent-Length: 7\r\n\r\ntype=99", 200},
        {"HTTP/1.0 without a host", "GET /ds/123/cjwt.html HTTP/1.0\r\n\r\n", 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection connection(server_->port());
        connection.send(c.request);
        std::string answer;
        EXPECT_TRUE(connection.readUntilClosed(3, &answer)) << "closed";
        EXPECT_EQ(statusOf(answer), c.status) << answer.substr(0, 60);
        // Searching for "HTTP/1." from offset 1 finds any second status line after the first.
        if (c.oneReply) {
            EXPECT_EQ(answer.find("HTTP/1.", 1), std::string::npos) << "one reply: " << answer;
        }
        // The text looked for belongs to a page a smuggled request would bring, so its absence
        // shows that no second request was answered.
        EXPECT_EQ(answer.find("用户协议"), std::string::npos) << "nothing read as a second request";
    }
}

}  // namespace
}  // namespace devserver_test
