#include "video/download/DownloadTransfer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>

#include "video/download/DownloadReply.h"

namespace {

// A download is read, and written, in pieces this large: a quarter of the system calls of curl's
// 16 KiB, and a piece still in the processor's cache when it is written (256 KiB ran a fifth
// slower than bare curl on loopback).
constexpr size_t kReceiveBufferBytes = 64 << 10;

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

DownloadTransfer::DownloadTransfer(std::int64_t offset, double startTime)
    : offset_(offset), startTime_(startTime), written_(offset) {}

DownloadTransfer::~DownloadTransfer() {
    closeFile();
}

net::Request DownloadTransfer::request(const std::string& url) const {
    char range[48];
    std::snprintf(range, sizeof range, "bytes=%" PRId64 "-", offset_);
    net::Request request = net::Request::get(url, {{"Range", range}});
    request.receiveBufferBytes = kReceiveBufferBytes;
    return request;
}

bool DownloadTransfer::open(const std::filesystem::path& path, const ReplyPlacement& placement,
                            std::int64_t unannouncedLimit) {
    const std::int64_t first = placement.first;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    // Cut only what lies past the reply's first byte: on ext4 a truncation to length 0, even of
    // an empty file, makes the close write all the file's data out, on the loop, at the end of
    // every new download.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_size < first ||
        (info.st_size > first && ::ftruncate(fd, first) != 0) ||
        ::lseek(fd, first, SEEK_SET) != first) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    first_ = first;
    end_ = placement.end.value_or(first + unannouncedLimit);
    written_ = first;
    return true;
}

bool DownloadTransfer::write(std::string_view data) {
    if (fd_ < 0) {
        return false;
    }
    if (static_cast<std::int64_t>(data.size()) > end_ - written_) {
        [[maybe_unused]] const int truncated = ::ftruncate(fd_, first_);
        written_ = first_;
        pacing.settle(written_);  // nothing of it to report
        return false;
    }
    if (!writeAll(fd_, data)) {
        return false;
    }
    written_ += static_cast<std::int64_t>(data.size());
    received_ += static_cast<std::int64_t>(data.size());
    return true;
}

void DownloadTransfer::closeFile() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}
