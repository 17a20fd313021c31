// The app's start to its first screen: `tornivo` started on a warm home, from its launch until it
// answers a command sent at once (it reads commands once its first screen is printed), against the
// same program started with FFmpeg's libraries loaded beside it (LD_PRELOAD), as every start
// loaded them while the media library linked them. Measured in turns, each side first in every
// other one. Target: the start at most 0.6 of the start with FFmpeg, and FFmpeg not mapped at the
// first screen. Also shown: the resident memory at the first screen on each side.
// `--app PATH` measures another build of the program (an older one: its start with and without
// the preloaded libraries should then be alike).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench/Run.h"
#include "support/ChildProcess.h"

extern "C" {
#include <libavcodec/version_major.h>
#include <libavformat/version_major.h>
#include <libavutil/version.h>
#include <libswresample/version_major.h>
#include <libswscale/version_major.h>
}

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kTarget = 0.6;
constexpr const char* kSync = "sync-1";

// FFmpeg's libraries as the media library linked them, by soname.
std::string ffmpegLibraries() {
    return "libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR) + ":libavcodec.so." +
           std::to_string(LIBAVCODEC_VERSION_MAJOR) + ":libswscale.so." +
           std::to_string(LIBSWSCALE_VERSION_MAJOR) + ":libswresample.so." +
           std::to_string(LIBSWRESAMPLE_VERSION_MAJOR) + ":libavutil.so." +
           std::to_string(LIBAVUTIL_VERSION_MAJOR);
}

struct Start {
    double seconds = 0;
    long residentKiB = -1;
    bool ffmpegMapped = false;
};

long statusKiB(pid_t pid, const char* field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    const std::string prefix = std::string(field) + ":";
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(prefix)) {
            return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
        }
    }
    return -1;
}

bool mapsFfmpeg(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.find("/libavcodec.") != std::string::npos ||
            line.find("/libavformat.") != std::string::npos ||
            line.find("/libavutil.") != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Starts the app, sends it a command at once and waits for its answer; then ends it. Nothing
// when it did not answer.
std::optional<Start> startOnce(const std::string& app, const std::filesystem::path& home,
                               bool preloadFfmpeg) {
    std::map<std::string, std::string> environment = {{"LD_PRELOAD", ""}};
    if (preloadFfmpeg) {
        environment["LD_PRELOAD"] = ffmpegLibraries();
        // In the sanitized build the sanitizer's runtime then comes after them, which it allows
        // only when told.
        const char* options = std::getenv("ASAN_OPTIONS");
        environment["ASAN_OPTIONS"] =
            std::string(options ? options : "") + ":verify_asan_link_order=0";
    }
    const auto start = Clock::now();
    testing_support::ChildProcess process(
        {app, "--home", home.string(), "--server", "http://127.0.0.1:9", "--manual-clock"},
        environment);
    if (!process.started() || !process.writeLine(kSync) ||
        !process.waitForOutput(
            [](const std::string& out) { return out.find(kSync) != std::string::npos; }, 30)) {
        std::fprintf(stderr, "the app did not answer; it printed:\n%s\n", process.output().c_str());
        return std::nullopt;
    }
    const Start result{std::chrono::duration<double>(Clock::now() - start).count(),
                       statusKiB(process.pid(), "VmRSS"), mapsFfmpeg(process.pid())};
    process.closeInput();  // the app quits at the end of its input
    process.wait(30);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    const bench_support::Run run(argc, argv);
    std::string app = TORNIVO_APP_BINARY;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--app=", 6) == 0) {
            app = argv[i] + 6;
        } else {
            std::fprintf(stderr, "usage: %s [--load[=N]] [--short] [--app=PATH]\n", argv[0]);
            return 2;
        }
    }
    char pattern[] = "/tmp/tornivo-bench-start-XXXXXX";
    if (!mkdtemp(pattern)) {
        return 1;
    }
    const std::filesystem::path home = pattern;
    // The first start makes the home; the measured ones start on it.
    const bool warmed = startOnce(app, home, false) && startOnce(app, home, true);
    std::vector<double> plain;
    std::vector<double> preloaded;
    std::vector<double> ratios;
    std::vector<double> plainKiB;
    std::vector<double> preloadedKiB;
    bool mapped = false;
    bool ok = warmed;
    const int turns = bench_support::turns(20);
    for (int turn = 0; ok && turn < turns; ++turn) {
        std::optional<Start> a;
        std::optional<Start> b;
        if (turn % 2 == 0) {
            a = startOnce(app, home, false);
            b = startOnce(app, home, true);
        } else {
            b = startOnce(app, home, true);
            a = startOnce(app, home, false);
        }
        ok = a && b;
        if (ok) {
            plain.push_back(a->seconds);
            preloaded.push_back(b->seconds);
            ratios.push_back(a->seconds / b->seconds);
            plainKiB.push_back(static_cast<double>(a->residentKiB));
            preloadedKiB.push_back(static_cast<double>(b->residentKiB));
            mapped = mapped || a->ffmpegMapped;
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    if (!ok) {
        std::fprintf(stderr, "a start failed\n");
        return 1;
    }
    const double ratio = bench_support::median(ratios);
    std::printf("%s, %zu turns; medians:\n", app.c_str(), ratios.size());
    std::printf("  start to the first screen %.1f ms, %.1f MB resident%s\n",
                bench_support::median(plain) * 1e3, bench_support::median(plainKiB) / 1024,
                mapped ? " (FFmpeg MAPPED)" : ", FFmpeg not mapped");
    std::printf("  with FFmpeg loaded beside it %.1f ms, %.1f MB resident\n",
                bench_support::median(preloaded) * 1e3, bench_support::median(preloadedKiB) / 1024);
    std::printf("start over the start with FFmpeg, median of the turns: %.3f (target <= %.2f) %s\n",
                ratio, kTarget, bench_support::verdict(ratio <= kTarget && !mapped));
    return bench_support::exitStatus(true);
}
