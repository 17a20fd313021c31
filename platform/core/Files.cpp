#include "platform/core/Files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>

namespace core {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTemporaryInfix = ".tmp-";

// The files being written now, one writer each: a file's temporary name is the same for every
// writer of this process. And the folders swept of other processes' leftovers in this run.
std::mutex writingMutex;
std::condition_variable writingDone;
std::set<fs::path> writing;
std::set<fs::path> swept;

class WriterOf {
  public:
    explicit WriterOf(fs::path path) : path_(std::move(path)) {
        std::unique_lock lock(writingMutex);
        writingDone.wait(lock, [this] { return !writing.contains(path_); });
        writing.insert(path_);
    }
    ~WriterOf() {
        {
            std::lock_guard lock(writingMutex);
            writing.erase(path_);
        }
        writingDone.notify_all();
    }
    WriterOf(const WriterOf&) = delete;
    WriterOf& operator=(const WriterOf&) = delete;

  private:
    fs::path path_;
};

bool processIsGone(pid_t pid) {
    return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Once a run for each folder written to: removes the temporary files that writers of processes
// no longer running left behind ("<name>.tmp-<process id>").
void sweepLeftovers(const fs::path& folder) {
    {
        std::lock_guard lock(writingMutex);
        if (!swept.insert(folder).second) {
            return;
        }
    }
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        const auto infix = name.rfind(kTemporaryInfix);
        if (infix == std::string::npos) {
            continue;
        }
        pid_t pid = 0;
        const char* digits = name.data() + infix + kTemporaryInfix.size();
        const auto [end, error] = std::from_chars(digits, name.data() + name.size(), pid);
        if (error == std::errc() && end == name.data() + name.size() && processIsGone(pid)) {
            ::unlink(entry.path().c_str());
        }
    }
}

// Makes a rename in the folder durable. A file system that cannot sync folders does not fail it.
bool syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return ok;
}

bool writeAll(int fd, std::string_view data) {
    size_t written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        written += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

// Pieces are gathered to this size before they go to the file.
constexpr size_t kWriteBufferSize = 64 * 1024;

struct AtomicFileWriter::Lock {
    explicit Lock(fs::path path) : writer(std::move(path)) {}
    WriterOf writer;
};

AtomicFileWriter::AtomicFileWriter(const fs::path& given, Sync sync) : sync_(sync) {
    std::error_code ec;
    path_ = fs::absolute(given, ec);
    if (ec) {
        return;
    }
    fs::create_directories(path_.parent_path(), ec);
    sweepLeftovers(path_.parent_path());
    lock_ = std::make_unique<Lock>(path_);
    temp_ = path_.parent_path() /
            (path_.filename().string().append(kTemporaryInfix) + std::to_string(::getpid()));
    ::unlink(temp_.c_str());  // this process's own, from a write that failed half way
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                 S_IRUSR | S_IWUSR);
    ok_ = fd_ >= 0;
    if (ok_) {
        buffer_.reserve(kWriteBufferSize);
    }
}

AtomicFileWriter::~AtomicFileWriter() {
    discard();
}

bool AtomicFileWriter::write(std::string_view piece) {
    if (!ok_) {
        return false;
    }
    if (buffer_.size() + piece.size() > kWriteBufferSize && !flush()) {
        return false;
    }
    if (piece.size() >= kWriteBufferSize) {
        ok_ = writeAll(fd_, piece);
    } else {
        buffer_.append(piece);
    }
    if (!ok_) {
        discard();
    }
    return ok_;
}

bool AtomicFileWriter::flush() {
    ok_ = ok_ && writeAll(fd_, buffer_);
    buffer_.clear();
    if (!ok_) {
        discard();
    }
    return ok_;
}

bool AtomicFileWriter::commit() {
    if (!ok_ || !flush()) {
        return false;
    }
    const bool durable = sync_ == Sync::Durable;
    const bool synced = !durable || ::fsync(fd_) == 0;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!synced || !closed || ::rename(temp_.c_str(), path_.c_str()) != 0) {
        ok_ = false;
        discard();
        return false;
    }
    temp_.clear();
    ok_ = !durable || syncFolder(path_.parent_path());
    lock_.reset();
    return ok_;
}

void AtomicFileWriter::discard() {
    ok_ = false;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
    buffer_.clear();
    lock_.reset();
}

bool writeFileAtomically(const fs::path& path, std::string_view data) {
    AtomicFileWriter writer(path);
    return writer.write(data) && writer.commit();
}

std::optional<std::string> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    // Read into one buffer of the file's size where it has one: a long program takes its size, not
    // the twice as much a growing buffer may reach.
    std::string text;
    std::error_code unknown;
    if (const auto size = fs::file_size(path, unknown); !unknown) {
        text.reserve(size);
    }
    char piece[1 << 16];
    while (in.read(piece, sizeof piece) || in.gcount() > 0) {
        text.append(piece, static_cast<size_t>(in.gcount()));
    }
    if (in.bad()) {
        return std::nullopt;
    }
    return text;
}

bool makeOwnerOnly(const fs::path& path) {
    return ::chmod(path.c_str(), S_IRUSR | S_IWUSR) == 0;
}

}  // namespace core
