// HttpClient against bare libcurl on a loopback cpp-httplib server: one form POST at a time
// (median latency, target 1.10) and 200 POSTs at once (median total time, target 1.15). Both
// sides send the same request with the same options and decode the same JSON reply; the
// client's side also goes through the main run loop (curl's sockets as its sources), its
// time-out timer, its header and content-type checks and the delivery of its completion. A third
// figure, without target, pairs single POSTs one by one, so that neither side runs warm from the
// one before. The ratios must hold on an idle machine and on a loaded one (run it again while a
// parallel build of a copy of the tree runs).
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/LoopbackServer.h"
#include "bench/Run.h"
#include "platform/core/Json.h"
#include "platform/core/PlatformContext.h"
#include "platform/core/RunLoop.h"
#include "platform/net/HttpClient.h"

namespace {

using Clock = std::chrono::steady_clock;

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

net::Request clientRequest() {
    net::Request request = net::Request::formPost(server().url(), kFields);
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

using Seconds = double;

Seconds since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One POST through the client, from send() to the completion on the main loop.
Seconds clientPost(net::HttpClient& client, bool& ok) {
    auto& loop = core::RunLoop::main();
    bool done = false;
    const auto start = Clock::now();
    client.send(clientRequest(), [&](net::Result result) {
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

Seconds clientBurst(net::HttpClient& client, bool& ok) {
    auto& loop = core::RunLoop::main();
    int done = 0;
    int succeeded = 0;
    const auto start = Clock::now();
    for (int i = 0; i < kBurst; ++i) {
        client.send(clientRequest(), [&](net::Result result) {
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

// ---- results for the ratios: every pair of measurements, taken one right after the other

struct Samples {
    std::vector<Seconds> client;
    std::vector<Seconds> bare;
    // Per turn: the client's median over the bare side's median in the same turn.
    std::vector<double> turnRatios;
};
Samples posts;             // back to back
Samples postsAlternating;  // each POST of one side between two of the other
Samples bursts;

Seconds median(std::vector<Seconds> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs the two sides in turn, `run` requests (or bursts) of one side after another, each side
// first in every other turn, so that whatever else the machine does at a moment falls on both.
template <typename ClientRun, typename BareRun>
void paired(benchmark::State& state, Samples& samples, int run, ClientRun clientRun,
            BareRun bareRun) {
    auto runSide = [&](auto& side, std::vector<Seconds>& times, Seconds& total) {
        for (int i = 0; i < run; ++i) {
            bool ok = false;
            const Seconds t = side(ok);
            if (!ok) {
                return false;
            }
            times.push_back(t);
            total += t;
        }
        return true;
    };
    bool clientFirst = true;
    std::vector<Seconds> client;
    std::vector<Seconds> bare;
    for (auto _ : state) {
        Seconds total = 0;
        bool ok;
        client.clear();
        bare.clear();
        if (clientFirst) {
            ok = runSide(clientRun, client, total) && runSide(bareRun, bare, total);
        } else {
            ok = runSide(bareRun, bare, total) && runSide(clientRun, client, total);
        }
        clientFirst = !clientFirst;
        if (!ok) {
            state.SkipWithError("a request failed");
            break;
        }
        samples.client.insert(samples.client.end(), client.begin(), client.end());
        samples.bare.insert(samples.bare.end(), bare.begin(), bare.end());
        samples.turnRatios.push_back(median(client) / median(bare));
        state.SetIterationTime(total);
    }
    const Seconds c = median(samples.client);
    const Seconds b = median(samples.bare);
    state.counters["client_us"] = c * 1e6;
    state.counters["bare_us"] = b * 1e6;
    state.counters["ratio"] = b > 0 ? c / b : 0;
}

// POSTs one after another, the way a screen's requests follow each other: turns of 20.
void FormPost_BackToBack(benchmark::State& state) {
    net::HttpClient client;
    Bare bare;
    const std::string url = server().url();
    paired(
        state, posts, 20, [&](bool& ok) { return clientPost(client, ok); },
        [&](bool& ok) { return barePost(bare, url, ok); });
}

// Turns of one POST: each request of one side comes between two of the other's.
void FormPost_Alternating(benchmark::State& state) {
    net::HttpClient client;
    Bare bare;
    const std::string url = server().url();
    paired(
        state, postsAlternating, 1, [&](bool& ok) { return clientPost(client, ok); },
        [&](bool& ok) { return barePost(bare, url, ok); });
}

void Burst200_ClientVsBareMulti(benchmark::State& state) {
    net::HttpClient client;
    BareMulti bare;
    const std::string url = server().url();
    paired(
        state, bursts, 1, [&](bool& ok) { return clientBurst(client, ok); },
        [&](bool& ok) { return bare.burst(url, ok); });
}

void printRatio(const char* what, const Samples& samples, double target, double scale,
                const char* unit) {
    const Seconds c = median(samples.client);
    const Seconds b = median(samples.bare);
    const double ratio = b > 0 ? c / b : 0;
    std::printf("%-32s HttpClient %8.1f %s   bare libcurl %8.1f %s   ratio %.3f", what, c * scale,
                unit, b * scale, unit, ratio);
    if (target > 0) {
        std::printf(" (target <= %.2f) %s", target, bench_support::verdict(ratio <= target));
    }
    // How much the machine moved the figures: the middle half of the turns' own ratios.
    std::vector<double> turns = samples.turnRatios;
    std::sort(turns.begin(), turns.end());
    if (!turns.empty()) {
        std::printf("   turns %.2f-%.2f", turns[turns.size() / 4], turns[turns.size() * 3 / 4]);
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    const bench_support::Run run(argc, argv);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const core::PlatformContext platform;
    server();
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("FormPost_BackToBack", FormPost_BackToBack)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(bench_support::minTime(4.0));
    benchmark::RegisterBenchmark("FormPost_Alternating", FormPost_Alternating)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(bench_support::minTime(2.0));
    benchmark::RegisterBenchmark("Burst200_ClientVsBareMulti", Burst200_ClientVsBareMulti)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(bench_support::minTime(6.0));
    const bool allRan = bench_support::runBenchmarks();
    benchmark::Shutdown();
    std::printf(
        "\nMedians (%zu + %zu POSTs back to back, %zu alternating pairs, %zu burst pairs):\n",
        posts.client.size(), posts.bare.size(), postsAlternating.client.size(),
        bursts.client.size());
    printRatio("form POST, back to back:", posts, 1.10, 1e6, "us");
    printRatio("200 form POSTs at once (total):", bursts, 1.15, 1e3, "ms");
    std::printf("For information, no target:\n");
    printRatio("form POST, alternating:", postsAlternating, 0, 1e6, "us");
    return bench_support::exitStatus(allRan);
}
