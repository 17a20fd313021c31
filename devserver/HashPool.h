#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "devserver/WorkQueue.h"

namespace devserver {

// Password hashes on a few threads of their own. Each costs tens of MB and a tenth of a second,
// so a crowd of sign-ins may neither take the handlers' workers nor the server's memory: a place
// is reserved before the hash, within a bound of hashes in flight from one address and of those
// waiting in all, and a try without one is answered at once instead of queued. A hash whose
// client has left by its turn is not made.
class HashPool {
  public:
    struct Bounds {
        std::size_t threads = 2;
        std::size_t perAddress = 2;
        std::size_t waiting = 4;
    };

    // One hash's place, given back when it goes.
    class Slot {
      public:
        // A place outside any pool (a request answered outside the server).
        static Slot unpooled() { return Slot(nullptr, {}); }
        Slot(Slot&& other) noexcept;
        Slot& operator=(Slot&&) = delete;
        ~Slot();

      private:
        friend class HashPool;
        Slot(HashPool* pool, std::string address) : pool_(pool), address_(std::move(address)) {}
        HashPool* pool_;
        std::string address_;
    };

    enum class Outcome { Done, Gone };

    explicit HashPool(Bounds bounds);
    HashPool(const HashPool&) = delete;
    HashPool& operator=(const HashPool&) = delete;

    // A place for a hash from `address`, or none past a bound.
    std::optional<Slot> reserve(const std::string& address);
    // Runs `work` on the pool's threads and waits for it; Gone, without running it, when
    // `clientGone` says so by its turn. An exception of `work` is thrown here.
    Outcome run(const Slot& slot, const std::function<bool()>& clientGone,
                const std::function<void()>& work);

  private:
    void release(const std::string& address);

    const Bounds bounds_;
    std::mutex mutex_;
    std::size_t inFlight_ = 0;
    std::unordered_map<std::string, std::size_t> fromAddress_;
    WorkQueue threads_;
};

}  // namespace devserver
