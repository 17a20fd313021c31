// Inserting and selecting 10,000 rows through sql::Database against the bare SQLite C API: the
// same statements, the same transaction, the same connection flags, each side preparing its
// statements once (the wrapper through its statement cache). Each iteration runs both sides back to
// back, in alternating order, so that a machine busy with other work slows both alike; the ratio is
// the median of the iterations' wrapper/bare ratios, printed at the end. Target: at most 1.10.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/Run.h"
#include "platform/sql/Database.h"

namespace {

// This count sets both how many rows each insert writes and how many names names() builds.
constexpr int kRows = 10'000;
constexpr double kTarget = 1.10;

// With no "if not exists" here, creating the table fails on a file that already holds it, which is
// why freshFile removes old files.
const char* const kCreate =
    "create table parts (id integer primary key, name text, amount integer, price real)";
const char* const kInsert = "insert into parts(name, amount, price) values(?, ?, ?)";
// The select is bound with 0, and inserted amounts run from 0 to 9,999, so every row is returned.
const char* const kSelect = "select id, name, amount, price from parts where amount >= ?";
const char* const kClear = "delete from parts";

// The folder is made once on first use. mkdtemp rewrites the XXXXXX part in place, which is why
// the writable pattern.data() is passed. Failure throws, and main removes the folder at the end.
std::filesystem::path& tempFolder() {
    static std::filesystem::path folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tornivo-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            throw std::runtime_error("cannot make a temporary folder");
        }
        return std::filesystem::path(pattern);
    }();
    return folder;
}

// A fresh database file for each benchmark, so neither side sees the other's pages.
std::string freshFile(const std::string& storage, const std::string& name) {
    // Each ":memory:" connection opens its own private database, so no file is needed.
    if (storage == "memory") {
        return ":memory:";
    }
    std::string base = name;
    // A key such as "insert/file-bare" becomes the file name "insert-file-bare.db".
    std::replace(base.begin(), base.end(), '/', '-');
    const auto path = tempFolder() / (base + ".db");
    std::filesystem::remove(path);
    return path.string();
}

// The strings are built once and shared by both sides, so each binds identical text.
const std::vector<std::string>& names() {
    static const std::vector<std::string> all = [] {
        std::vector<std::string> v;
        for (int i = 0; i < kRows; ++i) {
            v.push_back("thread gauge M" + std::to_string(i) + " x 1.5 pitch");
        }
        return v;
    }();
    return all;
}

// The bare side: one connection, every statement prepared once.
struct Bare {
    sqlite3* db = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* select = nullptr;

