// The download engine against bare libcurl: one 256 MB movie on loopback from the local server
// (tornivo-devserver's own file serving, in this process), target at least 0.95 of the bare
// transfer's throughput, as the median over turns that each download the file once on each side.
// Both sides ask for "bytes=0-", write every byte to a new file in the same folder with write(2)
// and close it inside the timed window; the engine also goes through the main run loop, its write
// queue, the record, the archive and the completion report. The process's peak memory over a
// download is shown for a 32 MB and the 256 MB file: it must not grow with the file; and over an
// endless reply that announces no length, which the engine cuts at its bound (set to 512 MiB here;
// 2 GiB by default). The ratio must hold on an idle machine and with `--load` (one busy thread per
// core competing for the processor).
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/AppContext.h"
#include "bench/LoopbackServer.h"
#include "bench/Memory.h"
#include "bench/Run.h"
#include "devserver/Router.h"
#include "devserver/Server.h"
#include "platform/core/Paths.h"
#include "platform/core/PlatformContext.h"
#include "platform/core/RunLoop.h"
#include "video/download/DownloadManager.h"

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = double;

// The movies' sizes and the endless reply's bound. A short run's are a sixteenth, in the same
// proportions: writing and moving the full ones took most of a short run under the sanitizers.
std::size_t bigBytes() {
    return bench_support::sized<std::size_t>(256u << 20, 16u << 20);
}
std::size_t smallBytes() {
    return bench_support::sized<std::size_t>(32u << 20, 2u << 20);
}
std::int64_t endlessBound() {
    return bench_support::sized<std::int64_t>(std::int64_t{512} << 20, std::int64_t{32} << 20);
}
constexpr double kTarget = 0.95;

Seconds since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// ---- the local server with two movies of random bytes

struct World {
    std::filesystem::path root;
    std::unique_ptr<devserver::Server> server;
    std::thread thread;
    std::string bigUrl;
    std::string smallUrl;

    World() {
        char pattern[] = "/tmp/tornivo-bench-download-XXXXXX";
        if (!::mkdtemp(pattern)) {
            throw std::runtime_error("no temporary folder");
        }
        root = pattern;
        devserver::ServerOptions options;
        options.dataDir = root / "data";
        options.echo = false;
        options.passwordHashing = devserver::PasswordHashing::Fast;
        std::string error;
        server = devserver::Server::create(options, devserver::Router::builtIn(), error);
        if (!server) {
            throw std::runtime_error("the local server did not start: " + error);
        }
        thread = std::thread([this] { server->run(); });
        server->waitUntilRunning(10);
        writeMovie(options.dataDir / "files" / "bench" / "big.mp4", bigBytes());
        writeMovie(options.dataDir / "files" / "bench" / "small.mp4", smallBytes());
        bigUrl = server->baseUrl() + "/files/bench/big.mp4";
        smallUrl = server->baseUrl() + "/files/bench/small.mp4";
        core::Paths::setHome(root / "home");
    }
    ~World() {
        server->stop();
        thread.join();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    static void writeMovie(const std::filesystem::path& path, std::size_t size) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        std::string block(1 << 20, '\0');
        std::uint64_t x = 0x9E3779B97F4A7C15ull + size;
        for (std::size_t written = 0; written < size; written += block.size()) {
            for (auto& byte : block) {
                x ^= x << 13;
                x ^= x >> 7;
                x ^= x << 17;
                byte = static_cast<char>(x);
            }
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }
};

World& world() {
    static World instance;
    return instance;
}

// A movie that never ends: a 200 with no length, streamed until the client goes.
class EndlessServer {
  public:
    EndlessServer()
        : loopback_([](httplib::Server& server) {
              server.Get("/endless.mp4", [](const httplib::Request&, httplib::Response& res) {
                  res.set_chunked_content_provider(
                      "video/mp4",
                      [block = std::string(256 << 10, 'x')](size_t, httplib::DataSink& sink) {
                          return sink.write(block.data(), block.size());
                      });
              });
          }) {}
    std::string url() const { return loopback_.url("/endless.mp4"); }

