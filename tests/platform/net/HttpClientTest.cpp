/*
 * Drives HttpClient end to end against in-process servers. FakeServer records what it receives and
 * answers by path and, where given, by the form's type field. HostileServer writes a fixed head,
 * then counted filler. The harness runs the main loop and the app's clock, which runFor moves, so
 * time-outs are checked without real waits. Each request's completions land in an Outcome, which
 * keeps every delivery and the thread it came on, so tests can check for exactly one delivery on
 * the main loop.
 */
#include "platform/net/HttpClient.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <map>
#include <optional>
#include <thread>

#include "platform/core/Dispatch.h"
#include "platform/core/RunLoop.h"
#include "support/HostileServer.h"

#include "platform/core/RunLoop.h"
#include "platform/net/Reachability.h"
#include "support/FakeServer.h"
#include "support/Harness.h"

using net::Failure;
using net::HttpClient;
using net::Request;
using net::Result;
using testing_support::FakeReply;
using testing_support::FakeServer;

namespace {

// Most tests post to this one path and tell their replies apart by the form's type field.
const std::string kUserPhp = "/tornivoApp/api/User.php";
// A reply whose type is not here fails as Failure::ContentType. The match ignores case and
// parameters: "Text/JSON" passes, and so does "text/html; charset=utf-8", which then fails only as
// not JSON.
const std::vector<std::string> kApiTypes = {"application/json", "text/json", "text/javascript",
                                            "text/html"};

// A request's completions as they arrive: a test checks there is exactly one.
struct Outcome {
    // Every delivery is kept, not only the first, so a second completion shows up as a size above
    // one.
    std::vector<Result> results;
    // Thread of the latest delivery, compared with the test's own thread to check that completions
    // run on the main loop.
    std::thread::id thread;

    // The callback captures this, so the Outcome must stay put until its completion has run. The
    // tests keep outcomes on the stack, in a map, or in a vector sized before any send.
    HttpClient::Completion completion() {
        return [this](Result result) {
            thread = std::this_thread::get_id();
            results.push_back(std::move(result));
        };
    }
    bool done() const { return !results.empty(); }
    // at(0) throws when nothing arrived, so a missing completion fails the test instead of reading
    // past the end.
    const Result& result() const { return results.at(0); }
};

class HttpClientTest : public testing_support::HarnessTest {
  protected:
    // A form post to kUserPhp with a 15 s time-out and only kApiTypes accepted. The reply body is
    // decoded as JSON into response.json.
    Request apiPost(const net::FormFields& fields) {
        Request request = Request::formPost(server.url(kUserPhp), fields);
        request.timeout = 15;
        request.acceptedContentTypes = kApiTypes;
        request.decodeJson = true;
        return request;
    }
    // runUntil returns false when the harness gives up before the completion, and callers assert
    // on that.
    bool runUntilDone(const Outcome& outcome) {
        return harness.runUntil([&] { return outcome.done(); });
    }
    // Before a check that something did not happen: the client and the server are quiet.
    void quiet(size_t kept = 0) { ASSERT_TRUE(harness.runUntilQuiet(server, kept)); }

    // Declared before client, so the client is destroyed first and ends its requests while the
    // server still exists.
    FakeServer server;
    HttpClient client;
};

TEST_F(HttpClientTest, PostsAFormAndDeliversTheDecodedReplyOnTheMainLoop) {
    // Answers only a post whose type field is 10.
    server.setReply(kUserPhp, "10", FakeReply::json({{"code", 200}, {"data", {{"n", 1}}}}));
    // The indicator is shared by the process; it is enabled here so its visibility can be checked
    // while the request runs.
    net::NetworkActivityIndicator::shared().setEnabled(true);

    Outcome outcome;
    Request request =
        apiPost({{"type", "10"}, {"timeFlg", "2026-01-02 10:20:30:456"}, {"name", "李 & 王=1"}});
    request.headers = {{"X-Note", "a\r\nX-Injected: 1"}};  // a line break starts no header
    client.send(std::move(request), outcome.completion());
    EXPECT_TRUE(net::NetworkActivityIndicator::shared().isVisible());
    EXPECT_FALSE(outcome.done()) << "never inside send()";

    ASSERT_TRUE(runUntilDone(outcome));
    EXPECT_EQ(outcome.thread, std::this_thread::get_id());
    ASSERT_TRUE(outcome.result().ok()) << outcome.result().message;
    EXPECT_EQ(outcome.result().response.status, 200);
    EXPECT_EQ(outcome.result().response.json["data"]["n"], 1);
    // Once the only request has completed, the indicator hides again and the client holds nothing
    // in flight.
    EXPECT_FALSE(net::NetworkActivityIndicator::shared().isVisible());
    EXPECT_EQ(client.inFlightCount(), 0u);

    const auto sent = server.lastRequest();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, kUserPhp);
    EXPECT_EQ(sent.header("Content-Type"), "application/x-www-form-urlencoded");
    // The CR and LF are dropped from the value. The text after them arrives inside X-Note, and no
    // X-Injected header exists.
    EXPECT_EQ(sent.header("X-Note"), "aX-Injected: 1");
    EXPECT_EQ(sent.header("X-Injected"), "");
    const std::vector<std::pair<std::string, std::string>> fields = {
        {"type", "10"}, {"timeFlg", "2026-01-02 10:20:30:456"}, {"name", "李 & 王=1"}};
    // The server decodes the form, so equal fields in order show that the space, &, = and
    // non-ASCII text survive urlEncode.
    EXPECT_EQ(sent.fields, fields);
}

