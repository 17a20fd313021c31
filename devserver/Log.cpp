#include "devserver/Log.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <ctime>

namespace devserver {

Log::Log(const std::filesystem::path& file, std::FILE* echo)
    : echo_(echo), wantsFile_(!file.empty()) {
    if (!wantsFile_) {
        return;
    }
    std::error_code ec;
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), ec);
    }
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        file_ = ::fdopen(fd, "a");
        if (!file_) {
            ::close(fd);
        }
    }
}

Log::~Log() {
    if (file_) {
        std::fclose(file_);
    }
}

void Log::line(std::string_view text) {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);

    std::lock_guard lock(mutex_);
    for (std::FILE* out : {file_, echo_}) {
        if (out) {
            std::fprintf(out, "%s %.*s\n", stamp, static_cast<int>(text.size()), text.data());
            std::fflush(out);
        }
    }
}

}  // namespace devserver
