// Memory against a hostile server, as the peak resident size above the size before (VmHWM after
// resetting it, /proc/self/status), each beside what the same work costs done the naive way:
//
// 1. A movie whose index never ends (an MP4 "stts" table of 268 million entries, sent for ever):
//    the player opens it until it gives up. Target: under 200 MiB above idle.
// 2. A page of 20 forum pictures, each a 4096 x 4096 PNG of 64 MiB in pixels and a few KB of file:
//    20 thumbnails of 100 x 100 points and the post detail's 20 body pictures (shown at most
//    325 points wide), through the image cache, beside the same 20 pictures decoded whole.
//    Target: under 200 MiB above idle for the page.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/LoopbackServer.h"
#include "bench/Memory.h"
#include "bench/Run.h"
#include "platform/core/Paths.h"
#include "platform/core/PlatformContext.h"
#include "platform/core/RunLoop.h"
#include "platform/media/Player.h"
#include "platform/services/ImageCache.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"

namespace {

constexpr double kTargetMiB = 200;

// The peak above the size at the start, in MiB, of `work`.
template <typename Work>
double peakAboveIdleMiB(Work work) {
    bench_support::resetPeak();
    const long idle = bench_support::statusKiB("VmRSS");
    work();
    return static_cast<double>(bench_support::statusKiB("VmHWM") - idle) / 1024;
}

std::string box(const char* type, std::uint32_t size) {
    std::string bytes;
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes += static_cast<char>((size >> shift) & 0xFF);
    }
    return bytes + type;
}

std::string endlessIndexHead() {
    constexpr std::uint32_t kHuge = 0x7FFF0000;
    return box("ftyp", 16) + "isom" + std::string("\0\0\2\0", 4) + box("moov", kHuge) +
           box("trak", kHuge - 8) + box("mdia", kHuge - 16) + box("minf", kHuge - 24) +
           box("stbl", kHuge - 32) + box("stts", kHuge - 40) + std::string("\0\0\0\0", 4) +
           std::string("\x0F\xFF\xFF\xF0", 4);
}

// The bomb's side. A short run's picture is a sixteenth of the pixels, still reduced for either
// way the page shows it: decoding the full one whole costs seconds under the sanitizers.
double bombSide() {
    return bench_support::sized(4096.0, 1024.0);
}

const std::string& bombPng() {
    static const std::string png = [] {
        const auto bytes =
            ui::Image::filled({bombSide(), bombSide()}, ui::Color::rgb(90, 120, 150))->pngData();
        return std::string(bytes.begin(), bytes.end());
    }();
    return png;
}

bench_support::LoopbackServer& server() {
    static bench_support::LoopbackServer server([](httplib::Server& s) {
        s.Get("/endless.mp4", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider(
                "video/mp4", [sent = false](size_t, httplib::DataSink& sink) mutable {
                    if (!sent) {
                        sent = true;
                        const auto head = endlessIndexHead();
                        return sink.write(head.data(), head.size());
                    }
                    static const std::string entries = [] {
                        std::string e;
                        for (int i = 0; i < 8192; ++i) {
                            e += std::string("\0\0\0\1\0\0\0\1", 8);
                        }
                        return e;
                    }();
                    return sink.write(entries.data(), entries.size());
                });
        });
        s.Get(R"(/bomb/\d+\.png)", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(bombPng(), "image/png");
        });
    });
    return server;
}

struct Results {
    double endlessStream = -1;
    std::string streamError;
    double pageWhole = -1;
    double pageShown = -1;
} results;

void EndlessMovieIndex(benchmark::State& state) {
    for (auto _ : state) {
        results.endlessStream = peakAboveIdleMiB([] {
            const auto item = media::PlayerItem::create(server().url("/endless.mp4"));
            media::Player player(item);
            core::RunLoop::main().runUntil(
                [&] { return item->status() == media::PlayerItemStatus::Failed; }, 120);
            results.streamError = item->error();
        });
    }
    state.counters["peak_MiB_above_idle"] = results.endlessStream;
}

// Loads the 20 pictures of page `page` as the forum shows them, or whole; holds them until done.
// A short run loads two, still at once.
int picturesOnAPage() {
    return bench_support::sized(20, 2);
}

double pagePeak(int page, bool whole) {
    const int pictures = picturesOnAPage();
    return peakAboveIdleMiB([page, whole, pictures] {
        auto& cache = svc::ImageCache::shared();
        std::vector<std::shared_ptr<ui::ImageView>> thumbnails;
        std::vector<std::shared_ptr<ui::Image>> body;
        int pending = 0;
        for (int i = 0; i < pictures; ++i) {
            const auto url = server().url("/bomb/" + std::to_string(page * 100 + i) + ".png");
            auto done = [&pending, &body](std::shared_ptr<ui::Image> image,
                                          svc::ImageCache::Source) {
                --pending;
                if (image) {
                    body.push_back(std::move(image));
                }
            };
            pending += 1;
            if (whole) {
                cache.downloadImage(url, done);
                continue;
            }
            thumbnails.push_back(ui::make<ui::ImageView>(ui::Rect{0, 0, 100, 100}));
            pending += 1;
            cache.setImage(
                thumbnails.back(), url, {},
                [&pending](std::shared_ptr<ui::Image>, svc::ImageCache::Source) { --pending; });
            cache.downloadImage(url, done, ui::Size{325, 0});
        }
        core::RunLoop::main().runUntil([&pending] { return pending == 0; }, 300);
    });
}

void PageOfTwentyBombPictures_WholeVsShown(benchmark::State& state) {
    int page = 0;
    for (auto _ : state) {
        svc::ImageCache::shared().clearMemory();
        results.pageWhole = pagePeak(++page, true);
        svc::ImageCache::shared().clearMemory();
        results.pageShown = pagePeak(++page, false);
    }
    state.counters["whole_MiB"] = results.pageWhole;
    state.counters["shown_MiB"] = results.pageShown;
}

const char* verdict(double mib) {
    return bench_support::verdict(mib >= 0 && mib < kTargetMiB);
}

}  // namespace

int main(int argc, char** argv) {
    const bench_support::Run run(argc, argv);
    const auto home = std::filesystem::temp_directory_path() /
                      ("tornivo-bench-hostile-home-" + std::to_string(::getpid()));
    core::Paths::setHome(home);
    const core::PlatformContext platform;
    bombPng();
    server();

    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("EndlessMovieIndex", EndlessMovieIndex)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PageOfTwentyBombPictures_WholeVsShown",
                                 PageOfTwentyBombPictures_WholeVsShown)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    const bool allRan = bench_support::runBenchmarks();
    benchmark::Shutdown();
    svc::ImageCache::shared().reset();
    std::filesystem::remove_all(home);

    std::printf("\nPeak resident memory above idle (target under %.0f MiB):\n", kTargetMiB);
    std::printf("  a movie with an endless index:    %7.1f MiB %s (%s)\n", results.endlessStream,
                verdict(results.endlessStream), results.streamError.c_str());
    std::printf(
        "  %d bomb pictures of %.0f x %.0f, as the page shows them: %7.1f MiB %s; decoded whole: "
        "%7.1f MiB (ratio %.1f)\n",
        picturesOnAPage(), bombSide(), bombSide(), results.pageShown, verdict(results.pageShown),
        results.pageWhole, results.pageShown > 0 ? results.pageWhole / results.pageShown : 0.0);
    return bench_support::exitStatus(allRan);
}
