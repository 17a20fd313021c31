// The program viewer on a program of 1,000,000 lines against one of 54,000 (the metric worm's
// large program), lines of the same kind: what the viewer holds and what a person's commands cost
// there, on the driver as the app takes them (a manual clock: the long press's hold takes no time).
//   - memory: the process's resident memory at the viewer's first screen over that before it was
//     opened, against the text's size. Target: at most 1.2 times the text (the text, and a small
//     part besides) for the large program;
//   - a long press on a line in the middle of the program (`hold`, which selects its first word
//     and shows the edit menu), the menu's copy (`tap 拷贝`), and a mistyped tap (`tap` of a
//     name nothing has, which looks through every view for why). Target: each at most 2 times on
//     the large program what it costs on the small one (they cost what is in sight).
// Each command is timed in turns, the two programs in alternating order; the medians are shown.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/AppContext.h"
#include "bench/Memory.h"
#include "bench/Run.h"
#include "machining/LookCodeViewController.h"
#include "machining/ProgramFiles.h"
#include "platform/core/Clock.h"
#include "platform/core/Paths.h"
#include "platform/core/PlatformContext.h"
#include "platform/core/RunLoop.h"
#include "platform/driver/Driver.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kMemoryTarget = 1.2;
constexpr double kCommandTarget = 2.0;

// A thread program's line, about 14 bytes as the generators write them.
std::string programLine(long i) {
    char line[64];
    std::snprintf(line, sizeof line, "G32 X%ld.%ld Z-%ld\n", 20 + i % 7, i % 10, 10 + i % 50);
    return line;
}

// The program written line by line (no copy of it stays in memory); its size in bytes.
size_t writeProgram(const std::string& name, long lines) {
    const auto path = programPath(name);
    std::filesystem::create_directories(path.parent_path());
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) {
        std::abort();
    }
    size_t bytes = 0;
    for (long i = 0; i < lines; ++i) {
        const std::string line = "N" + std::to_string(i) + " " + programLine(i);
        bytes += std::fwrite(line.data(), 1, line.size(), file);
    }
    std::fclose(file);
    return bytes;
}

double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// One program in its viewer, in a navigation controller of its own.
struct Program {
    std::string name;
    long lines = 0;
    size_t bytes = 0;
    long residentKiB = 0;  // over the process's before the viewer opened
    long peakKiB = -1;     // the peak over that, while it opened (-1: unknown)
    std::shared_ptr<LookCodeViewController> viewer;
    std::shared_ptr<ui::NavigationController> stack;
    std::vector<double> hold, copy, mistyped;
};

void open(Program& program, ui::Window& window, driver::Driver& driver) {
    const long before = bench_support::statusKiB("VmRSS");
    const bool peak = bench_support::resetPeak();
    program.viewer = ui::make<LookCodeViewController>();
    program.viewer->setFileName(program.name);
    program.stack = ui::make<ui::NavigationController>(program.viewer);
    window.setRootViewController(program.stack);
    if (!driver.execute("screen")) {
        std::abort();
    }
    program.residentKiB = bench_support::statusKiB("VmRSS") - before;
    program.peakKiB = peak ? bench_support::statusKiB("VmHWM") - before : -1;
    if (program.viewer->textview()->text().size() != program.bytes) {
        std::fprintf(stderr, "the viewer did not show %s whole\n", program.name.c_str());
        std::abort();
    }
}

// The commands on the line in the middle of the program, brought to the top of the view.
void turn(Program& program, ui::Window& window, driver::Driver& driver) {
    window.setRootViewController(program.stack);
    const long middle = program.lines / 2;
    const auto& view = program.viewer->textview();
    view->setContentOffset({0, static_cast<double>(middle) * 16.8 + 1});
    const std::string line = "N" + std::to_string(middle) + " " + programLine(middle);
    const std::string word = "N" + std::to_string(middle);
    auto timed = [&](const std::string& command, bool succeeds, std::vector<double>& times) {
        const auto start = Clock::now();
        const driver::Result result = driver.execute(command);
        times.push_back(seconds(start));
        if (result.ok != succeeds) {
            std::fprintf(stderr, "%s: %s\n", command.c_str(), result.message.c_str());
            std::abort();
        }
    };
    timed("hold " + line.substr(0, line.size() - 1), true, program.hold);
    timed("tap 拷贝", true, program.copy);
    if (ui::Pasteboard::general().string() != word) {
        std::fprintf(stderr, "copied \"%s\", not %s\n",
                     ui::Pasteboard::general().string().value_or("").c_str(), word.c_str());
        std::abort();
    }
    timed("tap 没有这个按钮", false, program.mistyped);
}

}  // namespace

int main(int argc, char** argv) {
    const bench_support::Run run(argc, argv);
    if (argc > 1) {
        std::fprintf(stderr, "usage: %s [--load[=N]] [--short]\n", argv[0]);
        return 2;
    }
    char pattern[] = "/tmp/tornivo-bench-viewer-XXXXXX";
    if (!mkdtemp(pattern)) {
        return 1;
    }
    const std::filesystem::path home = pattern;
    core::Paths::setHome(home);
    core::Clock::setShared(std::make_shared<core::ManualClock>());
    const core::PlatformContext platform;
    {
        const AppContext app;
        Program small;
        small.name = "小程序";
        small.lines = 54'000;
        Program large;
        large.name = "大程序";
        large.lines = bench_support::sized(1'000'000L, 200'000L);
        small.bytes = writeProgram(small.name, small.lines);
        large.bytes = writeProgram(large.name, large.lines);

        auto window = ui::make<ui::Window>();
        window->setRootViewController(ui::make<ui::ViewController>());
        window->makeKeyAndVisible();
        driver::Driver driver;
        open(small, *window, driver);
        open(large, *window, driver);

        const int turns = bench_support::turns(15);
        for (int i = 0; i < turns; ++i) {
            if (i % 2 == 0) {
                turn(small, *window, driver);
                turn(large, *window, driver);
            } else {
                turn(large, *window, driver);
                turn(small, *window, driver);
            }
        }

        std::printf("program viewer, %d turns, medians:\n", turns);
        for (const Program* p : {&small, &large}) {
            std::printf(
                "  %7ld lines, %5.1f MB: viewer %+.1f MB resident (%.2f of the text), peak %+.1f "
                "MB; hold %.2f ms, copy %.2f ms, mistyped tap %.2f ms\n",
                p->lines, p->bytes / 1048576.0, p->residentKiB / 1024.0,
                p->residentKiB * 1024.0 / static_cast<double>(p->bytes), p->peakKiB / 1024.0,
                bench_support::median(p->hold) * 1e3, bench_support::median(p->copy) * 1e3,
                bench_support::median(p->mistyped) * 1e3);
        }
        const double memory = large.residentKiB * 1024.0 / static_cast<double>(large.bytes);
        const double hold = bench_support::median(large.hold) / bench_support::median(small.hold);
        const double copy = bench_support::median(large.copy) / bench_support::median(small.copy);
        const double mistyped =
            bench_support::median(large.mistyped) / bench_support::median(small.mistyped);
        std::printf("the large program's viewer over its text: %.2f (target <= %.1f) %s\n", memory,
                    kMemoryTarget, bench_support::verdict(memory <= kMemoryTarget));
        std::printf(
            "large over small: hold %.2f, copy %.2f, mistyped tap %.2f (target <= %.1f) %s\n", hold,
            copy, mistyped, kCommandTarget,
            bench_support::verdict(hold <= kCommandTarget && copy <= kCommandTarget &&
                                   mistyped <= kCommandTarget));
        window.reset();
    }
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return bench_support::exitStatus(true);
}