    // The open flags match the wrapper's connection flags. A failed open or create throws with
    // SQLite's message.
    explicit Bare(const std::string& file) {
        if (sqlite3_open_v2(file.c_str(), &db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK ||
            sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr) != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(db));
        }
        // These statements are prepared once with the persistent hint because every iteration
        // reuses them.
        sqlite3_prepare_v3(db, "begin transaction", -1, SQLITE_PREPARE_PERSISTENT, &begin, nullptr);
        sqlite3_prepare_v3(db, "commit transaction", -1, SQLITE_PREPARE_PERSISTENT, &commit,
                           nullptr);
        sqlite3_prepare_v3(db, kInsert, -1, SQLITE_PREPARE_PERSISTENT, &insert, nullptr);
        sqlite3_prepare_v3(db, kSelect, -1, SQLITE_PREPARE_PERSISTENT, &select, nullptr);
    }
    ~Bare() {
        // Finalizing a null statement is a no-op in SQLite.
        for (sqlite3_stmt* s : {begin, commit, insert, select}) {
            sqlite3_finalize(s);
        }
        sqlite3_close_v2(db);
    }

    // Each step is followed by a reset so the statement can run again. Only SQLITE_DONE counts as
    // success, which suits statements that return no rows.
    bool run(sqlite3_stmt* s) {
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        return rc == SQLITE_DONE;
    }

    bool insertRows() {
        bool ok = run(begin);
        const auto& all = names();
        for (int i = 0; i < kRows; ++i) {
            const std::string& name = all[static_cast<std::size_t>(i)];
            // SQLITE_STATIC means SQLite keeps the pointer without copying. That holds because the
            // strings in names() live until the program ends.
            sqlite3_bind_text(insert, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
            sqlite3_bind_int64(insert, 2, i);
            // The price is i × 0.25, so row 4 stores 1.0.
            sqlite3_bind_double(insert, 3, i * 0.25);
            // run() comes before `&& ok`, so every row is still inserted after a failure, and the
            // failure is kept.
            ok = run(insert) && ok;
        }
        return run(commit) && ok;
    }

    // Every column feeds the sum so no read can be skipped. For the first row: id 1, amount 0, a
    // 27-byte name and price 0.0, which adds 28.
    std::int64_t selectRows() {
        std::int64_t sum = 0;
        sqlite3_bind_int64(select, 1, 0);
        while (sqlite3_step(select) == SQLITE_ROW) {
            const std::int64_t id = sqlite3_column_int64(select, 0);
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, 1));
            // The byte count is read after sqlite3_column_text, so it matches the text that was
            // just fetched.
            const std::string name(text, static_cast<std::size_t>(sqlite3_column_bytes(select, 1)));
            const std::int64_t amount = sqlite3_column_int64(select, 2);
            const double price = sqlite3_column_double(select, 3);
            sum += id + amount + static_cast<std::int64_t>(name.size() + price);
        }
        // The reset lets the next call bind and run the statement from the start.
        sqlite3_reset(select);
        return sum;
    }

    // The clear runs unprepared through sqlite3_exec, since it runs outside the timed part.
    bool clear() { return sqlite3_exec(db, kClear, nullptr, nullptr, nullptr) == SQLITE_OK; }
};

// The wrapper side, written as the app writes it.
struct Wrapped {
    sql::Database db;

    explicit Wrapped(const std::string& file) {
        if (!db.open(file) || !db.executeUpdate(kCreate)) {
            throw std::runtime_error(db.lastErrorMessage());
        }
    }

    bool insertRows() {
        // The transaction's bool conversion reports whether it began, and commit() must also
        // succeed for the insert to count.
        sql::Transaction tx(db);
        bool ok = static_cast<bool>(tx);
        const auto& all = names();
        for (int i = 0; i < kRows; ++i) {
            ok =
                db.executeUpdate(kInsert, {all[static_cast<std::size_t>(i)], i, i * 0.25}).ok && ok;
        }
        return tx.commit() && ok;
    }

    std::int64_t selectRows() {
        std::int64_t sum = 0;
        auto rows = db.executeQuery(kSelect, {0});
        while (rows.next()) {
            const std::int64_t id = rows.integer("id");
            // A null name reads as empty, in step with the bare side's zero-length text.
            const std::string name = rows.text("name").value_or("");
            const std::int64_t amount = rows.integer("amount");
            const double price = rows.real("price");
            sum += id + amount + static_cast<std::int64_t>(name.size() + price);
        }
        return sum;
    }

    bool clear() { return db.executeUpdate(kClear).ok; }
};

