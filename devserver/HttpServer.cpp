#include "devserver/HttpServer.h"

#include <fcntl.h>
#include <microhttpd.h>
#include <netdb.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <exception>
#include <optional>

namespace devserver {

namespace {

// Parts of one multipart request (a post has a few pictures and fields).
constexpr std::size_t kMaxFormParts = 1024;
// Fields of a request's query. The library keeps each in the connection's memory as it reads the
// head and answers nothing when that runs out (about a thousand of them); the app sends none.
constexpr std::size_t kMaxQueryFields = 256;
// What the form parser holds of a field's name and value before handing them on.
constexpr std::size_t kFormBufferBytes = 16 * 1024;
// A reply read from a file goes out in pieces of at most this size.
constexpr std::size_t kFileBlockBytes = 64 * 1024;
// A form's first bytes are the connection's own (what it may hold anyway); past them its fields
// are charged to the form memory budgets, in blocks of this size.
constexpr std::size_t kUnchargedFormBytes = 64 * 1024;
constexpr std::size_t kFormChargeBlock = 64 * 1024;
// Uploads under way are charged to their bound in blocks of this size, each once the disk was
// found to keep its reserve.
constexpr std::uint64_t kIncomingChargeBlock = 1024 * 1024;
// How often the watch looks at the connections, and what a pressed server allows.
constexpr auto kWatchEvery = std::chrono::milliseconds(100);
constexpr auto kPressedHeadTime = std::chrono::seconds(1);
constexpr auto kRateWindow = std::chrono::seconds(1);
// Cuts are logged together, at most once in this while.
constexpr auto kCutsLoggedEvery = std::chrono::seconds(5);

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::optional<std::uint64_t> decimal(std::string_view text) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

std::string addressText(const sockaddr* address) {
    if (!address) {
        return {};
    }
    const socklen_t length =
        address->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    std::array<char, NI_MAXHOST> host{};
    if (::getnameinfo(address, length, host.data(), host.size(), nullptr, 0, NI_NUMERICHOST) != 0) {
        return {};
    }
    return host.data();
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool HttpRequest::clientGone() const {
    if (socket < 0) {
        return false;
    }
    pollfd entry{socket, POLLRDHUP, 0};
    return ::poll(&entry, 1, 0) > 0 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

std::string HttpRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (equalsIgnoringCase(key, name)) {
            return value;
        }
    }
    return {};
}

FileBody::FileBody(int fd) : fd_(fd) {}

FileBody::~FileBody() {
    ::close(fd_);
}

void FileBody::addText(std::string text) {
    const std::uint64_t length = text.size();
    pieces_.push_back({.start = size_, .text = std::move(text)});
    size_ += length;
}

void FileBody::addSpan(std::uint64_t offset, std::uint64_t length) {
    pieces_.push_back({.start = size_, .offset = offset, .length = length});
    size_ += length;
}

ssize_t FileBody::read(std::uint64_t at, char* out, std::size_t max) const {
    // The piece that holds `at`: the last one starting at or before it (never an empty one).
    auto piece =
        std::upper_bound(pieces_.begin(), pieces_.end(), at,
                         [](std::uint64_t position, const Piece& p) { return position < p.start; });
    if (piece == pieces_.begin() || at >= size_) {
        return -1;
    }
    --piece;
    const std::uint64_t into = at - piece->start;
    if (!piece->text.empty()) {
        const std::size_t n = std::min<std::size_t>(max, piece->text.size() - into);
        std::memcpy(out, piece->text.data() + into, n);
        return static_cast<ssize_t>(n);
    }
    const std::size_t n = std::min<std::uint64_t>(max, piece->length - into);
    ssize_t got;
    do {
        got = ::pread(fd_, out, n, static_cast<off_t>(piece->offset + into));
    } while (got < 0 && errno == EINTR);
    return got > 0 ? got : -1;
}

// One connection, as the watch sees it. The phase and its counts are written by the
// connection's thread and read by the watch; the rest is the watch's own.
struct HttpServer::Peer {
    enum Phase { Waiting, Body, Busy };  // for a request's head, reading its body, answering it
    using Clock = WorkQueue::Clock;

    Peer(int socket, std::string from) : fd(socket), address(std::move(from)) {}
    void enter(Phase next) {
        received = 0;
        since = Clock::now().time_since_epoch().count();
        phase = next;
    }
    Clock::time_point sinceTime() const { return Clock::time_point(Clock::duration(since.load())); }

