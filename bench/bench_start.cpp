// The app's start to its first screen: `tornivo` started on a warm home, from its launch until it
// answers a command sent at once (it reads commands once its first screen is printed), against the
// same program started with FFmpeg's libraries loaded beside it (LD_PRELOAD), as every start
// loaded them while the media library linked them. Measured in turns, each side first in every
// other one. Target: the start at most 0.6 of the start with FFmpeg, and FFmpeg not mapped at the
// first screen. Also shown: the resident memory at the first screen on each side.
// `--app PATH` measures another build of the program (an older one: its start with and without
// the preloaded libraries should then be alike).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench/Run.h"

extern "C" {
#include <libavcodec/version_major.h>
#include <libavformat/version_major.h>
#include <libavutil/version.h>
#include <libswresample/version_major.h>
#include <libswscale/version_major.h>
}

extern char** environ;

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
    int input[2];
    int output[2];
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    std::vector<std::string> variables;
    std::string sanitizerOptions;
    for (char** e = environ; *e; ++e) {
        const std::string_view variable = *e;
        if (variable.starts_with("ASAN_OPTIONS=")) {
            sanitizerOptions = variable.substr(13);
        } else if (!variable.starts_with("LD_PRELOAD=")) {
            variables.emplace_back(variable);
        }
    }
    if (preloadFfmpeg) {
        variables.push_back("LD_PRELOAD=" + ffmpegLibraries());
        // In the sanitized build the sanitizer's runtime then comes after them, which it allows
        // only when told.
        sanitizerOptions += ":verify_asan_link_order=0";
    }
    if (!sanitizerOptions.empty()) {
        variables.push_back("ASAN_OPTIONS=" + sanitizerOptions);
    }
    std::vector<char*> envp;
    for (auto& v : variables) {
        envp.push_back(v.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> args = {
        app, "--home", home.string(), "--server", "http://127.0.0.1:9", "--manual-clock"};
    std::vector<char*> argp;
    for (auto& a : args) {
        argp.push_back(a.data());
    }
    argp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);

    const auto start = Clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    close(output[1]);
    std::optional<Start> result;
    if (spawned == 0) {
        const std::string line = std::string(kSync) + "\n";
        [[maybe_unused]] const ssize_t sent = write(input[1], line.data(), line.size());
        std::string out;
        char buffer[4096];
        pollfd readable{output[0], POLLIN, 0};
        while (out.find(kSync) == std::string::npos && poll(&readable, 1, 30'000) > 0) {
            const ssize_t n = read(output[0], buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            out.append(buffer, static_cast<size_t>(n));
        }
        if (out.find(kSync) != std::string::npos) {
            result = Start{std::chrono::duration<double>(Clock::now() - start).count(),
                           statusKiB(pid, "VmRSS"), mapsFfmpeg(pid)};
        } else {
            std::fprintf(stderr, "the app did not answer; it printed:\n%s\n", out.c_str());
        }
    }
    close(input[1]);  // the app quits at the end of its input
    if (spawned == 0) {
        char buffer[4096];
        while (read(output[0], buffer, sizeof buffer) > 0) {
        }
        int status = 0;
        waitpid(pid, &status, 0);
    }
    close(output[0]);
    return result;
}

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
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
    const double ratio = median(ratios);
    std::printf("%s, %zu turns; medians:\n", app.c_str(), ratios.size());
    std::printf("  start to the first screen %.1f ms, %.1f MB resident%s\n", median(plain) * 1e3,
                median(plainKiB) / 1024, mapped ? " (FFmpeg MAPPED)" : ", FFmpeg not mapped");
    std::printf("  with FFmpeg loaded beside it %.1f ms, %.1f MB resident\n",
                median(preloaded) * 1e3, median(preloadedKiB) / 1024);
    std::printf("start over the start with FFmpeg, median of the turns: %.3f (target <= %.2f) %s\n",
                ratio, kTarget, bench_support::verdict(ratio <= kTarget && !mapped));
    return 0;
}
