// The metric worm's large program (module 5, depth of cut 0.1, tool 2, Z step 0.2, four starts:
// 53,990 lines) generated through its screen: the form's fields read, the generator run, the text
// written to a temporary file in Documents/MACROCODE and renamed over 公制蜗杆.txt. Against the
// generator alone writing to memory plus one plain write of the same bytes to a file, measured
// side by side (interleaved, each round both ways). Target: the screen at most 1.3 times the two.
// Also shown: the program viewer opening on that file against reading the file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/AppContext.h"
#include "bench/Run.h"
#include "machining/GeneratorScreens.h"
#include "machining/LookCodeViewController.h"
#include "machining/ProgramFiles.h"
#include "machining/generators/MetricWorm.h"
#include "platform/core/Files.h"
#include "platform/core/Paths.h"
#include "platform/core/PlatformContext.h"
#include "platform/ui/TextField.h"

namespace {

using Clock = std::chrono::steady_clock;

const machining::FieldTexts kLargeWorm = {{101, "5"},   {102, "60"}, {103, "2"},   {104, "5"},
                                          {105, "-50"}, {106, "4"},  {107, "0.1"}, {108, "0.2"}};

double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// A home of its own for the programs, removed at the end.
struct Home {
    Home() {
        path = std::filesystem::temp_directory_path() /
               ("tornivo-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        core::Paths::setHome(path);
    }
    ~Home() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};

void writePlainly(const std::filesystem::path& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        ::close(fd) != 0) {
        std::abort();
    }
}

struct Totals {
    double pure = 0;
    double write = 0;
    double screen = 0;
    double viewer = 0;
    double read = 0;
    long long rounds = 0;
};
Totals totals;

void ScreenAgainstGeneratorAndWrite(benchmark::State& state) {
    const Home home;
    auto screen = ui::make<IndexPathRowSixViewController>();
    screen->loadViewIfNeeded();
    for (const auto& [tag, text] : kLargeWorm) {
        std::dynamic_pointer_cast<ui::TextField>(screen->view()->viewWithTag(tag))->setText(text);
    }
    const std::filesystem::path plain = home.path / "plain.txt";
    const std::filesystem::path program = programPath("公制蜗杆");
    size_t bytes = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        machining::StringSink sink;
        if (machining::kMetricWormGCodeProgram.generate(kLargeWorm, sink)) {
            std::abort();
        }
        const double pure = seconds(start);
        start = Clock::now();
        writePlainly(plain, sink.text);
        const double write = seconds(start);

        start = Clock::now();
        screen->generateOutsideCode();
        const double through = seconds(start);

        start = Clock::now();
        auto viewer = ui::make<LookCodeViewController>();
        viewer->setFileName("公制蜗杆");
        viewer->loadViewIfNeeded();
        const double viewing = seconds(start);
        start = Clock::now();
        benchmark::DoNotOptimize(core::readFile(program));
        const double reading = seconds(start);

        if (core::readFile(program) != sink.text ||
            viewer->textview()->text().size() != sink.text.size()) {
            std::abort();
        }
        bytes = sink.text.size();
        totals.pure += pure;
        totals.write += write;
        totals.screen += through;
        totals.viewer += viewing;
        totals.read += reading;
        ++totals.rounds;
        state.SetIterationTime(pure + write + through);
    }
    const double baseline = totals.pure + totals.write;
    state.counters["ratio"] = baseline > 0 ? totals.screen / baseline : 0;
    state.counters["bytes"] = static_cast<double>(bytes);
}

}  // namespace

int main(int argc, char** argv) {
    const bench_support::Run run(argc, argv);
    const core::PlatformContext platform;
    const AppContext app;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RegisterBenchmark("ScreenAgainstGeneratorAndWrite", ScreenAgainstGeneratorAndWrite)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->MinTime(bench_support::minTime(3));
    const bool allRan = bench_support::runBenchmarks();
    benchmark::Shutdown();
    if (totals.rounds > 0) {
        const double n = static_cast<double>(totals.rounds);
        const double ratio = totals.screen / (totals.pure + totals.write);
        std::printf(
            "\nmetric worm through its screen: %.2f ms; generator to memory %.2f ms + plain write "
            "%.2f ms; ratio %.3f (target <= 1.30: %s)\n",
            totals.screen / n * 1e3, totals.pure / n * 1e3, totals.write / n * 1e3, ratio,
            bench_support::verdict(ratio <= 1.3));
        std::printf(
            "program viewer on that file: %.2f ms to its first screen; reading the file "
            "%.2f ms\n",
            totals.viewer / n * 1e3, totals.read / n * 1e3);
    }
    return bench_support::exitStatus(allRan);
}
