// tornivo: the app in a terminal. It launches the app as the phone's application loop would,
// prints the screen as text and takes the driver's commands from the terminal or a script.
#include <unistd.h>

#include <any>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/AppContext.h"
#include "app/AppDelegate.h"
#include "host/OpenScreen.h"
#include "net/RequestHelper.h"
#include "platform/core/Clock.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Paths.h"
#include "platform/core/PlatformContext.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Settings.h"
#include "platform/driver/Driver.h"
#include "platform/driver/Script.h"
#include "platform/media/AudioSession.h"
#include "platform/media/SystemVolume.h"
#include "platform/services/Output.h"
#include "platform/services/Share.h"
#include "platform/ui/Application.h"

namespace {

// The QQ account of the person at the terminal.
constexpr const char* kTerminalQQOpenId = "5D0E3A9C71B24F68A0C4E2B7D19F3A60";

// Asked for (--help), the usage goes to standard output and the run succeeds; after a wrong
// argument, to standard error with status 2.
int usage(bool asked = false) {
    std::fprintf(asked ? stdout : stderr,
                 "usage: tornivo [--home DIR] [--server URL] [--script FILE] "
                 "[--settle-limit SECONDS] [--manual-clock]\n"
                 "  Prints the app's screen as text and reads commands (`help` lists them) from\n"
                 "  the terminal, or from FILE with --script.\n");
    return asked ? 0 : 2;
}

// Commands from standard input, read through a source of the main loop. A command runs to its
// end inside the source's callback (the driver runs the loop itself while it lets time pass), and
// the loop does not call the source again until that callback has returned: each command's output
// is complete before the next command is read, whether the input is typed or piped, and replies
// and timers go on while the terminal waits.
class Console {
  public:
    explicit Console(driver::Driver& driver) : driver_(driver) {}

    int run() {
        auto& loop = core::RunLoop::main();
        source_ = core::ScopedSource(
            loop.watch(STDIN_FILENO, core::RunLoop::Readable, [this](unsigned) { readInput(); }));
        loop.run();
        return 0;
    }

  private:
    void readInput() {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            return;
        }
        if (n > 0) {
            pending_.append(buffer, static_cast<size_t>(n));
        } else {
            ended_ = true;
        }
        for (size_t end; !quit_ && (end = pending_.find('\n')) != std::string::npos;) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            execute(line);
        }
        if (ended_ && !quit_ && !pending_.empty()) {
            execute(std::exchange(pending_, {}));
        }
        if (ended_ || quit_) {
            source_.remove();
            core::RunLoop::main().stop();
        }
    }

    void execute(std::string line) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line[0] == '#') {
            return;
        }
        const driver::Result result = driver_.execute(line);
        if (!result.ok) {
            std::cout << "failed: " << result.message << "\n";
        } else if (!result.message.empty()) {
            std::cout << result.message << "\n";
        }
        quit_ = driver_.quitRequested();
        if (!quit_) {
            std::cout << driver_.screen();
        }
        std::cout << std::flush;
    }

    driver::Driver& driver_;
    core::ScopedSource source_;
    std::string pending_;  // read but not yet a whole line
    bool ended_ = false;
    bool quit_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    // The platform's services, for the whole run: made first, ended last.
    core::PlatformContext platform;
    std::string script;
    driver::Driver::Options options;
    bool manualClock = false;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--help" || flag == "-h") {
            return usage(true);
        }
        if (flag == "--manual-clock") {
            // For tests: app time moves only in `wait` and in the settle before a command, so a
            // script runs as fast as its work and the same every time.
            manualClock = true;
            continue;
        }
        if (i + 1 >= argc) {
            return usage();
        }
        const std::string value = argv[++i];
        if (flag == "--home") {
            core::Paths::setHome(value);
        } else if (flag == "--server") {
            core::Settings::shared().set("server", value);
        } else if (flag == "--script") {
            script = value;
        } else if (flag == "--settle-limit") {
            // How long each command waits at most for the app to settle.
            char* end = nullptr;
            options.settleLimit = std::strtod(value.c_str(), &end);
            if (end == value.c_str() || *end != '\0' || !(options.settleLimit >= 0) ||
                options.settleLimit > driver::Driver::kMaximumWait) {
                return usage();
            }
        } else {
            return usage();
        }
    }

    // The home first: the server setting may come from its settings.json.
    std::optional<std::string> problem = core::Paths::homeProblem();
    if (!problem) {
        problem = RequestServerProblem();
    }
    if (problem) {
        std::fprintf(stderr, "tornivo: %s\n", problem->c_str());
        return 1;
    }

    if (manualClock) {
        core::Clock::setShared(std::make_shared<core::ManualClock>(core::SystemClock().wallTime()));
    }
    // The person at the terminal has a QQ account: QQ sign-ins succeed with it until `qq cancel`
    // or `qq fail` says otherwise (its avatar's address is on the app's server).
    svc::Share::shared().setLoginAnswer(
        "qq", svc::Share::LoginAnswer::success(
                  {kTerminalQQOpenId, "QQ车友", RequestServerAddress() + "/files/qq-avatar.png"}));
    // The app's own services, for the whole run.
    auto app = std::make_unique<AppContext>();
    auto& application = ui::Application::shared();
    application.setDelegate(ui::make<AppDelegate>());
    application.launch();

    // What the phone itself shows outside the app: its volume indicator, where the sound goes.
    auto& center = core::NotificationCenter::defaultCenter();
    const auto volumeShown = center.addObserver(
        media::kSystemVolumeDidChangeNotification, [](const core::Notification& n) {
            if (const auto* volume = std::any_cast<double>(&n.object)) {
                svc::print("volume " + std::to_string(std::lround(*volume * 100)) + "%");
            }
        });
    const auto soundRouted = center.addObserver(
        media::kAudioSessionRouteChangeNotification, [](const core::Notification& n) {
            if (const auto* change = std::any_cast<media::RouteChange>(&n.object)) {
                svc::print(std::string("sound: ") + media::outputName(change->current));
            }
        });

    driver::Driver driver(options);
    addOpenCommand(driver);
    (void)driver.settle();  // the launch's transitions
    int status = 0;
    if (!script.empty()) {
        const auto outcome = driver::Script::runFile(driver, script, &std::cout);
        if (outcome.status != 0) {
            std::cerr << outcome.summary() << "\n";
        }
        status = outcome.status;
    } else {
        std::cout << driver.screen() << std::flush;
        status = Console(driver).run();
    }
    // The screens go while the clock, the run loop and the services they use still exist (a
    // player lets go of its movie through them); the platform's services go last.
    application.reset();
    app.reset();
    return status;
}
