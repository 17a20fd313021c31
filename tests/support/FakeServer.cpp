/*
 * Runs an httplib server, plain or with a self-signed TLS certificate, on a free loopback port,
 * and records every POST and GET as a RecordedRequest. Each request is answered from replies set
 * per path and per form field "type", or from registered bytes sent whole, in slow chunks, or with
 * a one-time stall. Routes, files, recorded requests, the hold and answering counts and the
 * stopping flag all sit under one mutex, and one condition variable is notified whenever they
 * change; the main RunLoop is also woken, so a test waiting on the loop thread notices. A held
 * reply waits until releaseHeld moves the release counter past the value it had when the request
 * was recorded. Handlers run on a GrowingPool of workers, and the destructor sets stopping_, wakes
 * every waiter, stops the server and joins its thread.
 */
#include "support/FakeServer.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/core/RunLoop.h"
#include "platform/core/Text.h"
#include "platform/net/HttpClient.h"

namespace testing_support {

namespace {

using std::chrono::duration;

// The fields of an application/x-www-form-urlencoded body, in their order.
std::vector<std::pair<std::string, std::string>> decodeForm(std::string_view body) {
    std::vector<std::pair<std::string, std::string>> fields;
    // Splits on '&', the last piece running to the end; empty pieces, as in "a=1&&b=2" or after a
    // trailing '&', are skipped.
    while (!body.empty()) {
        const auto amp = body.find('&');
        const std::string_view pair = body.substr(0, amp);
        body = amp == std::string_view::npos ? std::string_view{} : body.substr(amp + 1);
        if (pair.empty()) {
            continue;
        }
        // A piece with no '=' becomes a field with an empty value, so "a=1&b" gives ("a","1") and
        // ("b",""); both names and values are percent-decoded.
        const auto eq = pair.find('=');
        fields.emplace_back(
            core::percentDecoded(pair.substr(0, eq), true),
            eq == std::string_view::npos ? "" : core::percentDecoded(pair.substr(eq + 1), true));
    }
    return fields;
}

// Copies only the method, the path and the headers; the handlers fill in the body, fields and
// files.
RecordedRequest recordOf(const httplib::Request& req) {
    RecordedRequest r;
    r.method = req.method;
    r.path = req.path;
    for (const auto& [name, value] : req.headers) {
        r.headers.emplace_back(name, value);
    }
    return r;
}

}  // namespace

FakeReply FakeReply::json(const nlohmann::json& body, int status) {
    FakeReply reply;
    reply.status = status;
    reply.body = body.dump();
    return reply;
}

FakeReply FakeReply::raw(std::string body, std::string contentType, int status) {
    FakeReply reply;
    reply.status = status;
    reply.contentType = std::move(contentType);
    reply.body = std::move(body);
    return reply;
}

// An empty text/html body plus a Location header; the status is passed through unchecked.
FakeReply FakeReply::redirect(int status, std::string location) {
    return raw("", "text/html", status).withHeader("Location", std::move(location));
}

// The first field with exactly this name wins, and a missing one gives "", so hasField is what
// tells an absent field from an empty one.
std::string RecordedRequest::field(const std::string& name) const {
    for (const auto& [key, value] : fields) {
        if (key == name) {
            return value;
        }
    }
    return {};
}

bool RecordedRequest::hasField(const std::string& name) const {
    for (const auto& entry : fields) {
        if (entry.first == name) {
            return true;
        }
    }
    return false;
}

// Header names are compared ignoring ASCII case, as HTTP treats them.
std::string RecordedRequest::header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (core::equalsIgnoringAsciiCase(key, name)) {
            return value;
        }
    }
    return {};
}

namespace {

// An httplib server with a fresh P-256 key and a one-hour certificate for 127.0.0.1 that signs
// itself.
std::unique_ptr<httplib::Server> selfSignedServer() {
    // Serial 1, valid from now until 3600 seconds later, with the issuer set to the subject so the
    // key signs its own certificate.
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509_sign(cert, key, EVP_sha256());
    auto server = std::make_unique<httplib::SSLServer>(cert, key);  // takes its own references
    X509_free(cert);
    EVP_PKEY_free(key);
    // An invalid TLS setup throws rather than giving a server that accepts no connections.
    if (!server->is_valid()) {
        throw std::runtime_error("the fake server could not set up TLS");
    }
    return server;
}

// The server's workers, made as requests come and find none free, up to `most`: held replies and
// many requests at once never starve each other, and a test that sends a few requests makes a few
// threads (in a sanitized build a thread costs far more to make and to end than the requests).
class GrowingPool final : public httplib::TaskQueue {
  public:
    explicit GrowingPool(size_t most) : most_(most) {}
    ~GrowingPool() override { shutdown(); }

