#include "platform/net/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/core/Dispatch.h"
#include "platform/core/RunLoop.h"
#include "platform/core/ServiceSlot.h"
#include "platform/core/Text.h"
#include "platform/net/Reachability.h"

namespace net {

namespace {

// Easy handles of finished requests kept for the next ones: enough for a burst (a screen of
// pictures), as a new handle costs more than the request itself on a kept-alive connection.
constexpr size_t kMaxIdleHandles = 256;
// Times act() runs curl's timer at once when curl asks for it, before it waits for the loop.
constexpr int kMaxImmediateRounds = 4;
// Hosts a client counts requests for (in each lane) before it forgets those with none in flight.
constexpr size_t kMaxHosts = 64;
constexpr size_t kLanes = 2;  // Request::Lane
// Header lines of a usual reply, made room for at its status line.
constexpr size_t kUsualHeaderLines = 8;
// A transfer paused for its stream queue goes on once the queue is down to this.
constexpr size_t kResumeQueuedStreamBytes = HttpClient::kMaxQueuedStreamBytes / 4;

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lowerAscii(x) == lowerAscii(y);
           });
}

// Header names and values come from callers: a line break would start a header of its own.
void appendWithoutLineBreaks(std::string& out, std::string_view s) {
    size_t start = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' || s[i] == '\n') {
            out.append(s, start, i - start);
            start = i + 1;
        }
    }
    out.append(s.substr(start));
}

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool isSuccessStatus(long status) {
    return status >= 200 && status <= 299;
}

}  // namespace

const std::string* findHeader(const Headers& headers, std::string_view name) {
    for (const auto& [key, value] : headers) {
        if (equalsIgnoreCase(key, name)) {
            return &value;
        }
    }
    return nullptr;
}

namespace {

// Content-Type's media type as sent, without its parameters; "" when there is none.
std::string_view sentMediaType(const Response& response) {
    const std::string* type = response.header("Content-Type");
    if (!type) {
        return {};
    }
    const std::string_view view = *type;
    return core::trimmed(view.substr(0, view.find(';')));
}

}  // namespace

std::string Response::mediaType() const {
    std::string out(sentMediaType(*this));
    std::transform(out.begin(), out.end(), out.begin(), lowerAscii);
    return out;
}

const char* failureName(Failure failure) {
    switch (failure) {
        case Failure::None:
            return "none";
        case Failure::Transport:
            return "transport";
        case Failure::TimedOut:
            return "timed out";
        case Failure::HttpStatus:
            return "HTTP status";
        case Failure::ContentType:
            return "content type";
        case Failure::NotJson:
            return "not JSON";
        case Failure::Cancelled:
            return "cancelled";
        case Failure::Aborted:
            return "aborted";
    }
    return "?";
}