    const int fd;
    const std::string address;
    std::atomic<int> phase = Waiting;
    std::atomic<Clock::rep> since = Clock::now().time_since_epoch().count();
    std::atomic<std::uint64_t> received = 0;
    // The watch's: the body's bytes at its last look, and whether its last second was too slow.
    std::uint64_t markBytes = 0;
    Clock::time_point markAt{};
    bool slow = false;
    bool cut = false;
};

// One request on its way: its headers and body as they came, then its reply.
struct HttpServer::Exchange {
    Exchange(HttpServer& owner, Peer* connectionPeer)
        : server(owner),
          limits(owner.settings_.limits),
          incomingDir(owner.settings_.incomingDir),
          peer(connectionPeer) {}
    ~Exchange() {
        dropForm();
        removeFiles();
        if (formCharged > 0) {
            server.releaseForm(request.clientAddress, formCharged);
        }
        server.incomingHeld_ -= incomingCharged;
    }
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    void closeFile() {
        if (fileFd >= 0) {
            ::close(fileFd);
            fileFd = -1;
        }
    }
    // Stops parsing the body; what is left of it is read and dropped.
    void dropForm() {
        if (form) {
            MHD_destroy_post_processor(form);
            form = nullptr;
        }
        closeFile();
    }
    // A file part that cannot be written (a full disk) is not the client's fault: the rest of the
    // body is read, its files are skipped, and the handler's caller answers the request as failed.
    void loseFiles() {
        closeFile();
        removeFiles();
        request.files.clear();
        request.filesLost = true;
        skippingFile = true;
    }
    // The uploads' files still here (those an operation kept were moved away).
    void removeFiles() const {
        for (const auto& file : request.files) {
            std::error_code ignored;
            std::filesystem::remove(file.path, ignored);
        }
    }
    // The first refusal stands.
    void fail(int status, const char* why) {
        if (refusal == 0) {
            refusal = status;
            refusalWhy = why;
        }
    }

    // A refusal answered at once, closing the connection: the rest of the body is not read.
    void failNow(int status, const char* why) {
        fail(status, why);
        closeNow = true;
    }

    // Begins writing a file part, or skips it when it may not be kept.
    void beginFile(UploadedFile part) {
        const bool kept = !request.filesLost && std::find(fileFields.begin(), fileFields.end(),
                                                          part.field) != fileFields.end();
        if (!kept) {
            skippingFile = true;
            return;
        }
        part.path = (incomingDir / "upload-XXXXXX").string();
        std::string path = part.path.string();
        fileFd = ::mkostemp(path.data(), O_CLOEXEC);
        if (fileFd < 0) {
            loseFiles();
            return;
        }
        part.path = path;
        request.files.push_back(std::move(part));
    }
    // Writes a piece of the file part begun, within the uploads' bound and the disk's reserve.
    bool writeFile(const char* data, std::size_t size) {
        if (fileFd < 0) {
            return true;
        }
        while (incomingCharged < fileWritten + size) {
            const auto charged = server.chargeIncoming(kIncomingChargeBlock);
            if (charged == Charge::PastBound) {
                failNow(503, "uploads under way past their bound");
                return false;
            }
            if (charged == Charge::DiskFull) {
                loseFiles();  // the disk keeps its reserve for the data
                return true;
            }
            incomingCharged += kIncomingChargeBlock;
        }
        if (!writeAll(fileFd, data, size)) {
            loseFiles();
            return true;
        }
        fileWritten += size;
        request.files.back().size += size;
        return true;
    }

    // A piece of a form part: `offset` 0 begins a part. False refuses the request.
    bool addFormBytes(const char* key, const char* fileName, const char* contentType,
                      const char* data, std::uint64_t offset, std::size_t size) {
        const bool isFile = fileName && *fileName;
        if (offset == 0) {
            closeFile();
            inField = false;
            skippingFile = false;
            if (++parts > kMaxFormParts) {
                fail(400, "a form of too many parts");
                return false;
            }
            const std::string name = key ? key : "";
            fieldBytes += name.size();
            UploadedFile part{
                name, fileName ? fileName : "", contentType ? contentType : "", {}, 0};
            if (isFile && gate == Gate::Unasked && askFileFields) {
                gate = Gate::NeedsAsking;
            }
            if (isFile && gate != Gate::Decided) {
                // Held until the server says whether the request may keep it (a few KB at most:
                // the connection waits from the end of this piece of the body).
                pending.push_back({std::move(part), {}});
            } else if (isFile) {
                beginFile(std::move(part));
            } else {
                request.fields.emplace_back(name, std::string());
                inField = true;
            }
        }
        if (isFile) {
            fileBytes += size;
            if (fileBytes > limits.uploadBytes) {
                fail(413, "uploads past their bound");
                return false;
            }
            if (gate != Gate::Decided) {
                pending.back().bytes.append(data, size);
                return true;
            }
            return writeFile(data, size);
        }
        fieldBytes += size;
        if (fieldBytes > limits.formBytes) {
            fail(413, "form fields past their bound");
            return false;
        }
        if (fieldBytes > kUnchargedFormBytes + formCharged) {
            const std::size_t over = fieldBytes - kUnchargedFormBytes - formCharged;
            const std::size_t charge =
                (over + kFormChargeBlock - 1) / kFormChargeBlock * kFormChargeBlock;
            if (!server.chargeForm(request.clientAddress, charge)) {
                failNow(503, "form memory past its budget");
                return false;
            }
            formCharged += charge;
        }
        if (!inField) {
            return false;
        }
        request.fields.back().second.append(data, size);
        return true;
    }

