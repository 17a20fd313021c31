#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class DownloadModel;

namespace core {
class DispatchQueue;
}

// The download engine's record archive: the records of the offline cache as one JSON document (a
// kind, a version and the records in order), written whole and atomically to one file and read
// back. A document of another kind or version, or with a record that is not an object, is not an
// archive; a record without an address is left out.
//
// An archive object orders the engine's writes: writeLater queues a copy on a queue of its own
// (its thread sees only that copy, nothing of the engine's), write and waitForWrites let every
// queued copy land first, so an older copy never lands after a newer one.
class DownloadRecordArchive {
  public:
    static std::string encode(const std::vector<DownloadModel>& models);
    static std::optional<std::vector<DownloadModel>> decode(std::string_view data);
    // Writes the file's folder when missing, then the file.
    static bool writeFile(const std::filesystem::path& file,
                          const std::vector<DownloadModel>& models);
    // None when the file does not exist, an empty list when it cannot be read.
    static std::optional<std::vector<DownloadModel>> readFile(const std::filesystem::path& file);

    DownloadRecordArchive();
    ~DownloadRecordArchive();
    DownloadRecordArchive(const DownloadRecordArchive&) = delete;
    DownloadRecordArchive& operator=(const DownloadRecordArchive&) = delete;

    // Writes now, after the queued copies.
    void write(const std::filesystem::path& file, const std::vector<DownloadModel>& models) const;
    // Queues the copy; it is written in order after the ones queued before.
    void writeLater(std::filesystem::path file, std::vector<DownloadModel> models) const;
    // Returns once every queued copy is written.
    void waitForWrites() const;

  private:
    std::unique_ptr<core::DispatchQueue> queue_;
};
