// A benchmark program fails when one of its runs stops with an error (the library alone prints
// such a run and exits 0, so CI's short runs would pass a broken benchmark) and when a figure it
// judged missed its target.
#include <gtest/gtest.h>

#include "bench/Run.h"

namespace {

void fine(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(state.iterations());
    }
}

void broken(benchmark::State& state) {
    state.SkipWithError("a request failed");
    for (auto _ : state) {
    }
}

TEST(RunBenchmarks, ARunStoppedWithAnErrorFailsTheProgram) {
    struct Case {
        const char* name;
        bool withBroken;
        bool allRan;
    };
    for (const Case& c : {Case{"all fine", false, true}, Case{"one broken", true, false}}) {
        SCOPED_TRACE(c.name);
        benchmark::ClearRegisteredBenchmarks();
        benchmark::RegisterBenchmark("fine", fine)->Iterations(2);
        if (c.withBroken) {
            benchmark::RegisterBenchmark("broken", broken)->Iterations(2);
        }
        EXPECT_EQ(bench_support::runBenchmarks(), c.allRan);
    }
    benchmark::ClearRegisteredBenchmarks();
}

TEST(RunBenchmarks, AFigureThatMissedItsTargetFailsTheProgram) {
    EXPECT_EQ(bench_support::exitStatus(true), 0);
    EXPECT_STREQ(bench_support::verdict(true), "ok");
    EXPECT_EQ(bench_support::exitStatus(true), 0);
    EXPECT_EQ(bench_support::exitStatus(false), 1);
    EXPECT_STREQ(bench_support::verdict(false), "MISSED");
    EXPECT_STREQ(bench_support::verdict(true), "ok");
    EXPECT_EQ(bench_support::exitStatus(true), 1);
}

}  // namespace
