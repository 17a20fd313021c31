/*
 * Runs a one-thread HTTP server on a loopback port the kernel picks, so a test can script replies
 * that a normal server library won't produce. The constructor binds, listens and starts the
 * serving thread. reply() queues raw responses, which connections take in the order they arrive,
 * and requests() returns the heads read so far; one mutex guards both queues between the test
 * thread and the server thread. Each connection is read until its blank line, recorded, sent the
 * next queued reply (or a 404 when none is queued) and closed.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace videofiles_test {

// An HTTP server on 127.0.0.1 that answers each connection with the next of the raw replies it
// was given, byte for byte, and then closes it: for the answers a well-behaved server library
// will not give (a body cut short, a 200 to a range request, a body without a length).
class ScriptedHttpServer {
  public:
    // Binding the zeroed address picks port 0, so the kernel chooses one and getsockname reads it
    // back. Any failing step throws before the thread starts.
    ScriptedHttpServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 ||
            ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("the scripted server could not listen");
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    // serve and answer check the flag after each 20 ms poll, so the join waits about one poll.
    ~ScriptedHttpServer() {
        stopping_ = true;
        thread_.join();
        ::close(listener_);
    }
    ScriptedHttpServer(const ScriptedHttpServer&) = delete;
    ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // The next connection gets these bytes (status line, headers, body) and is closed.
    void reply(std::string raw) {
        std::lock_guard lock(mutex_);
        replies_.push_back(std::move(raw));
    }
    // The request heads received, in order.
    std::vector<std::string> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

  private:
    // One connection at a time: each is answered and closed before the next is accepted.
    void serve() {
        while (!stopping_) {
            pollfd ready{listener_, POLLIN, 0};
            if (::poll(&ready, 1, 20) <= 0) {
                continue;
            }
            const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) {
                continue;
            }
            answer(connection);
            ::close(connection);
        }
    }

    // Reads until the head holds a blank line, until the 5-second deadline passes, or until stop
    // is set. A closed or failing read sends nothing. Body bytes that arrive with the head are
    // recorded with it.
    void answer(int connection) {
        std::string head;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos &&
               std::chrono::steady_clock::now() < deadline && !stopping_) {
            pollfd ready{connection, POLLIN, 0};
            if (::poll(&ready, 1, 20) <= 0) {
                continue;
            }
            const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0) {
                return;
            }
            head.append(buffer, static_cast<size_t>(n));
        }
        // Sent when no reply is queued.
        std::string raw = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(head);
            if (!replies_.empty()) {
                raw = std::move(replies_.front());
                replies_.pop_front();
            }
        }
        size_t sent = 0;
        while (sent < raw.size()) {
            // MSG_NOSIGNAL makes a client that hung up an error return instead of SIGPIPE.
            const ssize_t n =
                ::send(connection, raw.data() + sent, raw.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                return;
            }
            sent += static_cast<size_t>(n);
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::deque<std::string> replies_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

}  // namespace videofiles_test
