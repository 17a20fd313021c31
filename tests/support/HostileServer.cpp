#include "support/HostileServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "platform/core/RunLoop.h"

namespace testing_support {

namespace {
constexpr int kPollMilliseconds = 20;  // how soon a waiting thread notices the server stopping

// Waits until `fd` is ready for `events`; false when the server stops first.
bool waitFor(int fd, short events, const std::atomic<bool>& stopping) {
    while (!stopping) {
        pollfd entry{fd, events, 0};
        const int n = ::poll(&entry, 1, kPollMilliseconds);
        if (n > 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

HostileServer::HostileServer(std::string head, std::string filler, size_t limit)
    : head_(std::move(head)), filler_(std::move(filler)), limit_(filler_.empty() ? 0 : limit) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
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
            answering_.emplace_back([this, connection] { answer(connection); });
        }
    }
}

void HostileServer::answer(int connection) {
    // The request's head (and whatever of its body comes with it) is read and not looked at.
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536 &&
           waitFor(connection, POLLIN, stopping_)) {
        const ssize_t n = ::recv(connection, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            break;
        }
        request.append(buffer, static_cast<size_t>(std::max<ssize_t>(n, 0)));
    }
    ++requests_;
    bool open = sendAll(connection, head_.data(), head_.size());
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
    // Then silence, until the client goes or the server stops.
    while (open && waitFor(connection, POLLIN, stopping_)) {
        const ssize_t n = ::recv(connection, buffer, sizeof buffer, MSG_DONTWAIT);
        open = n > 0 || (n < 0 && (errno == EAGAIN || errno == EINTR));
    }
    ::close(connection);
}

}  // namespace testing_support
