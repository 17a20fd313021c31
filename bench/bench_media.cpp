// Opening a video on loopback until the player reports "ready to play", against libavformat's
// own avformat_open_input + avformat_find_stream_info on the same address (median time, target
// 1.5). The player's side also pays for its reader thread, the hand-over to the main run loop
// and the status observer; both sides read the same 10-second (short run: 1) 640x360 H.264/AAC
// demo movie from a cpp-httplib server that honours byte ranges.
//
// The player decodes nothing, so an MP4's index is all it waits for: it skips the decoding of
// first frames that avformat_find_stream_info does. A second figure, without target, sets it
// against avformat_open_input alone, which shows what the reader thread and the hand-over cost.
#include <benchmark/benchmark.h>
#include <httplib.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/DemoMovieBytes.h"
#include "bench/LoopbackServer.h"
#include "bench/Run.h"
#include "platform/core/PlatformContext.h"
#include "platform/core/RunLoop.h"
#include "platform/media/Player.h"

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = double;

// The loopback server, up for the whole run.
class Server {
  public:
    Server()
        : movie_(bench_support::demoMovieBytes("media")),
          loopback_([this](httplib::Server& server) {
              server.Get("/movie.mp4", [this](const httplib::Request&, httplib::Response& res) {
                  res.set_content(movie_, "video/mp4");  // httplib answers ranges itself
              });
          }) {}
    std::string url() const { return loopback_.url("/movie.mp4"); }

  private:
    std::string movie_;
    bench_support::LoopbackServer loopback_;
};

Server& server() {
    static Server instance;
    return instance;
}

Seconds since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The player: from making the item to its status observer hearing "ready to play" on the main
// loop. Tearing it down is not counted (nor is closing the input on the other side).
Seconds playerReady(const std::string& url, bool& ok) {
    auto& loop = core::RunLoop::main();
    const auto start = Clock::now();
    auto item = media::PlayerItem::create(url);
    bool told = false;
    auto token =
        item->addObserver(media::PlayerItemKey::Status, [&](media::PlayerItem&) { told = true; });
    auto player = std::make_unique<media::Player>(item);
    loop.runUntil([&] { return told; }, 10);
    const Seconds took = since(start);
    ok = item->status() == media::PlayerItemStatus::ReadyToPlay && item->duration() &&
         *item->duration() > bench_support::demoMovieSeconds() - 0.1;
    player.reset();
    item.reset();
    return took;
}

// libavformat alone: with its stream information, or only the header.
Seconds bareOpen(const std::string& url, bool withStreamInfo, bool& ok) {
    const auto start = Clock::now();
    AVFormatContext* input = nullptr;
    ok = avformat_open_input(&input, url.c_str(), nullptr, nullptr) == 0 &&
         (!withStreamInfo || avformat_find_stream_info(input, nullptr) >= 0);
    const Seconds took = since(start);
    ok = ok && input->duration > (bench_support::demoMovieSeconds() - 0.1) * AV_TIME_BASE;
    avformat_close_input(&input);
    return took;
}

struct Samples {
    std::vector<Seconds> player;
    std::vector<Seconds> bare;        // open + find_stream_info
    std::vector<Seconds> headerOnly;  // open
};
Samples opens;

Seconds median(std::vector<Seconds> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Turns of one open on each side, the player first in every other turn, so that whatever else
// the machine does at a moment falls on all of them.
void OpenUntilReady_PlayerVsLibavformat(benchmark::State& state) {
    const std::string url = server().url();
    bool playerFirst = true;
    for (auto _ : state) {
        bool okPlayer = false;
        bool okBare = false;
        bool okHeader = false;
        Seconds p = 0;
        Seconds b = 0;
        Seconds h = 0;
        if (playerFirst) {
            p = playerReady(url, okPlayer);
            b = bareOpen(url, true, okBare);
            h = bareOpen(url, false, okHeader);
        } else {
            b = bareOpen(url, true, okBare);
            h = bareOpen(url, false, okHeader);
            p = playerReady(url, okPlayer);
        }
        playerFirst = !playerFirst;
        if (!okPlayer || !okBare || !okHeader) {
            state.SkipWithError("an open failed");
            break;
        }
        opens.player.push_back(p);
        opens.bare.push_back(b);
        opens.headerOnly.push_back(h);
        state.SetIterationTime(p + b + h);
    }
    const Seconds p = median(opens.player);
    const Seconds b = median(opens.bare);
    state.counters["player_us"] = p * 1e6;
    state.counters["libavformat_us"] = b * 1e6;
    state.counters["ratio"] = b > 0 ? p / b : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bench_support::Run run(argc, argv);
    const core::PlatformContext platform;
    avformat_network_init();
    server();
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("OpenUntilReady_PlayerVsLibavformat",
                                 OpenUntilReady_PlayerVsLibavformat)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(bench_support::minTime(4.0));
    const bool allRan = bench_support::runBenchmarks();
    benchmark::Shutdown();
    const Seconds p = median(opens.player);
    const Seconds b = median(opens.bare);
    const Seconds h = median(opens.headerOnly);
    const double ratio = b > 0 ? p / b : 0;
    std::printf("\nMedians of %zu turns:\n", opens.player.size());
    std::printf("%-44s player %7.1f us   libavformat %7.1f us   ratio %.3f (target <= 1.50) %s\n",
                "open until ready vs open + find_stream_info:", p * 1e6, b * 1e6, ratio,
                bench_support::verdict(ratio <= 1.5));
    std::printf("For information, no target:\n");
    std::printf("%-44s player %7.1f us   libavformat %7.1f us   ratio %.3f\n",
                "open until ready vs avformat_open_input:", p * 1e6, h * 1e6, h > 0 ? p / h : 0);
    return bench_support::exitStatus(allRan);
}