namespace {

// The origin of an absolute http or https URL: scheme, host and port, lower-case.
std::optional<std::string> originOf(std::string_view url) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
    if (!parsed ||
        curl_url_set(parsed.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    std::string origin;
    for (const CURLUPart part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
        char* value = nullptr;
        if (curl_url_get(parsed.get(), part, &value, CURLU_DEFAULT_PORT) != CURLUE_OK) {
            return std::nullopt;
        }
        origin += value;
        origin += ' ';
        curl_free(value);
    }
    std::transform(origin.begin(), origin.end(), origin.begin(), lowerAscii);
    if (!origin.starts_with("http ") && !origin.starts_with("https ")) {
        return std::nullopt;
    }
    return origin;
}

}  // namespace

bool isRedirectStatus(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool redirectAllowed(Redirects policy, std::string_view from, std::string_view to) {
    if (policy == Redirects::None) {
        return false;
    }
    const auto source = originOf(from);
    const auto target = originOf(to);
    if (!source || !target) {
        return false;
    }
    return *source == *target || (source->starts_with("https ") && target->starts_with("https "));
}

Request Request::formPost(std::string url, const FormFields& fields) {
    Request request;
    request.method = Method::Post;
    request.url = std::move(url);
    request.body = encodeForm(fields);
    request.bodyContentType = "application/x-www-form-urlencoded";
    return request;
}

Request Request::multipartPost(std::string url, MultipartBody body) {
    Request request;
    request.method = Method::Post;
    request.url = std::move(url);
    request.multipart = std::move(body);
    return request;
}

Request Request::get(std::string url, Headers headers) {
    Request request;
    request.url = std::move(url);
    request.headers = std::move(headers);
    return request;
}

// ---------------------------------------------------------------------------------------------
// One request, from send() to its completion.

namespace {

struct EasyCleanup {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using EasyHandle = std::unique_ptr<CURL, EasyCleanup>;

struct HeaderListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListFree>;

// An easy handle kept for the next request, with the header lines it was last given (it points
// at them): a request that sends the same lines as the one before builds no list.
struct KeptHandle {
    HeaderList headerList;  // destroyed after the handle
    EasyHandle easy;
};

// A body streamed to handlers on Request::streamQueue. The transfer (main thread) queues the
// response and the pieces of the body; the queue runs the handlers. The functions are set before
// the transfer starts and then only called on the queue; the flags are shared. The queue's tasks
// hold the stream, never the queue itself (a queue cannot be destroyed from its own thread).
struct Stream {
    enum class Event { Refused, RoomMade, Drained };

    std::function<bool(const Response&)> onResponse;
    std::function<bool(std::string_view data)> onData;
    std::function<void(Event)> tellClient;  // posts the event to the client on the main loop
    std::atomic<size_t> queued{0};          // body bytes queued and not yet handled
    std::atomic<bool> waiting{false};       // the transfer paused for the queue and waits to hear
    std::atomic<bool> stopped{false};  // the request has ended: handlers still queued are skipped
    std::atomic<bool> refused{false};  // a handler returned false
};

// Where a URL connects, as it writes it: the scheme and the authority ("http://host:port").
// Requests are counted against the client's connection limit by it (in each lane); two spellings
// of one host are two of them here, and curl's own limit still holds for both together.
std::string_view hostKey(std::string_view url) {
    const size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) {
        return url;
    }
    return url.substr(0, url.find_first_of("/?#", scheme + 3));
}

// The places of one host's requests in one lane: those taken (the requests curl holds, and those
// that have their place but stay out of curl while paused), and the requests that wait for one
// of them to end.
struct HostPlaces {
    size_t taken = 0;
    // In the order they were sent; one that ended while it waited is skipped at its turn.
    std::deque<HttpClient::RequestId> waiting;
};

// Finds a host by a view of its key, so that a request makes no string to find its host's places.
struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};

// One request's transfer and what has arrived so far. Main thread only; its stream is shared
// with the stream queue.
struct Transfer {
    HttpClient::RequestId id = 0;
    Request request;  // without its handlers when they moved to `stream`
    HttpClient::Completion completion;
    HeaderList headerList;
    EasyHandle easy;
    core::RunLoop::TimerId timer = 0;  // the time-out, from when it has its place
    bool running = false;              // in the multi handle
    // The host whose place it holds, from when it has one until curl has finished it or it
    // left curl, or for whose places it waits.
    HostPlaces* host = nullptr;
    bool holdsPlace = false;
    bool waiting = false;
    bool heldOut = false;  // has its place (or needs none), and stays out of curl while paused
    // A reply the app waits on keeps the loop busy; downloads and background uploads do not.
    bool awaited = false;
    std::shared_ptr<Stream> stream;  // handlers on a stream queue
    std::shared_ptr<core::DispatchQueue> streamQueue;
    std::optional<Result> outcome;  // the transfer has ended; the stream queue has not yet

    Response response;
    std::uint64_t uploadOffset = 0;
    bool statusChecked = false;  // the first body bytes decided whether to stream
    bool streaming = false;      // a 2xx reply going to onData
    bool aborted = false;        // onResponse or onData said stop
    bool userPaused = false;     // HttpClient::pause
    bool streamPaused = false;   // too much body waits for the stream queue
    bool everPaused = false;     // its handle is not kept for another request
    size_t headerBytes = 0;      // header and trailer lines so far
    int redirects = 0;           // followed so far
    // Why the transfer stopped itself, when it did: a bound passed.
    enum class Cut { None, Headers, Body, ErrorBody } cut = Cut::None;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer() {
        easy.reset();  // first: the handle points at the header list and the error buffer
    }

    bool streamed() const { return stream || request.onData; }

    long status() const {
        long status = 0;
        curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
        return status;
    }

    // Streams from the first 2xx body byte on; anything else keeps a bounded error page.
    bool startStreamingIfSuccess() {
        statusChecked = true;
        response.status = status();
        streaming = isSuccessStatus(response.status);
        return !streaming || announceResponse();
    }

    // Hands the status and headers to onResponse; false when it said stop.
    bool announceResponse() {
        if (stream) {
            if (stream->onResponse) {
                Response head;
                head.status = response.status;
                head.headers = response.headers;
                queueOnStream([head = std::move(head)](Stream& s) { return s.onResponse(head); },
                              0);
            }
            return true;
        }
        if (request.onResponse && !request.onResponse(response)) {
            aborted = true;
            return false;
        }
        return true;
    }

    // Hands a piece of the body to onData: at once, or queued (CURL_WRITEFUNC_PAUSE when the
    // queue has too much already; curl offers the same piece again on resume).
    size_t deliverData(const char* data, size_t length) {
        if (!stream) {
            if (!request.onData(std::string_view(data, length))) {
                aborted = true;
                return 0;
            }
            return length;
        }
        if (stream->refused) {
            aborted = true;
            return 0;
        }
        if (stream->queued >= HttpClient::kMaxQueuedStreamBytes) {
            // Said before it looks again, so that the queue, draining meanwhile, either sees
            // `waiting` or leaves room that this second look sees.
            stream->waiting = true;
            if (stream->queued >= HttpClient::kMaxQueuedStreamBytes) {
                streamPaused = true;
                everPaused = true;
                return CURL_WRITEFUNC_PAUSE;
            }
            stream->waiting = false;
        }
        queueOnStream([bytes = std::string(data, length)](Stream& s) { return s.onData(bytes); },
                      length);
        return length;
    }

    // Runs `handler` on the stream queue unless the request has ended or a handler has refused.
    template <typename Handler>
    void queueOnStream(Handler handler, size_t bytes) {
        stream->queued += bytes;
        streamQueue->async([stream = stream, handler = std::move(handler), bytes] {
            if (!stream->stopped && !stream->refused && !handler(*stream)) {
                stream->refused = true;
                stream->tellClient(Stream::Event::Refused);
            }
            const size_t left = stream->queued -= bytes;
            if (left <= kResumeQueuedStreamBytes && stream->waiting.exchange(false)) {
                stream->tellClient(Stream::Event::RoomMade);
            }
        });
    }

    // Tells the client once the handlers queued so far have run.
    void queueDrainedEvent() {
        streamQueue->async([stream = stream] { stream->tellClient(Stream::Event::Drained); });
    }
};

// Whether the transfer is paused (HttpClient::pause) while curl hands it data or asks for its
// body: curl does not always hold a pause set before it started the transfer (on a kept-alive
// connection), and the pause then takes hold here.
bool stillPaused(Transfer& transfer) {
    if (!transfer.userPaused) {
        return false;
    }
    transfer.everPaused = true;
    return true;
}

// One header or trailer line of a reply into its response.
void readHeaderLine(Response& response, std::string_view line) {
    if (line.starts_with("HTTP/")) {
        // A new response (after a redirect or a 100 Continue): only the last one counts. Room
        // for a usual reply's lines at once rather than growing line by line.
        response.headers.clear();
        response.headers.reserve(kUsualHeaderLines);
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
        response.headers.emplace_back(std::string(core::trimmed(line.substr(0, colon))),
                                      std::string(core::trimmed(line.substr(colon + 1))));
    }
}

size_t onHeaderLine(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    if (stillPaused(*transfer)) {
        return CURL_WRITEFUNC_PAUSE;
    }
    const size_t length = size * count;
    // Trailers come here too: a peer that never ends its header or trailer lines is cut off.
    transfer->headerBytes += length;
    if (transfer->headerBytes > HttpClient::kMaxHeaderBytes) {
        transfer->cut = Transfer::Cut::Headers;
        return 0;
    }
    // A line at a time, except after a pause: curl then hands over all it kept at once.
    for (std::string_view rest(data, length); !rest.empty();) {
        const size_t end = std::min(rest.find('\n'), rest.size() - 1) + 1;
        readHeaderLine(transfer->response, rest.substr(0, end));
        rest.remove_prefix(end);
    }
    return length;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    if (stillPaused(*transfer)) {
        return CURL_WRITEFUNC_PAUSE;
    }
    const size_t length = size * count;
    auto& body = transfer->response.body;
    if (!transfer->streamed()) {
        if (length > HttpClient::kMaxBodyBytes - body.size()) {
            transfer->cut = Transfer::Cut::Body;
            return 0;
        }
        body.append(data, length);
        return length;
    }
    if (!transfer->statusChecked && !transfer->startStreamingIfSuccess()) {
        return 0;
    }
    if (transfer->streaming) {
        return transfer->deliverData(data, length);
    }
    // An error page in place of the stream: kept for the report until the part kept is full,
    // and then the transfer stops (its status is all the report needs).
    body.append(data, std::min(length, HttpClient::kMaxErrorBody - body.size()));
    if (body.size() == HttpClient::kMaxErrorBody) {
        transfer->cut = Transfer::Cut::ErrorBody;
        return 0;
    }
    return length;
}

size_t onUploadRead(char* out, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    if (stillPaused(*transfer)) {
        return CURL_READFUNC_PAUSE;  // none of a paused request's body goes
    }
    const size_t n = transfer->request.multipart->read(transfer->uploadOffset, out, size * count);
    transfer->uploadOffset += n;
    return n;
}

int onUploadSeek(void* user, curl_off_t offset, int origin) {
    auto* transfer = static_cast<Transfer*>(user);
    if (origin != SEEK_SET || offset < 0) {
        return CURL_SEEKFUNC_CANTSEEK;
    }
    transfer->uploadOffset = static_cast<std::uint64_t>(offset);
    return CURL_SEEKFUNC_OK;
}

// A new easy handle with the options every request shares. TLS verification stays at libcurl's
// default: on.
EasyHandle newHandle() {
    EasyHandle easy(curl_easy_init());
    CURL* e = easy.get();
    if (e) {
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeaderLine);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
        curl_easy_setopt(e, CURLOPT_READFUNCTION, onUploadRead);
        curl_easy_setopt(e, CURLOPT_SEEKFUNCTION, onUploadSeek);
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);  // followed here, by each request's rule
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_USERAGENT, "Tornivo");
    }
    return easy;
}

