#include "platform/net/HttpClient.h"

#include <curl/curl.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <mutex>
#include <unordered_map>

#include "platform/core/RunLoop.h"
#include "platform/core/Text.h"
#include "platform/net/Reachability.h"

namespace net {

namespace {

// An error page streamed in place of a download is kept for the report, up to this size.
constexpr size_t kMaxErrorBody = 64 * 1024;
// Easy handles of finished requests kept for the next ones.
constexpr size_t kMaxIdleHandles = 64;
// How long the worker keeps polling without sleeping after a request started or ended.
constexpr std::chrono::microseconds kSpinAfterWork{100};

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lowerAscii(x) == lowerAscii(y);
           });
}

// Header names and values come from callers: a line break would start a header of its own.
std::string withoutLineBreaks(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c != '\r' && c != '\n') {
            out += c;
        }
    }
    return out;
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

std::string Response::mediaType() const {
    const std::string* type = header("Content-Type");
    if (!type) {
        return {};
    }
    std::string_view view = *type;
    view = core::trimmed(view.substr(0, view.find(';')));
    std::string out(view);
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
// One request: its easy handle (set up on the main thread, run on the worker) and what has
// arrived so far.

namespace {

struct EasyCleanup {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using EasyHandle = std::unique_ptr<CURL, EasyCleanup>;

struct Transfer {
    HttpClient::RequestId id = 0;
    Request request;
    EasyHandle easy;
    curl_slist* headerList = nullptr;
    Response response;
    std::uint64_t uploadOffset = 0;
    bool statusChecked = false;  // the first body bytes decided whether to stream
    bool streaming = false;      // a 2xx reply going to onData
    bool aborted = false;        // onResponse or onData said stop
    char errorBuffer[CURL_ERROR_SIZE] = {};

    Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer() {
        easy.reset();  // first: the handle points at the header list and the error buffer
        curl_slist_free_all(headerList);
    }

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
        if (streaming && request.onResponse && !request.onResponse(response)) {
            aborted = true;
            return false;
        }
        return true;
    }
};

size_t onHeaderLine(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t length = size * count;
    const std::string_view line(data, length);
    if (line.starts_with("HTTP/")) {
        // A new response (after a redirect or a 100 Continue): only the last one counts.
        transfer->response.headers.clear();
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
        transfer->response.headers.emplace_back(std::string(core::trimmed(line.substr(0, colon))),
                                                std::string(core::trimmed(line.substr(colon + 1))));
    }
    return length;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t length = size * count;
    if (!transfer->request.onData) {
        transfer->response.body.append(data, length);
        return length;
    }
    if (!transfer->statusChecked && !transfer->startStreamingIfSuccess()) {
        return 0;
    }
    if (transfer->streaming) {
        if (!transfer->request.onData(std::string_view(data, length))) {
            transfer->aborted = true;
            return 0;
        }
        return length;
    }
    auto& body = transfer->response.body;
    body.append(data, std::min(length, kMaxErrorBody - std::min(kMaxErrorBody, body.size())));
    return length;
}

size_t onUploadRead(char* out, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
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

// Sets up the easy handle of a transfer. TLS verification stays at libcurl's default: on.
void configure(Transfer& t) {
    CURL* e = t.easy.get();
    const Request& r = t.request;
    curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeaderLine);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_USERAGENT, "Tornivo");

    auto addHeader = [&t](std::string_view name, std::string_view value) {
        const std::string line = withoutLineBreaks(name) + ": " + withoutLineBreaks(value);
        t.headerList = curl_slist_append(t.headerList, line.c_str());
    };
    if (r.method == Request::Method::Post) {
        if (r.multipart) {
            curl_easy_setopt(e, CURLOPT_POST, 1L);
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(r.multipart->size()));
            curl_easy_setopt(e, CURLOPT_READFUNCTION, onUploadRead);
            curl_easy_setopt(e, CURLOPT_READDATA, &t);
            curl_easy_setopt(e, CURLOPT_SEEKFUNCTION, onUploadSeek);
            curl_easy_setopt(e, CURLOPT_SEEKDATA, &t);
            addHeader("Content-Type", r.multipart->contentType());
        } else {
            // The body stays in the request (no copy): it lives as long as the transfer.
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body.data());
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(r.body.size()));
            if (!r.bodyContentType.empty()) {
                addHeader("Content-Type", r.bodyContentType);
            }
        }
        // No "Expect: 100-continue" round trip before the body.
        t.headerList = curl_slist_append(t.headerList, "Expect:");
    }
    for (const auto& [name, value] : r.headers) {
        addHeader(name, value);
    }
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headerList);
}

