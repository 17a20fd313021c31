#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace media {

// Writes a local movie (a path or a "file://" URL) as an MP4 file, on a thread of its own.
//
// The first picture stream and the first sound stream are kept (subtitles, data and cover pictures
// are not). A stream MP4 takes as it is (H.264 or HEVC pictures, MPEG-4 part 2 pictures from
// containers other than AVI; AAC or MP3 sound) is copied without re-encoding; any other is
// re-encoded: pictures as H.264 (MPEG-4 part 2 where the libraries lack an H.264 encoder), sound
// as AAC. The picture keeps the turn it is shown with. The file's index comes first, so that it
// plays while it downloads.
//
// The file is written beside the destination under another name and moved over it when complete:
// the destination holds either its old content or the whole new movie, never a part of one.
//
// Main run loop's thread only. The completion runs there exactly once: Completed, Failed (see
// error()) or Cancelled. Destroying the session cancels the export, waits for its thread to end
// and delivers no completion.
class ExportSession : public std::enable_shared_from_this<ExportSession> {
  public:
    enum class Status { Waiting, Exporting, Completed, Failed, Cancelled };
    using Completion = std::function<void(ExportSession&)>;

    static std::shared_ptr<ExportSession> create(std::string source,
                                                 std::filesystem::path destination);
    ~ExportSession();
    ExportSession(const ExportSession&) = delete;
    ExportSession& operator=(const ExportSession&) = delete;

    // Starts the export; a second call does nothing.
    void exportAsynchronously(Completion completion);
    // Stops the export at once (or before it starts); the completion reports Cancelled. Nothing
    // once the movie is in place.
    void cancelExport();

    Status status() const { return status_; }
    const std::string& error() const { return error_; }  // why it failed, in English
    // How far the export got, from 0 to 1.
    double progress() const { return progress_.load(std::memory_order_relaxed); }
    // After completion: true when every kept stream was copied as it was, false when any was
    // re-encoded.
    bool remuxed() const { return remuxed_; }

    const std::string& source() const { return source_; }
    const std::filesystem::path& destination() const { return destination_; }

  private:
    struct Outcome {
        Status status;
        std::string error;
        bool remuxed;
    };

    ExportSession(std::string source, std::filesystem::path destination);
    void finish(const Outcome& outcome);

    const std::string source_;
    const std::filesystem::path destination_;
    Status status_ = Status::Waiting;
    std::string error_;
    bool remuxed_ = false;
    Completion completion_;

    // Shared with the export thread.
    std::atomic<bool> cancelled_{false};
    std::atomic<double> progress_{0};
    std::thread thread_;
};

}  // namespace media
