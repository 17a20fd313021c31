// tornivo: the app in a terminal. It launches the app as the phone's application loop would,
// prints the screen as text and takes the driver's commands from the terminal or a script.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "app/AppDelegate.h"
#include "net/RequestHelper.h"
#include "platform/core/Paths.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Settings.h"
#include "platform/driver/Driver.h"
#include "platform/driver/Script.h"
#include "platform/ui/Application.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: tornivo [--home DIR] [--server URL] [--script FILE]\n");
    return 2;
}

// Reads commands on a thread of its own and runs each on the main loop, so replies and timers go
// on while the terminal waits.
int interactive(driver::Driver& driver) {
    auto& loop = core::RunLoop::main();
    std::thread reader([&loop, &driver] {
        for (std::string line; std::getline(std::cin, line);) {
            std::atomic<bool> quit{false};
            loop.post([&driver, line, &quit] {
                if (line.empty() || line[0] == '#') {
                    return;
                }
                const driver::Result result = driver.execute(line);
                if (!result.ok) {
                    std::cout << "failed: " << result.message << "\n";
                } else if (!result.message.empty()) {
                    std::cout << result.message << "\n";
                }
                quit = driver.quitRequested();
                if (!quit) {
                    std::cout << driver.screen() << std::flush;
                }
            });
            // One command at a time: wait until the loop has run it.
            std::atomic<bool> done{false};
            loop.post([&done] { done = true; });
            while (!done) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            if (quit) {
                break;
            }
        }
        loop.post([&loop] { loop.stop(); });
    });
    loop.run();
    reader.join();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string script;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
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

    core::RunLoop::main().bindToCurrentThread();
    auto& application = ui::Application::shared();
    application.setDelegate(ui::make<AppDelegate>());
    application.launch();

    driver::Driver driver;
    (void)driver.wait(0.5);  // the launch's transitions
    if (!script.empty()) {
        const auto outcome = driver::Script::runFile(driver, script, &std::cout);
        if (outcome.status != 0) {
            std::cerr << outcome.summary() << "\n";
        }
        return outcome.status;
    }
    std::cout << driver.screen() << std::flush;
    return interactive(driver);
}
