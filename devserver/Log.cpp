/*
 * Writes stamped lines to a rotating file through spdlog and, optionally, to an echo stream. It
 * also quotes client values so that they print safely. logged() escapes and truncates a value for
 * use inside a line. Log::line() stamps local time, escapes control bytes, truncates to
 * kMaxLineBytes, and writes to both destinations under mutex_.
 */
#include "devserver/Log.h"

#include <fcntl.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "devserver/Checks.h"
#include "platform/core/Text.h"

namespace devserver {

namespace {

// Characters that would end a line, or reorder or hide what follows, where the log is read.
bool isLineControl(std::uint32_t point) {
    // Covers C0 controls, DEL, C1 controls, the line and paragraph separators, and the
    // bidirectional embedding, override and isolate controls.
    return point < 0x20 || (point >= 0x7F && point < 0xA0) || point == 0x2028 || point == 0x2029 ||
           (point >= 0x202A && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069);
}

void appendEscape(std::string& out, const char* format, unsigned value) {
    char escape[12];
    std::snprintf(escape, sizeof escape, format, value);
    out += escape;
}

}  // namespace

std::string logged(std::string_view value) {
    std::string out = "\"";
    std::size_t characters = 0;
    std::size_t at = 0;
    // The bound counts characters, not bytes: each decoded code point or undecodable byte is one.
    for (; at < value.size() && characters < kLoggedCharacters; ++characters) {
        const auto point = codePointAt(value, at);
        // An undecodable byte is shown as \xNN and skipped alone, so decoding resumes at the next
        // byte.
        if (!point) {
            appendEscape(out, "\\x%02x", static_cast<unsigned char>(value[at]));
            ++at;
            continue;
        }
        if (point->value < 0x80) {
            out += core::escaped(value.substr(at, 1));
        } else if (isLineControl(point->value)) {
            appendEscape(out, "\\u%04x", point->value);
        } else {
            out.append(value.substr(at, point->bytes));
        }
        at += point->bytes;
    }
    out += '"';
    // The "..." sits outside the quotes, marking that the value was cut.
    if (at < value.size()) {
        out += "...";
    }
    return out;
}

Log::Log(const std::filesystem::path& file, std::FILE* echo, LogRotation rotation)
    : echo_(echo), wantsFile_(!file.empty()) {
    if (!wantsFile_) {
        return;
    }
    std::error_code ec;
    // Errors from create_directories are ignored. If the sink then cannot open the file, the catch
    // leaves file_ null and lines go only to the echo.
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), ec);
    }
    spdlog::file_event_handlers events;
    // Each new file is made owner-only before the sink opens it.
    events.before_open = [](const spdlog::filename_t& name) {
        // Creating the file with mode 0600 before the sink opens it fixes the permissions of a new
        // file; an existing file keeps its mode.
        const int fd = ::open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
        }
    };
    try {
        auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
            file.string(), std::max<std::size_t>(rotation.fileBytes, 1), rotation.keptFiles, false,
            events);
        file_ = std::make_shared<spdlog::logger>("devserver", std::move(sink));
        // Lines come stamped; every line is on disk at once (tests and people read the file).
        file_->set_pattern("%v");
        file_->flush_on(spdlog::level::trace);
    } catch (const spdlog::spdlog_ex&) {
        file_.reset();
    }
}

Log::~Log() = default;

void Log::line(std::string_view text) {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::string stamped = std::string(stamp) + " ";
    for (const char c : text.substr(0, kMaxLineBytes)) {
        const auto byte = static_cast<unsigned char>(c);
        // Only C0 controls and DEL are escaped here; multibyte text passes through unchanged.
        if (byte < 0x20 || byte == 0x7F) {
            appendEscape(stamped, "\\x%02x", byte);
        } else {
            stamped += c;
        }
    }
    if (text.size() > kMaxLineBytes) {
        stamped += "...";
    }

    // The lock is taken after formatting, so only the writes are serialized and both destinations
    // receive lines in the same order.
    std::lock_guard lock(mutex_);
    if (file_) {
        file_->log(spdlog::level::info, spdlog::string_view_t(stamped.data(), stamped.size()));
    }
    if (echo_) {
        // The newline is added only for the echo; the spdlog sink ends its own lines.
        stamped += '\n';
        std::fwrite(stamped.data(), 1, stamped.size(), echo_);
        std::fflush(echo_);
    }
}

}  // namespace devserver