TEST_F(HttpClientTest, SendsMultipartTextPartsThenFileParts) {
    server.setReply("/tornivoApp/api/Video.php", FakeReply::json({{"code", 200}}));
    // The video starts with a NUL, CR LF, a line that looks like a boundary and a 0xff byte, 12
    // bytes in all. It then has 200,000 more, so only framing by the real boundary brings it back
    // whole.
    const std::string video = std::string("\0\r\n--binary\xff", 12) + std::string(200'000, 'v');

    Outcome outcome;
    Request request = Request::multipartPost(
        server.url("/tornivoApp/api/Video.php"),
        net::MultipartBody(
            {{"access_code", "abc"}, {"type", "1"}, {"vTitle", "车削"}},
            {{"video", "mp4", "mp4", video}, {"cover", "png", "image/png", "PNG!"}}));
    // Unlike apiPost, only the accepted types are set here.
    request.acceptedContentTypes = kApiTypes;
    client.send(std::move(request), outcome.completion());
    ASSERT_TRUE(runUntilDone(outcome));
    ASSERT_TRUE(outcome.result().ok()) << outcome.result().message;

    const auto sent = server.lastRequest();
    const std::vector<std::pair<std::string, std::string>> fields = {
        {"access_code", "abc"}, {"type", "1"}, {"vTitle", "车削"}};
    // Text parts come back in order and apart from the files, which keep their name, file name,
    // type and bytes.
    EXPECT_EQ(sent.fields, fields);
    ASSERT_EQ(sent.files.size(), 2u);
    EXPECT_EQ(sent.files[0].name, "video");
    EXPECT_EQ(sent.files[0].fileName, "mp4");
    EXPECT_EQ(sent.files[0].contentType, "mp4");
    EXPECT_EQ(sent.files[0].bytes, video);
    EXPECT_EQ(sent.files[1].name, "cover");
    EXPECT_EQ(sent.files[1].fileName, "png");
    EXPECT_EQ(sent.files[1].contentType, "image/png");
    EXPECT_EQ(sent.files[1].bytes, "PNG!");
}

TEST_F(HttpClientTest, AnUploadTheAppWaitsOnKeepsItBusyABackgroundOneDoesNot) {
    server.setReply("/tornivoApp/api/User.php", FakeReply::json({{"code", 200}}));
    auto& loop = core::RunLoop::main();
    // First a request the app waits on, then a background one, against the same reply.
    for (const bool background : {false, true}) {
        Outcome outcome;
        Request request = Request::multipartPost(
            server.url("/tornivoApp/api/User.php"),
            net::MultipartBody({{"type", "9"}}, {{"uIcon", "png", "image/png", "PNG!"}}));
        request.background = background;
        client.send(std::move(request), outcome.completion());
        // While an awaited request is in flight the main loop is not idle; a background one leaves
        // it idle.
        EXPECT_EQ(loop.isIdle(), background) << (background ? "background" : "awaited");
        ASSERT_TRUE(runUntilDone(outcome));
        // Either way, once the completion has run the loop is idle again.
        EXPECT_TRUE(loop.isIdle());
    }
}

TEST_F(HttpClientTest, TimesOutAfterFifteenSecondsOfTheAppsClockOnce) {
    // held() keeps the reply back until releaseHeld, so only the time-out can end this request.
    server.setReply(kUserPhp, FakeReply::json({{"code", 200}}).held());
    Outcome outcome;
    const auto id = client.send(apiPost({{"type", "3"}}), outcome.completion());
    // The clock starts moving only once the server has the request.
    ASSERT_TRUE(server.waitForHeld(1));

    // 14.9 s is under apiPost's 15 s time-out; another 0.2 s passes it.
    harness.runFor(14.9);
    EXPECT_FALSE(outcome.done());
    harness.runFor(0.2);
    ASSERT_EQ(outcome.results.size(), 1u);
    EXPECT_EQ(outcome.result().failure, Failure::TimedOut);
    EXPECT_EQ(outcome.result().message, "no reply within 15 s");
    EXPECT_FALSE(client.isInFlight(id));

    // The late reply, and 30 s more, must not bring a second completion.
    server.releaseHeld();
    quiet();
    harness.runFor(30);
    EXPECT_EQ(outcome.results.size(), 1u);
}

TEST_F(HttpClientTest, ReportsEachKindOfBadReply) {
    // Each case has its own type value, so all eight run at once and each gets its own reply. A
    // 500 with a good JSON body still fails on its status. An empty body of an accepted type is
    // NotJson. A JSON code of 501 under HTTP 200 passes, since only the HTTP status is judged.
    const struct {
        const char* type;
        FakeReply reply;
        Failure failure;
        long status;
    } cases[] = {
        {"1", FakeReply::json({{"code", 200}}), Failure::None, 200},
        {"2", FakeReply::json({{"code", 200}}, 500), Failure::HttpStatus, 500},
        {"3", FakeReply::raw("", "text/html", 404), Failure::HttpStatus, 404},
        {"4", FakeReply::raw("{\"code\":200}", "text/plain"), Failure::ContentType, 200},
        {"5", FakeReply::raw("{\"code\":200}", "image/png"), Failure::ContentType, 200},
        {"6", FakeReply::raw("<html>oops</html>", "text/html; charset=utf-8"), Failure::NotJson,
         200},
        {"7", FakeReply::raw("", "text/javascript"), Failure::NotJson, 200},
        {"8", FakeReply::raw("{\"code\":501}", "Text/JSON"), Failure::None, 200},
    };
    // The map keeps each Outcome at a fixed address, which its completion relies on.
    std::map<std::string, Outcome> outcomes;
    for (const auto& c : cases) {
        server.setReply(kUserPhp, c.type, c.reply);
        client.send(apiPost({{"type", c.type}}), outcomes[c.type].completion());
    }
    // Waits on the client rather than on each outcome, so the checks below also catch a request
    // given no completion or two.
    ASSERT_TRUE(harness.runUntil([&] { return client.inFlightCount() == 0; }));
    for (const auto& c : cases) {
        const Outcome& outcome = outcomes[c.type];
        ASSERT_EQ(outcome.results.size(), 1u) << c.type;
        EXPECT_EQ(outcome.result().failure, c.failure)
            << "type " << c.type << ": " << outcome.result().message;
        EXPECT_EQ(outcome.result().response.status, c.status) << c.type;
    }
    // A type refused is named.
    EXPECT_EQ(outcomes["4"].result().message, "unacceptable content type \"text/plain\"");
    EXPECT_EQ(outcomes["5"].result().message, "unacceptable content type \"image/png\"");
}

TEST_F(HttpClientTest, ReportsATransportFailureWhenNothingListens) {
    Outcome outcome;
    // Port 1 on loopback normally has no listener, so the connection is refused.
    Request request =
        Request::formPost("http://127.0.0.1:1/tornivoApp/api/User.php", {{"type", "1"}});
    request.timeout = 15;
    client.send(std::move(request), outcome.completion());
    ASSERT_TRUE(runUntilDone(outcome));
    EXPECT_EQ(outcome.result().failure, Failure::Transport);
    // The message comes from the transport, so only its presence is checked.
    EXPECT_FALSE(outcome.result().message.empty());
}

TEST_F(HttpClientTest, RunsManyRequestsAtOnceAndAnswersEachItsOwn) {
    constexpr int kCount = 60;
    for (int i = 0; i < kCount; ++i) {
        // Delays of 0, 10 and 20 ms in turn make replies arrive out of send order. A completion
        // can match its reply only by request.
        server.setReply(kUserPhp, std::to_string(i),
                        FakeReply::json({{"code", 200}, {"n", i}}).delayed(i % 3 * 0.01));
    }
    std::vector<Outcome> outcomes(kCount);
    for (int i = 0; i < kCount; ++i) {
        client.send(apiPost({{"type", std::to_string(i)}}), outcomes[i].completion());
    }
    // The indicator counts each request sent and not yet finished: all 60 right after the sends.
    EXPECT_EQ(net::NetworkActivityIndicator::shared().requestsInFlight(), size_t{kCount});
    ASSERT_TRUE(harness.runUntil([&] { return client.inFlightCount() == 0; }, 30));
    for (int i = 0; i < kCount; ++i) {
        ASSERT_EQ(outcomes[i].results.size(), 1u);
        ASSERT_TRUE(outcomes[i].result().ok()) << outcomes[i].result().message;
        // Each result carries the n of its own type value.
        EXPECT_EQ(outcomes[i].result().response.json["n"], i);
    }
    EXPECT_EQ(net::NetworkActivityIndicator::shared().requestsInFlight(), 0u);
}

// Requests to one host past its connection limit, each a background one so that the test can
// wait for quiet while they wait.
struct LimitedClientTest : HttpClientTest {
    // Two replies for the tests below: type held waits for releaseHeld, type quick answers at
    // once.
    LimitedClientTest() {
        server.setReply(kUserPhp, "held", FakeReply::json({{"code", 200}}).held());
        server.setReply(kUserPhp, "quick", FakeReply::json({{"code", 200}}));
    }
    // The name field is sent along, so the server's log shows which request each was; it also keys
    // the outcome.
    HttpClient::RequestId send(const std::string& name, const std::string& type) {
        Request request = apiPost({{"type", type}, {"name", name}});
        request.background = true;
        return limited.send(std::move(request), outcomes[name].completion());
    }
    void expectDone(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            ASSERT_EQ(outcomes[name].results.size(), 1u) << name;
            EXPECT_TRUE(outcomes[name].result().ok())
                << name << ": " << outcomes[name].result().message;
        }
    }

    // Two connections per host. The fake server is one host, so a third request waits until one of
    // the two finishes.
    HttpClient limited{HttpClient::Options{.maxConnectionsPerHost = 2}};
    std::map<std::string, Outcome> outcomes;
};