    // Once the server has said which file parts the request may keep: writes those held
    // meanwhile, drops the others.
    bool settleFiles() {
        if (gate != Gate::Asking) {
            return true;
        }
        gate = Gate::Decided;
        auto held = std::move(pending);
        pending.clear();
        for (auto& [part, bytes] : held) {
            closeFile();
            skippingFile = false;
            beginFile(std::move(part));
            if (!writeFile(bytes.data(), bytes.size())) {
                return false;
            }
        }
        return true;
    }

    HttpServer& server;
    const ConnectionLimits& limits;
    const std::filesystem::path& incomingDir;
    Peer* const peer;
    HttpRequest request;
    // The body: what came so far and its bound, by whatever framing it came.
    std::uint64_t received = 0;
    std::uint64_t bound = 0;
    MHD_PostProcessor* form = nullptr;
    std::size_t parts = 0;
    std::uint64_t fieldBytes = 0;
    std::uint64_t fileBytes = 0;
    int fileFd = -1;            // the file part being written, while the current part is one
    bool inField = false;       // whether the current part is a field (the last of `fields`)
    bool skippingFile = false;  // whether the current part is a file that could not be written
    // Set once the request is refused: the status it gets when its body has ended, or at once.
    int refusal = 0;
    const char* refusalWhy = "";
    bool closeNow = false;
    // Whether file parts may be kept: asked of the server at the first one, which is held with
    // those that follow in the same piece of the body until the answer comes.
    enum class Gate { Unasked, NeedsAsking, Asking, Decided };
    Gate gate = Gate::Unasked;
    bool askFileFields = false;  // whether the server decides (else every part is kept)
    std::vector<std::string> fileFields;
    struct Held {
        UploadedFile part;
        std::string bytes;
    };
    std::vector<Held> pending;
    std::uint64_t fileWritten = 0;      // bytes of this request's files on disk
    std::uint64_t incomingCharged = 0;  // of the uploads' bound
    std::size_t formCharged = 0;        // of the form memory budgets
    bool dispatched = false;
    std::optional<HttpReply> reply;
};

// A reply read from a file, with what its pace needs.
struct HttpServer::Sending {
    std::shared_ptr<const FileBody> body;
    MHD_Connection* connection;
    HttpServer* server;
    WorkQueue::Clock::time_point nextAt{};
};

// A reply made in pieces, with the piece going out.
struct HttpServer::Streaming {
    BodyPieces next;
    std::string piece{};
    std::size_t at = 0;
};

// The library's callbacks, with its own signatures.
struct HttpServer::Callbacks {
    static MHD_Result answer(void* cls, MHD_Connection* connection, const char* url,
                             const char* method, const char* version, const char* data,
                             std::size_t* size, void** context) {
        auto& server = *static_cast<HttpServer*>(cls);
        auto* exchange = static_cast<Exchange*>(*context);
        if (!exchange) {
            exchange = new Exchange(server, peerOf(connection));
            *context = exchange;
            exchange->request.method = method;
            exchange->request.path = url;
            const bool hostRequired = std::string_view(version) != MHD_HTTP_VERSION_1_0;
            return server.begin(*exchange, connection, hostRequired) ? MHD_YES : MHD_NO;
        }
        if (!exchange->settleFiles()) {
            return server.refuseAndClose(*exchange) ? MHD_YES : MHD_NO;
        }
        if (*size > 0) {
            const std::size_t n = *size;
            *size = 0;
            if (!server.receive(*exchange, data, n)) {
                return MHD_NO;
            }
            if (exchange->gate == Exchange::Gate::NeedsAsking) {
                server.askFileFields(*exchange, connection);
            }
            return MHD_YES;
        }
        return server.finish(*exchange, connection) ? MHD_YES : MHD_NO;
    }

    static void completed(void*, MHD_Connection* connection, void** context,
                          MHD_RequestTerminationCode) {
        delete static_cast<Exchange*>(*context);
        *context = nullptr;
        if (Peer* peer = peerOf(connection)) {
            peer->enter(Peer::Waiting);
        }
    }

