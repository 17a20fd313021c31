#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Json.h"

// What a download's state callback hears.
enum DownloadState : int {
    DownloadStateStart = 0,
    DownloadStateSuspended = 1,
    DownloadStateCompleted = 2,
    DownloadStateFailed = 3,
};

// (share written 0...1, speed text, remaining-time text, written size text, total size text)
using DownloadProgressBlock =
    std::function<void(double progress, const std::string& speed, const std::string& remaining,
                       const std::string& written, const std::string& total)>;
using DownloadStateBlock = std::function<void(int state)>;

// One video of the offline cache: its address (the record's identity), its file, what the
// cache list shows of it, and the callbacks of whoever follows it now.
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
    DownloadProgressBlock progressBlock;
    DownloadStateBlock stateBlock;

    // A byte count in its unit: GB, MB, KB (powers of 1024) or B.
    static float calculateFileSizeInUnit(std::uint64_t contentLength);
    static std::string calculateUnit(std::uint64_t contentLength);
};

// Told on the main loop after each reported chunk of a download.
class DownloadDelegate {
  public:
    virtual ~DownloadDelegate() = default;
    virtual void downloadResponse(const std::shared_ptr<DownloadModel>& model) = 0;
};

// The offline cache: one engine for the process that fetches a video's file into the caches
// folder "CTPCache", resumes it with a range request, keeps one record per cached video and
// reports progress and state.
//
// The screens call it on the main thread: the detail screen's cache button (download), the
// player and the detail header (isCompletion, cacheFilePath), the offline cache screen (the
// two lists, the delegate, deleteFile).
//
// This is the engine's interface with a first, minimal body: download() keeps the request and
// the video's record (unfinished, total length unknown) and reports nothing; no file is fetched
// yet. isCompletion() and the cache file rule are the real ones, so a file that is complete in
// the cache plays from there.
class DownloadManager {
  public:
    // A request as the cache button made it.
    struct Request {
        std::string url;
        std::string videoID;
        std::string isuId;
        std::string fileTitle;
        std::string fileAvatar;
    };

    static DownloadManager& sharedInstance();

    // Starts, resumes or toggles the download of `url`. Nothing for an empty address; an
    // address already complete in the cache reports DownloadStateCompleted at once.
    void download(const std::string& url, const std::string& videoID, const core::Json& isuId,
                  const std::string& fileTitle, const std::string& fileAvatar,
                  DownloadProgressBlock progress, DownloadStateBlock state);

    // The whole file of `url` is in the cache: its record's total length is known and the cache
    // file is that long.
    bool isCompletion(const std::string& url) const;
    // The total length of the first record of `url`; 0 when none.
    std::int64_t fileTotalLength(const std::string& url) const;
    // Removes the download of `url`: its file and its record.
    void deleteFile(const std::string& url);

    // The caches folder's "CTPCache".
    static std::filesystem::path cacheDirectory();
    // The cache file of an address: a hash of the whole address with its extension (letters and
    // digits only), so no address text can name a file outside CTPCache or the record archive.
    // None for an empty address.
    static std::optional<std::filesystem::path> cacheFilePath(const std::string& url);

    // Every record, the finished and the unfinished ones, in the order they were made.
    const std::vector<std::shared_ptr<DownloadModel>>& sessionModelsArray() const {
        return records_;
    }
    std::vector<std::shared_ptr<DownloadModel>> downloadedArray() const;
    std::vector<std::shared_ptr<DownloadModel>> downloadingArray() const;

    std::shared_ptr<DownloadDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<DownloadDelegate> delegate) { delegate_ = std::move(delegate); }

    // The requests the cache button made, oldest first.
    const std::vector<Request>& requests() const { return requests_; }

    // Forgets records, requests and the delegate (between tests); the files stay.
    void reset();

  private:
    DownloadManager() = default;
    std::shared_ptr<DownloadModel> record(const std::string& url) const;

    std::vector<std::shared_ptr<DownloadModel>> records_;
    std::vector<Request> requests_;
    std::weak_ptr<DownloadDelegate> delegate_;
};
