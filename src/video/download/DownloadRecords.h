#pragma once

#include <memory>
#include <string>
#include <vector>

#include "video/download/DownloadModel.h"
#include "video/download/DownloadRecordArchive.h"

// A record of the offline cache and the callbacks of whoever follows it now.
struct DownloadRecord {
    DownloadModel model;
    DownloadProgressBlock progress;
    DownloadStateBlock state;
};

// The engine's records: every one in the order they were made, the finished ones in the order
// they finished, and the unfinished ones. Read from the archive at first use (a record is
// finished when its file is whole) and written back to it whole.
class DownloadRecords {
  public:
    using Record = std::shared_ptr<DownloadRecord>;

    // The first record of `url`; none when there is none.
    Record find(const std::string& url) const;
    // The whole file of `url` is in the cache: its record's total length is known and the cache
    // file is that long.
    bool isComplete(const std::string& url) const;

    // A new record, last of all and of the unfinished ones; the archive is written.
    void add(const Record& record);
    // The record's task runs: it is unfinished (last of that list when it was not in it).
    void markUnfinished(const Record& record);
    // The record's task has ended: it leaves the unfinished list and, unless the task was
    // cancelled, goes last of the finished ones (complete) or of the unfinished ones.
    void taskEnded(const Record& record, bool cancelled, bool complete);
    // Removes the records of `url`; the archive is written.
    void remove(const std::string& url);
    // Forgets every record (the archive goes with the cache folder).
    void clear();
    // Forgets every record until the next use reads the archive again.
    void unload();
    // Replaces the callbacks of the records of `url`; false when there is none.
    bool setCallbacks(const std::string& url, const DownloadProgressBlock& progress,
                      const DownloadStateBlock& state);

    // Copies, in their lists' orders.
    std::vector<DownloadModel> all() const;
    std::vector<DownloadModel> finished() const;
    std::vector<DownloadModel> unfinished() const;

    // Queues a copy of the records for the archive, written beside the transfers (a synced write
    // on a busy disk would hold up their bytes) in order; waitForArchive returns once it landed.
    // The changes above write the archive at once.
    void saveLater() const;
    void waitForArchive() const;

  private:
    void ensureLoaded() const;
    void save() const;

    mutable bool loaded_ = false;
    mutable std::vector<Record> all_;
    mutable std::vector<Record> finished_;
    mutable std::vector<Record> unfinished_;
    DownloadRecordArchive archive_;
};
