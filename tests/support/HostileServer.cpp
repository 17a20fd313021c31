/*
 * Runs a loopback HTTP peer that answers every request with fixed bytes. One acceptor thread
 * listens, and each accepted connection gets its own answering thread, with its descriptor
 * recorded in a set guarded by the mutex. Each answering thread reads a request's head and body,
 * sends the head and then up to the limit of filler, and repeats until its connection or the
 * server ends. The counters are atomics that the test thread reads, and the stalled flag wakes the
 * main run loop when it turns on. Every wait polls in short slices, so setting the stopping flag
 * ends all threads.
 */
#include "support/HostileServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "platform/core/RunLoop.h"

namespace testing_support {

namespace {
constexpr int kPollMilliseconds = 20;  // how soon a waiting thread notices the server stopping

// Waits until `fd` is ready for `events`; false when the server stops first.
bool waitFor(int fd, short events, const std::atomic<bool>& stopping) {
    // Polls in short slices so the stopping flag is seen between them. A hang-up or error also
    // counts as ready, and the recv or send that follows then reports it. A failed poll just polls
    // again.
    while (!stopping) {
        pollfd entry{fd, events, 0};
        const int n = ::poll(&entry, 1, kPollMilliseconds);
        if (n > 0) {
            return true;
        }
    }
    return false;
}

// The Content-Length of a request's head (its name in any case); 0 when it has none.
size_t contentLength(std::string_view head) {
    // The name is matched together with the line break before it, so only a field at the start of
    // a line counts, never the request line. Each head character is lowered before the compare, so
    // "Content-LENGTH:" matches too.
    constexpr std::string_view kName = "\r\ncontent-length:";
    for (size_t at = 0; (at = head.find("\r\n", at)) != std::string_view::npos; at += 2) {
        const std::string_view line = head.substr(at, kName.size());
        if (line.size() == kName.size() &&
            std::equal(line.begin(), line.end(), kName.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == b;
            })) {
            // strtoull skips the spaces after the colon and stops at the first non-digit, so
            // "Content-Length: 42\r\n" gives 42 and a value with no digits gives 0.
            return std::strtoull(head.data() + at + kName.size(), nullptr, 10);
        }
    }
    return 0;
}

}  // namespace

HostileServer::HostileServer(std::string head, std::string filler, size_t limit)
    : head_(std::move(head)), filler_(std::move(filler)), limit_(filler_.empty() ? 0 : limit) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port 0 in the zeroed address lets the kernel pick a free port, which getsockname then reads
    // back.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, SOMAXCONN) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("the hostile server could not listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { acceptConnections(); });
}

HostileServer::~HostileServer() {
    // The flag is set first so that every poll loop ends within a slice. The acceptor is joined
    // first because only it appends to answering_, which is then iterated without the lock.
    stopping_ = true;
    acceptor_.join();
    for (auto& thread : answering_) {
        thread.join();
    }
    ::close(listener_);
}

bool HostileServer::sendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        pollfd entry{fd, POLLOUT, 0};
        const int ready = ::poll(&entry, 1, kPollMilliseconds);
        if (stopping_) {
            return false;
        }
        if (ready == 0) {
            // A whole poll without room: the client has stopped reading.
            setStalled(true);
            continue;
        }
        // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE. MSG_DONTWAIT keeps
        // send from blocking past the next check of the stopping flag. A partial send moves on by
        // what went.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        setStalled(false);
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void HostileServer::setStalled(bool stalled) {
    // exchange returns the previous value, so the main loop is woken only on a change from not
    // stalled to stalled, not on every full poll.
    if (stalled_.exchange(stalled) != stalled && stalled) {
        core::RunLoop::main().wakeUp();
    }
}

bool HostileServer::isStalled() const {
    return stalled_.load();
}

std::string HostileServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void HostileServer::acceptConnections() {
    while (waitFor(listener_, POLLIN, stopping_)) {
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0) {
            std::lock_guard lock(mutex_);
            connections_.insert(connection);
            // The thread is added under the same lock as the descriptor, which bytesUnread reads.
            answering_.emplace_back([this, connection] { answer(connection); });
        }
    }
}

bool HostileServer::readRequest(int connection) {
    // The head is read and not looked at, but for the length of the body, which is read (and
    // counted) before the answer goes.
    std::string request;
    char buffer[4096];
    auto receive = [&] {
        if (!waitFor(connection, POLLIN, stopping_)) {
            return false;
        }
        // EAGAIN and EINTR append nothing (max clamps -1 to 0), and the caller simply receives
        // again. A return of 0 means the client closed.
        const ssize_t n = ::recv(connection, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            return false;
        }
        request.append(buffer, static_cast<size_t>(std::max<ssize_t>(n, 0)));
        return true;
    };
    size_t headEnd = std::string::npos;
    while ((headEnd = request.find("\r\n\r\n")) == std::string::npos) {
        if (request.size() >= 65536) {
            return true;  // an endless head: answered as it is
        }
        if (!receive()) {
            return false;
        }
    }
    const size_t bodyStart = headEnd + 4;
    const size_t length = contentLength(std::string_view(request).substr(0, bodyStart));
    for (size_t read = 0;;) {
        // Only body bytes past the head count, capped at what is still owed, and the buffer is cut
        // back to the head so each chunk is counted once. With a length of 5000 and 1000 body
        // bytes in the first read, 1000 are counted and 4000 are owed from later reads. A length
        // of 0 returns at once.
        const size_t more = std::min(request.size() - bodyStart, length - read);
        bodyRead_ += more;
        read += more;
        request.resize(bodyStart);
        if (read == length) {
            return true;
        }
        if (!receive()) {
            return false;
        }
    }
}

void HostileServer::answer(int connection) {
    // Each request on the connection in turn, until the client goes, the server stops or the
    // filler has no end.
    bool open = true;
    while (open && readRequest(connection)) {
        // The request is counted only after its head and body have been read in full.
        ++requests_;
        open = sendAll(connection, head_.data(), head_.size());
        for (size_t left = limit_; open && left > 0;) {
            const size_t size = std::min(left, filler_.size());
            open = sendAll(connection, filler_.data(), size);
            if (open) {
                sent_ += size;
                left -= size;
            }
        }
        if (open) {
            setStalled(true);  // all gone: nothing more will
        }
    }
    // The descriptor is erased and closed under the lock, so bytesUnread never queries it after it
    // is closed.
    std::lock_guard lock(mutex_);
    connections_.erase(connection);
    ::close(connection);
}

size_t HostileServer::bytesUnread() const {
    std::lock_guard lock(mutex_);
    size_t unread = 0;
    for (const int connection : connections_) {
        int bytes = 0;
        // FIONREAD gives the bytes waiting in the socket's receive buffer; a failed query adds
        // nothing.
        if (::ioctl(connection, FIONREAD, &bytes) == 0) {
            unread += static_cast<size_t>(bytes);
        }
    }
    return unread;
}

}  // namespace testing_support
