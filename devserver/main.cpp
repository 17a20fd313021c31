// tornivo-devserver: the app's embedded default server, for development, demos and the
// end-to-end tests. It answers the app's operations from its own SQLite data, seeded with demo
// data on first start; SMS codes are "sent" by writing them to its log.
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "devserver/Server.h"
#include "platform/core/Settings.h"

namespace {

// Asked for (--help), the usage goes to standard output and the run succeeds; after a wrong
// argument, to standard error with status 2.
int usage(bool asked = false) {
    std::fprintf(asked ? stdout : stderr,
                 "usage: tornivo-devserver [--host ADDR] [--port N] [--data DIR] [--log FILE]\n"
                 "                         [--fast-password-hashing] [--file-rate KB]\n"
                 "                         [--sign-in-wait S] [--storage-quota MB]\n"
                 "  --port 0 takes any free port; the address is printed once listening.\n"
                 "  --data DIR keeps the data (default ./tornivo-devdata); --log FILE the log,\n"
                 "  where SMS codes appear (default DIR/devserver.log).\n"
                 "  --fast-password-hashing: the cheapest password hashes (tests only).\n"
                 "  --file-rate KB serves stored files at KB kilobytes a second, to watch\n"
                 "  downloads go.\n"
                 "  --sign-in-wait S: after 5 wrong passwords for an account from one address,\n"
                 "  that address waits S seconds (default 60), twice as long after each further\n"
                 "  one, at most 15 minutes.\n"
                 "  --storage-quota MB: what each user may keep of uploads and shared programs\n"
                 "  (default 1024).\n");
    return asked ? 0 : 2;
}

// A whole decimal number from `least` to `most`, or nothing.
std::optional<long> wholeNumber(const std::string& text, long least, long most) {
    char* end = nullptr;
    const long number = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || number < least || number > most) {
        return std::nullopt;
    }
    return number;
}

}  // namespace

int main(int argc, char** argv) {
    devserver::ServerOptions options;
    options.port = 8080;
    options.dataDir = "tornivo-devdata";
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--help" || flag == "-h") {
            return usage(true);
        }
        if (flag == "--fast-password-hashing") {
            options.passwordHashing = devserver::PasswordHashing::Fast;
            continue;
        }
        if (i + 1 >= argc) {
            return usage();
        }
        const std::string value = argv[++i];
        if (flag == "--port") {
            const auto number = wholeNumber(value, 0, 65535);
            if (!number) {
                return usage();
            }
            options.port = static_cast<int>(*number);
        } else if (flag == "--host") {
            options.host = value;
        } else if (flag == "--data") {
            options.dataDir = value;
        } else if (flag == "--log") {
            options.logFile = value;
        } else if (flag == "--file-rate") {
            const auto kilobytes = wholeNumber(value, 1, 1'000'000);
            if (!kilobytes) {
                return usage();
            }
            options.fileBytesPerSecond = static_cast<std::size_t>(*kilobytes) * 1024;
        } else if (flag == "--sign-in-wait") {
            const auto seconds = wholeNumber(value, 1, 15 * 60);
            if (!seconds) {
                return usage();
            }
            options.bounds.firstWait = static_cast<double>(*seconds);
        } else if (flag == "--storage-quota") {
            const auto megabytes = wholeNumber(value, 1, 1'000'000'000);
            if (!megabytes) {
                return usage();
            }
            options.bounds.storageQuota = static_cast<std::int64_t>(*megabytes) * 1024 * 1024;
        } else {
            return usage();
        }
    }
    if (options.logFile.empty()) {
        options.logFile = options.dataDir / "devserver.log";
    }
    // The key the QQ sign-in stand-in signs its tokens with: the app's own QQ key setting.
    options.qqTokenKey = core::Settings::shared().get("share.qq.appKey");

    // Each connection takes a descriptor: as many as the system allows, so that the bound on
    // connections is the server's own.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }

    // Signals are taken by one thread of their own, which stops the server.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    std::string error;
    auto server = devserver::Server::create(options, devserver::Router::builtIn(), error);
    if (!server) {
        std::fprintf(stderr, "tornivo-devserver: %s\n", error.c_str());
        return 1;
    }
    std::thread stopper([&server, &signals] {
        int signal = 0;
        sigwait(&signals, &signal);
        server->stop();
    });

    std::printf("tornivo-devserver listening on %s\n", server->baseUrl().c_str());
    std::printf("tornivo-devserver data in %s; SMS codes appear in %s and here\n",
                options.dataDir.c_str(), options.logFile.c_str());
    if (options.qqTokenKey.empty()) {
        std::printf("tornivo-devserver: no QQ key (setting share.qq.appKey): QQ sign-in refused\n");
    }
    std::fflush(stdout);
    server->run();

    kill(getpid(), SIGTERM);  // wakes the signal thread when the server ended on its own
    stopper.join();
    return 0;
}