TEST_F(LimitedClientTest, RequestsPastTheLimitWaitTheirTurnAndOneCancelledMeanwhileNeverGoes) {
    // a and b take both connections and stay held; c, d and e wait.
    send("a", "held");
    send("b", "held");
    const auto cancelled = send("c", "quick");
    send("d", "quick");
    send("e", "quick");
    ASSERT_TRUE(server.waitForHeld(2));
    // c is cancelled while it still waits. It must never reach the server, yet it still gets its
    // Cancelled completion.
    limited.cancel(cancelled);
    quiet(4);
    EXPECT_EQ(server.requestCount(), 2u) << "no more at once than the limit";
    ASSERT_TRUE(outcomes["c"].done());
    EXPECT_EQ(outcomes["c"].result().failure, Failure::Cancelled);

    server.releaseHeld();
    ASSERT_TRUE(harness.runUntil([&] { return limited.inFlightCount() == 0; }));
    expectDone({"a", "b", "d", "e"});
    std::vector<std::string> sent;
    for (const auto& request : server.requests()) {
        sent.push_back(request.field("name"));
    }
    ASSERT_EQ(sent.size(), 4u) << "c never";
    // The held pair goes first in either order, then the two quick requests that waited, again in
    // either order.
    EXPECT_THAT(std::vector(sent.begin(), sent.begin() + 2),
                testing::UnorderedElementsAre("a", "b"));
    EXPECT_THAT(std::vector(sent.begin() + 2, sent.end()), testing::UnorderedElementsAre("d", "e"));
}

