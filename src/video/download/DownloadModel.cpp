// The size, speed and time texts of the offline cache.
#include "video/download/DownloadModel.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace {

constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kMiB = kKiB * 1024;
constexpr std::uint64_t kGiB = kMiB * 1024;

}  // namespace

// Units are checked largest first, so a count is shown in the biggest unit it reaches. For
// example, 1,572,864 bytes is at least kMiB and gives 1.5. The division runs in double before the
// narrowing to float.
float DownloadModel::calculateFileSizeInUnit(std::uint64_t contentLength) {
    if (contentLength >= kGiB) {
        return static_cast<float>(static_cast<double>(contentLength) / kGiB);
    }
    if (contentLength >= kMiB) {
        return static_cast<float>(static_cast<double>(contentLength) / kMiB);
    }
    if (contentLength >= kKiB) {
        return static_cast<float>(static_cast<double>(contentLength) / kKiB);
    }
    return static_cast<float>(contentLength);
}

// The thresholds match calculateFileSizeInUnit exactly, so the number and the unit agree; 1023
// bytes stays "B".
std::string DownloadModel::calculateUnit(std::uint64_t contentLength) {
    if (contentLength >= kGiB) {
        return "GB";
    }
    if (contentLength >= kMiB) {
        return "MB";
    }
    if (contentLength >= kKiB) {
        return "KB";
    }
    return "B";
}

// 1,572,864 bytes gives 1.5 and "MB", which print as "1.50 MB". Even the largest uint64 in GB
// needs far fewer than 64 characters.
std::string DownloadModel::sizeText(std::uint64_t bytes) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %s", calculateFileSizeInUnit(bytes),
                  calculateUnit(bytes).c_str());
    return text;
}

std::string DownloadModel::speedText(std::uint64_t bytesPerSecond) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f%s/s", calculateFileSizeInUnit(bytesPerSecond),
                  calculateUnit(bytesPerSecond).c_str());
    return text;
}

std::string DownloadModel::remainingTimeText(std::int64_t seconds) {
    // The clamp turns negative seconds into 0 and caps the value at INT_MAX, so the int arithmetic
    // below cannot overflow.
    const int t = static_cast<int>(std::clamp<std::int64_t>(seconds, 0, INT_MAX));
    const int h = t / 3600;
    const int r = t - 3600 * h;
    const int m = r / 60;
    const int s = r - 60 * m;
    std::string text;
    char piece[32];
    // 3725 seconds gives h=1, r=125, m=2, s=5, so all three pieces appear. 3605 gives r=5, so the
    // minutes piece is skipped. Anything under a second gives no piece at all.
    if (t >= 3600) {
        std::snprintf(piece, sizeof piece, "%d 小时 ", h);
        text += piece;
    }
    if (r >= 60) {
        std::snprintf(piece, sizeof piece, "%d 分 ", m);
        text += piece;
    }
    if (s >= 1) {
        std::snprintf(piece, sizeof piece, "%d 秒", s);
        text += piece;
    }
    return text;
}
