#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>

namespace spdlog {
class logger;
}

namespace devserver {

// When the log file is set aside: a line that would take it past `fileBytes` first moves it to
// NAME.1.EXT (the older ones moving up to NAME.`keptFiles`.EXT, the oldest dropped), so the log
// never takes more than (keptFiles + 1) * fileBytes.
struct LogRotation {
    std::size_t fileBytes = 5 * 1024 * 1024;
    std::size_t keptFiles = 3;
};

// The server's log: each line goes to the log file (flushed at once) and to the terminal.
// Thread-safe. SMS codes are "sent" here, so the files are owner-only.
class Log {
  public:
    // No file: the terminal only. `echo` null: the file only.
    explicit Log(const std::filesystem::path& file = {}, std::FILE* echo = stdout,
                 LogRotation rotation = {});
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    // False when the file could not be opened.
    bool ok() const { return file_ != nullptr || !wantsFile_; }
    void line(std::string_view text);

  private:
    std::mutex mutex_;
    std::shared_ptr<spdlog::logger> file_;
    std::FILE* echo_;
    bool wantsFile_;
};

}  // namespace devserver