    // A new thread starts only when queued jobs outnumber the idle workers and fewer than most_
    // threads exist: with one idle worker and one job, the notify wakes that worker and no thread
    // is made.
    void enqueue(std::function<void()> job) override {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
            if (idle_ < jobs_.size() && threads_.size() < most_) {
                threads_.emplace_back([this] { work(); });
            }
        }
        // The notify comes after the lock is released, so the woken worker does not block at once
        // on mutex_.
        wake_.notify_one();
    }

    // Runs what is queued, then ends the workers (the server enqueues nothing more by then).
    void shutdown() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (auto& thread : threads_) {
            thread.join();
        }
        threads_.clear();
    }

  private:
    // idle_ counts a worker only while it waits, which is what enqueue compares against; the job
    // runs unlocked so other workers and enqueue go on meanwhile.
    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idle_;
            wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            --idle_;
            // Only when stopping and the queue is empty does a worker end, so shutdown drains the
            // queued jobs first.
            if (jobs_.empty()) {
                return;
            }
            auto job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }

    // most_ caps the thread count; idle_, jobs_ and stopping_ are guarded by mutex_.
    const size_t most_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    size_t idle_ = 0;
    bool stopping_ = false;
};

}  // namespace

FakeServer::FakeServer() : FakeServer(std::make_unique<httplib::Server>(), false) {}

FakeServer::FakeServer(SelfSignedTls) : FakeServer(selfSignedServer(), true) {}

