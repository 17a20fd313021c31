/*
 * Runs the development server: it locks a data folder, opens its store, and answers HTTP requests
 * for the JSON API, registered pages and stored files. create does its steps in a fixed order
 * (folder lock, store, log, upload folder, listening port), then, holding ready_ exclusively,
 * removes unnamed stored files and runs the seeds. Request handlers take ready_ shared, so they
 * wait until that start-up work ends. The HttpServer calls back into answersAtOnce, fileFields and
 * answer. run blocks until stop, and stop releases the folder lock so another server may take the
 * folder.
 */
#include "devserver/Server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>

#include "devserver/Files.h"
#include "devserver/Ranges.h"
#include "devserver/Request.h"
#include "devserver/Seed.h"
#include "platform/core/Files.h"

namespace devserver {

namespace {

constexpr const char* kApiPrefix = "/tornivoApp/api/";
constexpr const char* kFilesPrefix = "/files/";

// Matching is case-sensitive and by the last extension only, so "a.PNG" goes out as
// application/octet-stream.
const char* contentTypeOf(const std::filesystem::path& path) {
    const std::string extension = path.extension().string();
    if (extension == ".png") {
        return "image/png";
    }
    if (extension == ".jpg") {
        return "image/jpeg";
    }
    if (extension == ".mp4") {
        return "video/mp4";
    }
    if (extension == ".html") {
        return "text/html; charset=utf-8";
    }
    return "application/octet-stream";
}

HttpReply textReply(int status, std::string contentType, std::string body) {
    return {.status = status,
            .headers = {{"Content-Type", std::move(contentType)}},
            .body = std::move(body)};
}

// Accepts 1–255 characters of letters, digits, dots, hyphens, colons and brackets, enough for a
// name or address with a port, including bracketed IPv6; anything else is refused before it goes
// into a URL.
bool isHostHeader(const std::string& host) {
    if (host.empty() || host.size() > 255) {
        return false;
    }
    for (char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':' || c == '[' ||
                        c == ']';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// Makes this process's folder for uploads under way, and removes those of processes no longer
// running (killed during an upload).
bool prepareIncoming(const std::filesystem::path& own, std::string& error) {
    std::error_code ec;
    // Siblings are the other processes' upload folders, named by process id.
    for (const auto& entry : std::filesystem::directory_iterator(own.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        // A name that does not start with a number parses as 0, and that folder is removed.
        const long pid = std::strtol(name.c_str(), nullptr, 10);
        if (entry.path() != own &&
            (pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH))) {
            std::error_code ignored;
            std::filesystem::remove_all(entry.path(), ignored);
        }
    }
    std::filesystem::create_directories(own, ec);
    if (ec) {
        error = "cannot make " + own.string() + ": " + ec.message();
        return false;
    }
    return true;
}

// Takes DIR/devserver.lock for this process, making DIR when it is missing: the descriptor that
// holds it, or -1 and `error` set when another server holds it (nothing else in DIR is touched).
int lockDataFolder(const std::filesystem::path& dataDir, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    const auto path = dataDir / "devserver.lock";
    // O_CLOEXEC keeps the descriptor, and with it the lock, out of any child process.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot open " + path.string() + ": " + std::strerror(errno);
        return -1;
    }
    // The flock lock lasts as long as this descriptor stays open; LOCK_NB makes a second server
    // fail at once instead of waiting.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        char pid[32] = {};
        // Reads the process id the holder wrote, at most 31 bytes, so the message may say
        // "(process 4242)".
        const ssize_t n = ::pread(fd, pid, sizeof pid - 1, 0);
        error =
            "the data folder " + dataDir.string() + " is in use by another server" +
            (n > 0 ? std::string(" (process ") + std::string(pid, static_cast<std::size_t>(n)) + ")"
                   : std::string());
        ::close(fd);
        return -1;
    }
    const std::string own = std::to_string(::getpid());
    // Truncating first means a shorter id does not leave digits of an earlier, longer one behind.
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, own.data(), own.size(), 0) < 0) {
        // The pid only names the holder in a second server's message; the lock holds anyway.
    }
    return fd;
}

}  // namespace

std::filesystem::path Server::incomingDir() const {
    // Named by process id, the same naming that prepareIncoming uses to judge which folders are
    // stale.
    return store_->dataDir() / "incoming" / std::to_string(::getpid());
}

