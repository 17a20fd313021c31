// tornivo-devserver: the app's embedded default server, for development, demos and the
// end-to-end tests. It answers the app's operations from its own SQLite data, seeded with demo
// data on first start; SMS codes are "sent" by writing them to its log.
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "devserver/Server.h"
#include "platform/core/Settings.h"

namespace {

// A flag that sets a number of the options: its name, its bounds and where it goes.
struct NumberFlag {
    // Compared for exact equality with the whole argument, so a prefix or a "--name=value" form
    // never matches.
    const char* name;
    // Inclusive lower bound, checked by wholeNumber before `set` is called.
    long least;
    // Inclusive upper bound; every `most` here is at most 1'000'000'000, so each accepted number
    // fits the narrower type its setter casts to.
    long most;
    // Receives a number already within the bounds and converts its unit where needed, such as
    // kilobytes or mebibytes to bytes.
    std::function<void(devserver::ServerOptions&, long)> set;
};

// Built once, on the first call, as a function-local static and returned by reference; main
// searches it in order by name for every flag that takes a value.
const std::vector<NumberFlag>& numberFlags() {
    using Options = devserver::ServerOptions;
    // 1'048'576 bytes; for example --storage-quota 1024 stores 1'073'741'824 bytes.
    constexpr long kMiB = 1024 * 1024;
    static const std::vector<NumberFlag> flags = {
        {"--port", 0, 65535, [](Options& o, long n) { o.port = static_cast<int>(n); }},
        {"--file-rate", 1, 1'000'000,
         [](Options& o, long n) { o.fileBytesPerSecond = static_cast<std::size_t>(n) * 1024; }},
        {"--sign-in-wait", 1, 15 * 60,
         [](Options& o, long n) { o.bounds.firstWait = static_cast<double>(n); }},
        {"--account-guesses", 1, 1'000'000,
         [](Options& o, long n) { o.bounds.accountGuessesPerHour = static_cast<int>(n); }},
        {"--address-guesses", 1, 1'000'000,
         [](Options& o, long n) { o.bounds.addressGuessesPerHour = static_cast<int>(n); }},
        {"--texts-per-day", 1, 1'000'000,
         [](Options& o, long n) { o.bounds.textsPerDay = static_cast<int>(n); }},
        {"--storage-quota", 1, 1'000'000'000,
         [](Options& o, long n) { o.bounds.storageQuota = static_cast<std::int64_t>(n) * kMiB; }},
        {"--connections", 1, 1'000'000,
         [](Options& o, long n) { o.connections.connections = static_cast<unsigned>(n); }},
        {"--connections-per-address", 1, 1'000'000,
         [](Options& o, long n) {
             // A cast to unsigned cannot lose anything, since the flag is bounded to 1'000'000.
             o.connections.connectionsPerAddress = static_cast<unsigned>(n);
         }},
        {"--idle-time", 1, 3600,
         [](Options& o, long n) { o.connections.idleTime = std::chrono::seconds(n); }},
        {"--head-time", 1, 3600,
         [](Options& o, long n) { o.connections.headTime = std::chrono::seconds(n); }},
        {"--min-body-rate", 1, 1'000'000,
         [](Options& o, long n) {
             // Kilobytes to bytes: the default of 8 is 8192 bytes a second.
             o.connections.bodyBytesPerSecond = static_cast<std::size_t>(n) * 1024;
         }},
        {"--header-memory", 8, 1024,
         [](Options& o, long n) {
             // Bounded to 8..1024 KB, so the setting lies between 8192 and 1'048'576 bytes.
             o.connections.connectionMemory = static_cast<std::size_t>(n) * 1024;
         }},
        {"--form-size", 1, 1024,
         [](Options& o, long n) { o.connections.formBytes = static_cast<std::size_t>(n) * kMiB; }},
        {"--form-memory", 1, 1'000'000,
         [](Options& o, long n) { o.connections.formMemory = static_cast<std::size_t>(n) * kMiB; }},
        {"--form-memory-per-address", 1, 1'000'000,
         [](Options& o, long n) {
             // The cast comes before the multiplication, so the product is taken in std::size_t
             // rather than long; for example 32 gives 33'554'432 bytes.
             o.connections.formMemoryPerAddress = static_cast<std::size_t>(n) * kMiB;
         }},
        {"--upload-size", 1, 1'000'000,
         [](Options& o, long n) {
             o.connections.uploadBytes = static_cast<std::size_t>(n) * kMiB;
         }},
        {"--incoming", 1, 1'000'000'000,
         [](Options& o, long n) {
             // Taken in 64 bits: the bound of 1'000'000'000 MiB is about 1.05e15 bytes, far beyond
             // 32 bits.
             o.connections.incomingBytes = static_cast<std::uint64_t>(n) * kMiB;
         }},
        {"--disk-reserve", 0, 1'000'000'000,
         [](Options& o, long n) {
             // The only byte bound whose least is 0, so no reserve can be asked for.
             o.connections.diskReserve = static_cast<std::uint64_t>(n) * kMiB;
         }},
        {"--hash-threads", 1, 64,
         [](Options& o, long n) { o.connections.hashThreads = static_cast<std::size_t>(n); }},
        {"--hashes-per-address", 1, 1024,
         [](Options& o, long n) { o.connections.hashesPerAddress = static_cast<std::size_t>(n); }},
        {"--hashes-waiting", 0, 100'000,
         [](Options& o, long n) { o.connections.hashesWaiting = static_cast<std::size_t>(n); }},
    };
    // A reference to the static, valid for the whole run.
    return flags;
}

// Asked for (--help), the usage goes to standard output and the run succeeds; after a wrong
// argument, to standard error with status 2.
int usage(bool asked = false) {
    // One text for both cases; only the stream and the status differ.
    std::fprintf(
        asked ? stdout : stderr,
        "usage: tornivo-devserver [--host ADDR] [--port N] [--data DIR] [--log FILE]\n"
        "                         [--fast-password-hashing] [--file-rate KB] [BOUNDS]\n"
        "  --port 0 takes any free port; the address is printed once listening.\n"
        "  --data DIR keeps the data (default ./tornivo-devdata), which one server at a time\n"
        "  may use; --log FILE the log, where SMS codes appear (default DIR/devserver.log).\n"
        "  --fast-password-hashing: the cheapest password hashes (tests only).\n"
        "  --file-rate KB serves stored files at KB kilobytes a second, to watch\n"
        "  downloads go.\n"
        "Bounds (README's \"The local server\" says what each does; defaults in brackets):\n"
        "  --connections N [4096]  --connections-per-address N [64]  --idle-time S [5]\n"
        "  --head-time S [10]  --min-body-rate KB [8]  --header-memory KB [64]\n"
        "  --form-size MB [16]  --form-memory MB [128]  --form-memory-per-address MB [32]\n"
        "  --upload-size MB [64]  --incoming MB [4096]  --disk-reserve MB [64]\n"
        "  --hash-threads N [2]  --hashes-per-address N [2]  --hashes-waiting N [4]\n"
        "  --sign-in-wait S [60]  --account-guesses N [20]  --address-guesses N [30]\n"
        "  --texts-per-day N [500]  --storage-quota MB [1024]\n");
    // Status 2 marks a wrong command line, distinct from status 1, which main returns when the
    // server cannot be created.
    return asked ? 0 : 2;
}

// A whole decimal number from `least` to `most`, or nothing.
std::optional<long> wholeNumber(const std::string& text, long least, long most) {
    // strtol sets `end` to the first character it did not read.
    char* end = nullptr;
    // Out-of-range text clamps to LONG_MIN or LONG_MAX, which lie outside every flag's bounds and
    // are therefore refused.
    const long number = std::strtol(text.c_str(), &end, 10);
    // The empty test is needed because strtol on "" returns 0 with `end` at the terminator, which
    // would otherwise pass for any flag whose least is 0. Trailing characters such as "5k" leave
    // `*end` nonzero and are refused.
    if (text.empty() || *end != '\0' || number < least || number > most) {
        return std::nullopt;
    }
    return number;
}

}  // namespace

