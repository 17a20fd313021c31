// The engine's files on disk: the cache folder, each address's file in it and the record archive
// beside them.
#include <sys/stat.h>

#include <system_error>

#include "platform/core/Paths.h"
#include "platform/services/Sha256.h"
#include "video/download/DownloadManager.h"
#include "video/download/DownloadRecordArchive.h"

namespace {

constexpr size_t kLongestExtension = 8;

// The extension of the address's last path component, letters and digits only, lower case; ""
// when it has none or anything else.
std::string sanitisedExtension(const std::string& url) {
    std::string path = url.substr(0, url.find_first_of("?#"));
    const auto slash = path.rfind('/');
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = last.rfind('.');
    if (dot == std::string::npos) {
        return {};
    }
    std::string extension = last.substr(dot + 1);
    if (extension.empty() || extension.size() > kLongestExtension) {
        return {};
    }
    for (char& c : extension) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit) {
            return {};
        }
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return extension;
}

}  // namespace

std::filesystem::path DownloadManager::cacheDirectory() {
    return core::Paths::caches() / kCacheFolder;
}

void DownloadManager::createCacheDirectory() {
    std::error_code error;
    std::filesystem::create_directories(cacheDirectory(), error);
}

std::filesystem::path DownloadManager::archivePath() {
    return cacheDirectory() / kArchiveName;
}

std::optional<std::filesystem::path> DownloadManager::cacheFilePath(const std::string& url) {
    if (url.empty()) {
        return std::nullopt;
    }
    std::string name = svc::sha256Hex(url);
    if (const std::string extension = sanitisedExtension(url); !extension.empty()) {
        name += "." + extension;
    }
    const std::filesystem::path folder = cacheDirectory();
    std::filesystem::path path = (folder / name).lexically_normal();
    // The name is made of hex digits, a dot and letters or digits; said here once more so that
    // no later change of the rule can reach outside the folder or onto the archive.
    if (path.parent_path() != folder.lexically_normal() || path.filename() == kArchiveName) {
        return std::nullopt;
    }
    return path;
}

std::int64_t DownloadManager::cachedBytes(const std::string& url) {
    const auto path = cacheFilePath(url);
    if (!path) {
        return 0;
    }
    struct stat info {};
    if (::stat(path->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return 0;
    }
    return static_cast<std::int64_t>(info.st_size);
}

std::string DownloadManager::encodeArchive(const std::vector<DownloadModel>& models) {
    return DownloadRecordArchive::encode(models);
}

std::optional<std::vector<DownloadModel>> DownloadManager::decodeArchive(std::string_view data) {
    return DownloadRecordArchive::decode(data);
}

bool DownloadManager::save(const std::vector<DownloadModel>& models) {
    return DownloadRecordArchive::writeFile(archivePath(), models);
}

std::optional<std::vector<DownloadModel>> DownloadManager::getSessionModels() {
    return DownloadRecordArchive::readFile(archivePath());
}
