#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Completion.h"
#include "platform/core/Json.h"
#include "platform/net/FormEncoding.h"

namespace core {
class DispatchQueue;
}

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

// Which redirects a request follows (301, 302, 303, 307 and 308, at most 10 in a row).
enum class Redirects {
    // None: a redirect is the reply, and fails as Failure::HttpStatus. For requests that carry
    // credentials or a body meant for one server (the API's form posts and uploads).
    None,
    // To the same origin (scheme, host and port), or from https to https. Never from https to
    // http, never from http to another origin.
    SameOriginOrHttps,
};

// The longest run of redirects followed, and the statuses that redirect.
inline constexpr int kMaxRedirects = 10;
bool isRedirectStatus(long status);

// Whether `policy` lets a request at `from` follow a redirect to `to` (absolute URLs).
bool redirectAllowed(Redirects policy, std::string_view from, std::string_view to);

struct Request {
    enum class Method { Get, Post };

    Method method = Method::Get;
    std::string url;
    Headers headers;  // extra headers ("Range: bytes=100-" as {"Range", "bytes=100-"})

    // A POST sends either `body` with `bodyContentType`, or `multipart`. A 301, 302 or 303 that
    // is followed asks for its target with a GET; a 307 or 308 sends the same body again.
    std::string body;
    std::string bodyContentType;
    std::optional<MultipartBody> multipart;

    Redirects redirects = Redirects::SameOriginOrHttps;
    // Seconds of the app's clock (core::Clock::shared()) from when the request is sent to the
    // completion; 0: none. It is sent once it has its place among its host's connections: a
    // request waiting for one behind the host's other requests is not timed out for its wait.
    double timeout = 0;
    // Accepted media types of the reply ("application/json"); empty accepts any.
    std::vector<std::string> acceptedContentTypes;
    // Decode the body as JSON into Response::json; not JSON is a failure.
    bool decodeJson = false;

    // Streaming, for downloads to disk, when onData is set. Only for a 2xx reply: onResponse once
    // with the status and headers before any data (also when the body is empty), then onData for
    // each piece of the body as it arrives instead of collecting it. Returning false stops the
    // transfer (Failure::Aborted). The body of any other reply is not streamed: up to
    // HttpClient::kMaxErrorBody of it is kept in Response::body for the report.
    //
    // Without a streamQueue the handlers run on the main loop's thread from inside the transfer:
    // they must be quick and must not run the loop, send, cancel, pause or resume requests or
    // reset the client (return false to stop). With a streamQueue (a serial queue, such as the
    // one a download engine writes its files on) they run there, in order, and the completion
    // comes on the main loop after the last of them; while more than
    // HttpClient::kMaxQueuedStreamBytes wait for the queue the transfer pauses. Once the request
    // has ended otherwise (cancel, time-out, reset) no further handler starts; one already
    // running may finish, before anything the caller queues after that point.
    std::function<bool(const Response&)> onResponse;
    std::function<bool(std::string_view data)> onData;
    std::shared_ptr<core::DispatchQueue> streamQueue;
    // Bytes curl reads from the connection at a time, and so the most each onData gets (curl
    // takes 1 KiB to 10 MiB); 0 keeps curl's 16 KiB. A download to disk reads in larger pieces so
    // that its stream queue is woken less often.
    size_t receiveBufferBytes = 0;

    // A transfer that runs in the background while the person goes on (a movie's upload): it
    // does not keep the app busy (core::RunLoop::isIdle) as a reply the app waits on does.
    // Downloads streamed to disk are background transfers by nature.
    bool background = false;

    // Which of the client's two budgets of connections the request counts against, each of
    // Options::maxConnectionsPerHost to a host, as two separate sessions would keep them: the
    // pictures a screen shows, which a slow network can keep for long, never hold up the
    // requests a person waits on (lists, sends, sign-in), nor these them.
    enum class Lane { Requests, Pictures };
    Lane lane = Lane::Requests;