  private:
    bench_support::LoopbackServer loopback_;
};

std::uintmax_t sizeOf(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

// ---- the two sides

// From download() to DownloadState::Completed; the file is gone before and checked after.
struct Memory {
    long beforeKiB = -1;  // resident at the start
    long peakKiB = -1;    // the peak over the download (-1: the peak could not be reset)
};

Seconds engineDownload(const std::string& url, std::size_t expected, bool& ok,
                       Memory* memory = nullptr, std::optional<DownloadState>* endState = nullptr) {
    auto& engine = DownloadManager::sharedInstance();
    auto& loop = core::RunLoop::main();
    engine.deleteFile(url);
    if (!loop.runUntilIdle(10)) {  // the deletion's leftovers
        throw std::runtime_error("the run loop did not settle after a deletion");
    }
    const bool peakReset = memory && bench_support::resetPeak();
    const long before = bench_support::statusKiB("VmRSS");
    std::optional<DownloadState> end;  // told on this loop
    const auto start = Clock::now();
    engine.download(url, "1", core::Json("1"), "bench", "", {}, [&end](DownloadState state) {
        if (state == DownloadState::Completed || state == DownloadState::Failed) {
            end = state;
        }
    });
    loop.runUntil([&end] { return end.has_value(); }, 300);
    const Seconds t = since(start);
    if (memory) {
        memory->beforeKiB = before;
        memory->peakKiB = peakReset ? bench_support::statusKiB("VmHWM") : -1;
    }
    ok =
        end == DownloadState::Completed && sizeOf(*DownloadManager::cacheFilePath(url)) == expected;
    if (endState) {
        *endState = end;
    }
    return t;
}

size_t writeToFile(char* data, size_t size, size_t count, void* user) {
    const int fd = *static_cast<int*>(user);
    size_t left = size * count;
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n <= 0) {
            return 0;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    return size * count;
}

// One easy transfer of the same range into a file beside the engine's.
Seconds bareDownload(const std::string& url, std::size_t expected, bool& ok) {
    const auto path = DownloadManager::cacheDirectory() / "bare.mp4";
    DownloadManager::createCacheDirectory();
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    CURL* easy = curl_easy_init();
    curl_slist* headers = curl_slist_append(nullptr, "Range: bytes=0-");
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Tornivo");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, writeToFile);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &fd);
    const auto start = Clock::now();
    const CURLcode code = curl_easy_perform(easy);
    // The file closed inside the window, as the engine closes its own before it reports.
    ::close(fd);
    const Seconds t = since(start);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
    ok = code == CURLE_OK && (status == 206 || status == 200) && sizeOf(path) == expected;
    std::filesystem::remove(path);
    return t;
}

// ---- turns

std::vector<Seconds> engineTimes;
std::vector<Seconds> bareTimes;
std::vector<double> turnRatios;  // bare time over engine time, per turn: the throughput ratio

Seconds median(std::vector<Seconds> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A turn downloads the big movie once on each side, each side first in every other turn.
void DownloadBig_EngineVsBareLibcurl(benchmark::State& state) {
    const std::string url = world().bigUrl;
    const std::size_t size = bigBytes();
    bool engineFirst = true;
    for (auto _ : state) {
        bool engineOk = false;
        bool bareOk = false;
        Seconds engine = 0;
        Seconds bare = 0;
        if (engineFirst) {
            engine = engineDownload(url, size, engineOk);
            bare = bareDownload(url, size, bareOk);
        } else {
            bare = bareDownload(url, size, bareOk);
            engine = engineDownload(url, size, engineOk);
        }
        engineFirst = !engineFirst;
        if (!engineOk || !bareOk) {
            state.SkipWithError("a download failed");
            break;
        }
        engineTimes.push_back(engine);
        bareTimes.push_back(bare);
        turnRatios.push_back(bare / engine);
        state.SetIterationTime(engine + bare);
    }
    state.counters["engine_MBps"] = size / 1048576.0 / median(engineTimes);
    state.counters["bare_MBps"] = size / 1048576.0 / median(bareTimes);
}

}  // namespace

int main(int argc, char** argv) {
    const bench_support::Run run(argc, argv);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const core::PlatformContext platform;
    const AppContext app;
    world();
    // Warm the page cache and the connections once on each side.
    bool ok = false;
    engineDownload(world().smallUrl, smallBytes(), ok);
    bareDownload(world().smallUrl, smallBytes(), ok);

    benchmark::Initialize(&argc, argv);
    const std::string name =
        "Download" + std::to_string(bigBytes() >> 20) + "MB_EngineVsBareLibcurl";
    benchmark::RegisterBenchmark(name.c_str(), DownloadBig_EngineVsBareLibcurl)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(bench_support::iterations(25));
    const bool allRan = bench_support::runBenchmarks();
    benchmark::Shutdown();

    Memory small;
    Memory big;
    bool smallOk = false;
    bool bigOk = false;
    engineDownload(world().smallUrl, smallBytes(), smallOk, &small);
    engineDownload(world().bigUrl, bigBytes(), bigOk, &big);
    // The endless reply, cut at the bound: the engine fails it and keeps none of its bytes.
    Memory endless;
    std::optional<DownloadState> endlessState;
    bool unused = false;
    {
        const EndlessServer endlessServer;
        DownloadManager::sharedInstance().setUnannouncedLengthLimit(endlessBound());
        engineDownload(endlessServer.url(), 0, unused, &endless, &endlessState);
        DownloadManager::sharedInstance().setUnannouncedLengthLimit(
            DownloadManager::kDefaultUnannouncedLengthLimit);
    }
    const bool endlessCut = endlessState == DownloadState::Failed;

    const Seconds engine = median(engineTimes);
    const Seconds bare = median(bareTimes);
    // The headline pairs each engine download with the bare one next to it: whatever else the
    // machine does at a moment falls on both.
    const double ratio = median(turnRatios);
    std::vector<double> turns = turnRatios;
    std::sort(turns.begin(), turns.end());
    const std::size_t bigMB = bigBytes() >> 20;
    const std::size_t smallMB = smallBytes() >> 20;
    std::printf("\n%zu turns of %zu MB; medians: engine %.1f MB/s, bare libcurl %.1f MB/s\n",
                engineTimes.size(), bigMB, bigBytes() / 1048576.0 / engine,
                bigBytes() / 1048576.0 / bare);
    std::printf("throughput ratio, median of the turns: %.3f (target >= %.2f) %s", ratio, kTarget,
                bench_support::verdict(ratio >= kTarget));
    if (!turns.empty()) {
        std::printf("   middle half of the turns %.2f-%.2f", turns[turns.size() / 4],
                    turns[turns.size() * 3 / 4]);
    }
    std::printf("\n");
    std::printf(
        "\nresident memory of this process (the server's included), at the start and at the peak "
        "of a download:\n  %zu MB file: %ld KiB -> %ld KiB\n  %zu MB file: %ld KiB -> %ld KiB%s\n",
        smallMB, small.beforeKiB, small.peakKiB, bigMB, big.beforeKiB, big.peakKiB,
        smallOk && bigOk ? "" : " (a download failed)");
    const long bigGrowth = big.peakKiB - small.peakKiB;
    std::printf("  the %zu MB file's peak over the %zu MB file's: %ld KiB (target <= 8192) %s\n",
                bigMB, smallMB, bigGrowth,
                bench_support::verdict(small.peakKiB >= 0 && bigGrowth <= 8192));
    const long endlessGrowth = endless.peakKiB - endless.beforeKiB;
    std::printf(
        "  endless reply of no length, cut at %lld MiB: %ld KiB -> %ld KiB, %ld KiB above the "
        "start "
        "(target < 200 MiB) %s; %s\n",
        static_cast<long long>(endlessBound() >> 20), endless.beforeKiB, endless.peakKiB,
        endlessGrowth, bench_support::verdict(endless.peakKiB >= 0 && endlessGrowth < (200 << 10)),
        endlessCut ? "cut and failed" : "NOT CUT");
    DownloadManager::sharedInstance().reset();
    return bench_support::exitStatus(allRan);
}