    // The request line has come, its query not parsed yet: a query of too many fields is answered
    // here and the connection closed, before the library runs out of memory on it.
    static void* requestLine(void* cls, const char* uri, MHD_Connection* connection) {
        const std::string_view text(uri ? uri : "");
        const auto query = text.find('?');
        if (query == std::string_view::npos ||
            static_cast<std::size_t>(std::count(text.begin() + static_cast<std::ptrdiff_t>(query),
                                                text.end(), '&')) < kMaxQueryFields) {
            return nullptr;
        }
        Peer* peer = peerOf(connection);
        if (!peer || peer->fd < 0) {
            return nullptr;
        }
        auto& server = *static_cast<HttpServer*>(cls);
        if (server.settings_.note) {
            server.settings_.note("refused a request from " + peer->address +
                                  ": 400 (a query of too many fields), closed");
        }
        const std::string why = "a query of too many fields\n";
        const std::string reply =
            "HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Type: text/plain; "
            "charset=utf-8\r\nContent-Length: " +
            std::to_string(why.size()) + "\r\n\r\n" + why;
        static_cast<void>(
            ::send(peer->fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT));
        std::lock_guard lock(server.peersMutex_);
        peer->cut = true;
        ::shutdown(peer->fd, SHUT_RDWR);
        return nullptr;
    }

    // The path and the query decoded as the library would ("%HH"), but for an escaped NUL, which
    // stays as sent: the path goes on as a C string, which a NUL would cut short
    // ("/files/qq-avatar.png%00.x" named qq-avatar.png). No name holds a "%", so such a path
    // names nothing.
    static std::size_t unescape(void*, MHD_Connection*, char* text) {
        const auto digit = [](char c) {
            return c >= '0' && c <= '9'   ? c - '0'
                   : c >= 'a' && c <= 'f' ? c - 'a' + 10
                   : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                          : -1;
        };
        char* out = text;
        for (const char* in = text; *in != '\0';) {
            const int high = in[0] == '%' ? digit(in[1]) : -1;
            const int low = high >= 0 ? digit(in[2]) : -1;
            if (low >= 0 && (high | low) != 0) {
                *out++ = static_cast<char>(high * 16 + low);
                in += 3;
            } else {
                *out++ = *in++;
            }
        }
        *out = '\0';
        return static_cast<std::size_t>(out - text);
    }

    static Peer* peerOf(MHD_Connection* connection) {
        const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        return info ? static_cast<Peer*>(info->socket_context) : nullptr;
    }

    static void connection(void* cls, MHD_Connection* connection, void** context,
                           MHD_ConnectionNotificationCode code) {
        auto& server = *static_cast<HttpServer*>(cls);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            const auto* fd = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
            const auto* from =
                MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
            auto* peer =
                new Peer(fd ? fd->connect_fd : -1, from ? addressText(from->client_addr) : "");
            *context = peer;
            server.addPeer(peer);
        } else if (auto* peer = static_cast<Peer*>(*context)) {
            // Before the library closes the socket: the watch never touches it after this.
            server.removePeer(peer);
            delete peer;
            *context = nullptr;
        }
    }

    static MHD_Result keep(void* cls, MHD_ValueKind, const char* key, const char* value) {
        static_cast<Fields*>(cls)->emplace_back(key ? key : "", value ? value : "");
        return MHD_YES;
    }

    static MHD_Result formPart(void* cls, MHD_ValueKind, const char* key, const char* fileName,
                               const char* contentType, const char*, const char* data,
                               std::uint64_t offset, std::size_t size) {
        return static_cast<Exchange*>(cls)->addFormBytes(key, fileName, contentType, data, offset,
                                                         size)
                   ? MHD_YES
                   : MHD_NO;
    }

    static ssize_t readFile(void* cls, std::uint64_t at, char* out, std::size_t max) {
        auto& sending = *static_cast<Sending*>(cls);
        const std::size_t rate = sending.server->settings_.fileBytesPerSecond;
        if (rate > 0) {
            // A tenth of a second's worth at a time, each once the last one's time has passed.
            if (WorkQueue::Clock::now() < sending.nextAt &&
                sending.server->pause(sending.connection, sending.nextAt)) {
                return 0;
            }
            max = std::min(max, std::clamp<std::size_t>(rate / 10, 1, kFileBlockBytes));
        }
        const ssize_t n = sending.body->read(at, out, max);
        if (n <= 0) {
            return MHD_CONTENT_READER_END_WITH_ERROR;
        }
        if (rate > 0) {
            sending.nextAt = WorkQueue::Clock::now() +
                             std::chrono::duration_cast<WorkQueue::Clock::duration>(
                                 std::chrono::duration<double>(static_cast<double>(n) /
                                                               static_cast<double>(rate)));
        }
        return n;
    }