// The header lines a request sends, in order: each is written into `scratch` and handed to
// `line`.
template <typename Line>
void forEachHeaderLine(const Request& r, std::string& scratch, Line line) {
    auto header = [&](std::string_view name, std::string_view value) {
        scratch.clear();
        appendWithoutLineBreaks(scratch, name);
        scratch += ": ";
        appendWithoutLineBreaks(scratch, value);
        line(scratch);
    };
    if (r.method == Request::Method::Post) {
        if (r.multipart) {
            header("Content-Type", r.multipart->contentType());
        } else if (!r.bodyContentType.empty()) {
            header("Content-Type", r.bodyContentType);
        }
        // No "Expect: 100-continue" round trip before the body.
        scratch = "Expect:";
        line(scratch);
    }
    for (const auto& [name, value] : r.headers) {
        header(name, value);
    }
}

// Gives the transfer's handle its request's header lines: the list it has when its lines are
// the same (a kept handle's, from the request before), else a new one.
void setHeaderLines(Transfer& t, std::string& scratch) {
    const curl_slist* kept = t.headerList.get();
    bool same = true;
    forEachHeaderLine(t.request, scratch, [&](const std::string& line) {
        same = same && kept && line == kept->data;
        kept = same ? kept->next : nullptr;
    });
    if (!same || kept) {
        curl_slist* list = nullptr;
        forEachHeaderLine(t.request, scratch, [&list](const std::string& line) {
            if (curl_slist* longer = curl_slist_append(list, line.c_str())) {
                list = longer;
            }
        });
        t.headerList.reset(list);
    }
    curl_easy_setopt(t.easy.get(), CURLOPT_HTTPHEADER, t.headerList.get());
}

