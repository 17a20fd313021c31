#pragma once

#include <cstdint>
#include <functional>
#include <string>

// What the download engine hands out and tells: the records of the offline cache, the states a
// download reports and the callbacks that hear them, with the texts its progress is shown in.

// What a download's state callback hears.
enum class DownloadState { Start, Suspended, Completed, Failed };

// (share written 0...1, speed text, remaining-time text, written size text, total size text)
using DownloadProgressBlock =
    std::function<void(double progress, const std::string& speed, const std::string& remaining,
                       const std::string& written, const std::string& total)>;
using DownloadStateBlock = std::function<void(DownloadState state)>;

// One video of the offline cache: its address (the record's identity), its file, and what the
// cache list shows of it. The engine keeps the records; what it hands out are copies taken at
// one moment, which nothing else changes.
class DownloadModel {
  public:
    std::string url;
    std::string fileName;
    std::string fileTitle;
    std::string videoAvatarURL;
    std::string vID;
    std::string isid;
    std::string totalSize;
    std::int64_t totalLength = 0;  // bytes the whole file has; 0 until the first response
    double startTime = 0;          // clock seconds when the current task began

    // A byte count in its unit: GB, MB, KB (powers of 1024) or B.
    static float calculateFileSizeInUnit(std::uint64_t contentLength);
    static std::string calculateUnit(std::uint64_t contentLength);
    // "1.50 MB"
    static std::string sizeText(std::uint64_t bytes);
    // "1.50MB/s"
    static std::string speedText(std::uint64_t bytesPerSecond);
    // "1 小时 2 分 5 秒", "59 秒", "" under a second.
    static std::string remainingTimeText(std::int64_t seconds);
};

// Told on the main loop after a download has received data (at most ten times a second, and once
// more at its end), with a copy of the record.
class DownloadDelegate {
  public:
    virtual ~DownloadDelegate() = default;
    virtual void downloadResponse(const DownloadModel& model) = 0;
};
