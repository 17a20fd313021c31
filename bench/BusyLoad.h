#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace bench_support {

// A benchmark's competition for the processor, the same on every machine: with `--load` (one
// busy thread per core) or `--load=N`, N threads spin for the whole run, so that a benchmark's
// pairs run as on a busy machine (bench/Run.h reads the flags).
class BusyLoad {
  public:
    explicit BusyLoad(int threads) : threads_(threads) {
        for (int i = 0; i < threads_; ++i) {
            busy_.emplace_back([this] { spin(); });
        }
        std::printf("load: %d busy thread%s on %d core%s\n", threads_, threads_ == 1 ? "" : "s",
                    cores(), cores() == 1 ? "" : "s");
        std::fflush(stdout);
    }
    ~BusyLoad() {
        stop_ = true;
        for (auto& thread : busy_) {
            thread.join();
        }
    }
    BusyLoad(const BusyLoad&) = delete;
    BusyLoad& operator=(const BusyLoad&) = delete;

    int threads() const { return threads_; }

    static int cores() {
        const unsigned n = std::thread::hardware_concurrency();
        return n == 0 ? 1 : static_cast<int>(n);
    }

  private:
    void spin() {
        std::uint64_t x = 0x9E3779B97F4A7C15ull;
        while (!stop_.load(std::memory_order_relaxed)) {
            for (int i = 0; i < 4096; ++i) {
                x ^= x << 13;
                x ^= x >> 7;
                x ^= x << 17;
            }
            sink_.fetch_add(x & 1, std::memory_order_relaxed);
        }
    }

    int threads_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> sink_{0};
    std::vector<std::thread> busy_;
};

}  // namespace bench_support
