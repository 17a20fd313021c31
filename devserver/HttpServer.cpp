#include "devserver/HttpServer.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>

namespace devserver {

namespace {

using Clock = std::chrono::steady_clock;

// A wait is cut into slices of this length so that a stopping server is not held up by it.
constexpr auto kWaitSlice = std::chrono::milliseconds(100);

void addressOf(int sock, bool remote, std::string& ip, int& port) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    auto* raw = reinterpret_cast<sockaddr*>(&address);
    const int got = remote ? ::getpeername(sock, raw, &length) : ::getsockname(sock, raw, &length);
    std::array<char, NI_MAXHOST> host{};
    std::array<char, NI_MAXSERV> service{};
    if (got != 0 || ::getnameinfo(raw, length, host.data(), host.size(), service.data(),
                                  service.size(), NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
        return;
    }
    ip = host.data();
    port = std::atoi(service.data());
}

// A connection's socket as the library reads and writes it. Each request's line and headers
// must arrive by a deadline and within a size; each later read or write by its own timeout.
class ConnectionStream final : public httplib::Stream {
  public:
    ConnectionStream(int sock, const ConnectionLimits& limits, std::function<bool()> serving)
        : sock_(sock), limits_(limits), serving_(std::move(serving)) {}

    // Waits up to the idle time for the next request; false when none comes or the server stops.
    bool awaitRequest() {
        return buffered() > 0 || waitFor(POLLIN, Clock::now() + limits_.idleTime);
    }

    // The request that follows has until the header time for its line and headers.
    void beginRequest() {
        headerDeadline_ = Clock::now() + limits_.headerTime;
        headerBytes_ = 0;
        lineBytes_ = 0;
        previous_ = '\0';
    }

    // Whether a request's headers ran out of time or size; the connection is then closed.
    bool overran() const { return overran_; }

    bool is_readable() const override { return buffered() > 0 || waitFor(POLLIN, readDeadline()); }

    bool is_writable() const override { return waitFor(POLLOUT, Clock::now() + limits_.ioTime); }

    ssize_t read(char* ptr, std::size_t size) override {
        if (size == 0) {
            return 0;
        }
        if (buffered() == 0) {
            if (!is_readable()) {
                overran_ = overran_ || headerDeadline_.has_value();
                return -1;
            }
            if (size >= buffer_.size() && !headerDeadline_) {
                return receive(ptr, size);  // a body in large reads goes straight through
            }
            const ssize_t n = receive(buffer_.data(), buffer_.size());
            if (n <= 0) {
                return n;
            }
            begin_ = 0;
            end_ = static_cast<std::size_t>(n);
        }
        const std::size_t n = std::min(size, buffered());
        std::memcpy(ptr, buffer_.data() + begin_, n);
        begin_ += n;
        return deliver(ptr, n) ? static_cast<ssize_t>(n) : -1;
    }

    ssize_t write(const char* ptr, std::size_t size) override {
        if (!is_writable()) {
            return -1;
        }
        ssize_t n;
        do {
            n = ::send(sock_, ptr, size, MSG_NOSIGNAL);
        } while (n < 0 && errno == EINTR);
        return n;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        addressOf(sock_, true, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        addressOf(sock_, false, ip, port);
    }
    socket_t socket() const override { return sock_; }

  private:
    std::size_t buffered() const { return end_ - begin_; }

    Clock::time_point readDeadline() const {
        const auto deadline = Clock::now() + limits_.ioTime;
        return headerDeadline_ ? std::min(deadline, *headerDeadline_) : deadline;
    }

    // Waits for the socket until the deadline, a slice at a time while the server serves.
    bool waitFor(short events, Clock::time_point deadline) const {
        for (;;) {
            if (!serving_()) {
                return false;
            }
            const auto left = deadline - Clock::now();
            if (left <= Clock::duration::zero()) {
                return false;
            }
            const auto slice = std::chrono::ceil<std::chrono::milliseconds>(
                std::min<Clock::duration>(left, kWaitSlice));
            pollfd entry{sock_, events, 0};
            const int ready = ::poll(&entry, 1, static_cast<int>(slice.count()));
            if (ready > 0) {
                return true;
            }
            if (ready < 0 && errno != EINTR) {
                return false;
            }
        }
    }

    ssize_t receive(char* ptr, std::size_t size) {
        ssize_t n;
        do {
            n = ::recv(sock_, ptr, size, 0);
        } while (n < 0 && errno == EINTR);
        return n;
    }

    // Follows the bytes handed to the library while the headers last: they end at the first line
    // that is only CRLF (as the library reads them), and may not pass the size limit.
    bool deliver(const char* bytes, std::size_t n) {
        for (std::size_t i = 0; i < n && headerDeadline_; ++i) {
            if (++headerBytes_ > limits_.headerBytes) {
                overran_ = true;
                return false;
            }
            ++lineBytes_;
            if (bytes[i] == '\n') {
                if (lineBytes_ == 2 && previous_ == '\r') {
                    headerDeadline_.reset();
                }
                lineBytes_ = 0;
            }
            previous_ = bytes[i];
        }
        return true;
    }

    int sock_;
    const ConnectionLimits& limits_;
    std::function<bool()> serving_;
    std::array<char, 4096> buffer_{};
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::optional<Clock::time_point> headerDeadline_;
    std::size_t headerBytes_ = 0;
    std::size_t lineBytes_ = 0;
    char previous_ = '\0';
    bool overran_ = false;
};

}  // namespace

HttpServer::HttpServer(const ConnectionLimits& limits) : limits_(limits) {
    const std::size_t workers = std::max<std::size_t>(limits_.workers, 1);
    new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
}

bool HttpServer::process_and_close_socket(socket_t sock) {
    ConnectionStream stream(sock, limits_, [this] { return svr_sock_ != INVALID_SOCKET; });
    bool ok = false;
    for (std::size_t served = 0; served < limits_.requestsPerConnection; ++served) {
        if (!stream.awaitRequest()) {
            break;
        }
        stream.beginRequest();
        bool closed = false;
        const bool last = served + 1 == limits_.requestsPerConnection;
        ok = process_request(stream, last, closed, nullptr);
        if (!ok || closed || stream.overran()) {
            break;
        }
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}

}  // namespace devserver
