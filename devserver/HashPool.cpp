/*
 * Counts password hashes reserved per client address and in total, and runs each hash on the
 * pool's own WorkQueue threads. reserve hands out a Slot that holds one place under the mutex
 * until the Slot is destroyed. run blocks its caller until the work has finished or been skipped.
 */
#include "devserver/HashPool.h"

#include <condition_variable>
#include <exception>
#include <utility>

namespace devserver {

// The moved-from Slot loses its pool, so only one of the two ever releases the place.
HashPool::Slot::Slot(Slot&& other) noexcept
    : pool_(std::exchange(other.pool_, nullptr)), address_(std::move(other.address_)) {}

// A Slot from unpooled() has no pool and releases nothing.
HashPool::Slot::~Slot() {
    if (pool_) {
        pool_->release(address_);
    }
}

HashPool::HashPool(Bounds bounds) : bounds_(bounds), threads_(bounds.threads) {}

std::optional<HashPool::Slot> HashPool::reserve(const std::string& address) {
    std::lock_guard lock(mutex_);
    // operator[] creates an entry at 0 for a new address. A refusal erases it again, so refused
    // addresses do not pile up in the map.
    auto& fromAddress = fromAddress_[address];
    // With the defaults (2 threads, 4 waiting), six hashes may be in flight and the seventh is
    // refused.
    if (inFlight_ >= bounds_.threads + bounds_.waiting || fromAddress >= bounds_.perAddress) {
        if (fromAddress == 0) {
            fromAddress_.erase(address);
        }
        return std::nullopt;
    }
    ++inFlight_;
    ++fromAddress;
    return Slot(this, address);
}

void HashPool::release(const std::string& address) {
    std::lock_guard lock(mutex_);
    --inFlight_;
    const auto it = fromAddress_.find(address);
    if (it != fromAddress_.end() && --it->second == 0) {
        fromAddress_.erase(it);
    }
}

HashPool::Outcome HashPool::run(const Slot&, const std::function<bool()>& clientGone,
                                const std::function<void()>& work) {
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    bool done = false;
    Outcome outcome = Outcome::Done;
    std::exception_ptr failure;
    // The task captures run's locals by reference, which is sound only because run waits below for
    // `done`.
    threads_.post([&] {
        if (clientGone && clientGone()) {
            outcome = Outcome::Gone;
        } else {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
        }
        // `done` is set under the lock before the notify, so the waiter cannot miss the signal.
        std::lock_guard lock(doneMutex);
        done = true;
        doneSignal.notify_one();
    });
    std::unique_lock lock(doneMutex);
    doneSignal.wait(lock, [&] { return done; });
    // The work's exception is rethrown on the caller's thread.
    if (failure) {
        std::rethrow_exception(failure);
    }
    return outcome;
}

}  // namespace devserver
