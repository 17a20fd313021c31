#pragma once

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string_view>

namespace devserver {

// The server's log: each line goes to the log file (appended, flushed at once) and to the
// terminal. Thread-safe. SMS codes are "sent" here, so the file is owner-only.
class Log {
  public:
    // No file: the terminal only. `echo` null: the file only.
    explicit Log(const std::filesystem::path& file = {}, std::FILE* echo = stdout);
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    // False when the file could not be opened.
    bool ok() const { return file_ != nullptr || !wantsFile_; }
    void line(std::string_view text);

  private:
    std::mutex mutex_;
    std::FILE* file_ = nullptr;
    std::FILE* echo_;
    bool wantsFile_;
};

}  // namespace devserver
