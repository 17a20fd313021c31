#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/core/Json.h"
#include "platform/net/FormEncoding.h"

namespace net {

// Header lines in the order they were sent or received.
using Headers = std::vector<std::pair<std::string, std::string>>;

// The value of the first header called `name` (case-insensitive), or nullptr.
const std::string* findHeader(const Headers& headers, std::string_view name);

struct Response {
    long status = 0;   // the final response's status (after redirects); 0 when none arrived
    Headers headers;   // the final response's headers
    std::string body;  // collected body; empty when streamed to Request::onData
    core::Json json;   // the decoded body, when Request::decodeJson asked for it

    const std::string* header(std::string_view name) const { return findHeader(headers, name); }
    // The media type of Content-Type, lower-case, without parameters ("text/html"); "" when none.
    std::string mediaType() const;
};

enum class Failure {
    None,
    Transport,    // no usable reply: DNS, connection, TLS, a broken transfer
    TimedOut,     // Request::timeout passed (on the app's clock)
    HttpStatus,   // a reply with a status outside 200-299 (in Result::response)
    ContentType,  // a reply whose media type is not among Request::acceptedContentTypes
    NotJson,      // decodeJson was asked and the body is not JSON
    Cancelled,    // HttpClient::cancel
    Aborted,      // onResponse or onData returned false
};

// "transport", "timed out", ... for messages and test output.
const char* failureName(Failure failure);

struct Result {
    Failure failure = Failure::None;
    std::string message;  // what went wrong, in English (empty on success)
    Response response;    // what arrived, also with HttpStatus, ContentType and NotJson

    bool ok() const { return failure == Failure::None; }
};

struct Request {
    enum class Method { Get, Post };

    Method method = Method::Get;
    std::string url;
    Headers headers;  // extra headers ("Range: bytes=100-" as {"Range", "bytes=100-"})

    // A POST sends either `body` with `bodyContentType`, or `multipart`.
    std::string body;
    std::string bodyContentType;
    std::optional<MultipartBody> multipart;

    // Seconds of the app's clock (core::Clock::shared()) from send() to the completion; 0: none.
    double timeout = 0;
    // Accepted media types of the reply ("application/json"); empty accepts any.
    std::vector<std::string> acceptedContentTypes;
    // Decode the body as JSON into Response::json (on the worker thread); not JSON is a failure.
    bool decodeJson = false;

    // Streaming, for downloads to disk, when onData is set. Both run on the client's worker
    // thread, only for a 2xx reply: onResponse once with the status and headers before any data
    // (also when the body is empty), then onData for each piece of the body as it arrives instead
    // of collecting it. Returning false stops the transfer (Failure::Aborted). The body of any
    // other reply is not streamed: up to 64 KiB of it is kept in Response::body for the report.
    std::function<bool(const Response&)> onResponse;
    std::function<bool(std::string_view data)> onData;

    // POST of `fields` as application/x-www-form-urlencoded, in their order.
    static Request formPost(std::string url, const FormFields& fields);
    // POST of a multipart/form-data body, streamed from its parts.
    static Request multipartPost(std::string url, MultipartBody body);
    static Request get(std::string url, Headers headers = {});
};

// An HTTP client on libcurl's multi interface, driven by one worker thread that all its requests
// share (and whose connections they reuse). Many requests run at once.
//
// send(), cancel(), pause() and resume() are called on the main run loop's thread, and every
// completion is delivered there (core::RunLoop::main()). Each request gets exactly one
// completion, whichever comes first:
//   - the reply, or its failure (Transport, HttpStatus, ContentType, NotJson, Aborted), posted
//     to the main loop when the transfer ends;
//   - TimedOut, from a main-loop timer when Request::timeout passes; the transfer is stopped;
//   - Cancelled, posted to the main loop by cancel(); the transfer is stopped.
// Whatever the transfer reports after a time-out or a cancel is dropped. Destroying the client
// stops every transfer and delivers no further completion.
//
// TLS peers and host names are always verified. Redirects are followed (HTTP and HTTPS only).
// No compressed replies are asked for.
//
// The worker thread ("tornivo-http") polls without sleeping for 100 microseconds after a request
// starts or ends: waking a sleeping thread costs as much as a loopback round trip, and the reply,
// or a request that a completion leads to, often comes within that time.
class HttpClient {
  public:
    using RequestId = std::uint64_t;
    using Completion = std::function<void(Result)>;

    struct Options {
        // Connections at once to one host; more requests wait for a free one. A paused transfer
        // keeps its connection, so long pausable downloads want a client of their own. 0: no limit.
        long maxConnectionsPerHost = 8;
    };

    HttpClient();
    explicit HttpClient(Options options);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The process's client for the request layer.
    static HttpClient& shared();
    // The shared client when it has been made, else nullptr (test teardown).
    static HttpClient* sharedIfMade();

    // Starts a request; returns its id (never 0).
    RequestId send(Request request, Completion completion);
    // Stops a request still in flight and delivers Cancelled; does nothing for a finished one.
    void cancel(RequestId id);
    // Suspends and resumes the transfer of a request in flight (its time-out keeps running).
    void pause(RequestId id);
    void resume(RequestId id);

    // Stops every request in flight, delivering no completion for any, and closes every
    // connection (a test's world being torn down).
    void reset();

    bool isInFlight(RequestId id) const;
    size_t inFlightCount() const;

  private:
    struct Core;
    struct Worker;
    void startWorker();
    void stopWorker();

    Options options_;
    std::shared_ptr<Core> core_;      // main-thread side: completions, timers, idle handles
    std::unique_ptr<Worker> worker_;  // worker-thread side: the multi handle and transfers
    std::thread thread_;
};

}  // namespace net
