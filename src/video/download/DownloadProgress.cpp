/*
 * Paces progress reports and measures a transfer's speed by a steady clock, so changes to the wall
 * clock cannot shift them. arm and told share lastReport_: told stamps when a report went out, and
 * arm measures the next delay from that stamp.
 */
#include "video/download/DownloadProgress.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace {

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

std::optional<double> DownloadProgressPacing::arm() {
    if (armed_) {
        return std::nullopt;
    }
    armed_ = true;
    // The wait is what remains of kInterval since the last report. Told at 5.00 with bytes
    // arriving at 5.03, it waits 0.07; after a longer gap, max makes it 0.
    return std::max(0.0, lastReport_ + kInterval - steadySeconds());
}

void DownloadProgressPacing::told(std::int64_t written) {
    told_ = written;
    lastReport_ = steadySeconds();
}

std::optional<DownloadPace> measurePace(std::int64_t received, double elapsed, std::int64_t written,
                                        std::int64_t total) {
    // Zero elapsed time gives a rate of 0, so there is no division by zero and no pace. The rate
    // is capped at the int64 maximum so both casts stay in range. For example, 2,000,000 bytes
    // over 4 s gives 500,000 B/s, and with 5,000,000 of 10,000,000 written that leaves 10 s.
    const double rate = elapsed > 0 ? static_cast<double>(received) / elapsed : 0;
    const auto speed = static_cast<std::uint64_t>(
        std::min(rate, static_cast<double>(std::numeric_limits<std::int64_t>::max())));
    if (speed == 0) {
        return std::nullopt;
    }
    const std::int64_t left =
        total > written ? (total - written) / static_cast<std::int64_t>(speed) : 0;
    return DownloadPace{speed, left};
}