// curl does not always hold a pause set before it starts the transfer on a kept-alive
// connection: here, requests paused while they wait.
TEST_F(LimitedClientTest, APauseSetBeforeTheTransferStartsHolds) {
    send("a", "held");
    send("b", "held");
    // Both are paused right after send, before any connection is free.
    const std::vector<HttpClient::RequestId> paused = {send("c", "quick"), send("d", "quick")};
    for (const auto id : paused) {
        limited.pause(id);
    }
    ASSERT_TRUE(server.waitForHeld(2));
    server.releaseHeld();
    // Releasing the held pair frees both connections, which c and d would take if their pause did
    // not hold.
    ASSERT_TRUE(harness.runUntil([&] { return outcomes["a"].done() && outcomes["b"].done(); }));
    quiet(2);
    EXPECT_FALSE(outcomes["c"].done());
    EXPECT_FALSE(outcomes["d"].done());

    // Resuming lets them go, and all four end well.
    for (const auto id : paused) {
        limited.resume(id);
    }
    ASSERT_TRUE(harness.runUntil([&] { return limited.inFlightCount() == 0; }));
    expectDone({"a", "b", "c", "d"});
}

// A request's time-out counts from when it is sent: not while it waits behind the host's busy
// connections.
TEST_F(LimitedClientTest, ARequestIsNotTimedOutForItsWaitForAConnection) {
    for (const char* name : {"a", "b"}) {
        Request request = apiPost({{"type", "held"}, {"name", name}});
        // A time-out of 0 gives a and b none, so holding them 60 s does not end them; only c's
        // time-out is under test.
        request.timeout = 0;
        request.background = true;
        limited.send(std::move(request), outcomes[name].completion());
    }
    // c has apiPost's 15 s time-out and waits behind a and b.
    send("c", "held");
    ASSERT_TRUE(server.waitForHeld(2));
    // Four times c's time-out passes while c waits.
    harness.runFor(60);
    EXPECT_FALSE(outcomes["c"].done()) << "timed out while it waited";

    server.releaseHeld();
    ASSERT_TRUE(harness.runUntil([&] { return outcomes["a"].done() && outcomes["b"].done(); }));
    ASSERT_TRUE(server.waitForHeld(1));  // c, sent now
    // From the moment c is sent, its 15 s run as usual.
    harness.runFor(14.9);
    EXPECT_FALSE(outcomes["c"].done());
    harness.runFor(0.2);
    ASSERT_TRUE(outcomes["c"].done());
    EXPECT_EQ(outcomes["c"].result().failure, Failure::TimedOut);
    expectDone({"a", "b"});
}

// A download: a ranged GET whose body goes to handlers on a queue of its own (or on the loop).
struct Download {
    // The queue's thread, learned in the constructor, so the handlers can tell where they run.
    std::thread::id queueThread;
    // Atomic because the handlers write these on the queue while the test reads them on its own
    // thread. contentLength and bytes are read only after the completion or a drain.
    std::atomic<long> status{0};
    std::atomic<bool> offQueue{false};  // a handler ran on another thread
    std::atomic<size_t> received{0};
    std::string contentLength;
    std::string bytes;
    // Last: destroyed first, after the handlers still queued have run.
    std::shared_ptr<core::DispatchQueue> queue = std::make_shared<core::DispatchQueue>();

    // Posts one task and blocks until it runs, to learn the queue's thread.
    Download() {
        std::promise<std::thread::id> id;
        queue->async([&id] { id.set_value(std::this_thread::get_id()); });
        queueThread = id.get_future().get();
    }
    // Waits until the handlers queued so far have run.
    void drain() const {
        std::promise<void> done;
        queue->async([&done] { done.set_value(); });
        done.get_future().wait();
    }

    Request request(const std::string& url, size_t from) {
        // Asks for the bytes from offset from to the end.
        Request request = Request::get(url, {{"Range", "bytes=" + std::to_string(from) + "-"}});
        request.streamQueue = queue;
        // Returning true from a handler lets the transfer go on; the tests below return false to
        // stop it.
        request.onResponse = [this](const net::Response& response) {
            offQueue = offQueue || std::this_thread::get_id() != queueThread;
            status = response.status;
            // header gives a pointer, null when the reply has no such header.
            if (const auto* length = response.header("Content-Length")) {
                contentLength = *length;
            }
            return true;
        };
        request.onData = [this](std::string_view data) {
            offQueue = offQueue || std::this_thread::get_id() != queueThread;
            bytes.append(data);
            received += data.size();
            return true;
        };
        return request;
    }
};

// The pattern repeats every 253 bytes, so a slice from a wrong offset does not match.
std::string patternBytes(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(i * 7 % 253);
    }
    return bytes;
}