    // POST of `fields` as application/x-www-form-urlencoded, in their order.
    static Request formPost(std::string url, const FormFields& fields);
    // POST of a multipart/form-data body, streamed from its parts.
    static Request multipartPost(std::string url, MultipartBody body);
    static Request get(std::string url, Headers headers = {});
};

// An HTTP client on libcurl's multi interface, driven by the main run loop: curl's sockets are
// sources of the loop and its timer a real-time timer of the loop (so a test's manual clock
// stands still while the network goes on), and all its requests share its connections, each
// lane (Request::Lane) within a budget of its own. Many requests run at once, with no thread
// between the caller and the transfer.
//
// Main thread only (core::RunLoop::main()), and every completion is delivered there. Each
// request gets exactly one completion, whichever comes first:
//   - the reply, or its failure (Transport, HttpStatus, ContentType, NotJson, Aborted), when the
//     transfer ends (after the stream queue's handlers, for a request that has one);
//   - TimedOut, from a main-loop timer when Request::timeout passes; the transfer is stopped;
//   - Cancelled, posted to the main loop by cancel(); the transfer is stopped.
// A completion never runs inside send() or cancel(). Destroying the client, or reset(), stops
// every transfer and abandons every completion not yet delivered (core::OnceCallback: any other
// completion that is lost is reported).
//
// TLS peers and host names are always verified. Redirects are followed as Request::redirects
// allows (HTTP and HTTPS only). No compressed replies are asked for.
class HttpClient {
  public:
    using RequestId = std::uint64_t;
    using Completion = core::OnceCallback<void(Result)>;

    // A collected reply body, and the header and trailer lines of a reply: past these the
    // transfer stops (Failure::Transport, or HttpStatus for a status that is not 2xx).
    static constexpr size_t kMaxBodyBytes = 4 << 20;
    static constexpr size_t kMaxHeaderBytes = 256 << 10;
    // An error page in place of a stream is kept up to this size; the transfer stops there.
    static constexpr size_t kMaxErrorBody = 64 << 10;
    // Body bytes waiting for a stream queue before the transfer pauses. Each pause and resume
    // waits for both threads to be scheduled: on a busy machine a 1 MiB bound paused often
    // enough to cost a download a quarter of its throughput.
    static constexpr size_t kMaxQueuedStreamBytes = 8 << 20;

    struct Options {
        // Connections at once to one host for each Request::Lane; more requests wait in the
        // client, in the order they were sent, until one of the host's transfers in their lane
        // ends. A paused transfer keeps its place, so long pausable downloads want a client of
        // their own. 0: no limit.
        long maxConnectionsPerHost = 8;
    };

    HttpClient();
    explicit HttpClient(Options options);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The platform context's client, for the request layer and the platform's services.
    static HttpClient& shared();

    // Starts a request; returns its id (never 0).
    RequestId send(Request request, Completion completion);
    // Stops a request still in flight and delivers Cancelled; does nothing for a finished one.
    void cancel(RequestId id);
    // Suspends and resumes the transfer of a request in flight (its time-out keeps running). A
    // request paused before any of its multipart body went out sends none of it until it is
    // resumed: one that waits for its place takes it in turn and stays out of curl, and one
    // handed to curl that has neither begun its body nor heard a byte of its reply leaves curl
    // (and its connection, which a server would close while it idles) and is sent anew on
    // resume. A body given whole (Request::body) goes out with the request's head.
    void pause(RequestId id);
    void resume(RequestId id);

    // Stops every request in flight, delivering no completion for any, and closes every
    // connection (a test's world being torn down).
    void reset();

    bool isInFlight(RequestId id) const;
    size_t inFlightCount() const;

  private:
    struct Core;
    Options options_;
    std::shared_ptr<Core> core_;  // shared with the loop's callbacks, which hold it weakly
};

}  // namespace net