// Sets up a transfer's handle (new, or kept from an earlier request: every option that differs
// between requests is set here). `scratch` holds each header line while it is written.
void configure(Transfer& t, std::string& scratch) {
    CURL* e = t.easy.get();
    const Request& r = t.request;
    curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE,
                     r.receiveBufferBytes > 0 ? static_cast<long>(r.receiveBufferBytes)
                                              : static_cast<long>(CURL_MAX_WRITE_SIZE));
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    if (r.method == Request::Method::Get) {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else if (r.multipart) {
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, nullptr);  // the body comes from onUploadRead
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(r.multipart->size()));
        curl_easy_setopt(e, CURLOPT_READDATA, &t);
        curl_easy_setopt(e, CURLOPT_SEEKDATA, &t);
    } else {
        // The body stays in the request (no copy): it lives as long as the transfer.
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body.data());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
    }
    setHeaderLines(t, scratch);
}

Result failed(Failure failure, std::string message, Response response = {}) {
    Result result;
    result.failure = failure;
    result.message = std::move(message);
    result.response = std::move(response);
    return result;
}

// The outcome of a finished transfer.
Result resultOf(Transfer& t, CURLcode code) {
    Response response = std::move(t.response);
    response.status = t.status();
    const long status = response.status;
    if (t.aborted || (t.stream && t.stream->refused)) {
        return failed(Failure::Aborted, "stopped by the request's data handler",
                      std::move(response));
    }
    switch (t.cut) {
        case Transfer::Cut::None:
            break;
        case Transfer::Cut::Headers:
            return failed(Failure::Transport,
                          "the reply's header lines pass " +
                              std::to_string(HttpClient::kMaxHeaderBytes / 1024) + " KiB",
                          std::move(response));
        case Transfer::Cut::Body:
            if (isSuccessStatus(status)) {
                return failed(
                    Failure::Transport,
                    "the reply passes " + std::to_string(HttpClient::kMaxBodyBytes >> 20) + " MiB",
                    std::move(response));
            }
            [[fallthrough]];  // reported by its status
        case Transfer::Cut::ErrorBody:
            return failed(Failure::HttpStatus, "HTTP status " + std::to_string(status),
                          std::move(response));
    }
    if (code != CURLE_OK) {
        return failed(Failure::Transport,
                      t.errorBuffer[0] ? std::string(t.errorBuffer) : curl_easy_strerror(code),
                      std::move(response));
    }
    if (!isSuccessStatus(status)) {
        return failed(Failure::HttpStatus, "HTTP status " + std::to_string(status),
                      std::move(response));
    }
    if (t.streamed() && !t.statusChecked) {
        // An empty 2xx body: the stream's owner still hears of the response.
        t.response.status = status;
        t.response.headers = response.headers;
        if (!t.announceResponse()) {
            return failed(Failure::Aborted, "stopped by the request's response handler",
                          std::move(response));
        }
    }
    const auto& accepted = t.request.acceptedContentTypes;
    if (!accepted.empty()) {
        const std::string_view type = sentMediaType(response);
        const bool ok = std::any_of(accepted.begin(), accepted.end(),
                                    [type](const auto& a) { return equalsIgnoreCase(a, type); });
        if (!ok) {
            // Named before the response moves into the result.
            std::string message = "unacceptable content type \"" + response.mediaType() + "\"";
            return failed(Failure::ContentType, std::move(message), std::move(response));
        }
    }
    if (t.request.decodeJson) {
        auto json = core::parseJson(response.body);
        if (!json) {
            return failed(Failure::NotJson, "the reply is not JSON", std::move(response));
        }
        response.json = std::move(*json);
    }
    Result result;
    result.response = std::move(response);
    return result;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The client's state: the multi handle, its sockets and timer on the main loop, the requests in
// flight. Main thread only; the loop's callbacks and the stream queues' messages hold it weakly,
// and a handler that delivers completions holds it strongly while it runs.

struct HttpClient::Core : std::enable_shared_from_this<Core> {
    using Delivery = std::pair<Completion, Result>;

    core::RunLoop& loop = core::RunLoop::main();
    CURLM* multi = nullptr;
    bool closed = false;  // shutDown() has run: nothing more is delivered
    std::unordered_map<RequestId, std::unique_ptr<Transfer>> transfers;  // from send() to the end
    RequestId nextId = 1;
    std::unordered_map<curl_socket_t, core::RunLoop::SourceId> sockets;  // see watchSocket()
    core::RunLoop::TimerId curlTimer = 0;
    bool curlTimerImmediate = false;                       // curlTimer is due at once
    bool timerDueNow = false;                              // curl asked for its timer at once
    std::vector<std::pair<RequestId, CURLcode>> finished;  // by curl, and not yet here
    core::RunLoop::TimerId finishTimer = 0;                // for endFinished()
    std::vector<Delivery> later;  // completions waiting for a task of the loop (cancel)
    // Easy handles of finished requests, with their options, for the next ones: a new handle
    // costs several kilobytes of allocations.
    std::vector<KeptHandle> idleHandles;
    // Requests in flight that the app waits on, and while there are any, the loop's busy token.
    size_t awaited = 0;
    core::RunLoop::BusyToken busy;
    std::string headerLine;  // configure()'s, for each header line it writes
    // Places per host in each lane, at most `perHost` (0: no limit), and the requests waiting
    // for them: curl is handed no request it cannot start at once, which it would try again,
    // setting up a connection to drop it, each time another transfer ends. Its own limit is the
    // lanes' together.
    size_t perHost = 0;
    using Hosts = std::unordered_map<std::string, HostPlaces, KeyHash, std::equal_to<>>;
    std::array<Hosts, kLanes> hosts;

    explicit Core(const Options& options)
        : perHost(static_cast<size_t>(std::max(options.maxConnectionsPerHost, 0L))) {
        multi = curl_multi_init();
        curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS,
                          static_cast<long>(perHost * kLanes));
        curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, onSocket);
        curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, onTimer);
        curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this);
    }
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;
    ~Core() { shutDown(); }

    // ---- curl's sockets and timer on the loop

    static int onSocket(CURL*, curl_socket_t socket, int what, void* user, void*) {
        static_cast<Core*>(user)->watchSocket(socket, what);
        return 0;
    }

    static int onTimer(CURLM*, long milliseconds, void* user) {
        static_cast<Core*>(user)->setTimer(milliseconds);
        return 0;
    }

    // A socket's source outlives curl's interest in it: curl drops a kept-alive connection's
    // socket after each transfer and takes it up again for the next, and a source watching
    // nothing costs nothing. A new socket that gets the number of a closed one takes its source.
    void watchSocket(curl_socket_t socket, int what) {
        const auto it = sockets.find(socket);
        const unsigned events = ((what & CURL_POLL_IN) ? core::RunLoop::Readable : 0u) |
                                ((what & CURL_POLL_OUT) ? core::RunLoop::Writable : 0u);
        if (it != sockets.end()) {
            loop.setEvents(it->second, events);
            return;
        }
        if (events == 0) {
            return;  // CURL_POLL_REMOVE of a socket never watched
        }
        sockets.emplace(
            socket, loop.watch(socket, events, [weak = weak_from_this(), socket](unsigned ready) {
                if (auto self = weak.lock()) {
                    self->socketReady(socket, ready);
                }
            }));
    }

    void setTimer(long milliseconds) {
        timerDueNow = milliseconds == 0;
        if (milliseconds == 0 && curlTimerImmediate && loop.isScheduled(curlTimer)) {
            return;  // armed for at once already: curl asks again after most of its steps
        }
        loop.cancel(curlTimer);
        curlTimer = 0;
        curlTimerImmediate = milliseconds == 0;
        if (milliseconds < 0 || closed) {
            return;
        }
        curlTimer = loop.scheduleRealTime(milliseconds / 1000.0, [weak = weak_from_this()] {
            if (auto self = weak.lock()) {
                self->curlTimer = 0;
                self->act(CURL_SOCKET_TIMEOUT, 0);
            }
        });
    }

    void socketReady(curl_socket_t socket, unsigned ready) {
        act(socket, ((ready & core::RunLoop::Readable) ? CURL_CSELECT_IN : 0) |
                        ((ready & core::RunLoop::Writable) ? CURL_CSELECT_OUT : 0) |
                        ((ready & core::RunLoop::Hangup) ? CURL_CSELECT_ERR : 0));
    }

    // Lets curl work on a socket (or its timer), and takes note of the transfers it has finished.
    void act(curl_socket_t socket, int events) {
        if (closed) {
            return;
        }
        int running = 0;
        timerDueNow = false;  // asked for anew during this action, or not at all
        curl_multi_socket_action(multi, socket, events, &running);
        // A finished transfer's place goes to the next request waiting for its host, which asks
        // for curl's timer at once: that request goes out before the replies are decoded and
        // delivered, as curl_multi_perform would send it, so the server works meanwhile. The
        // loop's timer stays armed: curl replaces it when its next deadline differs, and
        // otherwise it runs once more for nothing.
        for (int round = 0;; ++round) {
            takeFinished();
            if (!timerDueNow || round == kMaxImmediateRounds) {
                break;
            }
            timerDueNow = false;
            curl_multi_socket_action(multi, CURL_SOCKET_TIMEOUT, 0, &running);
        }
        // Ended once the loop has let curl work on every socket ready now: each of them sends
        // its next request before any reply is decoded and delivered.
        if (!finished.empty() && !loop.isScheduled(finishTimer)) {
            finishTimer = loop.scheduleRealTime(0, [weak = weak_from_this()] {
                if (auto self = weak.lock()) {
                    self->endFinished();
                }
            });
        }
    }

    // Notes the transfers curl has finished, and gives their places to waiting requests.
    void takeFinished() {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg == CURLMSG_DONE) {
                Transfer* transfer = nullptr;
                curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
                finished.emplace_back(transfer->id, message->data.result);
                releasePlace(*transfer);
            }
        }
    }

    void endFinished() {
        std::vector<std::pair<RequestId, CURLcode>> batch;
        batch.swap(finished);
        std::vector<Delivery> done;
        done.reserve(batch.size());
        for (const auto& [id, code] : batch) {
            const auto it = transfers.find(id);
            if (it != transfers.end() && it->second->running) {  // not cancelled meanwhile
                transferDone(*it->second, code, done);
            }
        }
        deliver(done);
        // Its room serves the next batch, unless a completion ran the loop and began one.
        if (finished.empty()) {
            batch.clear();
            finished.swap(batch);
        }
    }

    // ---- requests

    RequestId start(Request request, Completion completion) {
        const RequestId id = nextId++;
        auto owned = std::make_unique<Transfer>();
        Transfer& t = *owned;
        t.id = id;
        t.completion = std::move(completion);
        if (request.streamQueue && request.onData) {
            t.stream = std::make_shared<Stream>();
            t.streamQueue = std::move(request.streamQueue);
            t.stream->onResponse = std::move(request.onResponse);
            t.stream->onData = std::move(request.onData);
            t.stream->tellClient = [weak = weak_from_this(), id](Stream::Event event) {
                core::RunLoop::main().post([weak, id, event] {
                    if (auto self = weak.lock()) {
                        self->streamEvent(id, event);
                    }
                });
            };
        }
        t.request = std::move(request);
        t.awaited = !t.streamed() && !t.request.background;
        if (t.awaited && awaited++ == 0) {
            busy = loop.beginBusy("a request in flight");
        }
        transfers.emplace(id, std::move(owned));
        NetworkActivityIndicator::shared().requestStarted();

        acquireHandle(t);
        if (t.easy) {
            configure(t, headerLine);
        }
        if (!t.easy || !handOver(t)) {
            deliverLater(end(id), failed(Failure::Transport, "the transfer could not be started"));
        }
        return id;
    }

    // Gives the request its place among its host's and then to curl, unless it is paused; or
    // has it wait while the host's places in its lane are taken. False when curl refuses it.
    bool handOver(Transfer& t) {
        if (perHost > 0) {
            t.host = &placesFor(t.request.lane, t.request.url);
            if (t.host->taken >= perHost) {
                t.host->waiting.push_back(t.id);
                t.waiting = true;
                return true;
            }
            ++t.host->taken;
            t.holdsPlace = true;
        }
        startClock(t);
        if (t.userPaused) {
            t.heldOut = true;  // until it is resumed
            return true;
        }
        if (!enterCurl(t)) {
            if (t.holdsPlace) {  // given back with no turn for the next: this one ends
                t.holdsPlace = false;
                --std::exchange(t.host, nullptr)->taken;
            }
            return false;
        }
        return true;
    }

    bool enterCurl(Transfer& t) {
        t.heldOut = false;
        if (curl_multi_add_handle(multi, t.easy.get()) != CURLM_OK) {
            return false;
        }
        t.running = true;
        return true;
    }

    // The time-out counts from the send: from when the request has its place, once, whatever
    // redirects and pauses follow.
    void startClock(Transfer& t) {
        if (t.timer != 0 || t.request.timeout <= 0) {
            return;  // counting already (a request whose time-out passed has ended)
        }
        t.timer = loop.schedule(t.request.timeout,
                                [weak = weak_from_this(), id = t.id, seconds = t.request.timeout] {
                                    if (auto self = weak.lock()) {
                                        self->timeOut(id, seconds);
                                    }
                                });
    }

    // The transfer no longer needs its place (curl has finished it, or it left curl before):
    // the requests waiting for its host take the places free, in turn.
    void releasePlace(Transfer& t) {
        if (!t.holdsPlace) {
            return;
        }
        HostPlaces& host = *std::exchange(t.host, nullptr);
        t.holdsPlace = false;
        --host.taken;
        while (!closed && host.taken < perHost && !host.waiting.empty()) {
            const RequestId id = host.waiting.front();
            host.waiting.pop_front();
            const auto it = transfers.find(id);
            if (it == transfers.end() || !it->second->waiting) {
                continue;  // ended while it waited
            }
            it->second->waiting = false;
            if (!handOver(*it->second)) {
                deliverLater(end(id),
                             failed(Failure::Transport, "the transfer could not be started"));
            }
        }
    }

    void pause(Transfer& t) {
        t.userPaused = true;
        if (t.running && t.request.multipart && t.uploadOffset == 0 && t.headerBytes == 0) {
            // Nothing of its body has gone nor of its reply come: it waits out of curl, keeping
            // its place, rather than idle on a connection that the server would close.
            curl_multi_remove_handle(multi, t.easy.get());
            t.running = false;
            t.heldOut = true;
            t.everPaused = true;
            return;
        }
        applyPause(t);
    }

    void resume(Transfer& t) {
        t.userPaused = false;
        if (t.heldOut && !enterCurl(t)) {
            deliverLater(end(t.id),
                         failed(Failure::Transport, "the transfer could not be started"));
            return;
        }
        applyPause(t);
    }

    HostPlaces& placesFor(Request::Lane lane, std::string_view url) {
        Hosts& lanes = hosts[static_cast<size_t>(lane)];
        const std::string_view key = hostKey(url);
        if (const auto it = lanes.find(key); it != lanes.end()) {
            return it->second;
        }
        if (lanes.size() >= kMaxHosts) {
            std::erase_if(lanes, [](const auto& entry) {
                return entry.second.taken == 0 && entry.second.waiting.empty();
            });
        }
        return lanes.emplace(std::string(key), HostPlaces{}).first->second;
    }

    // A transfer curl has finished: its outcome now, or once its stream queue has caught up.
    void transferDone(Transfer& t, CURLcode code, std::vector<Delivery>& done) {
        if (code == CURLE_OK && t.cut == Transfer::Cut::None && follow(t, done)) {
            return;
        }
        Result result = resultOf(t, code);
        if (t.stream) {
            stopTransfer(t);
            t.outcome = std::move(result);
            t.queueDrainedEvent();
            return;
        }
        done.emplace_back(end(t.id), std::move(result));
    }

    // Starts the transfer again at the target of a redirect its request may follow; false when
    // the reply is not such a redirect (it is then the reply).
    bool follow(Transfer& t, std::vector<Delivery>& done) {
        const long status = t.status();
        char* location = nullptr;
        char* current = nullptr;
        curl_easy_getinfo(t.easy.get(), CURLINFO_REDIRECT_URL, &location);
        curl_easy_getinfo(t.easy.get(), CURLINFO_EFFECTIVE_URL, &current);
        if (!isRedirectStatus(status) || !location || !current || t.redirects >= kMaxRedirects ||
            !redirectAllowed(t.request.redirects, current, location)) {
            return false;
        }
        ++t.redirects;
        t.request.url = location;
        curl_multi_remove_handle(multi, t.easy.get());
        t.running = false;
        releasePlace(t);  // (curl has finished it: given up already)
        if (t.request.method == Request::Method::Post && status <= 303) {
            t.request.method = Request::Method::Get;
            t.request.body.clear();
            t.request.bodyContentType.clear();
            t.request.multipart.reset();
        }
        t.response = {};
        t.uploadOffset = 0;
        t.statusChecked = false;
        t.streaming = false;
        t.headerBytes = 0;
        t.errorBuffer[0] = '\0';
        configure(t, headerLine);
        if (!handOver(t)) {
            done.emplace_back(end(t.id),
                              failed(Failure::Transport, "the redirect could not be followed"));
        }
        return true;
    }

    void streamEvent(RequestId id, Stream::Event event) {
        const auto it = transfers.find(id);
        if (it == transfers.end()) {
            return;  // ended already
        }
        Transfer& t = *it->second;
        std::vector<Delivery> done;
        switch (event) {
            case Stream::Event::RoomMade:
                if (t.streamPaused) {
                    t.streamPaused = false;
                    applyPause(t);
                }
                return;
            case Stream::Event::Refused:
                // No handler runs after a refusal: the request ends now, unless its end already
                // waits for the queue (which reports the refusal).
                if (t.running) {
                    done.emplace_back(
                        end(id), failed(Failure::Aborted, "stopped by the request's data handler"));
                }
                break;
            case Stream::Event::Drained:
                if (t.outcome) {
                    Result result = std::move(*t.outcome);
                    if (t.stream->refused && result.failure != Failure::Aborted) {
                        result = failed(Failure::Aborted, "stopped by the request's data handler",
                                        std::move(result.response));
                    }
                    done.emplace_back(end(id), std::move(result));
                }
                break;
        }
        deliver(done);
    }

    void timeOut(RequestId id, double seconds) {
        char text[64];
        std::snprintf(text, sizeof text, "no reply within %g s", seconds);
        std::vector<Delivery> done;
        const auto it = transfers.find(id);
        if (it != transfers.end()) {
            it->second->timer = 0;  // fired
            done.emplace_back(end(id), failed(Failure::TimedOut, text));
        }
        deliver(done);
    }

    void applyPause(Transfer& t) {
        if (!t.running) {
            return;
        }
        t.everPaused = true;
        curl_easy_pause(t.easy.get(), t.userPaused     ? CURLPAUSE_ALL
                                      : t.streamPaused ? CURLPAUSE_RECV
                                                       : CURLPAUSE_CONT);
    }

    // Takes a transfer out of curl's hands, keeping its handle for the next request.
    void stopTransfer(Transfer& t) {
        if (t.running) {
            curl_multi_remove_handle(multi, t.easy.get());
            t.running = false;
        }
        releasePlace(t);
        // A handle is kept with its options, which the next request sets again where they
        // differ; one that was ever paused is not, lest the pause linger.
        if (t.easy && !t.everPaused && idleHandles.size() < kMaxIdleHandles) {
            idleHandles.push_back({std::move(t.headerList), std::move(t.easy)});
        }
        t.easy.reset();
    }

    // Ends a request: stops its transfer, its time-out and its stream's handlers still queued,
    // and returns its completion (empty when it had ended already).
    Completion end(RequestId id) {
        const auto it = transfers.find(id);
        if (it == transfers.end()) {
            return {};
        }
        std::unique_ptr<Transfer> t = std::move(it->second);
        transfers.erase(it);
        stopTransfer(*t);
        if (t->timer != 0) {
            loop.cancel(t->timer);
        }
        if (t->stream) {
            t->stream->stopped = true;
        }
        if (t->awaited && --awaited == 0) {
            busy.reset();
        }
        NetworkActivityIndicator::shared().requestFinished();
        return std::move(t->completion);
    }

    // Gives the transfer a kept handle (with its header lines), or else a new one.
    void acquireHandle(Transfer& t) {
        if (idleHandles.empty()) {
            t.easy = newHandle();
            return;
        }
        t.headerList = std::move(idleHandles.back().headerList);
        t.easy = std::move(idleHandles.back().easy);
        idleHandles.pop_back();
    }

    // ---- completions

    // Calls the completions in order; the client may be reset or destroyed by any of them.
    void deliver(std::vector<Delivery>& done) {
        if (done.empty()) {
            return;
        }
        const auto self = shared_from_this();
        for (auto& [completion, result] : done) {
            if (closed) {
                completion.abandon();
            } else if (completion) {
                std::move(completion)(std::move(result));
            }
        }
    }

    // Delivers from a task of the loop, never inside the caller.
    void deliverLater(Completion completion, Result result) {
        later.emplace_back(std::move(completion), std::move(result));
        // A task dropped unrun (RunLoop::reset) leaves its completions to the next one, or to
        // shutDown().
        loop.post([weak = weak_from_this()] {
            if (auto self = weak.lock()) {
                std::vector<Delivery> due = std::move(self->later);
                self->later.clear();
                self->deliver(due);
            }
        });
    }

    // Stops everything, delivering nothing more: the client is going, or being reset.
    void shutDown() {
        if (closed) {
            return;
        }
        closed = true;
        auto dropped = std::move(transfers);
        transfers.clear();
        for (auto& [id, t] : dropped) {
            if (t->running) {
                curl_multi_remove_handle(multi, t->easy.get());
            }
            if (t->timer != 0) {
                loop.cancel(t->timer);
            }
            if (t->stream) {
                t->stream->stopped = true;
            }
            t->completion.abandon();
            NetworkActivityIndicator::shared().requestFinished();
        }
        dropped.clear();
        awaited = 0;
        busy.reset();
        for (auto& delivery : later) {
            delivery.first.abandon();
        }
        later.clear();
        loop.cancel(curlTimer);
        loop.cancel(finishTimer);
        finished.clear();
        curl_multi_cleanup(multi);
        multi = nullptr;
        for (const auto& [socket, source] : sockets) {
            loop.unwatch(source);
        }
        sockets.clear();
        idleHandles.clear();
        for (auto& lane : hosts) {
            lane.clear();
        }
    }
};

