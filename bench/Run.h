#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "bench/BusyLoad.h"

namespace bench_support {

namespace detail {
inline bool& shortRun() {
    static bool value = false;
    return value;
}
inline int& misses() {
    static int count = 0;
    return count;
}
}  // namespace detail

// What a benchmark program's command line asks for, taken out of the arguments before the
// benchmark library sees them: `--load` or `--load=N` (a competing load, see BusyLoad) and
// `--short`, a run that only shows the program works to its end: the same world set up, every
// measurement made once (see the functions below) and every figure printed, no target judged.
// CI runs every benchmark so, in the sanitized test build, so that one that crashes or breaks
// fails there and not first in a person's `make bench`.
class Run {
  public:
    Run(int& argc, char** argv) : load_(takeArguments(argc, argv)) {}

    static bool isShort() { return detail::shortRun(); }

  private:
    static int takeArguments(int& argc, char** argv) {
        int threads = 0;
        int kept = 1;
        for (int i = 1; i < argc; ++i) {
            const char* arg = argv[i];
            if (std::strcmp(arg, "--load") == 0) {
                threads = BusyLoad::cores();
            } else if (std::strncmp(arg, "--load=", 7) == 0) {
                threads = std::atoi(arg + 7);
            } else if (std::strcmp(arg, "--short") == 0) {
                detail::shortRun() = true;
            } else {
                argv[kept++] = argv[i];
            }
        }
        argc = kept;
        argv[argc] = nullptr;
        return threads;
    }

    BusyLoad load_;
};

// What a short run cuts; a full run keeps every argument as it is. A benchmark's minimum time
// and its fixed iteration counts: one iteration.
inline double minTime(double seconds) {
    return Run::isShort() ? 0.001 : seconds;
}
inline benchmark::IterationCount iterations(benchmark::IterationCount n) {
    return Run::isShort() ? 1 : n;
}
// The repetitions a program makes outside the library's loop (turns of a pair measured in
// main): one.
inline int turns(int n) {
    return Run::isShort() ? 1 : n;
}
// A size of a benchmark's data or load (a file's bytes, a picture's side, rows, a movie's
// seconds, uploads at once) that alone makes a short run long: `small`, which must still take
// every path `full` takes.
template <typename T>
T sized(T full, T small) {
    return Run::isShort() ? small : full;
}

// The middle value of a benchmark's turns (0 when there are none).
inline double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// How a figure stands against its target; a short run's figures are not judged. A miss is
// remembered: the program's exit status (exitStatus) tells it.
inline const char* verdict(bool met) {
    if (Run::isShort()) {
        return "not judged (short run)";
    }
    if (!met) {
        ++detail::misses();
    }
    return met ? "ok" : "MISSED";
}

// Shows the runs as `shown` does and counts those that stopped with an error (SkipWithError): the
// library prints such a run and goes on, so without the count its program would still exit 0.
class ErrorCountingReporter final : public benchmark::BenchmarkReporter {
  public:
    explicit ErrorCountingReporter(benchmark::BenchmarkReporter& shown) : shown_(shown) {}

    bool ReportContext(const Context& context) override { return shown_.ReportContext(context); }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            errors_ += run.error_occurred ? 1 : 0;
        }
        shown_.ReportRuns(runs);
    }
    void Finalize() override { shown_.Finalize(); }

    int errors() const { return errors_; }

  private:
    benchmark::BenchmarkReporter& shown_;
    int errors_ = 0;
};

// Runs the registered benchmarks, shown by `display` or else as the command line asks
// (--benchmark_format); false when one stopped with an error, so that its program fails.
inline bool runBenchmarks(benchmark::BenchmarkReporter* display = nullptr) {
    // The library keeps the default reporter for the program's life.
    ErrorCountingReporter counting(display ? *display : *benchmark::CreateDefaultDisplayReporter());
    benchmark::RunSpecifiedBenchmarks(&counting);
    if (counting.errors() > 0) {
        std::fprintf(stderr, "%d benchmark run(s) stopped with an error\n", counting.errors());
    }
    return counting.errors() == 0;
}

// A benchmark program's exit status: 0 when every run ended without an error (runBenchmarks) and
// no figure it judged missed its target, so that a figure printed MISSED never exits 0.
inline int exitStatus(bool allRan) {
    return allRan && detail::misses() == 0 ? 0 : 1;
}

}  // namespace bench_support