    static void freeSending(void* cls) { delete static_cast<Sending*>(cls); }

    static ssize_t readPieces(void* cls, std::uint64_t, char* out, std::size_t max) {
        auto& streaming = *static_cast<Streaming*>(cls);
        while (streaming.at == streaming.piece.size()) {
            auto next = streaming.next();
            if (!next) {
                return MHD_CONTENT_READER_END_WITH_ERROR;
            }
            if (next->empty()) {
                return MHD_CONTENT_READER_END_OF_STREAM;
            }
            streaming.piece = std::move(*next);
            streaming.at = 0;
        }
        const std::size_t n = std::min(max, streaming.piece.size() - streaming.at);
        std::memcpy(out, streaming.piece.data() + streaming.at, n);
        streaming.at += n;
        return static_cast<ssize_t>(n);
    }

    static void freeStreaming(void* cls) { delete static_cast<Streaming*>(cls); }
};

HttpServer::HttpServer(Settings settings, Handler handler)
    : settings_(std::move(settings)),
      handler_(std::move(handler)),
      work_(settings_.limits.workers) {}

HttpServer::~HttpServer() {
    stop();
}

bool HttpServer::listen(const std::string& host, int port, std::string& error) {
    const std::string where = host + ":" + std::to_string(port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) {
        error = "cannot listen on " + where + ": no such address";
        return false;
    }
    const bool ipv6 = found->ai_family == AF_INET6;
    sockaddr_storage address{};
    std::memcpy(&address, found->ai_addr, found->ai_addrlen);
    ::freeaddrinfo(found);

    const ConnectionLimits& limits = settings_.limits;
    unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME;
    if (ipv6) {
        flags |= MHD_USE_DUAL_STACK;  // "::" takes IPv4 clients too
    }
    // Without MHD_OPTION_LISTENING_ADDRESS_REUSE a second server cannot share the port.
    errno = 0;
    daemon_ = MHD_start_daemon(
        flags, 0, nullptr, nullptr, &Callbacks::answer, this, MHD_OPTION_SOCK_ADDR,
        reinterpret_cast<sockaddr*>(&address), MHD_OPTION_THREAD_POOL_SIZE,
        static_cast<unsigned>(std::max<std::size_t>(limits.ioThreads, 1)),
        MHD_OPTION_CONNECTION_LIMIT, limits.connections, MHD_OPTION_PER_IP_CONNECTION_LIMIT,
        limits.connectionsPerAddress, MHD_OPTION_CONNECTION_TIMEOUT,
        static_cast<unsigned>(limits.idleTime.count()), MHD_OPTION_CONNECTION_MEMORY_LIMIT,
        limits.connectionMemory, MHD_OPTION_LISTEN_BACKLOG_SIZE, static_cast<unsigned>(SOMAXCONN),
        MHD_OPTION_NOTIFY_COMPLETED, &Callbacks::completed, this, MHD_OPTION_NOTIFY_CONNECTION,
        &Callbacks::connection, this, MHD_OPTION_URI_LOG_CALLBACK, &Callbacks::requestLine, this,
        MHD_OPTION_UNESCAPE_CALLBACK, &Callbacks::unescape, this, MHD_OPTION_END);
    if (!daemon_) {
        const int why = errno;
        error = why == EADDRINUSE ? "port " + std::to_string(port) + " on " + host +
                                        " is in use (is another server running there?)"
                                  : "cannot listen on " + where +
                                        (why != 0 ? std::string(": ") + std::strerror(why) : "");
        return false;
    }
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
    port_ = info ? info->port : port;
    {
        std::lock_guard lock(peersMutex_);
        watching_ = true;
    }
    watcher_ = std::thread([this] { watch(); });
    return true;
}

unsigned HttpServer::connections() const {
    const MHD_DaemonInfo* info =
        daemon_ ? MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_CURRENT_CONNECTIONS) : nullptr;
    return info ? info->num_connections : 0;
}

void HttpServer::stop() {
    {
        std::lock_guard lock(stopMutex_);
        if (stopping_) {
            return;
        }
        stopping_ = true;
    }
    {
        std::lock_guard lock(peersMutex_);
        watching_ = false;
        watchWake_.notify_all();
    }
    if (watcher_.joinable()) {
        watcher_.join();
    }
    // The library may not stop while a connection waits: the handlers and the paused replies
    // go on first.
    work_.close();
    if (daemon_) {
        MHD_stop_daemon(daemon_);
        daemon_ = nullptr;
    }
}

