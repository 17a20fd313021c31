// The local server's serving (tornivo-devserver's own, in this process, with its default
// bounds), beside itself at rest:
//
// 1. Requests answered per second and the 99th percentile of a normal request (a fixed page on
//    kept-alive connections, 8 clients asking one after another) while 2,000 idle connections
//    are open, beside the same with none. The idle ones come from 40 loopback addresses, within
//    the bound of one address, and each window is shorter than the idle time, so they stay
//    open. Targets: at least 0.8 of the requests a second, at most 2 times the 99th percentile,
//    as the median over turns that measure both sides.
// 2. The resident size during 32 concurrent uploads of 64 MB each (a movie to the video upload,
//    by a signed-in user), as the peak above the size at rest (VmHWM after resetting it).
//    Target: under 256 MB above idle, for 2 GB received.
//
// 3. A hostile crowd, each beside the same probe with no crowd: a new client from an address of its
//    own fetches a stored file and makes an API call, again and again. (a) 64 connections send
//    wrong passwords from rotating addresses, with the sign-in bounds lifted so that every try
//    reaches a password hash (the standard cost: 64 MB each); (b) 128 connections from 2
//    addresses each send a form field of 15.9 MiB and then a byte every 3 s. Targets: the
//    slowest probe within 1 s, and the resident size under 300 MB above rest (VmHWM).
//
// Each must hold on an idle machine and with `--load` (one busy thread per core).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/Memory.h"
#include "bench/Run.h"
#include "devserver/Router.h"
#include "devserver/Server.h"
#include "platform/core/Json.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kClients = 8;
constexpr int kIdleConnections = 2000;
constexpr int kIdleAddresses = 40;
// A short run measures one turn of short windows and two smaller uploads at once: the same
// paths, each once.
double windowSeconds() {
    return bench_support::sized(1.5, 0.1);
}
constexpr int kTurns = 7;
constexpr double kThroughputTarget = 0.8;
constexpr double kP99Target = 2.0;

int uploads() {
    return bench_support::sized(32, 2);
}
std::size_t uploadBytes() {
    return bench_support::sized<std::size_t>(64u << 20, 8u << 20);
}
constexpr double kUploadTargetMiB = 256;

