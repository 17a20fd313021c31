#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "devserver/ConnectionLimits.h"
#include "devserver/Pages.h"
#include "devserver/Request.h"
#include "devserver/WorkQueue.h"

struct MHD_Daemon;
struct MHD_Connection;

namespace devserver {

using Fields = std::vector<std::pair<std::string, std::string>>;

// A request as the routes see it, its body read whole.
struct HttpRequest {
    std::string method;
    // The path, decoded, without the query.
    std::string path;
    std::string clientAddress;
    Fields headers;
    // The query's fields, then the form's (a url-encoded body, or a multipart one's text parts).
    Fields fields;
    // A multipart body's file parts, each in a file of its own while the request lasts.
    std::vector<UploadedFile> files;
    // Whether a file part could not be written here (a full disk): `files` is then empty.
    bool filesLost = false;
    // The connection's socket, while the request lasts.
    int socket = -1;

    // The first value of the header (case-insensitive name), or "".
    std::string header(std::string_view name) const;
    // Whether the client has closed its side: no reply will reach it.
    bool clientGone() const;
};

// A reply body read from an open file as it goes out: spans of the file, with text between them
// (the headers of a multipart reply's parts).
class FileBody {
  public:
    // Takes the descriptor.
    explicit FileBody(int fd);
    ~FileBody();
    FileBody(const FileBody&) = delete;
    FileBody& operator=(const FileBody&) = delete;

    void addText(std::string text);
    void addSpan(std::uint64_t offset, std::uint64_t length);
    std::uint64_t size() const { return size_; }
    // Whether the body is one span of the file, which can go out without a copy.
    bool isOneSpan() const { return pieces_.size() == 1 && pieces_.front().text.empty(); }
    int fd() const { return fd_; }
    std::uint64_t firstOffset() const { return pieces_.empty() ? 0 : pieces_.front().offset; }
    // Copies up to `max` bytes from `at` on; how many, or -1 when the file could not be read.
    ssize_t read(std::uint64_t at, char* out, std::size_t max) const;

  private:
    struct Piece {
        std::uint64_t start;  // where it begins in the body
        std::string text{};
        std::uint64_t offset = 0;  // a span: where it begins in the file
        std::uint64_t length = 0;
    };
    int fd_;
    std::vector<Piece> pieces_;
    std::uint64_t size_ = 0;
};

struct HttpReply {
    int status = 200;
    Fields headers{};
    std::string body{};
    // When set, the body is read from the file instead.
    std::shared_ptr<const FileBody> file{};
    // When set, the body is these pieces instead, sent as they come (chunked): see BodyPieces.
    BodyPieces pieces{};
};

// HTTP/1.1 on libmicrohttpd: its threads move the bytes of every connection (epoll), within the
// limits; a request's body streams to where it goes (a form's fields to a bounded buffer, files
// to files of their own, once the request may keep them); the handler runs on a worker while the
// connection waits, so a slow handler holds no connection's bytes up, and what needs no worker is
// answered at once. A watch thread cuts the connections that keep the server waiting (a head or
// a body too slow). Framing is strict: a body whose length could be read two ways, or none, is
// refused and the connection closed.
class HttpServer {
  public:
    using Handler = std::function<HttpReply(HttpRequest&)>;

    struct Settings {
        ConnectionLimits limits;
        // Replies read from files go out at most this fast (0: as fast as they can).
        std::size_t fileBytesPerSecond = 0;
        // Where uploaded files are written while their requests last.
        std::filesystem::path incomingDir;
        // Told of each request refused before its handler ran.
        std::function<void(const std::string&)> note;
        // Whether a request is answered on its connection's own thread as soon as it has come
        // (quick and needing nothing a worker holds); the others wait for a worker.
        std::function<bool(const HttpRequest&)> answersAtOnce;
        // The file parts a request may keep, by field name, asked on a worker when its first
        // file part begins, with the fields that came before; the parts of any other name are
        // read and dropped, never written. Unset: every part is kept.
        std::function<std::vector<std::string>(const HttpRequest&)> fileFields;
    };

    HttpServer(Settings settings, Handler handler);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Listens on the address and serves from then on; port 0 takes any free port. False, with
    // `error` naming the address, when it cannot (a port that another program holds).
    bool listen(const std::string& host, int port, std::string& error);
    int port() const { return port_; }
    bool listening() const { return daemon_ != nullptr; }
    // The connections open now.
    unsigned connections() const;
    // Lets the running handlers finish, then closes every connection. From any thread but the
    // server's own.
    void stop();

  private:
    struct Exchange;
    struct Sending;
    struct Streaming;
    struct Callbacks;
    struct Peer;

    // The three steps of a request: its headers have come, a piece of its body, its end.
    bool begin(Exchange& exchange, MHD_Connection* connection, bool hostRequired);
    bool receive(Exchange& exchange, const char* data, std::size_t size);
    bool finish(Exchange& exchange, MHD_Connection* connection);
    // Runs the handler; what it throws is answered 500.
    void answer(Exchange& exchange);
    bool refuse(Exchange& exchange, MHD_Connection* connection);
    // Answers the refusal on the socket and has the library close the connection, while the
    // body is still coming (the library takes no reply then).
    bool refuseAndClose(Exchange& exchange);
    bool queue(MHD_Connection* connection, const HttpReply& reply, bool close);
    // Holds a connection until `until`, as long as the server is not stopping.
    bool pause(MHD_Connection* connection, WorkQueue::Clock::time_point until);
    // Asks which file parts the request may keep, the connection held meanwhile.
    void askFileFields(Exchange& exchange, MHD_Connection* connection);

    // Form bytes held in memory, in all and by address: false, charging nothing, past a budget.
    bool chargeForm(const std::string& address, std::size_t bytes);
    void releaseForm(const std::string& address, std::size_t bytes);
    // Bytes of uploads being written, charged unless past the bound or the disk's reserve.
    enum class Charge { Done, PastBound, DiskFull };
    Charge chargeIncoming(std::uint64_t bytes);

    // The watch: cuts what keeps the server waiting, a few times a second.
    void watch();
    void addPeer(Peer* peer);
    void removePeer(Peer* peer);

    Settings settings_;
    Handler handler_;
    WorkQueue work_;
    MHD_Daemon* daemon_ = nullptr;
    int port_ = 0;
    std::mutex stopMutex_;
    bool stopping_ = false;

    std::mutex formMutex_;
    std::size_t formHeld_ = 0;
    std::unordered_map<std::string, std::size_t> formHeldFrom_;
    std::atomic<std::uint64_t> incomingHeld_ = 0;

    std::mutex peersMutex_;
    std::condition_variable watchWake_;
    std::unordered_set<Peer*> peers_;
    bool watching_ = false;
    std::thread watcher_;
};

}  // namespace devserver