bool HttpServer::begin(Exchange& exchange, MHD_Connection* connection, bool hostRequired) {
    HttpRequest& request = exchange.request;
    if (exchange.peer) {
        exchange.peer->enter(Peer::Body);
        request.clientAddress = exchange.peer->address;
        request.socket = exchange.peer->fd;
    } else if (const auto* info =
                   MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS)) {
        request.clientAddress = addressText(info->client_addr);
    }
    MHD_get_connection_values(connection, MHD_HEADER_KIND, &Callbacks::keep, &request.headers);
    MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, &Callbacks::keep, &request.fields);

    // Framing: one way to read the body's length, or the request is refused and closed (the
    // library would read chunks past a length, or take the first of two lengths).
    std::size_t chunked = 0;
    std::size_t otherCodings = 0;
    std::size_t hosts = 0;
    std::optional<std::uint64_t> length;
    bool lengthsDiffer = false;
    for (const auto& [name, value] : request.headers) {
        if (equalsIgnoringCase(name, "Transfer-Encoding")) {
            (equalsIgnoringCase(trimmed(value), "chunked") ? chunked : otherCodings) += 1;
        } else if (equalsIgnoringCase(name, "Content-Length")) {
            const auto parsed = decimal(trimmed(value));
            lengthsDiffer = lengthsDiffer || !parsed || (length && *length != *parsed);
            length = parsed;
        } else if (equalsIgnoringCase(name, "Host")) {
            ++hosts;
        }
    }
    if (chunked + otherCodings > 0 && length) {
        exchange.fail(400, "a body with both a length and chunks");
    } else if (chunked > 1 || otherCodings > 0) {
        exchange.fail(400, "a body in a coding other than chunks");
    } else if (lengthsDiffer) {
        exchange.fail(400, "a body of two lengths");
    } else if (hosts > 1 || (hosts == 0 && hostRequired)) {
        exchange.fail(400, "a request for no host or two");
    } else if (request.method == "POST" && !length && chunked == 0) {
        // HTTP/1.1 gives such a request no body: what follows would be read as another one.
        exchange.fail(411, "a body without a length");
    }
    if (exchange.refusal != 0) {
        return refuse(exchange, connection);
    }

    const ConnectionLimits& limits = settings_.limits;
    const bool multipart = request.header("Content-Type").starts_with("multipart/form-data");
    exchange.bound = multipart ? limits.formBytes + limits.uploadBytes : limits.formBytes;
    if (length && *length > exchange.bound) {
        exchange.fail(413, "a body past its bound");
        return refuse(exchange, connection);
    }
    if (request.method == "POST") {
        // Null for a body that is not a form: it is read and dropped.
        exchange.form = MHD_create_post_processor(connection, kFormBufferBytes,
                                                  &Callbacks::formPart, &exchange);
        exchange.askFileFields = static_cast<bool>(settings_.fileFields);
        if (!exchange.askFileFields) {
            exchange.gate = Exchange::Gate::Decided;
        }
    }
    return true;
}

bool HttpServer::receive(Exchange& exchange, const char* data, std::size_t size) {
    exchange.received += size;
    if (exchange.peer) {
        exchange.peer->received += size;
    }
    if (exchange.refusal != 0) {
        // Dropped, up to as much again as the bound; past that the connection is closed unanswered.
        return exchange.received <= 2 * exchange.bound;
    }
    if (exchange.received > exchange.bound) {
        exchange.fail(413, "a body past its bound");
        exchange.dropForm();
        return true;
    }
    if (exchange.form && MHD_post_process(exchange.form, data, size) != MHD_YES) {
        if (exchange.closeNow) {
            return refuseAndClose(exchange);
        }
        exchange.fail(400, "a form that could not be read");
        exchange.dropForm();
    }
    return true;
}

bool HttpServer::finish(Exchange& exchange, MHD_Connection* connection) {
    if (exchange.reply) {
        return queue(connection, *exchange.reply, false);
    }
    if (exchange.dispatched) {
        return true;
    }
    if (exchange.form) {
        const bool whole = MHD_destroy_post_processor(exchange.form) == MHD_YES;
        exchange.form = nullptr;
        if (!whole) {
            exchange.fail(400, "a form cut short");
        }
    }
    exchange.closeFile();
    if (exchange.gate == Exchange::Gate::NeedsAsking) {
        // The last piece of the body began a file part: it waits for the answer too.
        askFileFields(exchange, connection);
        return true;
    }
    if (exchange.refusal != 0) {
        return refuse(exchange, connection);
    }
    if (exchange.peer) {
        exchange.peer->enter(Peer::Busy);
    }
    exchange.dispatched = true;
    if (settings_.answersAtOnce && settings_.answersAtOnce(exchange.request)) {
        answer(exchange);
        return queue(connection, *exchange.reply, false);
    }
    // The handler runs on a worker; the connection waits, holding no thread, until it is done.
    MHD_suspend_connection(connection);
    work_.post([this, &exchange, connection] {
        answer(exchange);
        MHD_resume_connection(connection);
    });
    return true;
}

