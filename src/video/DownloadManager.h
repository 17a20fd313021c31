#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Json.h"
#include "platform/net/HttpClient.h"
#include "video/DownloadRecordArchive.h"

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

// The offline cache: one engine for the process that fetches a video's file into the caches
// folder "CTPCache", resumes it with a range request, keeps one record per cached video (saved
// in "downloadDetail.data" beside the files) and reports progress and state.
//
// Threads. The screens call it on the main thread. Each download is a streamed GET of the
// engine's own HTTP client on the main run loop, and each piece is written to the file where curl
// hands it over, as a bare transfer does on its one thread: no piece of a file goes from thread
// to thread. Everything else is told on the main loop, outside the transfer: the records'
// progress callbacks, the Start reports and downloadResponse at most ten times a second (and once
// more when a task ends), Completed and Failed at a task's end; Suspended and Start from
// pause/start and an immediate Completed run on the caller's thread. Every record, list, task and
// the archive sit behind one lock; callbacks are called outside it, so they may call the engine.
//
// Bounds. A reply is cut, its bytes dropped and its task failed once its body passes what its
// headers announced (Content-Length, or the end of its Content-Range); a 200 that announces no
// length is bounded by unannouncedLengthLimit(). A write that fails (a full disk) fails the task
// and keeps the bytes written before, as any broken transfer does.
//
// Resumes. A request asks for "bytes=N-" with N the bytes on disk. Only a 206 whose
// Content-Range starts at N appends; a 200 writes the file again from its first byte; any other
// answer fails the task and writes nothing.
class DownloadManager : public std::enable_shared_from_this<DownloadManager> {
  public:
    static constexpr const char* kCacheFolder = "CTPCache";
    static constexpr const char* kArchiveName = "downloadDetail.data";
    static constexpr std::int64_t kDefaultUnannouncedLengthLimit = std::int64_t{2} << 30;

    enum class TaskState { None, Running, Suspended };

    // The current app context's engine, made on first use.
    static DownloadManager& sharedInstance();
    // With its app context: every transfer stops without a report, as at reset; the files and the
    // archive stay.
    ~DownloadManager();
    DownloadManager(const DownloadManager&) = delete;
    DownloadManager& operator=(const DownloadManager&) = delete;

    // Starts, resumes or toggles the download of `url`. Nothing for an empty address; an address
    // already complete in the cache reports DownloadState::Completed at once, and one that is not
    // http or https DownloadState::Failed; an address with a task pauses or resumes it (the
    // callbacks given are then not used).
    void download(const std::string& url, const std::string& videoID, const core::Json& isuId,
                  const std::string& fileTitle, const std::string& fileAvatar,
                  DownloadProgressBlock progress, DownloadStateBlock state);
    // Pauses the task of `url` when it runs, else resumes it.
    void handle(const std::string& url);
    // Resumes the task and reports DownloadState::Start; nothing without a task.
    void start(const std::string& url);
    // Suspends the task and reports DownloadState::Suspended; nothing without a task.
    void pause(const std::string& url);

    // The whole file of `url` is in the cache: its record's total length is known and the cache
    // file is that long.
    bool isCompletion(const std::string& url) const;
    // The total length of the first record of `url`; 0 when none.
    std::int64_t fileTotalLength(const std::string& url) const;
    // Bytes on disk over the total length; 0 while the total is unknown.
    double progress(const std::string& url) const;
    TaskState taskState(const std::string& url) const;
    // The addresses that have a task.
    std::vector<std::string> currentDownloads() const;

    // Removes the download of `url`: its task is cancelled (and reports DownloadState::Failed), its
    // file and its records go.
    void deleteFile(const std::string& url);
    // Removes every download, every record and the whole cache folder.
    void deleteAllFile();

    // Replaces the callbacks of the records of `url` (the cache screen follows a row); false when
    // there is no such record.
    bool setCallbacks(const std::string& url, DownloadProgressBlock progress,
                      DownloadStateBlock state);
    // When `url` has a task: replaces its progress callback (when one is given) and answers true.
    bool isFileDownloadingForUrl(const std::string& url, DownloadProgressBlock progress);

    // Copies of the records: all of them in the order they were made, the finished ones in the
    // order they finished, the unfinished ones.
    std::vector<DownloadModel> sessionModelsArray() const;
    std::vector<DownloadModel> downloadedArray() const;
    std::vector<DownloadModel> downloadingArray() const;

