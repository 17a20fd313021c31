// HttpClient against bare libcurl on a loopback cpp-httplib server: one form POST at a time
// (target 1.10) and 200 POSTs at once (total time, target 1.15). Both sides send the same request
// with the same options and decode the same JSON reply; the client's side also goes through the
// main run loop (curl's sockets as its sources), its time-out timer, its header and content-type
// checks and the delivery of its completion. In a burst both keep to 8 connections; the bare
// multi is handed all 200 requests at once, and curl tries each one waiting for a connection
// again whenever a transfer ends, while the client hands curl only as many as it may connect to
// and keeps the others itself: its burst costs less than the bare one.
//
// Each figure is the median of paired ratios: a pair is one request (or burst) of each side, the
// one right after the other, each side first in every other pair, and its ratio the client's time
// over the bare side's. Whatever else the machine does at a moment falls on both sides of a pair.
//
// Where the threads run is fixed, alike for both sides: the main thread, which sends both sides'
// requests, and the server's threads share one processor. Each side's connections are served by
// server threads of their own for the whole run, and left to the kernel, those threads land
// beside the requesting thread, on a core that has to wake up first or on one busy with other
// work, each side differently: that moved a round trip by more than the client costs (one POST
// measured 1.11 and 1.30 in two runs under --load; pinned, 1.00 to 1.06 in every run, idle or
// loaded). On one processor every round trip is the same hand-over between threads, and a ratio
// is the difference in the work each side has the machine do.
//
// The ratios must hold on an idle machine and under --load (a busy thread per core).
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/LoopbackServer.h"
#include "bench/Run.h"
#include "platform/core/Json.h"
#include "platform/core/PlatformContext.h"
#include "platform/core/RunLoop.h"
#include "platform/net/HttpClient.h"

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = double;

const std::string kPath = "/tornivoApp/api/Article.php";
const std::string kReply =
    R"({"code":200,"msg":"OK","data":{"articles":[{"artId":"1","artTitle":"Threading a 45 steel shaft"}]}})";
const net::FormFields kFields = {{"type", "10"},
                                 {"uId", "1024"},
                                 {"timeFlg", "2026-05-01 10:20:30:456"},
                                 {"offset", "0"},
                                 {"access_code", "f3a9c2d1"}};
const std::vector<std::string> kAccepted = {"application/json", "text/json", "text/javascript",
                                            "text/html"};
constexpr long kConnectionsPerHost = 8;  // HttpClient's default, given to the bare multi too
constexpr int kBurst = 200;

// ---- placement

// Runs the calling thread, and the threads it starts from then on, on the last processor this
// program may use; returns that processor.
int runOnOneProcessor() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) {
        throw std::runtime_error("cannot read the processors this program may use");
    }
    int last = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        last = CPU_ISSET(cpu, &set) ? cpu : last;
    }
    CPU_ZERO(&set);
    CPU_SET(last, &set);
    if (sched_setaffinity(0, sizeof set, &set) != 0) {
        throw std::runtime_error("cannot place the main thread");
    }
    return last;
}

// The loopback server, up for the whole run.
class Server {
  public:
    Server()
        : loopback_(
              [](httplib::Server& server) {
                  server.Post(kPath, [](const httplib::Request&, httplib::Response& res) {
                      res.set_content(kReply, "application/json");
                  });
              },
              16) {}
    std::string url() const { return loopback_.url(kPath); }

  private:
    bench_support::LoopbackServer loopback_;
};

Server& server() {
    static Server instance;
    return instance;
}

// ---- HttpClient

net::Request clientRequest(const std::string& url) {
    net::Request request = net::Request::formPost(url, kFields);
    request.timeout = 15;
    request.acceptedContentTypes = kAccepted;
    request.decodeJson = true;
    return request;
}

// ---- bare libcurl: the options HttpClient sets, nothing else.

struct Bare {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string body;
    std::string reply;

    Bare() {
        easy = curl_easy_init();
        headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
        headers = curl_slist_append(headers, "Expect:");
    }
    Bare(const Bare&) = delete;
    Bare& operator=(const Bare&) = delete;
    ~Bare() {
        curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }
    // Sets up the next POST: the same form encoding and options as the client's.
    void prepare(const std::string& url) {
        body = net::encodeForm(kFields);
        reply.clear();
        curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_USERAGENT, "Tornivo");
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &reply);
        curl_easy_setopt(
            easy, CURLOPT_WRITEFUNCTION, +[](char* d, size_t s, size_t n, void* u) {
                static_cast<std::string*>(u)->append(d, s * n);
                return s * n;
            });
    }
    bool succeeded() const {
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        return status == 200 && reply == kReply;
    }
};

// ---- the measurements

Seconds since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One POST through the client, from send() to the completion on the main loop.
Seconds clientPost(net::HttpClient& client, const std::string& url, bool& ok) {
    auto& loop = core::RunLoop::main();
    bool done = false;
    const auto start = Clock::now();
    client.send(clientRequest(url), [&](net::Result result) {
        ok = result.ok() && result.response.json["code"] == 200;
        done = true;
    });
    loop.runUntil([&] { return done; }, 10);
    return since(start);
}

// The same POST on a bare easy handle, with the same JSON decoding of the reply.
Seconds barePost(Bare& bare, const std::string& url, bool& ok) {
    const auto start = Clock::now();
    bare.prepare(url);
    const CURLcode code = curl_easy_perform(bare.easy);
    ok = code == CURLE_OK && bare.succeeded() && core::parseJson(bare.reply);
    return since(start);
}