TEST_F(HttpClientTest, StreamsARangedGetToItsHandlersOnTheirQueueBeforeTheCompletion) {
    const std::string file = patternBytes(1'000'000);
    server.serveBytes("/videos/lathe.mp4", file, "video/mp4");

    Download download;
    Outcome outcome;
    size_t receivedAtCompletion = 0;
    // The completion records received, to show every byte reached onData before it ran.
    client.send(download.request(server.url("/videos/lathe.mp4"), 300'000), [&](Result result) {
        receivedAtCompletion = download.received;
        outcome.results.push_back(std::move(result));
    });
    ASSERT_TRUE(runUntilDone(outcome));
    ASSERT_TRUE(outcome.result().ok()) << outcome.result().message;
    // 1,000,000 minus the 300,000 skipped leaves 700,000 bytes.
    EXPECT_EQ(receivedAtCompletion, file.size() - 300'000);
    EXPECT_EQ(server.lastRequest().header("Range"), "bytes=300000-");
    EXPECT_EQ(download.status, 206);
    // Content-Length gives the range's 700,000 bytes, not the file's million.
    EXPECT_EQ(download.contentLength, "700000");
    EXPECT_TRUE(download.bytes == file.substr(300'000)) << "received " << download.bytes.size();
    EXPECT_FALSE(download.offQueue);
    // A streamed body goes only to onData; the result's body stays empty.
    EXPECT_TRUE(outcome.result().response.body.empty());
}

// A writer that falls behind: the transfer waits for it instead of piling the body up in memory.
TEST_F(HttpClientTest, PausesAStreamWhileItsQueueIsBehind) {
    // A 48 MiB reply, written by the hostile server in 64 KiB pieces of filler, with each piece
    // counted.
    constexpr size_t kSize = 48 << 20;
    testing_support::HostileServer hostile(
        "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: " + std::to_string(kSize) +
            "\r\n\r\n",
        std::string(64 << 10, 'v'), kSize);
    Download download;
    std::promise<void> unblock;
    // The queue's first task blocks until unblock is set. No handler can run, and the data handed
    // to the queue piles up.
    download.queue->async([wait = unblock.get_future().share()] { wait.wait(); });
    Outcome outcome;
    client.send(download.request(hostile.url("/big.mp4"), 0), outcome.completion());
    // The server goes on until the client takes no more (or it has sent it all).
    ASSERT_TRUE(harness.runUntil([&] { return hostile.isStalled(); }));
    // What the kernel's buffers and curl's one held-back piece take, and a queue's worth.
    EXPECT_LT(hostile.fillerSent(), size_t{24 << 20});
    EXPECT_FALSE(outcome.done());

    unblock.set_value();
    ASSERT_TRUE(runUntilDone(outcome));
    ASSERT_TRUE(outcome.result().ok()) << outcome.result().message;
    // Once the queue runs again every byte arrives, and all are filler.
    EXPECT_EQ(download.received, kSize);
    EXPECT_EQ(download.bytes.find_first_not_of('v'), std::string::npos);
}

TEST_F(HttpClientTest, StopsAStreamWhoseQueuedHandlerSaysSoAndRunsNoHandlerAfterIt) {
    // 2,000,000 bytes in pieces of 100,000, one every 1 ms.
    server.serveSlowly("/v.mp4", patternBytes(2'000'000), 100'000, 0.001);
    Download download;
    int calls = 0;
    Request request = download.request(server.url("/v.mp4"), 0);
    // The third call returns false; calls counts every handler run.
    request.onData = [&calls](std::string_view) { return ++calls < 3; };
    Outcome outcome;
    client.send(std::move(request), outcome.completion());
    ASSERT_TRUE(runUntilDone(outcome));
    EXPECT_EQ(outcome.result().failure, Failure::Aborted);
    // After the drain any handler still queued would have run and raised calls above 3.
    download.drain();
    EXPECT_EQ(calls, 3);
}

TEST_F(HttpClientTest, DoesNotStreamAnErrorPage) {
    Download download;
    Outcome outcome;
    // Nothing is served at this path, so the reply is a 404. Neither handler is called for it, and
    // the failure is HttpStatus.
    client.send(download.request(server.url("/videos/missing.mp4"), 0), outcome.completion());
    ASSERT_TRUE(runUntilDone(outcome));
    EXPECT_EQ(outcome.result().failure, Failure::HttpStatus);
    EXPECT_EQ(outcome.result().response.status, 404);
    EXPECT_EQ(download.received, 0u);
    EXPECT_EQ(download.status, 0);
}

TEST_F(HttpClientTest, StopsADownloadWhoseHandlerSaysSo) {
    server.serveBytes("/v.mp4", patternBytes(2'000'000));
    Outcome outcome;
    Request request = Request::get(server.url("/v.mp4"));
    // No stream queue here, and the first piece stops the transfer.
    request.onData = [](std::string_view) { return false; };
    client.send(std::move(request), outcome.completion());
    ASSERT_TRUE(runUntilDone(outcome));
    EXPECT_EQ(outcome.result().failure, Failure::Aborted);
}

// A hostile server's replies that never end: each transfer stops on its own, with the failure a
// short reply of its kind would give, long before its time-out (the clock stands still) and long
// before the server has written all it has.
TEST_F(HttpClientTest, StopsRepliesThatNeverEndWithTheirUsualFailure) {
    // The most the hostile server would write; each case must stop under half of it.
    constexpr size_t kLimit = 64 << 20;
    const std::string body(64 << 10, '7');
    // A 1000-character header line, repeated as filler, makes a head or trailer block that never
    // ends.
    const std::string headers = "X-Filler: " + std::string(1000, 'h') + "\r\n";
    // The cases are JSON that opens with [ and never closes, a 500 page that never ends, header
    // lines without end, a chunked {} followed by endless trailers, and a 404 to a streamed GET.
    // The download's error page keeps kMaxErrorBody bytes, the others at most kMaxBodyBytes.
    const struct {
        const char* what;
        std::string head;
        const std::string& filler;
        bool download;
        Failure failure;
        long status;
        size_t kept;  // body bytes in the report, at most
    } cases[] = {
        {"a body", "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n[", body, false,
         Failure::Transport, 200, HttpClient::kMaxBodyBytes},
        {"an error page", "HTTP/1.1 500 Oops\r\nContent-Type: text/html\r\n\r\n", body, false,
         Failure::HttpStatus, 500, HttpClient::kMaxBodyBytes},
        {"headers", "HTTP/1.1 200 OK\r\n", headers, false, Failure::Transport, 200, 0},
        {"trailers",
         "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: "
         "chunked\r\n\r\n2\r\n{}\r\n0\r\n",
         headers, false, Failure::Transport, 200, 2},
        {"a download's error page", "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\n\r\n",
         body, true, Failure::HttpStatus, 404, HttpClient::kMaxErrorBody},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::HostileServer hostile(c.head, c.filler, kLimit);
        Download download;
        Request request =
            c.download ? download.request(hostile.url("/v.mp4"), 0) : apiPost({{"type", "1"}});
        if (!c.download) {
            // The API cases post to the hostile server's kUserPhp instead of the fake server's.
            request.url = hostile.url(kUserPhp);
        }
        request.timeout = 15;
        Outcome outcome;
        client.send(std::move(request), outcome.completion());
        ASSERT_TRUE(runUntilDone(outcome));
        EXPECT_EQ(outcome.result().failure, c.failure) << outcome.result().message;
        EXPECT_EQ(outcome.result().response.status, c.status);
        EXPECT_LE(outcome.result().response.body.size(), c.kept);
        if (c.download) {
            // A download's error page keeps exactly kMaxErrorBody bytes and hands none to onData.
            EXPECT_EQ(outcome.result().response.body.size(), c.kept);
            EXPECT_EQ(download.received, 0u);
        }
        EXPECT_LT(hostile.fillerSent(), kLimit / 2);
    }
}

TEST(RedirectPolicy, AllowsTheSameOriginOrHttpsToHttpsAndNothingWithoutRedirects) {
    using net::Redirects;
    // Same origin compares scheme and host without regard to case, with the default port filled
    // in. https to https may go to any host. Redirects to another origin over http, from https
    // down to http, to another scheme or to a target that does not parse are refused.
    // Redirects::None refuses all.
    const struct {
        Redirects policy;
        const char* from;
        const char* to;
        bool allowed;
    } cases[] = {
        {Redirects::SameOriginOrHttps, "http://127.0.0.1:8080/a", "http://127.0.0.1:8080/b?c=1",
         true},
        {Redirects::SameOriginOrHttps, "http://Example.com/a", "HTTP://example.COM:80/b", true},
        {Redirects::SameOriginOrHttps, "http://example.com/a", "http://example.com:8080/a", false},
        {Redirects::SameOriginOrHttps, "http://example.com/a", "http://other.example/a", false},
        {Redirects::SameOriginOrHttps, "http://example.com/a", "https://example.com/a", false},
        {Redirects::SameOriginOrHttps, "https://example.com/a", "https://cdn.example.net/v", true},
        {Redirects::SameOriginOrHttps, "https://example.com:443/a", "https://example.com/b", true},
        {Redirects::SameOriginOrHttps, "https://example.com/a", "http://example.com/a", false},
        {Redirects::SameOriginOrHttps, "https://example.com/a", "ftp://example.com/a", false},
        {Redirects::SameOriginOrHttps, "https://example.com/a", "not a url", false},
        {Redirects::None, "http://example.com/a", "http://example.com/b", false},
        {Redirects::None, "https://example.com/a", "https://example.com/b", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(net::redirectAllowed(c.policy, c.from, c.to), c.allowed)
            << c.from << " -> " << c.to;
    }
}

TEST_F(HttpClientTest, FollowsTheRedirectsItsPolicyAllowsAndReportsTheOthers) {
    FakeServer other;  // another origin: another port
    const std::string file = patternBytes(1000);
    server.serveBytes("/videos/v.mp4", file, "video/mp4");
    server.setReply("/moved.mp4", FakeReply::redirect(302, server.url("/videos/v.mp4")));
    server.setReply("/away.mp4", FakeReply::redirect(302, other.url("/videos/v.mp4")));
    server.setReply("/form", FakeReply::redirect(307, server.url("/form2")));
    server.setReply("/form2", FakeReply::json({{"code", 200}}));
    server.setReply("/see", FakeReply::redirect(303, server.url("/result")));
    server.setReply("/result", FakeReply::json({{"code", 303}}));
    server.setReply("/post-away", FakeReply::redirect(307, other.url("/form2")));
    other.serveBytes("/videos/v.mp4", file, "video/mp4");
    other.setReply("/form2", FakeReply::json({{"code", 200}}));
    // Sends one request and returns its only result; results.at(0) throws if none came.
    auto fetch = [&](Request request) {
        Outcome outcome;
        client.send(std::move(request), outcome.completion());
        EXPECT_TRUE(runUntilDone(outcome));
        return outcome.results.at(0);
    };
    // Each request the first server saw, as method and path, in order.
    auto paths = [&] {
        std::vector<std::string> seen;
        for (const auto& r : server.requests()) {
            seen.push_back(r.method + " " + r.path);
        }
        return seen;
    };

    // A download moved on its own server: followed, with its headers.
    Result moved = fetch(Request::get(server.url("/moved.mp4"), {{"Range", "bytes=10-"}}));
    ASSERT_TRUE(moved.ok()) << moved.message;
    // The Range header goes again to the new location, so the reply is 206 with the bytes from 10
    // on.
    EXPECT_EQ(moved.response.status, 206);
    EXPECT_TRUE(moved.response.body == file.substr(10));
    EXPECT_EQ(server.lastRequest().header("Range"), "bytes=10-");

    // To another origin over http: the redirect is the reply.
    Result away = fetch(Request::get(server.url("/away.mp4")));
    // Not followed: the 302 itself is the result, reported as an HttpStatus failure.
    EXPECT_EQ(away.failure, Failure::HttpStatus);
    EXPECT_EQ(away.response.status, 302);

    // A 307 posts the same form again; a 303 asks for the result with a GET.
    Result again = fetch(Request::formPost(server.url("/form"), {{"type", "1"}, {"n", "2"}}));
    ASSERT_TRUE(again.ok()) << again.message;
    // The 307 keeps the method and body, so the same fields arrive at /form2.
    EXPECT_EQ(server.lastRequest().fields, (net::FormFields{{"type", "1"}, {"n", "2"}}));
    Result seeOther = fetch(Request::formPost(server.url("/see"), {{"type", "1"}}));
    ASSERT_TRUE(seeOther.ok()) << seeOther.message;
    // After the 303 the follow-up is a GET with no body.
    EXPECT_TRUE(server.lastRequest().body.empty());

    // No redirects for this request, or one to another origin: nothing is posted again.
    Request pinned = Request::formPost(server.url("/form"), {{"access_code", "secret"}});
    // Even a same-origin 307 is not followed when this request allows no redirects.
    pinned.redirects = net::Redirects::None;
    EXPECT_EQ(fetch(std::move(pinned)).response.status, 307);
    EXPECT_EQ(fetch(Request::formPost(server.url("/post-away"), {{"access_code", "secret"}}))
                  .response.status,
              307);
    // The other server saw nothing, so the access_code was posted only to the first.
    EXPECT_EQ(other.requestCount(), 0u);
    // The log shows which redirects were followed: an unfollowed one appears once, with no
    // follow-up after it.
    EXPECT_EQ(paths(),
              (std::vector<std::string>{"GET /moved.mp4", "GET /videos/v.mp4", "GET /away.mp4",
                                        "POST /form", "POST /form2", "POST /see", "GET /result",
                                        "POST /form", "POST /post-away"}));
}

TEST_F(HttpClientTest, PausesAndResumesATransfer) {
    const std::string file = patternBytes(1'000'000);
    server.serveSlowly("/big.mp4", file, 8'000, 0.01);  // 1.25 s in all
    Download download;
    Outcome outcome;
    const auto id = client.send(download.request(server.url("/big.mp4"), 0), outcome.completion());
    // Pauses once some bytes have come, or once the transfer has ended, which the check below then
    // reports.
    ASSERT_TRUE(harness.runUntil([&] { return download.received > 0 || outcome.done(); }));
    client.pause(id);
    // What had arrived lands (the loop's and the queue's); then the server sends all it can, and
    // the paused transfer takes none of it.
    ASSERT_TRUE(core::RunLoop::main().runUntilQuiet());
    download.drain();
    // What had arrived at the pause must be less than the file, or the pause came too late to test
    // anything.
    const size_t paused = download.received;
    ASSERT_LT(paused, file.size());
    quiet(1);
    download.drain();
    // The server had time to send more, yet nothing more arrived.
    EXPECT_EQ(download.received, paused);
    ASSERT_FALSE(outcome.done()) << failureName(outcome.result().failure) << ": "
                                 << outcome.result().message;

    client.resume(id);
    ASSERT_TRUE(runUntilDone(outcome));
    ASSERT_TRUE(outcome.result().ok()) << outcome.result().message;
    // After resume the whole file arrives in order, with nothing lost across the pause.
    EXPECT_TRUE(download.bytes == file);
}

// While an upload is paused none of its body goes, whenever the pause came: while it waited for
// a connection, or right after it was handed over, before curl began its body.
TEST_F(HttpClientTest, APausedUploadSendsNoneOfItsBodyUntilItIsResumed) {
    const std::string reply = "{\"code\":200}";
    // With one connection per host, a GET sent first holds the connection, so the upload is paused
    // while it waits. Without it, the upload gets the connection at once and is paused right after
    // send.
    for (const bool waits : {true, false}) {
        SCOPED_TRACE(waits ? "paused while it waits" : "paused once handed over");
        // Answers each request with the fixed reply and no filler, counting the body bytes it read
        // and those still unread.
        testing_support::HostileServer counting(
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
            "Content-Length: " +
                std::to_string(reply.size()) + "\r\n\r\n" + reply,
            "");
        HttpClient one{HttpClient::Options{.maxConnectionsPerHost = 1}};
        Outcome first;
        if (waits) {
            one.send(Request::get(counting.url("/first")), first.completion());
        }
        net::MultipartBody body({{"type", "1"}}, {{"video", "mp4", "mp4", patternBytes(4 << 20)}});
        const size_t size = body.size();
        Request request =
            Request::multipartPost(counting.url("/tornivoApp/api/Video.php"), std::move(body));
        request.background = true;
        Outcome upload;
        const auto id = one.send(std::move(request), upload.completion());
        one.pause(id);
        if (waits) {
            ASSERT_TRUE(runUntilDone(first));
        }
        ASSERT_TRUE(core::RunLoop::main().runUntilQuiet());
        // Zero means none of the body reached the server, neither read nor still waiting in its
        // socket.
        EXPECT_EQ(counting.bodyBytesRead() + counting.bytesUnread(), 0u);
        EXPECT_FALSE(upload.done());

        one.resume(id);
        ASSERT_TRUE(runUntilDone(upload));
        EXPECT_TRUE(upload.result().ok()) << upload.result().message;
        // After resume the server read exactly body.size() bytes, the whole multipart body.
        EXPECT_EQ(counting.bodyBytesRead(), size);
    }
}

TEST_F(HttpClientTest, CancelDeliversCancelledOnceAndLater) {
    server.setReply(kUserPhp, FakeReply::json({{"code", 200}}).held());
    Outcome outcome;
    const auto id = client.send(apiPost({{"type", "1"}}), outcome.completion());
    ASSERT_TRUE(server.waitForHeld(1));

    // cancel only posts the completion; the request leaves the in-flight set at once.
    client.cancel(id);
    EXPECT_FALSE(outcome.done()) << "not from inside cancel()";
    EXPECT_FALSE(client.isInFlight(id));
    // runFor(0) delivers what is posted without moving the clock.
    harness.runFor(0);
    ASSERT_EQ(outcome.results.size(), 1u);
    EXPECT_EQ(outcome.result().failure, Failure::Cancelled);

    // A second cancel, the held reply and 20 s past the 15 s time-out could each bring another
    // completion; none may.
    client.cancel(id);
    server.releaseHeld();
    quiet();
    harness.runFor(20);
    EXPECT_EQ(outcome.results.size(), 1u);
}

TEST_F(HttpClientTest, CancelAfterTheReplyArrivedStillGivesOneCompletion) {
    server.setReply(kUserPhp, FakeReply::json({{"code", 200}}).held());
    Outcome outcome;
    const auto id = client.send(apiPost({{"type", "1"}}), outcome.completion());
    ASSERT_TRUE(server.waitForHeld(1));
    server.releaseHeld();
    ASSERT_TRUE(server.waitUntilIdle());  // the reply waits in the socket

    // The reply is in the socket but not yet read. Cancel still wins, and the reply gives no
    // second completion.
    client.cancel(id);
    quiet();
    ASSERT_EQ(outcome.results.size(), 1u);
    EXPECT_EQ(outcome.result().failure, Failure::Cancelled);
}

// Completions reported lost (see core::OnceCallback) while a test runs.
int lostCompletions = 0;

TEST(HttpClientLifetime, DeliversNothingOnceTheClientIsGoneAndLosesNothingUnsaid) {
    testing_support::Harness harness;
    FakeServer server;
    server.setReply("/held", FakeReply::json({{"code", 200}}).held());
    lostCompletions = 0;
    // Counts callbacks reported lost; the previous handler is put back at the end.
    const auto previous =
        core::setLostCallbackHandler([](const std::source_location&) { ++lostCompletions; });
    int completions = 0;
    {
        HttpClient client;
        for (int i = 0; i < 5; ++i) {
            Request request = Request::formPost(server.url("/held"), {});
            // 1 s time-outs, which the 60 s run would reach if these requests outlived the client.
            request.timeout = 1;
            client.send(std::move(request), [&](Result) { ++completions; });
        }
        auto cancelled =
            client.send(Request::formPost(server.url("/held"), {}), [&](Result) { ++completions; });
        ASSERT_TRUE(server.waitForHeld(6));
        client.cancel(cancelled);  // its completion is posted, not yet delivered
    }
    server.releaseHeld();  // the replies come to nobody
    ASSERT_TRUE(harness.runUntilQuiet(server));
    harness.runFor(60);
    core::setLostCallbackHandler(previous);
    // No completion ran, none was reported lost, and the indicator count is back to zero.
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(lostCompletions, 0) << "the client abandons its completions when it goes";
    EXPECT_EQ(net::NetworkActivityIndicator::shared().requestsInFlight(), 0u);
}

TEST(HttpClientLifetime, ACompletionMayResetOrDestroyTheClient) {
    testing_support::Harness harness;
    FakeServer server;
    server.setReply("/now", FakeReply::json({{"code", 200}}));
    auto client = std::make_unique<HttpClient>();
    int completions = 0;
    for (int i = 0; i < 4; ++i) {
        client->send(Request::formPost(server.url("/now"), {}), [&](Result) {
            ++completions;
            // The first completion resets the client. The three still in flight end with it and
            // their completions never run.
            client->reset();
        });
    }
    ASSERT_TRUE(harness.runUntil([&] { return completions > 0; }));
    ASSERT_TRUE(harness.runUntilQuiet(server));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(client->inFlightCount(), 0u);

    // This completion destroys the client it runs for, through the unique_ptr; the loop ends once
    // the pointer is null.
    client->send(Request::formPost(server.url("/now"), {}), [&](Result) { client.reset(); });
    ASSERT_TRUE(harness.runUntil([&] { return client == nullptr; }));
}

TEST(HttpClientTls, RefusesAServerWhoseCertificateIsNotTrusted) {
    testing_support::Harness harness;
    // A TLS server with a self-signed certificate.
    FakeServer server{FakeServer::SelfSignedTls{}};
    server.setReply("/tornivoApp/api/User.php", FakeReply::json({{"code", 200}}));
    HttpClient client;
    Outcome outcome;
    client.send(Request::formPost(server.url(kUserPhp), {{"type", "1"}}), outcome.completion());
    ASSERT_TRUE(harness.runUntil([&] { return outcome.done(); }));
    EXPECT_EQ(outcome.result().failure, Failure::Transport);
    EXPECT_THAT(outcome.result().message, ::testing::HasSubstr("certificate"));
    // The handshake fails before any request reaches the server.
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST(HttpClientShared, DropsATestsRequestsWhenItsWorldIsTornDown) {
    Outcome first;
    {
        testing_support::Harness harness;
        FakeServer server;
        server.setReply("/held", FakeReply::json({{"code", 200}}).held());
        Request request = Request::formPost(server.url("/held"), {});
        request.timeout = 15;
        HttpClient::shared().send(std::move(request), first.completion());
        ASSERT_TRUE(server.waitForHeld(1));
    }
    testing_support::Harness harness;
    auto& client = HttpClient::shared();
    // A new harness finds the shared client empty: the request from the torn-down world is gone.
    EXPECT_EQ(client.inFlightCount(), 0u);
    EXPECT_EQ(net::NetworkActivityIndicator::shared().requestsInFlight(), 0u);

    FakeServer server;
    server.setReply(kUserPhp, FakeReply::json({{"code", 200}}));
    Outcome second;
    client.send(Request::formPost(server.url(kUserPhp), {{"type", "1"}}), second.completion());
    ASSERT_TRUE(harness.runUntil([&] { return second.done(); }));
    // 30 s more, past the first request's 15 s time-out, still brings it no completion.
    harness.runFor(30);
    EXPECT_TRUE(first.results.empty());
    EXPECT_TRUE(second.result().ok()) << second.result().message;
}

}  // namespace