std::unique_ptr<Server> Server::create(ServerOptions options, const Router& router,
                                       std::string& error) {
    // Before anything in the folder: a second server on it would sweep the first one's uploads.
    const int dataLock = lockDataFolder(options.dataDir, error);
    if (dataLock < 0) {
        return nullptr;
    }
    auto store = Store::open(options.dataDir, error);
    if (!store) {
        ::close(dataLock);
        return nullptr;
    }
    std::unique_ptr<Server> server(
        new Server(std::move(options), router, std::move(store), dataLock));
    if (!server->log_.ok()) {
        error = "cannot write the log " + server->options_.logFile.string();
        // Returning null from here on destroys the server, and its destructor's stop closes the
        // folder lock.
        return nullptr;
    }
    if (!prepareIncoming(server->incomingDir(), error)) {
        return nullptr;
    }
    // The port before the stored files: a second server started by mistake ends here.
    if (!server->http_->listen(server->options_.host, server->options_.port, error)) {
        return nullptr;
    }
    server->port_ = server->http_->port();
    // Requests wait until the data is ready.
    std::unique_lock ready(server->ready_);
    if (const auto removed = removeUnnamedFiles(*server->store_); removed > 0) {
        server->log_.line("removed " + std::to_string(removed) +
                          " stored files that no data names (left by a server that was killed)");
    }
    if (!runSeeds(server->services_, error)) {
        return nullptr;
    }
    return server;
}

Server::Server(ServerOptions options, const Router& router, std::unique_ptr<Store> store,
               int dataLock)
    : options_(std::move(options)),
      router_(router),
      dataLock_(dataLock),
      log_(options_.logFile, options_.echo ? stdout : nullptr),
      store_(std::move(store)),
      services_{.store = *store_,
                .log = log_,
                .clock = options_.clock,
                .passwordHashing = options_.passwordHashing,
                .qqTokenKey = options_.qqTokenKey,
                .bounds = options_.bounds},
      hashing_({.threads = options_.connections.hashThreads,
                .perAddress = options_.connections.hashesPerAddress,
                .waiting = options_.connections.hashesWaiting}) {
    // Each pattern is compiled once here, and pages are tried in registration order, so the first
    // match wins.
    for (const Page& page : registeredPages()) {
        pages_.emplace_back(std::regex(page.pattern), &page);
    }
    http_ = std::make_unique<HttpServer>(
        HttpServer::Settings{
            .limits = options_.connections,
            .fileBytesPerSecond = options_.fileBytesPerSecond,
            .incomingDir = incomingDir(),
            .note = [this](const std::string& text) { log_.line(text); },
            .answersAtOnce = [this](const HttpRequest& request) { return answersAtOnce(request); },
            .fileFields = [this](const HttpRequest& request) { return fileFields(request); }},
        [this](HttpRequest& request) { return answer(request); });
}

Server::~Server() {
    stop();
}

bool Server::answersAtOnce(const HttpRequest& request) const {
    // Every method other than GET and HEAD goes to a worker.
    if (request.method != "GET" && request.method != "HEAD") {
        return false;
    }
    // The stored files need nothing a worker holds; a registered page says where it runs.
    for (const auto& [pattern, registered] : pages_) {
        if (std::regex_match(request.path, pattern)) {
            return registered->runs == PageRuns::AtOnce;
        }
    }
    // Stored files, and paths that end in 404, are answered at once.
    return true;
}

std::vector<std::string> Server::fileFields(const HttpRequest& http) {
    const std::string& path = http.path;
    if (http.method != "POST" || !path.starts_with(kApiPrefix) ||
        path.find('/', std::string_view(kApiPrefix).size()) != std::string::npos) {
        return {};
    }
    // The Request is built without files only so the router can judge which fields may carry
    // uploads.
    Request request(path.substr(std::string_view(kApiPrefix).size()), http.fields, {}, services_,
                    baseUrlFor(http), http.clientAddress);
    // Shared lock: the router may read data that the seeds are still writing during start-up.
    std::shared_lock ready(ready_);
    const auto names = router_.fileFields(request);
    if (names.empty()) {
        log_.line("refused the files of a request from " + http.clientAddress + " to " +
                  logged(path) + ": not an upload its sender may make");
    }
    return names;
}

HttpReply Server::answer(HttpRequest& request) {
    const std::string& path = request.path;
    if (request.method == "POST") {
        if (path.starts_with(kApiPrefix) &&
            path.find('/', std::string_view(kApiPrefix).size()) == std::string::npos) {
            return answerApi(request, path.substr(std::string_view(kApiPrefix).size()));
        }
        return {.status = 404};
    }
    if (request.method != "GET" && request.method != "HEAD") {
        return {.status = 405};
    }
    // The registered pages (a shared program, the demo shop, the help pages).
    for (const auto& [pattern, registered] : pages_) {
        std::smatch match;
        if (std::regex_match(path, match, pattern)) {
            // The page gets its pattern's first capture group, or an empty string when the pattern
            // has none.
            return answerPage(*registered, match.size() > 1 ? match[1].str() : std::string());
        }
    }
    if (path.starts_with(kFilesPrefix) && path.size() > std::string_view(kFilesPrefix).size()) {
        return answerFile(request, path.substr(std::string_view(kFilesPrefix).size()));
    }
    return {.status = 404};
}

