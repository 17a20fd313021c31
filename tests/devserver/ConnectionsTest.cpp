// Connections that are slow, idle or too large are dropped in time, so that they cannot stall
// the other clients. These tests are about real time, with limits of a second or so.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>

#include "LocalServer.h"

namespace devserver_test {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A plain TCP connection to the server, for sending what no HTTP client would.
class RawConnection {
  public:
    explicit RawConnection(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    ~RawConnection() { ::close(fd_); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool send(std::string_view bytes) {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }
    // Reads what the server sends until it closes the connection or `seconds` pass; whether it
    // closed.
    bool readUntilClosed(double seconds, std::string* received = nullptr) {
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd entry{fd_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0) {
                return false;
            }
            char buffer[4096];
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) {
                return true;
            }
            if (received) {
                received->append(buffer, static_cast<std::size_t>(n));
            }
        }
    }

  private:
    int fd_;
};

using Connections = LocalServer;

TEST_F(Connections, SlowAndIdleClientsDoNotStallAnotherClient) {
    const int port = server_->port();
    // Eight kept-alive connections that asked once and now idle.
    std::vector<std::unique_ptr<httplib::Client>> idle;
    for (int i = 0; i < 8; ++i) {
        idle.push_back(std::make_unique<httplib::Client>(server_->baseUrl()));
        idle.back()->set_keep_alive(true);
        ASSERT_EQ(idle.back()->Get("/ds/123/zcsm.html")->status, 200);
    }
    // Eight that send a header line now and then and never end their headers.
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 8; ++i) {
        slow.push_back(std::make_unique<RawConnection>(port));
        slow.back()->send("GET /ds/123/zcsm.html HTTP/1.1\r\nHost: localhost\r\n");
    }
    std::atomic<bool> done = false;
    std::thread dribble([&] {
        while (!done) {
            for (auto& connection : slow) {
                connection->send("X-Slow: 1\r\n");
            }
            std::this_thread::sleep_for(200ms);
        }
    });
    std::this_thread::sleep_for(200ms);  // every slow connection has reached the server

    httplib::Client other(server_->baseUrl());
    const auto start = Clock::now();
    const auto reply = other.Get("/ds/123/cjwt.html");
    const double took = secondsSince(start);
    done = true;
    dribble.join();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_LT(took, 1.0);
}

TEST_F(Connections, AFormOfTooManyPartsIsRefusedUnread) {
    httplib::MultipartFormDataItems items = {{"type", "16", "", ""}};
    for (int i = 0; i < 1100; ++i) {
        items.push_back({"p" + std::to_string(i), "x", "", ""});
    }
    const auto reply = client_->Post("/tornivoApp/api/User.php", items);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 400);
    items.resize(1000);
    EXPECT_EQ(client_->Post("/tornivoApp/api/User.php", items)->status, 200) << "answered";
}

class ShortLimits : public LocalServer {
  protected:
    ShortLimits()
        : LocalServer(
              {.workers = 4, .headerTime = 1000ms, .headerBytes = 16 * 1024, .idleTime = 1000ms}) {}
};

TEST_F(ShortLimits, HeadersThatNeverEndAreCutOffByTimeOrSize) {
    RawConnection dribbler(server_->port());
    ASSERT_TRUE(dribbler.send("GET /ds/123/zcsm.html HTTP/1.1\r\nHost: localhost\r\n"));
    const auto start = Clock::now();
    bool closed = false;
    while (!closed && secondsSince(start) < 3) {
        dribbler.send("X-Slow: 1\r\n");
        closed = dribbler.readUntilClosed(0.1);
    }
    EXPECT_TRUE(closed) << "still open after 3 s though it kept sending";
    EXPECT_GT(secondsSince(start), 0.8);

    // Header lines each short enough, together past the limit, sent at once.
    RawConnection flood(server_->port());
    std::string headers = "GET /ds/123/zcsm.html HTTP/1.1\r\nHost: localhost\r\n";
    while (headers.size() < 20 * 1024) {
        headers += "X-Flood: " + std::string(500, 'a') + "\r\n";
    }
    flood.send(headers + "\r\n");
    std::string answer;
    EXPECT_TRUE(flood.readUntilClosed(2, &answer));
    EXPECT_FALSE(answer.starts_with("HTTP/1.1 200")) << answer.substr(0, 40);

    // Within the limits a request is answered as ever.
    answer.clear();
    RawConnection plain(server_->port());
    plain.send("GET /ds/123/zcsm.html HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(plain.readUntilClosed(2, &answer));
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer.substr(0, 40);
}

TEST_F(ShortLimits, AnIdleConnectionIsClosedAfterTheIdleTime) {
    RawConnection silent(server_->port());
    auto start = Clock::now();
    EXPECT_TRUE(silent.readUntilClosed(3));
    EXPECT_GT(secondsSince(start), 0.8);

    RawConnection kept(server_->port());
    kept.send("GET /ds/123/zcsm.html HTTP/1.1\r\nHost: localhost\r\n\r\n");
    start = Clock::now();
    std::string answer;
    EXPECT_TRUE(kept.readUntilClosed(3, &answer));
    EXPECT_GT(secondsSince(start), 0.8) << "kept alive a while";
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer.substr(0, 40);
}

}  // namespace
}  // namespace devserver_test