void HttpServer::answer(Exchange& exchange) {
    try {
        exchange.reply = handler_(exchange.request);
    } catch (const std::exception& e) {
        if (settings_.note) {
            settings_.note(std::string("error: ") + e.what());
        }
        exchange.reply = HttpReply{.status = 500};
    }
}

bool HttpServer::refuse(Exchange& exchange, MHD_Connection* connection) {
    if (settings_.note) {
        settings_.note("refused a request from " + exchange.request.clientAddress + ": " +
                       std::to_string(exchange.refusal) + " (" + exchange.refusalWhy + ")");
    }
    return queue(connection,
                 {.status = exchange.refusal,
                  .headers = {{"Content-Type", "text/plain; charset=utf-8"}},
                  .body = std::string(exchange.refusalWhy) + "\n"},
                 true);
}

bool HttpServer::refuseAndClose(Exchange& exchange) {
    // What it held goes now, not once the library has closed the connection.
    if (exchange.formCharged > 0) {
        releaseForm(exchange.request.clientAddress, exchange.formCharged);
        exchange.formCharged = 0;
    }
    if (settings_.note) {
        settings_.note("refused a request from " + exchange.request.clientAddress + ": " +
                       std::to_string(exchange.refusal) + " (" + exchange.refusalWhy + "), closed");
    }
    if (exchange.peer) {
        const std::string why = std::string(exchange.refusalWhy) + "\n";
        const std::string reply = "HTTP/1.1 " + std::to_string(exchange.refusal) +
                                  (exchange.refusal == 503 ? " Service Unavailable" : " Refused") +
                                  "\r\nConnection: close\r\nContent-Type: text/plain; "
                                  "charset=utf-8\r\nContent-Length: " +
                                  std::to_string(why.size()) + "\r\n\r\n" + why;
        // Nothing else is being written on the connection while its body is read.
        static_cast<void>(
            ::send(exchange.peer->fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT));
    }
    return false;
}

void HttpServer::askFileFields(Exchange& exchange, MHD_Connection* connection) {
    exchange.gate = Exchange::Gate::Asking;
    MHD_suspend_connection(connection);
    work_.post([this, &exchange, connection] {
        try {
            exchange.fileFields = settings_.fileFields(exchange.request);
        } catch (const std::exception& e) {
            if (settings_.note) {
                settings_.note(std::string("error: ") + e.what());
            }
            exchange.fileFields.clear();
        }
        MHD_resume_connection(connection);
    });
}

bool HttpServer::chargeForm(const std::string& address, std::size_t bytes) {
    const ConnectionLimits& limits = settings_.limits;
    std::lock_guard lock(formMutex_);
    std::size_t& fromAddress = formHeldFrom_[address];
    if (formHeld_ + bytes > limits.formMemory ||
        fromAddress + bytes > limits.formMemoryPerAddress) {
        if (fromAddress == 0) {
            formHeldFrom_.erase(address);
        }
        return false;
    }
    formHeld_ += bytes;
    fromAddress += bytes;
    return true;
}

void HttpServer::releaseForm(const std::string& address, std::size_t bytes) {
    std::lock_guard lock(formMutex_);
    formHeld_ -= bytes;
    const auto it = formHeldFrom_.find(address);
    if (it != formHeldFrom_.end() && (it->second -= bytes) == 0) {
        formHeldFrom_.erase(it);
    }
}

HttpServer::Charge HttpServer::chargeIncoming(std::uint64_t bytes) {
    const ConnectionLimits& limits = settings_.limits;
    if (incomingHeld_.fetch_add(bytes) + bytes > limits.incomingBytes) {
        incomingHeld_ -= bytes;
        return Charge::PastBound;
    }
    struct statvfs disk {};
    if (::statvfs(settings_.incomingDir.c_str(), &disk) == 0 &&
        static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize < limits.diskReserve + bytes) {
        incomingHeld_ -= bytes;
        return Charge::DiskFull;
    }
    return Charge::Done;
}

void HttpServer::addPeer(Peer* peer) {
    std::lock_guard lock(peersMutex_);
    peers_.insert(peer);
}

void HttpServer::removePeer(Peer* peer) {
    std::lock_guard lock(peersMutex_);
    peers_.erase(peer);
}

