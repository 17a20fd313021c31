#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "bench/BusyLoad.h"

namespace bench_support {

namespace detail {
inline bool& shortRun() {
    static bool value = false;
    return value;
}
}  // namespace detail

// What a benchmark program's command line asks for, taken out of the arguments before the
// benchmark library sees them: `--load` or `--load=N` (a competing load, see BusyLoad) and
// `--short`, a run that only shows the program works to its end: a few iterations and no target
// judged. CI runs every benchmark so, in the sanitized test build, so that one that crashes or
// breaks fails there and not first in a person's `make bench`.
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

// A benchmark's minimum time and fixed iteration counts, cut to a few iterations in a short run.
inline double minTime(double seconds) {
    return Run::isShort() ? 0.001 : seconds;
}
inline benchmark::IterationCount iterations(benchmark::IterationCount n) {
    return Run::isShort() ? std::min<benchmark::IterationCount>(n, 2) : n;
}

// How a figure stands against its target; a short run's figures are not judged.
inline const char* verdict(bool met) {
    if (Run::isShort()) {
        return "not judged (short run)";
    }
    return met ? "ok" : "MISSED";
}

}  // namespace bench_support
