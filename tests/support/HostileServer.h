#pragma once

#include <atomic>
#include <cstddef>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

// A raw HTTP server on 127.0.0.1 that answers every request with the same bytes, as a hostile
// peer would: `head` (a status line and headers, perhaps the start of a body), then `filler`
// over and over until `limit` bytes of it have gone (without end by default), then nothing more
// while the connection stays open. It counts what it sends after the heads.
class HostileServer {
  public:
    static constexpr size_t kEndless = std::numeric_limits<size_t>::max();

    HostileServer(std::string head, std::string filler, size_t limit = kEndless);
    ~HostileServer();  // closes every connection and joins
    HostileServer(const HostileServer&) = delete;
    HostileServer& operator=(const HostileServer&) = delete;

    std::string url(const std::string& path = "/") const;
    // Filler bytes written to connections so far (accepted by the kernel, not necessarily read).
    size_t fillerSent() const { return sent_.load(); }
    size_t requestCount() const { return requests_.load(); }
    // Whether a connection takes no more: the kernel's buffers toward a client that reads
    // nothing are full, or the filler has all gone. The main loop is woken when it comes. Waited
    // for before a check of how much a client let in.
    bool isStalled() const;

  private:
    void acceptConnections();
    void answer(int connection);
    // Sends it all; false when the connection or the server ends first.
    bool sendAll(int fd, const char* data, size_t size);
    void setStalled(bool stalled);

    const std::string head_;
    const std::string filler_;
    const size_t limit_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<size_t> sent_{0};
    std::atomic<size_t> requests_{0};
    std::atomic<bool> stalled_{false};  // a connection's buffers are full, or its filler is gone
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<std::thread> answering_;
};

}  // namespace testing_support