// ---------------------------------------------------------------------------------------------

HttpClient::HttpClient() : HttpClient(Options{}) {}

HttpClient::HttpClient(Options options) : options_(options) {
    initCurlOnce();
    core_ = std::make_shared<Core>(options_);
}

HttpClient::~HttpClient() {
    core_->shutDown();
}

void HttpClient::reset() {
    core_->shutDown();
    core_ = std::make_shared<Core>(options_);
}

HttpClient& HttpClient::shared() {
    return core::serviceSlot<HttpClient>.get("HttpClient",
                                             [] { return std::make_shared<HttpClient>(); });
}

HttpClient::RequestId HttpClient::send(Request request, Completion completion) {
    assert(core::RunLoop::main().isLoopThread());
    return core_->start(std::move(request), std::move(completion));
}

void HttpClient::cancel(RequestId id) {
    if (Completion completion = core_->end(id)) {
        core_->deliverLater(std::move(completion), failed(Failure::Cancelled, "cancelled"));
    }
}

void HttpClient::pause(RequestId id) {
    if (const auto it = core_->transfers.find(id); it != core_->transfers.end()) {
        core_->pause(*it->second);
    }
}

void HttpClient::resume(RequestId id) {
    if (const auto it = core_->transfers.find(id); it != core_->transfers.end()) {
        core_->resume(*it->second);
    }
}

bool HttpClient::isInFlight(RequestId id) const {
    return core_->transfers.count(id) != 0;
}

size_t HttpClient::inFlightCount() const {
    return core_->transfers.size();
}

}  // namespace net