    std::shared_ptr<DownloadDelegate> delegate() const;
    void setDelegate(std::weak_ptr<DownloadDelegate> delegate);

    // The most bytes a reply that announces no length may bring (for the transfers sent after).
    std::int64_t unannouncedLengthLimit() const;
    void setUnannouncedLengthLimit(std::int64_t bytes);

    // The caches folder's "CTPCache", made when missing by createCacheDirectory.
    static std::filesystem::path cacheDirectory();
    static void createCacheDirectory();
    // The cache file of an address: a hash of the whole address with its extension (letters and
    // digits only), so no address text can name a file outside CTPCache or the record archive.
    // None for an empty address.
    static std::optional<std::filesystem::path> cacheFilePath(const std::string& url);
    static std::filesystem::path archivePath();

    // The archive at archivePath() (DownloadRecordArchive): written whole and atomically; read
    // back as the list of records, none when the file does not exist and an empty list when it
    // cannot be read.
    static bool save(const std::vector<DownloadModel>& models);
    static std::optional<std::vector<DownloadModel>> getSessionModels();
    static std::string encodeArchive(const std::vector<DownloadModel>& models);
    static std::optional<std::vector<DownloadModel>> decodeArchive(std::string_view data);

    // As after a restart of the process: every transfer stops without a report, the records are
    // read from the archive again at the next use and the delegate is forgotten; the files stay.
    // Main thread.
    void reset();

  private:
    struct Record;
    struct Transfer;
    struct Task;

    DownloadManager();

    // All of these with mutex_ held.
    void ensureLoaded() const;
    std::shared_ptr<Record> recordLocked(const std::string& url) const;
    bool completeLocked(const std::string& url) const;
    std::shared_ptr<Task> taskLocked(const std::string& url) const;
    // Writes the archive now, or (for a transfer's response) on the archive queue, in order.
    void saveLocked() const;
    void saveLaterLocked() const;
    void waitForArchive() const;
    // A request for the rest of the task's file, as its transfer.
    std::shared_ptr<Transfer> newTransferLocked(Task& task);
    // Forgets the task; the transfer to cancel, when one runs.
    std::shared_ptr<Transfer> endTaskLocked(const std::shared_ptr<Task>& task);

    // On the main loop.
    net::HttpClient& client();
    void send(const std::shared_ptr<Task>& task, const std::shared_ptr<Transfer>& transfer);
    void cancel(const std::shared_ptr<Transfer>& transfer);
    // The transfer's handlers, inside it.
    bool responseReceived(Task& task, Transfer& transfer, const net::Response& response);
    bool dataReceived(const std::shared_ptr<Task>& task, const std::shared_ptr<Transfer>& transfer,
                      std::string_view data);
    // Arms a report on the loop, at once or when the rate allows one.
    void progressMade(const std::shared_ptr<Task>& task, const std::shared_ptr<Transfer>& transfer);
    // Outside the transfer.
    void reportProgress(const std::shared_ptr<Task>& task, Transfer& transfer);
    void transferCompleted(const std::shared_ptr<Task>& task,
                           const std::shared_ptr<Transfer>& transfer, const net::Result& result);

    mutable std::mutex mutex_;
    mutable bool loaded_ = false;
    // Every record (sessionModelsArray), the finished and the unfinished ones.
    mutable std::vector<std::shared_ptr<Record>> records_;
    mutable std::vector<std::shared_ptr<Record>> downloaded_;
    mutable std::vector<std::shared_ptr<Record>> downloading_;
    // The registered task of each cache file name, and every task by its number until it ends.
    std::map<std::string, std::shared_ptr<Task>> tasks_;
    std::map<std::uint64_t, std::shared_ptr<Task>> sessionModels_;
    std::uint64_t nextTaskNumber_ = 1;
    std::weak_ptr<DownloadDelegate> delegate_;
    std::int64_t unannouncedLengthLimit_ = kDefaultUnannouncedLengthLimit;
    // The records on disk; writes that would hold up a transfer go on its own queue.
    DownloadRecordArchive archive_;

    // Main thread: made on first use.
    std::unique_ptr<net::HttpClient> client_;
};