constexpr double kProbeTargetSeconds = 1.0;
constexpr double kCrowdTargetMiB = 300;
double crowdSeconds() {
    return bench_support::sized(6.0, 0.5);
}
int floodConnections() {
    return bench_support::sized(64, 4);
}
int heldBodies() {
    return bench_support::sized(128, 4);
}
std::size_t heldFieldBytes() {
    return bench_support::sized<std::size_t>(15'900u << 10, 1u << 20);
}
constexpr auto kProbeEvery = std::chrono::milliseconds(100);
constexpr auto kDribbleEvery = std::chrono::seconds(3);

// A plain TCP connection to 127.0.0.1, from another loopback address when one is given.
class Connection {
  public:
    Connection(int port, const std::string& from = "")
        : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        if (!from.empty()) {
            sockaddr_in local{};
            local.sin_family = AF_INET;
            inet_pton(AF_INET, from.c_str(), &local.sin_addr);
            ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
        }
        const int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            throw std::runtime_error("cannot connect");
        }
    }
    ~Connection() { ::close(fd_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool send(const char* data, std::size_t size) {
        while (size > 0) {
            const ssize_t n = ::send(fd_, data, size, MSG_NOSIGNAL);
            if (n <= 0) {
                return false;
            }
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }
    bool send(const std::string& text) { return send(text.data(), text.size()); }

    // One reply: its status and body; status 0 when the connection ended first.
    int readReply(std::string* body = nullptr) {
        for (;;) {
            const auto head = buffer_.find("\r\n\r\n");
            if (head != std::string::npos) {
                const auto at = buffer_.find("Content-Length: ");
                const std::size_t length =
                    at != std::string::npos && at < head ? std::stoul(buffer_.substr(at + 16)) : 0;
                if (buffer_.size() >= head + 4 + length) {
                    const int status = std::atoi(buffer_.c_str() + 9);
                    if (body) {
                        *body = buffer_.substr(head + 4, length);
                    }
                    buffer_.erase(0, head + 4 + length);
                    return status;
                }
            }
            char chunk[16 * 1024];
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n <= 0) {
                return 0;
            }
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

  private:
    int fd_;
    std::string buffer_;
};

// A local server on a temporary data folder of its own, removed with it.
struct World {
    std::filesystem::path root;
    std::unique_ptr<devserver::Server> server;

    explicit World(devserver::ServerOptions options = {
                       .passwordHashing = devserver::PasswordHashing::Fast}) {
        char pattern[] = "/tmp/tornivo-bench-serving-XXXXXX";
        if (!::mkdtemp(pattern)) {
            throw std::runtime_error("no temporary folder");
        }
        root = pattern;
        options.dataDir = root / "data";
        options.echo = false;
        std::string error;
        server = devserver::Server::create(options, devserver::Router::builtIn(), error);
        if (!server) {
            throw std::runtime_error("the local server did not start: " + error);
        }
    }
    ~World() {
        server.reset();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

// Waits until the server holds at least (or at most) `count` connections.
void awaitConnections(const devserver::Server& server, unsigned count, bool atLeast) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (atLeast ? server.openConnections() < count : server.openConnections() > count) {
        if (Clock::now() > deadline) {
            throw std::runtime_error("the server did not reach " + std::to_string(count) +
                                     " connections");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

struct Window {
    double perSecond = 0;
    double p99Ms = 0;
};

// kClients clients asking for a page one request after another for a window.
Window measure(int port) {
    const std::string request = "GET /ds/123/zcsm.html HTTP/1.1\r\nHost: bench\r\n\r\n";
    std::vector<std::vector<double>> latencies(kClients);
    std::atomic<bool> failed = false;
    std::vector<std::thread> clients;
    const auto end = Clock::now() + std::chrono::duration<double>(windowSeconds());
    for (int i = 0; i < kClients; ++i) {
        clients.emplace_back([&, i] {
            try {
                Connection connection(port);
                while (Clock::now() < end) {
                    const auto start = Clock::now();
                    if (!connection.send(request) || connection.readReply() != 200) {
                        failed = true;
                        return;
                    }
                    latencies[i].push_back(
                        std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                }
            } catch (const std::exception&) {
                failed = true;
            }
        });
    }
    for (auto& client : clients) {
        client.join();
    }
    if (failed) {
        throw std::runtime_error("a request failed");
    }
    std::vector<double> all;
    for (const auto& each : latencies) {
        all.insert(all.end(), each.begin(), each.end());
    }
    std::sort(all.begin(), all.end());
    return {static_cast<double>(all.size()) / windowSeconds(),
            all.empty() ? 0 : all[std::min(all.size() - 1, all.size() * 99 / 100)]};
}

Window measureWithIdle(const devserver::Server& server) {
    std::vector<std::unique_ptr<Connection>> idle;
    idle.reserve(kIdleConnections);
    for (int i = 0; i < kIdleConnections; ++i) {
        idle.push_back(std::make_unique<Connection>(
            server.port(), "127.0.0." + std::to_string(2 + i % kIdleAddresses)));
    }
    awaitConnections(server, kIdleConnections, true);
    const Window window = measure(server.port());
    if (server.openConnections() < kIdleConnections) {
        throw std::runtime_error("idle connections went during the window");
    }
    idle.clear();
    awaitConnections(server, 0, false);
    return window;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The demo account's access code and id.
std::pair<std::string, std::string> signIn(int port) {
    const std::string form = "type=2&uMark=13912345678&uPsd=tornivo123";
    Connection connection(port);
    connection.send(
        "POST /tornivoApp/api/Login.php HTTP/1.1\r\nHost: bench\r\nContent-Type: "
        "application/x-www-form-urlencoded\r\nContent-Length: " +
        std::to_string(form.size()) + "\r\n\r\n" + form);
    std::string body;
    if (connection.readReply(&body) != 200) {
        throw std::runtime_error("no sign-in");
    }
    const auto reply = core::parseJson(body).value_or(nullptr);
    if (!reply.is_object() || reply["code"] != 200) {
        throw std::runtime_error("sign-in refused: " + body);
    }
    const auto& data = reply["data"];
    return {data["accessCode"].get<std::string>(), data["userId"].get<std::string>()};
}

// One upload of a "movie" of uploadBytes() from a block sent again and again; whether it was
// answered.
bool upload(int port, const std::pair<std::string, std::string>& user, const std::string& block) {
    const std::string boundary = "benchfence";
    std::string fields;
    for (const auto& [name, value] : {std::pair<std::string, std::string>{"type", "1"},
                                      {"access_code", user.first},
                                      {"uId", user.second},
                                      {"vTitle", "bench"},
                                      {"vDescribe", "bench"},
                                      {"vIsuId", "1"}}) {
        fields += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name +
                  "\"\r\n\r\n" + value + "\r\n";
    }
    const std::string partHead = "--" + boundary +
                                 "\r\nContent-Disposition: form-data; name=\"video\"; "
                                 "filename=\"v.mp4\"\r\nContent-Type: video/mp4\r\n\r\n";
    const std::string tail = "\r\n--" + boundary + "--\r\n";
    const std::size_t bytes = uploadBytes();
    const std::size_t length = fields.size() + partHead.size() + bytes + tail.size();
    Connection connection(port);
    if (!connection.send("POST /tornivoApp/api/Video.php HTTP/1.1\r\nHost: bench\r\n"
                         "Content-Type: multipart/form-data; boundary=" +
                         boundary + "\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n" +
                         fields + partHead)) {
        return false;
    }
    for (std::size_t sent = 0; sent < bytes; sent += block.size()) {
        if (!connection.send(block.data(), std::min(block.size(), bytes - sent))) {
            return false;
        }
    }
    return connection.send(tail) && connection.readReply() == 200;
}

// The local server with the standard password cost and the sign-in bounds lifted: every wrong
// password reaches a hash.
struct HostileWorld : World {
    std::string file;  // a stored file's path

    HostileWorld()
        : World({.bounds = {.freeFailures = 1'000'000,
                            .accountGuessesPerHour = 1'000'000,
                            .addressGuessesPerHour = 1'000'000}}) {
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(root / "data" / "files")) {
            if (entry.is_regular_file() && entry.path().extension() == ".png") {
                file = "/files/" +
                       entry.path().lexically_relative(root / "data" / "files").generic_string();
                break;
            }
        }
    }
};

// A new client from its own address: a stored file, then an API call; its seconds.
double probeOnce(int port, const std::string& file) {
    const auto start = Clock::now();
    Connection connection(port, "127.0.1.250");
    const std::string api = "type=99";
    if (!connection.send("GET " + file + " HTTP/1.1\r\nHost: bench\r\n\r\n") ||
        connection.readReply() != 200 ||
        !connection.send("POST /tornivoApp/api/User.php HTTP/1.1\r\nHost: bench\r\n"
                         "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                         std::to_string(api.size()) + "\r\n\r\n" + api) ||
        connection.readReply() != 200) {
        throw std::runtime_error("a probe was not answered");
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Crowded {
    double slowestProbe = 0;  // seconds
    double aboveRestMiB = 0;
    int probes = 0;
};

// Probes for crowdSeconds() while `attack` runs on threads of its own until told to stop.
Crowded underAttack(HostileWorld& world,
                    const std::function<void(int, const std::atomic<bool>&)>& attacker,
                    int attackers) {
    const int port = world.server->port();
    bench_support::resetPeak();
    const long restKiB = bench_support::statusKiB("VmRSS");
    std::atomic<bool> stop = false;
    std::vector<std::thread> threads;
    for (int i = 0; i < attackers; ++i) {
        threads.emplace_back([&, i] {
            try {
                attacker(i, stop);
            } catch (const std::exception&) {
                // A connection the server refused or cut: that attacker is done.
            }
        });
    }
    Crowded result;
    const auto end = Clock::now() + std::chrono::duration<double>(crowdSeconds());
    while (Clock::now() < end) {
        result.slowestProbe = std::max(result.slowestProbe, probeOnce(port, world.file));
        ++result.probes;
        std::this_thread::sleep_for(kProbeEvery);
    }
    result.aboveRestMiB = static_cast<double>(bench_support::statusKiB("VmHWM") - restKiB) / 1024.0;
    stop = true;
    for (auto& thread : threads) {
        thread.join();
    }
    return result;
}

void passwordFlood(int port, int index, const std::atomic<bool>& stop) {
    const std::string form = "type=2&uMark=13912345678&uPsd=not-the-password";
    const std::string request =
        "POST /tornivoApp/api/Login.php HTTP/1.1\r\nHost: bench\r\nContent-Type: "
        "application/x-www-form-urlencoded\r\nContent-Length: " +
        std::to_string(form.size()) + "\r\n\r\n" + form;
    for (int round = 0; !stop; ++round) {
        const int address = (index * 7 + round) % 200;
        Connection connection(port, "127.0.2." + std::to_string(1 + address));
        if (!connection.send(request) || connection.readReply() == 0) {
            return;
        }
    }
}

void heldBody(int port, int index, const std::atomic<bool>& stop) {
    static const std::string block(1 << 20, 'a');
    const std::size_t field = heldFieldBytes();
    const std::string start = "type=99&a=";
    Connection connection(port, index % 2 == 0 ? "127.0.3.1" : "127.0.3.2");
    if (!connection.send("POST /tornivoApp/api/User.php HTTP/1.1\r\nHost: bench\r\n"
                         "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                         std::to_string(start.size() + field + 1000) + "\r\n\r\n" + start)) {
        return;
    }
    for (std::size_t sent = 0; sent < field && !stop; sent += block.size()) {
        if (!connection.send(block.data(), std::min(block.size(), field - sent))) {
            return;
        }
    }
    while (!stop) {
        if (!connection.send("a")) {
            return;
        }
        const auto next = Clock::now() + kDribbleEvery;
        while (!stop && Clock::now() < next) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bench_support::Run run(argc, argv);
    // Two thousand connections and their server's ends.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    World world;
    const devserver::Server& server = *world.server;
    measure(server.port());  // warm up

    std::vector<double> throughputRatios;
    std::vector<double> p99Ratios;
    std::vector<double> none;
    std::vector<double> idle;
    std::vector<double> noneP99;
    std::vector<double> idleP99;
    const int turns = bench_support::turns(kTurns);
    for (int turn = 0; turn < turns; ++turn) {
        Window plain;
        Window crowded;
        if (turn % 2 == 0) {
            plain = measure(server.port());
            crowded = measureWithIdle(server);
        } else {
            crowded = measureWithIdle(server);
            plain = measure(server.port());
        }
        none.push_back(plain.perSecond);
        idle.push_back(crowded.perSecond);
        noneP99.push_back(plain.p99Ms);
        idleP99.push_back(crowded.p99Ms);
        throughputRatios.push_back(crowded.perSecond / plain.perSecond);
        p99Ratios.push_back(crowded.p99Ms / plain.p99Ms);
    }
    const double throughput = median(throughputRatios);
    const double p99 = median(p99Ratios);
    std::printf("\n%d turns of %.1f s, %d clients asking for a page one request after another\n",
                turns, windowSeconds(), kClients);
    std::printf("  no idle connections:    %.0f requests/s, p99 %.2f ms (medians)\n", median(none),
                median(noneP99));
    std::printf("  %d idle connections: %.0f requests/s, p99 %.2f ms (medians)\n", kIdleConnections,
                median(idle), median(idleP99));
    std::printf("  requests/s ratio, median of the turns: %.3f (target >= %.2f) %s\n", throughput,
                kThroughputTarget, bench_support::verdict(throughput >= kThroughputTarget));
    std::printf("  p99 ratio, median of the turns: %.3f (target <= %.2f) %s\n", p99, kP99Target,
                bench_support::verdict(p99 <= kP99Target));

    const auto user = signIn(server.port());
    std::string block(1 << 20, '\0');
    std::uint64_t x = 0x9E3779B97F4A7C15ull;
    for (auto& byte : block) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        byte = static_cast<char>(x);
    }
    bench_support::resetPeak();
    const long idleKiB = bench_support::statusKiB("VmRSS");
    std::atomic<int> answered = 0;
    const auto start = Clock::now();
    std::vector<std::thread> uploaders;
    for (int i = 0; i < uploads(); ++i) {
        uploaders.emplace_back([&] {
            try {
                answered += upload(server.port(), user, block) ? 1 : 0;
            } catch (const std::exception&) {
            }
        });
    }
    for (auto& uploader : uploaders) {
        uploader.join();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double aboveMiB =
        static_cast<double>(bench_support::statusKiB("VmHWM") - idleKiB) / 1024.0;
    std::printf("\n%d concurrent uploads of %zu MB (%zu MB in all) in %.1f s, %d answered\n",
                uploads(), uploadBytes() >> 20, uploads() * (uploadBytes() >> 20), seconds,
                answered.load());
    std::printf("  resident size: %ld KiB at rest, peak %.1f MiB above it (target < %.0f MiB) %s\n",
                idleKiB, aboveMiB, kUploadTargetMiB,
                bench_support::verdict(answered == uploads() && aboveMiB < kUploadTargetMiB));

    world.server.reset();
    HostileWorld hostile;
    const int port = hostile.server->port();
    for (int i = 0; i < 3; ++i) {
        probeOnce(port, hostile.file);  // warm up
    }
    const Crowded quiet = underAttack(
        hostile, [](int, const std::atomic<bool>&) {}, 0);
    const Crowded flood = underAttack(
        hostile, [port](int i, const std::atomic<bool>& stop) { passwordFlood(port, i, stop); },
        floodConnections());
    const Crowded held = underAttack(
        hostile, [port](int i, const std::atomic<bool>& stop) { heldBody(port, i, stop); },
        heldBodies());
    std::printf("\na new client fetching a file and making an API call every %lld ms for %.1f s\n",
                static_cast<long long>(kProbeEvery.count()), crowdSeconds());
    std::printf("  no crowd:  slowest %.3f s of %d\n", quiet.slowestProbe, quiet.probes);
    const auto report = [](const char* name, const Crowded& crowded, const Crowded& base) {
        const bool holds =
            crowded.slowestProbe <= kProbeTargetSeconds && crowded.aboveRestMiB < kCrowdTargetMiB;
        std::printf(
            "  %s: slowest %.3f s of %d (%.1f times the quiet one; target <= %.1f s), "
            "peak %.1f MiB above rest (target < %.0f MiB) %s\n",
            name, crowded.slowestProbe, crowded.probes,
            crowded.slowestProbe / std::max(base.slowestProbe, 1e-6), kProbeTargetSeconds,
            crowded.aboveRestMiB, kCrowdTargetMiB, bench_support::verdict(holds));
    };
    char floodName[96];
    std::snprintf(floodName, sizeof floodName, "%d connections sending wrong passwords",
                  floodConnections());
    report(floodName, flood, quiet);
    char heldName[96];
    std::snprintf(heldName, sizeof heldName, "%d bodies of %zu KiB held from 2 addresses",
                  heldBodies(), heldFieldBytes() >> 10);
    report(heldName, held, quiet);
    // An upload the server did not answer is a break, not a missed target: even a short run fails.
    return bench_support::exitStatus(answered == uploads());
}
