#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/net/HttpClient.h"
#include "video/download/DownloadProgress.h"

struct ReplyPlacement;

// One request of a download: the bytes of its file from `offset` on, written to the file where
// the HTTP client hands them over. Main loop only, like the whole engine.
class DownloadTransfer {
  public:
    // A request for the bytes after the first `offset` (those on disk now).
    DownloadTransfer(std::int64_t offset, double startTime);
    ~DownloadTransfer();
    DownloadTransfer(const DownloadTransfer&) = delete;
    DownloadTransfer& operator=(const DownloadTransfer&) = delete;

    // The GET of `url` for them ("Range: bytes=OFFSET-"), read in large pieces; the caller adds
    // the handlers.
    net::Request request(const std::string& url) const;
    // Takes the reply placed so: opens `path` and cuts it at the reply's first byte (from there
    // on the file is this reply's; a transfer suspended before may have written past it). A reply
    // that announces no end may bring `unannouncedLimit` bytes. False when the file cannot be
    // opened or holds fewer bytes than the reply continues.
    bool open(const std::filesystem::path& path, const ReplyPlacement& placement,
              std::int64_t unannouncedLimit);
    // Appends a piece of the reply. False when no reply was taken; when the piece passes what the
    // reply announced (the reply is not the file it claims to be: none of its bytes are kept);
    // and when the write fails (a full disk: the bytes before stay).
    bool write(std::string_view data);
    void closeFile();

    std::int64_t offset() const { return offset_; }      // its Range
    double startTime() const { return startTime_; }      // clock seconds when it was asked for
    std::int64_t written() const { return written_; }    // bytes the file has
    std::int64_t received() const { return received_; }  // bytes this request wrote

    net::HttpClient::RequestId id = 0;  // once sent
    DownloadProgressPacing pacing;

  private:
    const std::int64_t offset_;
    const double startTime_;
    std::int64_t written_;
    std::int64_t received_ = 0;
    int fd_ = -1;
    std::int64_t first_ = 0;  // where the reply's bytes begin in the file
    std::int64_t end_ = 0;    // the file's length at the most the reply may bring
};
