#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Json.h"
#include "platform/net/HttpClient.h"
#include "video/download/DownloadModel.h"
#include "video/download/DownloadRecords.h"

class DownloadTransfer;

// The offline cache: one engine for the process that fetches a video's file into the caches
// folder "CTPCache", resumes it with a range request, keeps one record per cached video (saved
// in "downloadDetail.data" beside the files) and reports progress and state.
//
// Threads: none but the main loop's, and no lock. The screens call it there; each download is a
// streamed GET of the engine's own HTTP client, whose handlers (given no stream queue) run on the
// main loop inside the transfer and write each piece to the file where curl hands it over, and
// whose completions come on the main loop too. The callbacks are told on the main loop, outside
// the transfer: the records' progress callbacks, the Start reports and downloadResponse at most
// ten times a second (and once more when a task ends), Completed and Failed at a task's end;
// Suspended and Start from pause/start, and an immediate Completed or Failed from download,
// inside the call. The engine's state is settled before any callback, so a callback may call
// the engine. The one other thread is the archive's writer, which sees only copies of the
// records (DownloadRecordArchive).
//
// Bounds. A reply is cut, its bytes dropped and its task failed once its body passes what its
// headers announced (Content-Length, or the end of its Content-Range); a reply that announces no
// length is bounded by the length the video's details gave (announceLength), else by
// unannouncedLengthLimit(). A write that fails (a full disk) fails the task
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
    // The length of the file of `url` as the video's details give it (0 or less: none): a reply
    // that announces no length of its own ends there, as the whole file (for the replies that
    // come after).
    void announceLength(const std::string& url, std::int64_t bytes);

    // The engine's files (DownloadFiles.cpp). The caches folder's "CTPCache", made when missing
    // by createCacheDirectory.
    static std::filesystem::path cacheDirectory();
    static void createCacheDirectory();
    // The cache file of an address: a hash of the whole address with its extension (letters and
    // digits only), so no address text can name a file outside CTPCache or the record archive.
    // None for an empty address.
    static std::optional<std::filesystem::path> cacheFilePath(const std::string& url);
    // The bytes of that file now; 0 when there is none.
    static std::int64_t cachedBytes(const std::string& url);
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
    void reset();

  private:
    struct Task;

    DownloadManager();

    // The task of `url`, when it has one.
    std::shared_ptr<Task> taskOf(const std::string& url) const;
    // A request for the rest of the task's file, as its transfer.
    std::shared_ptr<DownloadTransfer> newTransfer(Task& task);
    // Forgets the task; the transfer to cancel, when one runs.
    std::shared_ptr<DownloadTransfer> endTask(const std::shared_ptr<Task>& task);

    net::HttpClient& client();
    void send(const std::shared_ptr<Task>& task, const std::shared_ptr<DownloadTransfer>& transfer);
    void cancel(const std::shared_ptr<DownloadTransfer>& transfer);
    // The transfer's handlers, inside it.
    bool responseReceived(Task& task, DownloadTransfer& transfer, const net::Response& response);
    bool dataReceived(const std::shared_ptr<Task>& task,
                      const std::shared_ptr<DownloadTransfer>& transfer, std::string_view data);
    // Arms a report on the loop, at once or when the pacing allows one.
    void progressMade(const std::shared_ptr<Task>& task,
                      const std::shared_ptr<DownloadTransfer>& transfer);
    // Outside the transfer.
    void reportProgress(const std::shared_ptr<Task>& task, DownloadTransfer& transfer);
    void transferCompleted(const std::shared_ptr<Task>& task,
                           const std::shared_ptr<DownloadTransfer>& transfer,
                           const net::Result& result);

    DownloadRecords records_;
    // The registered task of each cache file name, and every task by its number until it ends.
    std::map<std::string, std::shared_ptr<Task>> tasks_;
    std::map<std::uint64_t, std::shared_ptr<Task>> sessionModels_;
    std::uint64_t nextTaskNumber_ = 1;
    std::weak_ptr<DownloadDelegate> delegate_;
    std::int64_t unannouncedLengthLimit_ = kDefaultUnannouncedLengthLimit;
    // The lengths announced, by cache file name.
    std::map<std::string, std::int64_t> announcedLengths_;
    // Made on first use.
    std::unique_ptr<net::HttpClient> client_;
};
