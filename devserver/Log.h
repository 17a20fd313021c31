#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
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

// A value that a request supplied, as a log line shows it: in double quotes, at most
// kLoggedCharacters characters (a longer one is cut, "..." after its quotes), with quotes,
// backslashes, control characters, line separators, direction overrides and bytes that are not
// UTF-8 escaped (\n, \x1b, \u2028). It can neither end its line nor pass for the server's own
// words, nor move a terminal's cursor.
constexpr std::size_t kLoggedCharacters = 200;
std::string logged(std::string_view value);

// The server's log: each line goes to the log file (flushed at once) and to the terminal.
// Thread-safe. SMS codes are "sent" here, so the files are owner-only. A line is one line
// whatever it holds: control bytes in it are escaped and it is cut at kMaxLineBytes, so that no
// request breaks a line or sets the files aside with one long value.
class Log {
  public:
    static constexpr std::size_t kMaxLineBytes = 2048;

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