void HttpServer::watch() {
    using Clock = WorkQueue::Clock;
    const ConnectionLimits& limits = settings_.limits;
    const auto minimumRate = static_cast<double>(limits.bodyBytesPerSecond);
    std::size_t slowHeads = 0;
    std::size_t slowBodies = 0;
    auto loggedAt = Clock::now();
    std::unique_lock lock(peersMutex_);
    while (watching_) {
        watchWake_.wait_for(lock, kWatchEvery);
        const auto now = Clock::now();
        std::size_t formHeld;
        {
            std::lock_guard formLock(formMutex_);
            formHeld = formHeld_;
        }
        const bool pressed = peers_.size() * 4 > std::size_t{limits.connections} * 3 ||
                             formHeld * 4 > limits.formMemory * 3;
        const auto headTime =
            pressed ? Clock::duration(kPressedHeadTime) : Clock::duration(limits.headTime);
        for (Peer* peer : peers_) {
            if (peer->cut || peer->fd < 0) {
                continue;
            }
            const auto phase = peer->phase.load();
            const auto since = peer->sinceTime();
            const auto elapsed = now - since;
            bool cutIt = false;
            if (phase == Peer::Waiting) {
                cutIt = elapsed > headTime;
                slowHeads += cutIt ? 1 : 0;
            } else if (phase == Peer::Body) {
                const std::uint64_t received = peer->received;
                if (peer->markAt < since || now - peer->markAt >= kRateWindow) {
                    if (peer->markAt >= since) {
                        const double seconds =
                            std::chrono::duration<double>(now - peer->markAt).count();
                        peer->slow =
                            static_cast<double>(received - peer->markBytes) < minimumRate * seconds;
                    } else {
                        peer->slow = false;
                    }
                    peer->markBytes = received;
                    peer->markAt = now;
                }
                // The whole body's deadline: a head's time to start, then the rate.
                const double late =
                    std::chrono::duration<double>(elapsed - limits.headTime).count();
                cutIt = (late > 0 && static_cast<double>(received) < minimumRate * late) ||
                        (pressed && peer->slow);
                slowBodies += cutIt ? 1 : 0;
            }
            if (cutIt) {
                peer->cut = true;
                ::shutdown(peer->fd, SHUT_RDWR);
            }
        }
        if ((slowHeads > 0 || slowBodies > 0) && now - loggedAt >= kCutsLoggedEvery &&
            settings_.note) {
            settings_.note("cut " + std::to_string(slowHeads) + " connections slow to send a " +
                           "request head and " + std::to_string(slowBodies) +
                           " slow to send a body" + (pressed ? " (the server is pressed)" : ""));
            slowHeads = 0;
            slowBodies = 0;
            loggedAt = now;
        }
    }
}

bool HttpServer::queue(MHD_Connection* connection, const HttpReply& reply, bool close) {
    MHD_Response* response;
    const int copy = reply.file && reply.file->isOneSpan() && settings_.fileBytesPerSecond == 0
                         ? ::fcntl(reply.file->fd(), F_DUPFD_CLOEXEC, 0)
                         : -1;
    if (copy >= 0) {
        // Sent straight from the file (sendfile); the library closes its copy of the descriptor.
        response = MHD_create_response_from_fd_at_offset64(reply.file->size(), copy,
                                                           reply.file->firstOffset());
        if (!response) {
            ::close(copy);
        }
    } else if (reply.file) {
        auto* sending = new Sending{reply.file, connection, this};
        response = MHD_create_response_from_callback(reply.file->size(), kFileBlockBytes,
                                                     &Callbacks::readFile, sending,
                                                     &Callbacks::freeSending);
        if (!response) {
            delete sending;
        }
    } else if (reply.pieces) {
        auto* streaming = new Streaming{reply.pieces};
        response = MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, kFileBlockBytes,
                                                     &Callbacks::readPieces, streaming,
                                                     &Callbacks::freeStreaming);
        if (!response) {
            delete streaming;
        }
    } else {
        response = MHD_create_response_from_buffer(
            reply.body.size(), const_cast<char*>(reply.body.data()), MHD_RESPMEM_MUST_COPY);
    }
    if (!response) {
        return false;
    }
    for (const auto& [name, value] : reply.headers) {
        MHD_add_response_header(response, name.c_str(), value.c_str());
    }
    if (close) {
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    }
    const bool queued =
        MHD_queue_response(connection, static_cast<unsigned>(reply.status), response) == MHD_YES;
    MHD_destroy_response(response);
    return queued;
}

bool HttpServer::pause(MHD_Connection* connection, WorkQueue::Clock::time_point until) {
    std::lock_guard lock(stopMutex_);
    if (stopping_) {
        return false;
    }
    MHD_suspend_connection(connection);
    work_.postAt(until, [connection] { MHD_resume_connection(connection); });
    return true;
}

}  // namespace devserver