Seconds clientBurst(net::HttpClient& client, const std::string& url, bool& ok) {
    auto& loop = core::RunLoop::main();
    int done = 0;
    int succeeded = 0;
    const auto start = Clock::now();
    for (int i = 0; i < kBurst; ++i) {
        client.send(clientRequest(url), [&](net::Result result) {
            succeeded += result.ok() ? 1 : 0;
            ++done;
        });
    }
    loop.runUntil([&] { return done == kBurst; }, 30);
    ok = succeeded == kBurst;
    return since(start);
}

// 200 POSTs on a bare multi handle with the client's connection limit; the easy handles are
// made once and reused, as the client reuses its own.
struct BareMulti {
    CURLM* multi = curl_multi_init();
    std::vector<Bare> handles = std::vector<Bare>(kBurst);

    BareMulti() { curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, kConnectionsPerHost); }
    ~BareMulti() {
        handles.clear();
        curl_multi_cleanup(multi);
    }

    Seconds burst(const std::string& url, bool& ok) {
        int succeeded = 0;
        const auto start = Clock::now();
        for (auto& bare : handles) {
            bare.prepare(url);
            curl_multi_add_handle(multi, bare.easy);
        }
        int running = kBurst;
        while (running > 0) {
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                if (message->msg != CURLMSG_DONE) {
                    continue;
                }
                CURL* easy = message->easy_handle;
                const bool success = message->data.result == CURLE_OK;
                curl_multi_remove_handle(multi, easy);
                Bare* bare = nullptr;
                curl_easy_getinfo(easy, CURLINFO_PRIVATE, &bare);
                succeeded += success && bare->succeeded() && core::parseJson(bare->reply) ? 1 : 0;
            }
            if (running > 0) {
                curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
            }
        }
        ok = succeeded == kBurst;
        return since(start);
    }
};

// ---- pairs: one measurement of each side, the one right after the other

struct Pairs {
    std::vector<Seconds> client;
    std::vector<Seconds> bare;
    std::vector<double> ratios;  // each pair's client time over its bare time
};
Pairs posts;
Pairs bursts;

// Measures a pair per iteration, each side first in every other pair.
template <typename ClientRun, typename BareRun>
void paired(benchmark::State& state, Pairs& pairs, ClientRun clientRun, BareRun bareRun) {
    bool clientFirst = true;
    for (auto _ : state) {
        bool clientOk = false;
        bool bareOk = false;
        Seconds c = 0;
        Seconds b = 0;
        if (clientFirst) {
            c = clientRun(clientOk);
            b = bareRun(bareOk);
        } else {
            b = bareRun(bareOk);
            c = clientRun(clientOk);
        }
        clientFirst = !clientFirst;
        if (!clientOk || !bareOk) {
            state.SkipWithError("a request failed");
            break;
        }
        pairs.client.push_back(c);
        pairs.bare.push_back(b);
        pairs.ratios.push_back(c / b);
        state.SetIterationTime(c + b);
    }
    state.counters["client_us"] = bench_support::median(pairs.client) * 1e6;
    state.counters["bare_us"] = bench_support::median(pairs.bare) * 1e6;
    state.counters["ratio"] = bench_support::median(pairs.ratios);
}

void FormPost_OneAtATime(benchmark::State& state) {
    const std::string url = server().url();
    net::HttpClient client;
    Bare bare;
    paired(
        state, posts, [&](bool& ok) { return clientPost(client, url, ok); },
        [&](bool& ok) { return barePost(bare, url, ok); });
}

void Burst200_ClientVsBareMulti(benchmark::State& state) {
    const std::string url = server().url();
    net::HttpClient client;
    BareMulti bare;
    paired(
        state, bursts, [&](bool& ok) { return clientBurst(client, url, ok); },
        [&](bool& ok) { return bare.burst(url, ok); });
}

void printRatio(const char* what, const Pairs& pairs, double target, double scale,
                const char* unit) {
    const double ratio = bench_support::median(pairs.ratios);
    std::printf("%-32s HttpClient %8.1f %s   bare libcurl %8.1f %s   ratio %.3f", what,
                bench_support::median(pairs.client) * scale, unit,
                bench_support::median(pairs.bare) * scale, unit, ratio);
    std::printf(" (target <= %.2f) %s", target, bench_support::verdict(ratio <= target));
    // How much the machine moved the figures: the middle half of the pairs' ratios.
    std::vector<double> sorted = pairs.ratios;
    std::sort(sorted.begin(), sorted.end());
    if (!sorted.empty()) {
        std::printf("   pairs %.2f-%.2f", sorted[sorted.size() / 4], sorted[sorted.size() * 3 / 4]);
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    const bench_support::Run run(argc, argv);  // its busy threads, if any, run anywhere
    const int processor = runOnOneProcessor();
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const core::PlatformContext platform;
    server();
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("FormPost_OneAtATime", FormPost_OneAtATime)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(bench_support::minTime(6.0));
    benchmark::RegisterBenchmark("Burst200_ClientVsBareMulti", Burst200_ClientVsBareMulti)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(bench_support::minTime(6.0));
    const bool allRan = bench_support::runBenchmarks();
    benchmark::Shutdown();
    std::printf(
        "\nMedians of %zu pairs of POSTs and %zu pairs of bursts, the main thread and the "
        "server on processor %d:\n",
        posts.ratios.size(), bursts.ratios.size(), processor);
    printRatio("form POST, one at a time:", posts, 1.10, 1e6, "us");
    printRatio("200 form POSTs at once (total):", bursts, 1.15, 1e3, "ms");
    return bench_support::exitStatus(allRan);
}