// The outcome of a finished transfer.
Result resultOf(Transfer& t, CURLcode code) {
    Result result;
    result.response = std::move(t.response);
    result.response.status = t.status();
    const long status = result.response.status;
    auto fail = [&result](Failure failure, std::string message) {
        result.failure = failure;
        result.message = std::move(message);
        return std::move(result);
    };
    if (t.aborted) {
        return fail(Failure::Aborted, "stopped by the request's data handler");
    }
    if (code != CURLE_OK) {
        return fail(Failure::Transport,
                    t.errorBuffer[0] ? std::string(t.errorBuffer) : curl_easy_strerror(code));
    }
    if (!isSuccessStatus(status)) {
        return fail(Failure::HttpStatus, "HTTP status " + std::to_string(status));
    }
    if (t.request.onData && !t.statusChecked) {
        // An empty 2xx body: the stream's owner still hears of the response.
        result.response.status = status;
        if (t.request.onResponse && !t.request.onResponse(result.response)) {
            return fail(Failure::Aborted, "stopped by the request's response handler");
        }
    }
    const auto& accepted = t.request.acceptedContentTypes;
    if (!accepted.empty()) {
        const std::string type = result.response.mediaType();
        const bool ok = std::any_of(accepted.begin(), accepted.end(),
                                    [&type](const auto& a) { return equalsIgnoreCase(a, type); });
        if (!ok) {
            return fail(Failure::ContentType, "unacceptable content type \"" + type + "\"");
        }
    }
    if (t.request.decodeJson) {
        auto json = core::parseJson(result.response.body);
        if (!json) {
            return fail(Failure::NotJson, "the reply is not JSON");
        }
        result.response.json = std::move(*json);
    }
    return result;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Finished requests on their way from the worker to the main loop. One main-loop task carries
// whatever has gathered: while it waits in the loop's queue the worker only adds to it, so a
// burst of replies costs a few wake-ups of the main thread instead of one each.

namespace {

// A request's outcome, with its easy handle going back to the main thread for reuse.
struct Finished {
    HttpClient::RequestId id;
    Result result;
    EasyHandle easy;
};
using FinishedList = std::vector<Finished>;

struct Outbox {
    std::mutex mutex;
    FinishedList results;
    bool taskQueued = false;

    // Worker thread. True when the caller must post a task to carry the results.
    bool add(FinishedList& finished) {
        std::lock_guard lock(mutex);
        std::move(finished.begin(), finished.end(), std::back_inserter(results));
        finished.clear();
        return !std::exchange(taskQueued, true);
    }
    // Main thread.
    FinishedList take() {
        std::lock_guard lock(mutex);
        taskQueued = false;
        return std::move(results);
    }
};

// Travels inside the posted task: should the run loop drop the task unrun (RunLoop::reset), the
// next results get a task of their own rather than wait for this one.
struct OutboxTaskGuard {
    std::shared_ptr<Outbox> outbox;
    ~OutboxTaskGuard() {
        std::lock_guard lock(outbox->mutex);
        outbox->taskQueued = false;
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Main-thread side.

struct HttpClient::Core {
    struct Pending {
        Completion completion;
        core::RunLoop::TimerId timer = 0;
    };
    std::unordered_map<RequestId, Pending> pending;
    RequestId nextId = 1;
    Worker* worker = nullptr;  // cleared when the client goes
    // Easy handles of finished requests, reset, for the next ones: a new handle costs several
    // kilobytes of allocations. Setting them up here keeps that work off the worker.
    std::vector<EasyHandle> idleHandles;

    EasyHandle acquireHandle() {
        if (idleHandles.empty()) {
            return EasyHandle(curl_easy_init());
        }
        EasyHandle easy = std::move(idleHandles.back());
        idleHandles.pop_back();
        return easy;
    }

    void recycle(EasyHandle easy) {
        if (easy && idleHandles.size() < kMaxIdleHandles) {
            curl_easy_reset(easy.get());
            idleHandles.push_back(std::move(easy));
        }
    }

    // Ends a request: drops its timer and returns its completion (empty when already ended).
    Completion finish(RequestId id) {
        const auto it = pending.find(id);
        if (it == pending.end()) {
            return {};
        }
        Completion completion = std::move(it->second.completion);
        if (it->second.timer != 0) {
            core::RunLoop::main().cancel(it->second.timer);
        }
        pending.erase(it);
        NetworkActivityIndicator::shared().requestFinished();
        return completion;
    }

    void deliver(FinishedList& results) {
        for (auto& finished : results) {
            recycle(std::move(finished.easy));
            if (Completion completion = finish(finished.id)) {
                completion(std::move(finished.result));
            }
        }
    }
};

// ---------------------------------------------------------------------------------------------
// Worker-thread side.

struct HttpClient::Worker {
    enum class Op { Add, Remove, Pause, Resume };
    struct Command {
        Op op;
        RequestId id;
        std::unique_ptr<Transfer> transfer;  // for Add
    };

    CURLM* multi = nullptr;
    std::weak_ptr<Core> core;

    std::mutex mutex;  // guards commands and stopping
    std::vector<Command> commands;
    bool stopping = false;

    // Worker thread only.
    std::unordered_map<RequestId, std::unique_ptr<Transfer>> transfers;
    FinishedList finished;  // ended in the current round
    std::shared_ptr<Outbox> outbox = std::make_shared<Outbox>();

    Worker(std::weak_ptr<Core> owner, const Options& options) : core(std::move(owner)) {
        multi = curl_multi_init();
        curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, options.maxConnectionsPerHost);
    }
    ~Worker() { curl_multi_cleanup(multi); }

    // Main thread. Wakes the worker only when its queue was empty: one wake-up per batch.
    void push(Command command) {
        bool wake;
        {
            std::lock_guard lock(mutex);
            wake = commands.empty();
            commands.push_back(std::move(command));
        }
        if (wake) {
            curl_multi_wakeup(multi);
        }
    }

    void stop() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        curl_multi_wakeup(multi);
    }

    void run() {
        std::vector<Command> batch;
        auto spinUntil = std::chrono::steady_clock::now();
        for (;;) {
            {
                std::lock_guard lock(mutex);
                if (stopping) {
                    break;
                }
                batch.swap(commands);
            }
            bool worked = !batch.empty();
            for (auto& command : batch) {
                apply(command);
            }
            batch.clear();
            int running = 0;
            curl_multi_perform(multi, &running);
            collectFinished();
            if (!finished.empty()) {
                worked = true;
                handOver();
            }
            // Waking a sleeping thread costs tens of microseconds, as much as a loopback round
            // trip. Right after a request starts or ends the next event (its reply, the request
            // a completion leads to) often follows within that time, so the worker polls without
            // sleeping for a moment before it blocks. Body data alone does not prolong it.
            const auto now = std::chrono::steady_clock::now();
            if (worked) {
                spinUntil = now + kSpinAfterWork;
            }
            curl_multi_poll(multi, nullptr, 0, now < spinUntil ? 0 : 1000, nullptr);
        }
        for (auto& [id, transfer] : transfers) {
            curl_multi_remove_handle(multi, transfer->easy.get());
        }
        transfers.clear();
        std::lock_guard lock(mutex);
        commands.clear();
    }

    void apply(Command& command) {
        if (command.op == Op::Add) {
            Transfer& t = *command.transfer;
            if (!t.easy || curl_multi_add_handle(multi, t.easy.get()) != CURLM_OK) {
                Result result;
                result.failure = Failure::Transport;
                result.message = "the transfer could not be started";
                finished.push_back({command.id, std::move(result), nullptr});
                return;
            }
            transfers.emplace(command.id, std::move(command.transfer));
            return;
        }
        const auto it = transfers.find(command.id);
        if (it == transfers.end()) {
            return;
        }
        switch (command.op) {
            case Op::Remove:
                curl_multi_remove_handle(multi, it->second->easy.get());
                transfers.erase(it);
                break;
            case Op::Pause:
                curl_easy_pause(it->second->easy.get(), CURLPAUSE_ALL);
                break;
            case Op::Resume:
                curl_easy_pause(it->second->easy.get(), CURLPAUSE_CONT);
                break;
            case Op::Add:
                break;
        }
    }

    void handOver() {
        if (!outbox->add(finished)) {
            return;  // the queued task takes these too
        }
        auto guard = std::make_shared<OutboxTaskGuard>(OutboxTaskGuard{outbox});
        core::RunLoop::main().post([owner = core, guard] {
            FinishedList results = guard->outbox->take();
            if (auto c = owner.lock()) {
                c->deliver(results);
            }
        });
    }

    void collectFinished() {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) {
                continue;
            }
            CURL* easy = message->easy_handle;
            const CURLcode code = message->data.result;
            Transfer* transfer = nullptr;
            curl_easy_getinfo(easy, CURLINFO_PRIVATE, &transfer);
            Result result = resultOf(*transfer, code);
            curl_multi_remove_handle(multi, easy);
            finished.push_back({transfer->id, std::move(result), std::move(transfer->easy)});
            transfers.erase(transfer->id);
        }
    }
};

