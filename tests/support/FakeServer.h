#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/Operations.h"
#include "protocol/Replies.h"
#include "protocol/ReplyWriting.h"

namespace httplib {
class Server;
}

namespace testing_support {

// What the fake server answers to a request.
struct FakeReply {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    double delaySeconds = 0;  // real seconds before the answer
    bool hold = false;        // the answer waits until FakeServer::releaseHeld()
    std::vector<std::pair<std::string, std::string>> headers;  // more header lines

    static FakeReply json(const nlohmann::json& body, int status = 200);
    // A body that is not JSON, or of another type ("text/plain").
    static FakeReply raw(std::string body, std::string contentType = "text/html", int status = 200);

    FakeReply&& delayed(double seconds) && {
        delaySeconds = seconds;
        return std::move(*this);
    }
    FakeReply&& held() && {
        hold = true;
        return std::move(*this);
    }
    FakeReply&& withHeader(std::string name, std::string value) && {
        headers.emplace_back(std::move(name), std::move(value));
        return std::move(*this);
    }
    // A redirect (301, 302, 303, 307, 308) to `location`.
    static FakeReply redirect(int status, std::string location);
};

// When an answer goes out: at once, after `delaySeconds` real seconds, or (held) when
// FakeServer::releaseHeld() lets it.
struct Delivery {
    double delaySeconds = 0;
    bool held = false;
};
inline constexpr Delivery kHeld{.held = true};

struct RecordedFile {
    std::string name;
    std::string fileName;
    std::string contentType;
    std::string bytes;
};

struct RecordedRequest {
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers;
    // Form fields in the order they came: url-encoded fields, or multipart parts without a file
    // name; for a GET, the query.
    std::vector<std::pair<std::string, std::string>> fields;
    std::vector<RecordedFile> files;  // multipart parts with a file name, in order
    std::string body;                 // the raw body of a request that is not multipart

    // The value of the first field / header (case-insensitive name) called `name`, or "".
    std::string field(const std::string& name) const;
    bool hasField(const std::string& name) const;
    std::string header(const std::string& name) const;
};

// An HTTP server on 127.0.0.1 (a free port) on threads of its own, for the length of a test.
// Replies are set per path and per form field "type"; every request is recorded.
class FakeServer {
  public:
    // HTTPS with a certificate made for the occasion and signed by itself, which no client
    // should trust.
    struct SelfSignedTls {};

    FakeServer();
    explicit FakeServer(SelfSignedTls);
    // Releases held replies, resets the shared net::HttpClient (ending its requests and
    // connections), stops and joins.
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    // "http://127.0.0.1:PORT" ("https://" with SelfSignedTls)
    std::string baseUrl() const;
    std::string url(const std::string& path) const { return baseUrl() + path; }
    int port() const { return port_; }

    // The reply to POSTs to `path` ("/tornivoApp/api/User.php"): for a given "type", and the
    // default for any other. A path with no reply answers 404.
    void setReply(const std::string& path, FakeReply reply);
    void setReply(const std::string& path, const std::string& type, FakeReply reply);
    // The reply to the protocol's operation `Entry` (its script and "type"), given whole: a
    // refusal, or a shape that no record writes.
    template <const protocol::Operation& Entry>
    void setReply(FakeReply reply) {
        setReply(apiPath(Entry.script), std::to_string(Entry.type), std::move(reply));
    }
    // The answer "code" 200 to `Entry`, its "data" written from the entry's record as the local
    // server writes it, so that a test answers only what the app can be sent.
    template <const protocol::Operation& Entry>
    void answer(const protocol::Reply<Entry>& data = {}, Delivery delivery = {}) {
        FakeReply reply = FakeReply::json(protocol::okReply(data));
        reply.delaySeconds = delivery.delaySeconds;
        reply.hold = delivery.held;
        setReply<Entry>(std::move(reply));
    }
    // Every operation of `script` answered "code" 200 with its record at its defaults: what the
    // screens a test shows load, where the test looks at none of it.
    void answerAll(std::string_view script) {
        answerEach(script, std::make_index_sequence<protocol::kOperations.size()>());
    }
    // Where the app posts a script's operations ("/tornivoApp/api/User.php").
    static std::string apiPath(std::string_view script);
    // GET of `path` answers these bytes, honouring a "Range" header (206 with the rest). A slow
    // file goes out `chunkSize` bytes at a time, one chunk every `chunkDelay` real seconds.
    void serveBytes(const std::string& path, std::string bytes,
                    std::string contentType = "application/octet-stream");
    void serveSlowly(const std::string& path, std::string bytes, size_t chunkSize,
                     double chunkDelay);
    // A file whose transfer stops before byte `stallAt` (a stalled network) and goes on after
    // releaseHeld(); the stall counts as a held reply, and happens once.
    void serveStalling(const std::string& path, std::string bytes, size_t stallAt);

