// The driver's auto-wait on an idle screen: the same command (`expect` of a text that shows) with
// the settle on and off, interleaved, each round both ways. The screen is a list under a
// navigation bar with a repeating clock and a far one-shot timer running, as an app's screens
// have. Target: with the settle at most 1.10 times without.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/Run.h"
#include "platform/core/Clock.h"
#include "platform/core/PlatformContext.h"
#include "platform/core/RunLoop.h"
#include "platform/driver/Driver.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {

using Clock = std::chrono::steady_clock;

// Every section reports 40 rows, and each cell's label is the prefix followed by row + 1, so row
// index 2 carries the text that the commands expect.
class Rows : public ui::TableViewDataSource {
  public:
    int numberOfRowsInSection(ui::TableView&, int) override { return 40; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                             ui::IndexPath ip) override {
        // A new cell is made on every call, with no reuse from the table.
        auto cell = ui::make<ui::TableViewCell>();
        cell->textLabel()->setText("帖子 " + std::to_string(ip.row + 1));
        return cell;
    }
};

class ListScreen : public ui::ViewController {
  public:
    // The screen owns the data source, and viewDidLoad hands it to the table.
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();

  protected:
    void viewDidLoad() override {
        setTitle("交流");
        // The table takes the view's bounds as they are at load time.
        auto table = ui::make<ui::TableView>(view()->bounds());
        table->setDataSource(rows);
        view()->addSubview(table);
    }
};

// These sums span every call the benchmark library makes to SettleOnAgainstOff, not only the last
// one, and main reads them after Shutdown.
struct Totals {
    double on = 0;
    double off = 0;
    long rounds = 0;
} totals;

double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

void SettleOnAgainstOff(benchmark::State& state) {
    auto window = ui::make<ui::Window>();
    window->setRootViewController(ui::make<ui::NavigationController>(ui::make<ListScreen>()));
    window->makeKeyAndVisible();
    auto& loop = core::RunLoop::main();
    // Both timers stay scheduled for the whole function, so every round runs with them pending.
    const core::ScopedTimer clock(loop.scheduleRepeating(1, [] {}));
    const core::ScopedTimer later(loop.schedule(3600, [] {}));
    driver::Driver::Options options;
    // `on` is built from the default options before autoWait is cleared, and `off` is built after.
    driver::Driver on(options);
    options.autoWait = false;
    driver::Driver off(options);
    // A failed settle or command aborts the process, so no time is recorded for a command that did
    // not pass.
    if (!on.settle()) {
        std::abort();
    }
    constexpr int kCommands = 20;
    // Each iteration runs 20 commands with the settle and then 20 without, always in that order.
    for (auto _ : state) {
        auto start = Clock::now();
        for (int i = 0; i < kCommands; ++i) {
            if (!on.execute("expect 帖子 3")) {
                std::abort();
            }
        }
        const double withSettle = seconds(start);
        start = Clock::now();
        for (int i = 0; i < kCommands; ++i) {
            if (!off.execute("expect 帖子 3")) {
                std::abort();
            }
        }
        const double without = seconds(start);
        totals.on += withSettle;
        totals.off += without;
        ++totals.rounds;
        // The benchmark uses manual time, so an iteration counts both halves and nothing else.
        state.SetIterationTime(withSettle + without);
    }
    // The counter uses the running totals across all calls and falls back to 0 when nothing was
    // timed without the settle.
    state.counters["ratio"] = totals.off > 0 ? totals.on / totals.off : 0;
    // The window is released before the run loop is reset.
    window.reset();
    loop.reset();
}

}  // namespace

int main(int argc, char** argv) {
    // Run takes argc and argv before benchmark::Initialize strips the library's own flags.
    const bench_support::Run run(argc, argv);
    const core::PlatformContext platform;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RegisterBenchmark("SettleOnAgainstOff", SettleOnAgainstOff)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->MinTime(bench_support::minTime(2));
    const bool allRan = bench_support::runBenchmarks();
    benchmark::Shutdown();
    // n counts commands per side, for example 10 rounds × 20 = 200. So if totals.on is 0.5 s, that
    // is 2500 us per command.
    if (totals.rounds > 0) {
        const double n = static_cast<double>(totals.rounds) * 20;
        const double ratio = totals.on / totals.off;
        std::printf(
            "\na command on an idle screen: %.1f us with the settle, %.1f us without; ratio %.3f "
            "(target <= 1.10: %s)\n",
            totals.on / n * 1e6, totals.off / n * 1e6, ratio, bench_support::verdict(ratio <= 1.1));
    }
    return bench_support::exitStatus(allRan);
}