// ---------------------------------------------------------------------------------------------

namespace {
std::atomic<HttpClient*> sharedClient{nullptr};
}

HttpClient::HttpClient() : HttpClient(Options{}) {}

HttpClient::HttpClient(Options options) : options_(options), core_(std::make_shared<Core>()) {
    // Made first so that they outlive a client kept in a static.
    core::RunLoop::main();
    NetworkActivityIndicator::shared();
    initCurlOnce();
    startWorker();
}

HttpClient::~HttpClient() {
    if (sharedClient.load() == this) {
        sharedClient = nullptr;
    }
    stopWorker();
}

void HttpClient::startWorker() {
    worker_ = std::make_unique<Worker>(core_, options_);
    core_->worker = worker_.get();
    thread_ = std::thread([worker = worker_.get()] {
        pthread_setname_np(pthread_self(), "tornivo-http");
        worker->run();
    });
}

// Ends the worker with its transfers and connections, and every request with it, silently.
void HttpClient::stopWorker() {
    worker_->stop();
    thread_.join();
    core_->worker = nullptr;
    worker_.reset();
    for (auto& [id, pending] : core_->pending) {
        if (pending.timer != 0) {
            core::RunLoop::main().cancel(pending.timer);
        }
        NetworkActivityIndicator::shared().requestFinished();
    }
    core_->pending.clear();
}