    std::vector<RecordedRequest> requests() const;
    // The requests `which` accepts, in order; the others (uploads among them) are not copied.
    std::vector<RecordedRequest> requests(
        const std::function<bool(const RecordedRequest&)>& which) const;
    size_t requestCount() const;
    // Forgets the requests recorded so far (what a screen shown earlier asked for).
    void forgetRequests();
    RecordedRequest lastRequest() const;  // empty when none came
    // Waits (real time) until `count` requests have arrived. On the main loop's thread the loop
    // runs meanwhile (the client's transfers need it); elsewhere the caller just waits.
    bool waitForRequests(size_t count, double seconds = 10.0) const;

    // Held replies: how many wait, waiting until `count` do, and letting all of them go.
    size_t heldCount() const;
    bool waitForHeld(size_t count, double seconds = 10.0) const;
    void releaseHeld();
    // The replies held by every fake server of the process.
    static size_t heldEverywhere();

    // Whether the server is answering nothing but what it holds on purpose: every request that
    // reached it has its reply made and sent (or its connection gone). With the app idle, a
    // check that nothing happened can then trust what it sees (Harness::runUntilQuiet).
    bool isIdle() const;
    // Waits (real time) until it is idle; on the main loop's thread the loop runs meanwhile.
    bool waitUntilIdle(double seconds = 10.0) const;

  private:
    // A request from its arrival until its reply has gone out: counted in `answering_`.
    class Answering {
      public:
        explicit Answering(const FakeServer& server);
        ~Answering();
        Answering(const Answering&) = delete;
        Answering& operator=(const Answering&) = delete;

      private:
        const FakeServer& server_;
    };

    struct Routes {
        std::map<std::string, FakeReply> byType;
        std::unique_ptr<FakeReply> fallback;
    };
    struct File {
        std::shared_ptr<const std::string> bytes;
        std::string contentType;
        size_t chunkSize = 0;  // 0: all at once
        double chunkDelay = 0;
        std::shared_ptr<bool> stall{};  // armed until the first stall is released (under mutex_)
        size_t stallAt = 0;
    };

    template <std::size_t... Index>
    void answerEach(std::string_view script, std::index_sequence<Index...>) {
        ((protocol::kOperations[Index]->script == script ? answer<*protocol::kOperations[Index]>()
                                                         : void()),
         ...);
    }

    explicit FakeServer(std::unique_ptr<httplib::Server> server, bool tls);
    bool waitFor(const std::function<bool()>& condition, double seconds) const;
    FakeReply replyFor(const RecordedRequest& request) const;
    // Keeps the request; returns the count of releases so far, from which its hold counts.
    unsigned record(RecordedRequest request);
    void await(const FakeReply& reply, unsigned arrived);
    // Waits as a held reply until releaseHeld(); false when the server stops meanwhile.
    // A release since the request arrived (`arrived`: the count of releases then) ends it, so a
    // test that releases what it saw arrive never loses the release to the server's thread.
    bool hold(std::unique_lock<std::mutex>& lock, unsigned arrived);

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    bool tls_ = false;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::map<std::string, Routes> routes_;
    std::map<std::string, File> files_;
    std::vector<RecordedRequest> requests_;
    size_t held_ = 0;
    mutable size_t answering_ = 0;  // requests whose replies are being made or sent
    unsigned releases_ = 0;
    bool stopping_ = false;
};

}  // namespace testing_support