// Reads the flags into the options, raises the descriptor limit, blocks SIGINT and SIGTERM,
// creates and runs the server until a signal or the server itself ends it, then joins the signal
// thread.
int main(int argc, char** argv) {
    devserver::ServerOptions options;
    // The defaults are set before the loop, so any flag overrides them.
    options.port = 8080;
    options.dataDir = "tornivo-devdata";
    // Every flag except --help, -h and --fast-password-hashing takes the next argument as its
    // value.
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--help" || flag == "-h") {
            return usage(true);
        }
        // Takes no value, so the loop moves straight to the next argument.
        if (flag == "--fast-password-hashing") {
            options.passwordHashing = devserver::PasswordHashing::Fast;
            continue;
        }
        // A value-taking flag, or an unknown one, as the last argument is a usage error.
        if (i + 1 >= argc) {
            return usage();
        }
        // Advancing `i` here makes the value skipped by the loop.
        const std::string value = argv[++i];
        const auto& flags = numberFlags();
        const auto number = std::find_if(flags.begin(), flags.end(),
                                         [&](const NumberFlag& f) { return flag == f.name; });
        // A flag with bounds whose value is not a whole number within them ends the run with
        // status 2.
        if (number != flags.end()) {
            const auto parsed = wholeNumber(value, number->least, number->most);
            if (!parsed) {
                return usage();
            }
            number->set(options, *parsed);
        } else if (flag == "--host") {
            options.host = value;
        } else if (flag == "--data") {
            options.dataDir = value;
        } else if (flag == "--log") {
            options.logFile = value;
        } else {
            return usage();
        }
    }
    // Derived after the loop, so --data counts wherever it stands: "--data /tmp/d" gives
    // /tmp/d/devserver.log. An empty --log value also falls back to this default.
    if (options.logFile.empty()) {
        options.logFile = options.dataDir / "devserver.log";
    }
    // The key the QQ sign-in stand-in signs its tokens with: the app's own QQ key setting.
    options.qqTokenKey = core::Settings().get("share.qq.appKey");

    // Each connection takes a descriptor: as many as the system allows, so that the bound on
    // connections is the server's own.
    rlimit files{};
    // The soft limit is raised only when it is below the hard limit; a failed setrlimit is ignored
    // and the old limit stays.
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }

    // Signals are taken by one thread of their own, which stops the server.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Blocked before the server is created, so threads started afterwards inherit the mask and
    // only sigwait in the stopper receives these two signals.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    std::string error;
    // On failure the server is empty and `error` holds the reason, printed below with status 1.
    auto server = devserver::Server::create(options, devserver::Router::builtIn(), error);
    if (!server) {
        std::fprintf(stderr, "tornivo-devserver: %s\n", error.c_str());
        return 1;
    }
    // Captures `server` and `signals` by reference; this is sound because the thread is joined
    // before main returns.
    std::thread stopper([&server, &signals] {
        int signal = 0;
        // Blocks until SIGINT or SIGTERM is pending; which one arrived is not used.
        sigwait(&signals, &signal);
        server->stop();
    });

    // Printed after creation, so with --port 0 the URL shows the port actually taken.
    std::printf("tornivo-devserver listening on %s\n", server->baseUrl().c_str());
    std::printf("tornivo-devserver data in %s; SMS codes appear in %s and here\n",
                options.dataDir.c_str(), options.logFile.c_str());
    if (options.qqTokenKey.empty()) {
        std::printf("tornivo-devserver: no QQ key (setting share.qq.appKey): QQ sign-in refused\n");
    }
    // Flushed before run blocks, since stdout to a pipe is fully buffered and a process reading it
    // would otherwise see nothing.
    std::fflush(stdout);
    // Blocks until stop() is called from the stopper, or until the server ends on its own.
    server->run();

    kill(getpid(), SIGTERM);  // wakes the signal thread when the server ended on its own
    // Joined before `server` is destroyed, so the thread never calls stop() on a freed object.
    stopper.join();
    return 0;
}