void HttpClient::reset() {
    stopWorker();
    startWorker();
}

HttpClient& HttpClient::shared() {
    static HttpClient client;
    sharedClient = &client;
    return client;
}

HttpClient* HttpClient::sharedIfMade() {
    return sharedClient.load();
}

HttpClient::RequestId HttpClient::send(Request request, Completion completion) {
    assert(core::RunLoop::main().isLoopThread());
    const RequestId id = core_->nextId++;
    Core::Pending pending{std::move(completion), 0};
    if (request.timeout > 0) {
        const double seconds = request.timeout;
        pending.timer = core::RunLoop::main().schedule(
            seconds, [owner = std::weak_ptr<Core>(core_), id, seconds] {
                auto c = owner.lock();
                if (!c) {
                    return;
                }
                if (Completion timedOut = c->finish(id)) {
                    if (c->worker) {
                        c->worker->push({Worker::Op::Remove, id, nullptr});
                    }
                    Result result;
                    result.failure = Failure::TimedOut;
                    char text[64];
                    std::snprintf(text, sizeof text, "no reply within %g s", seconds);
                    result.message = text;
                    timedOut(std::move(result));
                }
            });
    }
    core_->pending.emplace(id, std::move(pending));
    NetworkActivityIndicator::shared().requestStarted();

    auto transfer = std::make_unique<Transfer>();
    transfer->id = id;
    transfer->request = std::move(request);
    transfer->easy = core_->acquireHandle();
    if (transfer->easy) {
        configure(*transfer);
    }
    worker_->push({Worker::Op::Add, id, std::move(transfer)});
    return id;
}

void HttpClient::cancel(RequestId id) {
    Completion completion = core_->finish(id);
    if (!completion) {
        return;
    }
    worker_->push({Worker::Op::Remove, id, nullptr});
    core::RunLoop::main().post(
        [owner = std::weak_ptr<Core>(core_), completion = std::move(completion)] {
            if (owner.lock()) {
                Result result;
                result.failure = Failure::Cancelled;
                result.message = "cancelled";
                completion(std::move(result));
            }
        });
}

void HttpClient::pause(RequestId id) {
    if (isInFlight(id)) {
        worker_->push({Worker::Op::Pause, id, nullptr});
    }
}

void HttpClient::resume(RequestId id) {
    if (isInFlight(id)) {
        worker_->push({Worker::Op::Resume, id, nullptr});
    }
}

bool HttpClient::isInFlight(RequestId id) const {
    return core_->pending.count(id) != 0;
}

size_t HttpClient::inFlightCount() const {
    return core_->pending.size();
}

}  // namespace net
