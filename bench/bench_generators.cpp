// The metric worm's large program (module 5, depth of cut 0.1, tool 2, Z step 0.2, four starts:
// 53,990 lines) written to text, against a bare loop that prints the same numbers with
// snprintf("%g"). Target: the generator no slower than the bare loop (ratio at most 1.0).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/Run.h"
#include "machining/generators/MetricWorm.h"

namespace {

using namespace machining;

const FieldTexts& largeWorm() {
    static const FieldTexts fields = {{101, "5"},   {102, "60"}, {103, "2"},   {104, "5"},
                                      {105, "-50"}, {106, "4"},  {107, "0.1"}, {108, "0.2"}};
    return fields;
}

// Builds the program once into a string, for the line count and the numbers. A true result from
// generate ends the process, so no benchmark goes on with a program that was not made.
std::string largeProgram() {
    StringSink sink;
    if (kMetricWormGCodeProgram.generate(largeWorm(), sink)) {
        std::abort();
    }
    return sink.text;
}

// Counts newline characters only, so a last line without one is not counted: "G0\nG1" gives 1.
long long countLines(const std::string& text) {
    long long lines = 0;
    for (char c : text) {
        lines += c == '\n';
    }
    return lines;
}

// Every number of the program, as printed: the value after each address letter.
std::vector<double> programNumbers(const std::string& text) {
    std::vector<double> numbers;
    // Stopping one short of the end leaves a character after every letter examined for strtod to
    // read.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        const char c = text[i];
        const bool address = c == 'X' || c == 'Z' || c == 'F' || c == 'Q';
        // A letter counts as an address only at the start of the text or after a space or newline,
        // so "G1 X12.5 Z-3" yields 12.5 and -3. A letter inside a word is skipped.
        const bool follows = i == 0 || text[i - 1] == ' ' || text[i - 1] == '\n';
        if (address && follows) {
            char* end = nullptr;
            const double value = std::strtod(text.c_str() + i + 1, &end);
            // strtod leaves end at its start when no number follows, and such a letter adds
            // nothing.
            if (end != text.c_str() + i + 1) {
                numbers.push_back(value);
            }
        }
    }
    return numbers;
}

// Keeps only the size and the number of pieces written, so the generator is timed without the cost
// of building a string.
struct LineCounter final : ProgramSink {
    void write(std::string_view piece) override {
        bytes += piece.size();
        ++pieces;
    }
    size_t bytes = 0;
    size_t pieces = 0;
};

// Lines are counted once, outside the timed loop. The sink is cleared before each pass, so every
// iteration writes the whole program into the same string.
void MetricWormToText(benchmark::State& state) {
    const long long lines = countLines(largeProgram());
    StringSink sink;
    for (auto _ : state) {
        sink.text.clear();
        benchmark::DoNotOptimize(kMetricWormGCodeProgram.generate(largeWorm(), sink));
        benchmark::DoNotOptimize(sink.text.data());
    }
    state.SetItemsProcessed(state.iterations() * lines);
    state.counters["lines"] = static_cast<double>(lines);
    // An iteration-invariant rate is multiplied by the iterations run and divided by the time. At
    // 50,000 lines and 20 ms an iteration it reports 2.5 million lines a second.
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

void MetricWormToCounter(benchmark::State& state) {
    const long long lines = countLines(largeProgram());
    for (auto _ : state) {
        LineCounter sink;
        benchmark::DoNotOptimize(kMetricWormGCodeProgram.generate(largeWorm(), sink));
        benchmark::DoNotOptimize(sink.bytes);
    }
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

void SnprintfSameNumbers(benchmark::State& state) {
    const std::vector<double> numbers = programNumbers(largeProgram());
    char buffer[64];
    // Summing the lengths and passing the buffer to DoNotOptimize keep the compiler from dropping
    // the snprintf calls.
    for (auto _ : state) {
        size_t length = 0;
        for (double value : numbers) {
            length += static_cast<size_t>(std::snprintf(buffer, sizeof buffer, "%g", value));
            benchmark::DoNotOptimize(buffer);
        }
        benchmark::DoNotOptimize(length);
    }
    state.counters["numbers"] = static_cast<double>(numbers.size());
}

// Keeps each benchmark's time per iteration, by its function's name (the full name carries the
// minimum time and its other settings), so that the ratio can be printed at the end.
class RatioReporter final : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& reports) override {
        for (const Run& run : reports) {
            // Skips aggregate rows such as mean and median, and runs with no iterations, which
            // would divide by zero. For example, 0.5 s of real time over 10 iterations is stored
            // as 0.05 s.
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                seconds[run.run_name.function_name] =
                    run.real_accumulated_time / static_cast<double>(run.iterations);
            }
        }
        // The console output is left as the base reporter prints it.
        ConsoleReporter::ReportRuns(reports);
    }
    std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
    const bench_support::Run run(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    // All three benchmarks share the unit and the minimum time, so their per-iteration times
    // compare directly.
    for (auto* b : {benchmark::RegisterBenchmark("MetricWormToText", MetricWormToText),
                    benchmark::RegisterBenchmark("MetricWormToCounter", MetricWormToCounter),
                    benchmark::RegisterBenchmark("SnprintfSameNumbers", SnprintfSameNumbers)}) {
        b->Unit(benchmark::kMillisecond)->MinTime(bench_support::minTime(0.5));
    }
    RatioReporter reporter;
    const bool allRan = bench_support::runBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto generator = reporter.seconds.find("MetricWormToText");
    const auto baseline = reporter.seconds.find("SnprintfSameNumbers");
    // A filter that leaves either benchmark out gives no ratio and exits with 1.
    if (generator == reporter.seconds.end() || baseline == reporter.seconds.end()) {
        std::fprintf(stderr, "no ratio: MetricWormToText and SnprintfSameNumbers must both run\n");
        return 1;
    }
    // For example, 30 ms to text over 40 ms of snprintf gives 0.75, within the target.
    const double ratio = generator->second / baseline->second;
    std::printf(
        "\nmetric worm, large case: %.3f ms to text, snprintf(\"%%g\") of its numbers %.3f ms; "
        "ratio %.2f (target <= 1.0: %s)\n",
        generator->second * 1e3, baseline->second * 1e3, ratio,
        bench_support::verdict(ratio <= 1.0));
    return bench_support::exitStatus(allRan);
}
