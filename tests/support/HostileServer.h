#pragma once

#include <atomic>
#include <cstddef>
#include <limits>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

// A raw HTTP server on 127.0.0.1 that answers every request with the same bytes, as a hostile
// peer would: `head` (a status line and headers, perhaps the start of a body), then `filler`
// over and over until `limit` bytes of it have gone (without end by default), then nothing more
// while the connection stays open. It answers each request once it has read its head and its body
// (as long as its Content-Length says), the next one on the connection in turn, and counts the
// body bytes it reads and what it sends after the heads.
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
    // Bytes of request bodies read so far, of every connection.
    size_t bodyBytesRead() const { return bodyRead_.load(); }
    // Bytes that have come in on the open connections and are not read yet: with
    // bodyBytesRead, all of a body a client has sent, whether or not this server's threads have
    // got to it.
    size_t bytesUnread() const;
    // Whether a connection takes no more: the kernel's buffers toward a client that reads
    // nothing are full, or the filler has all gone. The main loop is woken when it comes. Waited
    // for before a check of how much a client let in.
    bool isStalled() const;

  private:
    void acceptConnections();
    void answer(int connection);
    // Reads a request's head and body; false when the connection or the server ends first.
    bool readRequest(int connection);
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
    std::atomic<size_t> bodyRead_{0};
    std::atomic<bool> stalled_{false};  // a connection's buffers are full, or its filler is gone
    std::thread acceptor_;
    mutable std::mutex mutex_;
    std::vector<std::thread> answering_;
    std::set<int> connections_;  // open
};

}  // namespace testing_support
