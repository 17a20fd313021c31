#pragma once

#include <cstdint>
#include <optional>

// How often a transfer's progress is told: at most once every kInterval real seconds, the bytes
// that arrived meanwhile told together, and never the same count twice. Real seconds, not the
// app's clock: a test's manual clock stands still while the bytes flow.
class DownloadProgressPacing {
  public:
    // The screens need no more, and each report costs the main loop a wake-up.
    static constexpr double kInterval = 0.1;

    // Bytes have arrived: the real seconds to wait before telling them, or none when a report is
    // armed already (it tells these bytes too).
    std::optional<double> arm();
    // The armed report is due.
    void fire() { armed_ = false; }
    // Whether a report of `written` would tell something new.
    bool isNews(std::int64_t written) const { return written != told_; }
    // A report told `written` now.
    void told(std::int64_t written);
    // `written` is not to be told (the reply's bytes were dropped).
    void settle(std::int64_t written) { told_ = written; }

  private:
    std::int64_t told_ = -1;
    double lastReport_ = -kInterval;  // steady seconds
    bool armed_ = false;
};

// What a report says of a transfer's pace: the bytes it brought over its own time (what the
// network gives now), and the whole seconds the rest of the file takes at that speed (0 when the
// total is unknown or reached). None while the speed is still 0.
struct DownloadPace {
    std::uint64_t bytesPerSecond = 0;
    std::int64_t secondsLeft = 0;
};
std::optional<DownloadPace> measurePace(std::int64_t received, double elapsed, std::int64_t written,
                                        std::int64_t total);