// The vector is taken by value so sorting leaves the caller's data alone. For even sizes this
// picks the upper middle, so {1,2,3,4} gives 3.
double median(std::vector<double> v) {
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Entries at the same index come from the same iteration.
struct Pairs {
    std::vector<double> bare, wrapper, ratio;
};

std::map<std::string, Pairs>& results() {
    static std::map<std::string, Pairs> all;
    return all;
}

// This measures wall-clock milliseconds with the steady clock.
double millisecondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Runs `run(side)` on both sides once per iteration; `reset(side)` before each, untimed.
template <typename Run, typename Reset>
void paired(benchmark::State& state, const std::string& key, const std::string& storage,
            bool prefill, Run run, Reset reset) {
    // Each call to the benchmark gets new files and connections, named apart by the "-bare" and
    // "-wrapper" suffixes.
    Bare bare(freshFile(storage, key + "-bare"));
    Wrapped wrapped(freshFile(storage, key + "-wrapper"));
    // Both tables are filled once, before any timing. Because of &&, the wrapper is not filled if
    // the bare fill fails.
    if (prefill && !(bare.insertRows() && wrapped.insertRows())) {
        state.SkipWithError("cannot fill the tables");
        return;
    }
    Pairs pairs;
    // The first side alternates every iteration, so iteration 0 runs bare first and iteration 1
    // runs the wrapper first.
    bool wrapperFirst = false;
    for (auto _ : state) {
        // The reset runs outside millisecondsOf, so the recorded pairs hold only the run itself.
        reset(bare);
        reset(wrapped);
        double b = 0;
        double w = 0;
        if (wrapperFirst) {
            w = millisecondsOf([&] { run(wrapped); });
            b = millisecondsOf([&] { run(bare); });
        } else {
            b = millisecondsOf([&] { run(bare); });
            w = millisecondsOf([&] { run(wrapped); });
        }
        wrapperFirst = !wrapperFirst;
        pairs.bare.push_back(b);
        pairs.wrapper.push_back(w);
        // The ratio is taken per iteration, and its median is the reported figure.
        pairs.ratio.push_back(w / b);
    }
    state.counters["bare_ms"] = median(pairs.bare);
    state.counters["wrapper_ms"] = median(pairs.wrapper);
    state.counters["ratio"] = median(pairs.ratio);
    results()[key] = std::move(pairs);  // the last (longest) run of this benchmark
}

// Clearing before each iteration makes every insert start from an empty table.
void insertRows(benchmark::State& state, const std::string& storage) {
    paired(
        state, "insert/" + storage, storage, false,
        [&](auto& side) {
            if (!side.insertRows()) {
                state.SkipWithError("insert failed");
            }
        },
        [&](auto& side) {
            if (!side.clear()) {
                state.SkipWithError("clear failed");
            }
        });
}

void selectRows(benchmark::State& state, const std::string& storage) {
    paired(
        state, "select/" + storage, storage, true,
        [](auto& side) { benchmark::DoNotOptimize(side.selectRows()); }, [](auto&) {});
}

void printRatios() {
    bool allMet = true;
    std::printf("\nwrapper/bare for %d rows, median of paired runs (target at most %.2f):\n", kRows,
                kTarget);
    // The map is ordered by key, so the lines print as insert/file, insert/memory, select/file,
    // select/memory.
    for (const auto& [key, pairs] : results()) {
        const double ratio = median(pairs.ratio);
        allMet = allMet && ratio <= kTarget;
        std::printf("  %-14s ratio %.3f   bare %.3f ms   wrapper %.3f ms   (%zu pairs)   %s\n",
                    key.c_str(), ratio, median(pairs.bare), median(pairs.wrapper),
                    pairs.ratio.size(), bench_support::verdict(ratio <= kTarget));
    }
    std::printf("all within target: %s\n", bench_support::verdict(allMet));
}

}  // namespace

int main(int argc, char** argv) {
    const bench_support::Run run(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    for (const std::string storage : {"file", "memory"}) {
        // This registers four benchmarks, each given its storage name as an extra argument.
        for (auto* b :
             {benchmark::RegisterBenchmark(("insert/" + storage).c_str(), insertRows, storage),
              benchmark::RegisterBenchmark(("select/" + storage).c_str(), selectRows, storage)}) {
            // UseRealTime measures the benchmark library's own times by the wall clock.
            b->Unit(benchmark::kMillisecond)->MinTime(bench_support::minTime(1.0))->UseRealTime();
        }
    }
    const bool allRan = bench_support::runBenchmarks();
    benchmark::Shutdown();
    printRatios();
    std::error_code ignored;
    // The error is ignored, and tempFolder() here makes the folder if no file benchmark ran.
    std::filesystem::remove_all(tempFolder(), ignored);
    return bench_support::exitStatus(allRan);
}
