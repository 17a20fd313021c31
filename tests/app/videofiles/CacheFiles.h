#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/Files.h"
#include "platform/core/RunLoop.h"
#include "video/download/DownloadManager.h"

namespace videofiles_test {

// Bytes that differ from position to position, so a piece in the wrong place shows.
inline std::string pattern(size_t size, unsigned seed = 1) {
    std::string bytes(size, '\0');
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& byte : bytes) {
        x = x * 1664525u + 1013904223u;
        byte = static_cast<char>(x >> 24);
    }
    return bytes;
}

inline std::string contents(const std::filesystem::path& path) {
    return core::readFile(path).value_or("<none>");
}

inline void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::filesystem::path fileOf(const std::string& url) {
    return *DownloadManager::cacheFilePath(url);
}

// A record as an earlier run left it in the archive.
inline DownloadModel recordOf(const std::string& url, std::int64_t total,
                              std::string title = "车外圆", std::string vID = "12",
                              std::string isid = "3") {
    DownloadModel model;
    model.url = url;
    model.fileName = fileOf(url).filename().string();
    model.totalLength = total;
    model.totalSize = DownloadModel::sizeText(static_cast<std::uint64_t>(total));
    model.fileTitle = std::move(title);
    model.videoAvatarURL = "http://127.0.0.1:9/cover.png";
    model.vID = std::move(vID);
    model.isid = std::move(isid);
    return model;
}

// Runs the main loop until `done` holds, for at most `seconds` of real time: the transfers run in
// real time whatever the test's clock says.
inline bool eventually(const std::function<bool()>& done, double seconds = 10) {
    return core::RunLoop::main().runUntil(done, seconds);
}

}  // namespace videofiles_test
