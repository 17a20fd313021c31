// Connections that idle, dribble or pile up cost the server a connection each, never a thread:
// a normal request is answered while they are held, one address cannot take every connection,
// and what goes idle or grows too large is closed.
#include <atomic>
#include <chrono>
#include <functional>

#include "LocalServer.h"

namespace devserver_test {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Waits until the server holds at least (`atLeast`) or at most `count` connections; false when
// it does not within five seconds.
bool holds(const devserver::Server& server, unsigned count, bool atLeast = true) {
    const auto deadline = Clock::now() + 5s;
    while (atLeast ? server.openConnections() < count : server.openConnections() > count) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

using Connections = LocalServer;

TEST_F(Connections, AttackersHoldingConnectionsDoNotDelayANormalRequest) {
    struct Attack {
        const char* name;
        std::string opening;  // sent once
        std::string dribble;  // sent again and again, a tenth of a second apart
    };
    const Attack attacks[] = {
        {"silent", "", ""},
        {"idle after a request", "GET /ds/123/zcsm.html HTTP/1.1\r\nHost: x\r\n\r\n", ""},
        {"headers that never end", "GET /ds/123/zcsm.html HTTP/1.1\r\nHost: x\r\n",
         "X-Slow: 1\r\n"},
        {"a body a byte at a time",
         "POST /tornivoApp/api/User.php HTTP/1.1\r\nHost: x\r\nContent-Type: "
         "application/x-www-form-urlencoded\r\nContent-Length: 100000\r\n\r\ntype=",
         "a"},
    };
    // 50 of each kind, from eight addresses other than the normal client's.
    constexpr int kEach = 50;
    std::vector<std::pair<const Attack*, std::unique_ptr<RawConnection>>> held;
    for (const auto& attack : attacks) {
        for (int i = 0; i < kEach; ++i) {
            const std::string from = "127.0.0." + std::to_string(2 + held.size() % 8);
            auto connection = std::make_unique<RawConnection>(server_->port(), from);
            ASSERT_TRUE(connection->connected()) << attack.name;
            connection->send(attack.opening);
            held.emplace_back(&attack, std::move(connection));
        }
    }
    ASSERT_TRUE(holds(*server_, static_cast<unsigned>(held.size())));
    std::atomic<bool> done = false;
    std::thread dribble([&] {
        while (!done) {
            for (auto& [attack, connection] : held) {
                if (!attack->dribble.empty()) {
                    connection->send(attack->dribble);
                }
            }
            std::this_thread::sleep_for(100ms);
        }
    });

    // A generous bound: a server whose threads the attackers held took tens of seconds.
    const auto start = Clock::now();
    const auto page = get("/ds/123/cjwt.html");
    const auto form = post("User.php", {{"type", "99"}});
    const double took = secondsSince(start);
    const unsigned stillHeld = server_->openConnections();
    done = true;
    dribble.join();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(form["code"], 500) << "answered (an unknown type)";
    EXPECT_LT(took, 2.0);
    EXPECT_GE(stillHeld, held.size()) << "the attackers still held their connections";
}

TEST_F(Connections, AFormOfTooManyPartsIsRefused) {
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

TEST_F(SmallLimits, ConnectionsAreBoundedFromEachAddressAndInAll) {
    const std::string request = "GET /ds/123/zcsm.html HTTP/1.1\r\nHost: x\r\n\r\n";
    // One address past its bound is closed at once.
    {
        std::vector<std::unique_ptr<RawConnection>> held;
        for (int i = 0; i < 4; ++i) {
            held.push_back(std::make_unique<RawConnection>(server_->port(), "127.0.0.2"));
        }
        ASSERT_TRUE(holds(*server_, 4));
        RawConnection past(server_->port(), "127.0.0.2");
        std::string answer;
        EXPECT_TRUE(past.readUntilClosed(2, &answer));
        EXPECT_EQ(answer, "");
        RawConnection other(server_->port(), "127.0.0.3");
        other.send(request);
        EXPECT_EQ(statusOf(other.readReply(2)), 200) << "another address is served";
    }
    ASSERT_TRUE(holds(*server_, 0, false));

    // Past the bound in all, a connection waits until one goes.
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 12; ++i) {
        held.push_back(std::make_unique<RawConnection>(server_->port(),
                                                       "127.0.0." + std::to_string(2 + i / 4)));
    }
    ASSERT_TRUE(holds(*server_, 12));
    RawConnection past(server_->port(), "127.0.0.5");
    past.send(request);
    EXPECT_EQ(past.readReply(0.3), "") << "not served while the server is full";
    EXPECT_LE(server_->openConnections(), 12u);
    held.pop_back();
    EXPECT_EQ(statusOf(past.readReply(2)), 200);
}

TEST_F(SmallLimits, AnIdleConnectionIsClosedAfterTheIdleTime) {
    // One that never asks, and one kept alive after its request, idle side by side.
    RawConnection silent(server_->port());
    RawConnection kept(server_->port());
    kept.send("GET /ds/123/zcsm.html HTTP/1.1\r\nHost: localhost\r\n\r\n");
    const auto start = Clock::now();
    std::string answer;
    EXPECT_TRUE(kept.readUntilClosed(4, &answer));
    EXPECT_EQ(statusOf(answer), 200);
    EXPECT_TRUE(silent.readUntilClosed(4));
    EXPECT_GT(secondsSince(start), 0.8) << "kept a while";
}

TEST_F(SmallLimits, HeadersPastAConnectionsMemoryAreRefused) {
    // Header lines each short enough, together past the memory, sent at once.
    RawConnection flood(server_->port());
    std::string headers = "GET /ds/123/zcsm.html HTTP/1.1\r\nHost: localhost\r\n";
    while (headers.size() < 20 * 1024) {
        headers += "X-Flood: " + std::string(500, 'a') + "\r\n";
    }
    flood.send(headers + "\r\n");
    std::string answer;
    EXPECT_TRUE(flood.readUntilClosed(2, &answer));
    EXPECT_EQ(statusOf(answer), 431) << answer.substr(0, 40);

    // Within the memory a request is answered as ever.
    RawConnection plain(server_->port());
    plain.send("GET /ds/123/zcsm.html HTTP/1.1\r\nHost: localhost\r\n" + std::string("X-Some: ") +
               std::string(3000, 'a') + "\r\n\r\n");
    EXPECT_EQ(statusOf(plain.readReply(2)), 200);
}

}  // namespace
}  // namespace devserver_test