HttpReply Server::answerApi(HttpRequest& http, const std::string& script) {
    if (http.filesLost) {
        log_.line(logged(script) + ": an upload could not be written");
        // A lost upload is still HTTP 200; the failure travels in the JSON reply, like any
        // refusal.
        return textReply(200, "application/json",
                         core::toCompactJson(Reply::fail("upload not written").toJson()));
    }
    // The uploads' files stay the exchange's, removed when it ends unless moved into place.
    Request request(script, std::move(http.fields), http.files, services_, baseUrlFor(http),
                    http.clientAddress);
    // Password hashing goes through the shared hashing_ pool, and the callback lets it tell when
    // the client has disconnected.
    request.setHashing(&hashing_, [&http] { return http.clientGone(); });
    request.setSendKey(http.header(protocol::kSendKeyHeader));
    Reply reply;
    {
        std::shared_lock ready(ready_);
        try {
            // An exception from a handler becomes a failed reply, so the exchange is still
            // answered and the server keeps running.
            reply = router_.dispatch(request);
        } catch (const std::exception& e) {
            log_.line("error: " + logged(e.what()));
            reply = Reply::fail("an error, logged above");
        }
    }
    // A known operation's script is the protocol table's own name; any other goes as sent. A
    // refusal's reason follows its code, and goes no further.
    const auto type = request.type();
    const bool known = type && router_.find(request.script(), *type);
    log_.line((known ? request.script() : logged(request.script())) + " type " +
              (type ? std::to_string(*type) : "?") + ": " + std::to_string(reply.code) +
              (reply.reason.empty() ? "" : " (" + reply.reason + ")"));
    // API replies are always HTTP 200 with the outcome in the JSON body.
    return textReply(200, "application/json", core::toCompactJson(reply.toJson()));
}

HttpReply Server::answerPage(const Page& page, const std::string& captured) {
    PageReply reply;
    {
        // A page answered at once reads no data, so it waits for none to be ready.
        std::shared_lock ready(ready_, std::defer_lock);
        // Pages run on a worker may read data, so they wait for start-up to finish; pages answered
        // at once do not.
        if (page.runs == PageRuns::OnAWorker) {
            ready.lock();
        }
        try {
            reply = page.handler(services_, captured);
        } catch (const std::exception& e) {
            log_.line("error: " + logged(e.what()));
            // An exception gives a plain 500 with no detail; the detail goes only to the log.
            reply = {500, "text/plain; charset=utf-8", "error"};
        }
    }
    HttpReply http = textReply(reply.status, reply.contentType, std::move(reply.body));
    http.pieces = std::move(reply.pieces);
    return http;
}

HttpReply Server::answerFile(const HttpRequest& request, const std::string& stored) {
    const auto path = storedPath(*store_, stored);
    const int fd = path ? ::open(path->c_str(), O_RDONLY | O_CLOEXEC) : -1;
    struct stat info {};
    // Unknown names, files that cannot be opened and anything other than a regular file all get
    // the same 404.
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (fd >= 0) {
            ::close(fd);
        }
        return {.status = 404};
    }
    // Read from the file as the reply goes out: a large movie is never held in memory whole.
    return fileReply(std::make_shared<FileBody>(fd), static_cast<std::size_t>(info.st_size),
                     contentTypeOf(*path), request.header("Range"));
}

std::string Server::baseUrlFor(const HttpRequest& request) const {
    // With a wildcard bind address there is no single address to name, so the client's Host header
    // is used when it passes isHostHeader.
    if (options_.host == "0.0.0.0" || options_.host == "::") {
        const std::string host = request.header("Host");
        if (isHostHeader(host)) {
            return "http://" + host;
        }
    }
    return baseUrl();
}

std::string Server::baseUrl() const {
    const std::string& host = options_.host;
    const bool ipv6 = host.find(':') != std::string::npos;
    return "http://" + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port_);
}

void Server::run() {
    std::unique_lock lock(stateMutex_);
    // Blocks the calling thread until stop sets stopping_.
    stopped_.wait(lock, [this] { return stopping_; });
}

bool Server::waitUntilRunning(double) const {
    // Returns right away with whether the HTTP server is listening at the time of the call.
    return http_->listening();
}

void Server::stop() {
    // The HTTP server is stopped before the lock is closed, so no request is still writing when
    // another server takes the folder.
    http_->stop();
    std::lock_guard lock(stateMutex_);
    stopping_ = true;
    stopped_.notify_all();
    // Nothing is written once it has stopped: another server may take the folder.
    if (dataLock_ >= 0) {
        ::close(dataLock_);
        // Resetting to -1 lets stop run again, as it does from the destructor, without closing the
        // descriptor twice.
        dataLock_ = -1;
    }
}

}  // namespace devserver