FakeServer::FakeServer(std::unique_ptr<httplib::Server> server, bool tls)
    : server_(std::move(server)), tls_(tls) {
    // Each queue the server asks for is a pool of at most 32 threads.
    server_->new_task_queue = [] { return new GrowingPool(32); };
    // Without it a reply's body waits for the client's delayed ACK (40 ms) behind its head.
    server_->set_tcp_nodelay(true);

    server_->Post(".*", [this](const httplib::Request& req, httplib::Response& res,
                               const httplib::ContentReader& reader) {
        // Until the handler returns; a body sent in parts holds it until it has gone. (A whole
        // body is written after the handler, while the client waits for it: the app is not idle
        // meanwhile.)
        auto answering = std::make_shared<Answering>(*this);
        // For multipart bodies the first callback starts a new part from its head and the second
        // appends content to the last part; parts without a file name become fields and the others
        // files.
        RecordedRequest r = recordOf(req);
        if (req.is_multipart_form_data()) {
            std::vector<httplib::MultipartFormData> parts;
            reader(
                [&parts](const httplib::MultipartFormData& head) {
                    parts.push_back(head);
                    return true;
                },
                [&parts](const char* data, size_t length) {
                    parts.back().content.append(data, length);
                    return true;
                });
            for (auto& part : parts) {
                if (part.filename.empty()) {
                    r.fields.emplace_back(part.name, std::move(part.content));
                } else {
                    r.files.push_back(
                        {part.name, part.filename, part.content_type, std::move(part.content)});
                }
            }
        } else {
            // Any other body is kept whole; only a Content-Type beginning with the url-encoded
            // type, so one with "; charset=..." too, is decoded into fields.
            reader([&r](const char* data, size_t length) {
                r.body.append(data, length);
                return true;
            });
            if (req.get_header_value("Content-Type")
                    .starts_with("application/x-www-form-urlencoded")) {
                r.fields = decodeForm(r.body);
            }
        }
        // The reply is chosen from the routes as they stand at arrival, and record runs before
        // await, so the test can see the request and the release count is taken before any hold
        // starts.
        const FakeReply reply = replyFor(r);
        const unsigned arrived = record(std::move(r));
        await(reply, arrived);
        res.status = reply.status;
        for (const auto& [name, value] : reply.headers) {
            res.set_header(name, value);
        }
        res.set_content(reply.body, reply.contentType);
    });

    server_->Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
        auto answering = std::make_shared<Answering>(*this);
        RecordedRequest r = recordOf(req);
        // Query parameters of a GET become its fields, so a "type" in the query picks a typed
        // reply as a form field would.
        for (const auto& [name, value] : req.params) {
            r.fields.emplace_back(name, value);
        }
        File file;
        bool found;
        {
            // The File is copied under the lock and shares its bytes, so the transfer runs without
            // holding mutex_; a file path skips the routes but the request is still recorded.
            std::lock_guard lock(mutex_);
            const auto it = files_.find(req.path);
            found = it != files_.end();
            if (found) {
                file = it->second;
            }
        }
        const FakeReply reply = found ? FakeReply{} : replyFor(r);
        const unsigned arrived = record(std::move(r));
        if (found) {
            // httplib answers a Range header itself: 206 and the asked-for bytes.
            if (file.stall) {
                // httplib calls the provider again and again with the next offset: before stallAt
                // it writes no further than stallAt, and at stallAt it holds once while the shared
                // flag is set. With 100 bytes and stallAt 40, the first call writes up to 40 bytes
                // and the next holds, then writes the rest; returning false when stopping aborts
                // the transfer.
                res.set_content_provider(
                    file.bytes->size(), file.contentType,
                    [this, file, arrived, answering](size_t offset, size_t length,
                                                     httplib::DataSink& sink) {
                        if (offset == file.stallAt) {
                            std::unique_lock lock(mutex_);
                            if (*file.stall && !hold(lock, arrived)) {
                                return false;
                            }
                            *file.stall = false;
                        }
                        const size_t end = offset < file.stallAt ? file.stallAt : offset + length;
                        return sink.write(file.bytes->data() + offset,
                                          std::min(length, end - offset));
                    });
                return;
            }
            if (file.chunkSize == 0) {
                res.set_content(*file.bytes, file.contentType);
                return;
            }
            // Each call waits chunkDelay real seconds, or returns false at once if the server
            // stops, then writes at most chunkSize bytes: 10 bytes with chunks of 4 go out as 4, 4
            // and 2.
            res.set_content_provider(
                file.bytes->size(), file.contentType,
                [this, file, answering](size_t offset, size_t length, httplib::DataSink& sink) {
                    {
                        std::unique_lock lock(mutex_);
                        if (changed_.wait_for(lock, duration<double>(file.chunkDelay),
                                              [this] { return stopping_; })) {
                            return false;
                        }
                    }
                    return sink.write(file.bytes->data() + offset,
                                      std::min(length, file.chunkSize));
                });
            return;
        }
        await(reply, arrived);
        res.status = reply.status;
        for (const auto& [name, value] : reply.headers) {
            res.set_header(name, value);
        }
        res.set_content(reply.body, reply.contentType);
    });

    // The library listens with a backlog of 5: more connections at once than that lose their
    // SYN and wait a second for the retry. Listening again on the socket raises the backlog.
    int listening = -1;
    // The hook captures the listening socket so that it can be listened on again with SOMAXCONN
    // below.
    server_->set_socket_options([&listening](int sock) {
        httplib::default_socket_options(sock);
        listening = sock;
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0 || ::listen(listening, SOMAXCONN) != 0) {
        throw std::runtime_error("the fake server could not listen on 127.0.0.1");
    }
    // The server runs on its own thread, and the constructor spins until it is running, so a
    // request sent right after construction finds it accepting.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

FakeServer::~FakeServer() {
    // The shared client's requests and kept-alive connections to this server end with it:
    // otherwise the server's threads wait out the keep-alive time of an idle connection. A
    // server goes before the test's harness, whose context holds the client.
    net::HttpClient::shared().reset();
    {
        // Setting stopping_ and notifying first ends holds, delays and chunk waits, so handlers
        // return and stop and join do not wait for them.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    server_->stop();
    thread_.join();
}

std::string FakeServer::baseUrl() const {
    return (tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_);
}

void FakeServer::setReply(const std::string& path, FakeReply reply) {
    std::lock_guard lock(mutex_);
    // A second default for the same path replaces the first.
    routes_[path].fallback = std::make_unique<FakeReply>(std::move(reply));
}

void FakeServer::setReply(const std::string& path, const std::string& type, FakeReply reply) {
    std::lock_guard lock(mutex_);
    // A second reply for the same path and type replaces the first.
    routes_[path].byType.insert_or_assign(type, std::move(reply));
}

std::string FakeServer::apiPath(std::string_view script) {
    return "/tornivoApp/api/" + std::string(script);
}

void FakeServer::serveBytes(const std::string& path, std::string bytes, std::string contentType) {
    std::lock_guard lock(mutex_);
    files_[path] =
        File{std::make_shared<const std::string>(std::move(bytes)), std::move(contentType)};
}

void FakeServer::serveSlowly(const std::string& path, std::string bytes, size_t chunkSize,
                             double chunkDelay) {
    std::lock_guard lock(mutex_);
    // A chunk size of 0 becomes 1, so a slow file never falls back to being sent all at once.
    files_[path] = File{std::make_shared<const std::string>(std::move(bytes)),
                        "application/octet-stream", chunkSize > 0 ? chunkSize : 1, chunkDelay};
}

void FakeServer::serveStalling(const std::string& path, std::string bytes, size_t stallAt) {
    std::lock_guard lock(mutex_);
    File file{std::make_shared<const std::string>(std::move(bytes)), "application/octet-stream"};
    file.stall = std::make_shared<bool>(true);
    file.stallAt = stallAt;
    files_[path] = std::move(file);
}

// A typed reply wins when the request has a "type" field that matches, then the path's default,
// then a 404 naming the path; a copy is returned so the caller works outside the lock.
FakeReply FakeServer::replyFor(const RecordedRequest& request) const {
    std::lock_guard lock(mutex_);
    const auto route = routes_.find(request.path);
    if (route != routes_.end()) {
        if (request.hasField("type")) {
            const auto typed = route->second.byType.find(request.field("type"));
            if (typed != route->second.byType.end()) {
                return typed->second;
            }
        }
        if (route->second.fallback) {
            return *route->second.fallback;
        }
    }
    return FakeReply::raw("no reply set for " + request.path, "text/plain", 404);
}

// The release count is read under the same lock as the push, so a test that sees this request and
// then calls releaseHeld always moves the count past `arrived`.
unsigned FakeServer::record(RecordedRequest request) {
    unsigned releases;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(std::move(request));
        releases = releases_;
    }
    changed_.notify_all();
    core::RunLoop::main().wakeUp();
    return releases;
}

// The delay is real time, cut short when the server stops; the wait releases mutex_ meanwhile, and
// a hold follows the delay.
void FakeServer::await(const FakeReply& reply, unsigned arrived) {
    std::unique_lock lock(mutex_);
    if (reply.delaySeconds > 0) {
        changed_.wait_for(lock, duration<double>(reply.delaySeconds), [this] { return stopping_; });
    }
    if (reply.hold) {
        hold(lock, arrived);
    }
}

namespace {
// Counts the holds of every server in the process; Harness asks heldEverywhere() whether the run
// loop may settle without them.
std::atomic<size_t> heldInAllServers{0};
}  // namespace

// answering_ is mutable so that a const server can be counted; the destructor notifies and wakes
// the loop so waitUntilIdle and waitFor see the drop.
FakeServer::Answering::Answering(const FakeServer& server) : server_(server) {
    std::lock_guard lock(server_.mutex_);
    ++server_.answering_;
}

FakeServer::Answering::~Answering() {
    {
        std::lock_guard lock(server_.mutex_);
        --server_.answering_;
    }
    server_.changed_.notify_all();
    core::RunLoop::main().wakeUp();
}

// A held request is also counted in answering_, so equality means every request in progress is one
// held on purpose.
bool FakeServer::isIdle() const {
    std::lock_guard lock(mutex_);
    return answering_ == held_;
}

bool FakeServer::waitUntilIdle(double seconds) const {
    return waitFor([&] { return answering_ == held_; }, seconds);
}

size_t FakeServer::heldEverywhere() {
    return heldInAllServers.load();
}

// The caller must hold `lock` on mutex_. A request recorded when releases_ was 2 waits until
// releaseHeld makes it 3, and one recorded at 3 waits for the next release; the result is false
// when stopping ended the wait.
bool FakeServer::hold(std::unique_lock<std::mutex>& lock, unsigned arrived) {
    ++held_;
    ++heldInAllServers;
    changed_.notify_all();
    core::RunLoop::main().wakeUp();
    changed_.wait(lock, [&] { return releases_ != arrived || stopping_; });
    --heldInAllServers;
    --held_;
    return !stopping_;
}

// Returns a copy, so the caller reads it without the lock.
std::vector<RecordedRequest> FakeServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<RecordedRequest> FakeServer::requests(
    const std::function<bool(const RecordedRequest&)>& which) const {
    std::lock_guard lock(mutex_);
    std::vector<RecordedRequest> found;
    for (const auto& request : requests_) {
        if (which(request)) {
            found.push_back(request);
        }
    }
    return found;
}

void FakeServer::forgetRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

size_t FakeServer::requestCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

RecordedRequest FakeServer::lastRequest() const {
    std::lock_guard lock(mutex_);
    return requests_.empty() ? RecordedRequest{} : requests_.back();
}

// The condition is always evaluated under mutex_. On the loop's thread the loop runs so the
// client's I/O can progress; elsewhere the condition variable, notified on every change, wakes the
// caller. The result says whether the condition held before time ran out.
bool FakeServer::waitFor(const std::function<bool()>& condition, double seconds) const {
    auto& loop = core::RunLoop::main();
    if (loop.isLoopThread()) {
        // The client's transfers run on this loop: it runs while the server waits.
        return loop.runUntil(
            [&] {
                std::lock_guard lock(mutex_);
                return condition();
            },
            seconds);
    }
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, duration<double>(seconds), condition);
}

bool FakeServer::waitForRequests(size_t count, double seconds) const {
    return waitFor([&] { return requests_.size() >= count; }, seconds);
}

size_t FakeServer::heldCount() const {
    std::lock_guard lock(mutex_);
    return held_;
}

bool FakeServer::waitForHeld(size_t count, double seconds) const {
    return waitFor([&] { return held_ >= count; }, seconds);
}

// Each hold compares against its own arrival count, so one call lets every hold then waiting go.
void FakeServer::releaseHeld() {
    {
        std::lock_guard lock(mutex_);
        ++releases_;
    }
    changed_.notify_all();
}

}  // namespace testing_support
