#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace core {

// Writes `data` to `path` through a temporary file in the same folder and a rename, so a reader
// sees the old file or the new one, never half of one, and syncs the file and the folder, so the
// new one survives a power cut once this returns true. The file is readable and writable by its
// owner only. Missing parent folders are made. Returns false on any failure (the old file stays).
// The temporary file is "<name>.tmp-<process id>". What writers killed half way leave behind is
// removed: this process's own by the next write of the file, those of processes no longer running
// by the first write into their folder in a run.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view data);

// The same for a file made piece by piece (a long generated text that is never held whole):
// pieces go to the temporary file through a buffer, and commit() renames it over the path. A
// writer let go without a commit, or whose folder, file or writes failed, removes its temporary
// file and leaves the old file as it was. One writer of a path at a time in this process (a
// second one waits for the first to finish).
class AtomicFileWriter {
  public:
    enum class Sync {
        // The file and the folder are synced around the rename: the new file survives a power
        // cut once commit() returns true.
        Durable,
        // Only the rename: a reader (and a crash of the app) sees the old file or the whole new
        // one, but the system may still hold the new bytes in memory. For files that can be made
        // again, where a sync would cost more than making them.
        RenameOnly,
    };

    explicit AtomicFileWriter(const std::filesystem::path& path, Sync sync = Sync::Durable);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // False once anything failed: the folder or the temporary file could not be made, a write
    // failed (a full disk), or the commit did.
    bool ok() const { return ok_; }
    // Appends; false once the writer has failed.
    bool write(std::string_view piece);
    // Puts the new file in place. False (the old file staying) when anything failed.
    [[nodiscard]] bool commit();

  private:
    bool flush();
    void discard();

    struct Lock;
    std::unique_ptr<Lock> lock_;
    std::filesystem::path path_;
    std::filesystem::path temp_;
    Sync sync_;
    int fd_ = -1;
    bool ok_ = false;
    std::string buffer_;
};

// The whole file, or nothing when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& path);

// Restricts an existing file to its owner (0600). Returns false when that fails.
bool makeOwnerOnly(const std::filesystem::path& path);

}  // namespace core
