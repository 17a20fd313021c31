#include "video/DownloadManager.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

#include "platform/core/Paths.h"
#include "platform/services/Sha256.h"

namespace {

constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kMiB = kKiB * 1024;
constexpr std::uint64_t kGiB = kMiB * 1024;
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

float DownloadModel::calculateFileSizeInUnit(std::uint64_t contentLength) {
    if (contentLength >= kGiB) {
        return static_cast<float>(static_cast<double>(contentLength) / kGiB);
    }
    if (contentLength >= kMiB) {
        return static_cast<float>(static_cast<double>(contentLength) / kMiB);
    }
    if (contentLength >= kKiB) {
        return static_cast<float>(static_cast<double>(contentLength) / kKiB);
    }
    return static_cast<float>(contentLength);
}

std::string DownloadModel::calculateUnit(std::uint64_t contentLength) {
    if (contentLength >= kGiB) {
        return "GB";
    }
    if (contentLength >= kMiB) {
        return "MB";
    }
    if (contentLength >= kKiB) {
        return "KB";
    }
    return "B";
}

DownloadManager& DownloadManager::sharedInstance() {
    static DownloadManager engine;
    return engine;
}

std::filesystem::path DownloadManager::cacheDirectory() {
    return core::Paths::caches() / "CTPCache";
}

std::optional<std::filesystem::path> DownloadManager::cacheFilePath(const std::string& url) {
    if (url.empty()) {
        return std::nullopt;
    }
    std::string name = svc::sha256Hex(url);
    if (const std::string extension = sanitisedExtension(url); !extension.empty()) {
        name += "." + extension;
    }
    return cacheDirectory() / name;
}

std::shared_ptr<DownloadModel> DownloadManager::record(const std::string& url) const {
    const auto it = std::find_if(records_.begin(), records_.end(),
                                 [&](const auto& model) { return model->url == url; });
    return it == records_.end() ? nullptr : *it;
}

std::int64_t DownloadManager::fileTotalLength(const std::string& url) const {
    const auto model = record(url);
    return model ? model->totalLength : 0;
}

bool DownloadManager::isCompletion(const std::string& url) const {
    const std::int64_t total = fileTotalLength(url);
    const auto path = cacheFilePath(url);
    if (total == 0 || !path) {
        return false;
    }
    std::error_code error;
    const auto size = std::filesystem::file_size(*path, error);
    return !error && static_cast<std::int64_t>(size) == total;
}

void DownloadManager::download(const std::string& url, const std::string& videoID,
                               const core::Json& isuId, const std::string& fileTitle,
                               const std::string& fileAvatar, DownloadProgressBlock progress,
                               DownloadStateBlock state) {
    if (url.empty()) {
        return;
    }
    if (isCompletion(url)) {
        if (state) {
            state(DownloadStateCompleted);
        }
        return;
    }
    const std::string category = core::valueText(isuId);
    requests_.push_back({url, videoID, category, fileTitle, fileAvatar});
    auto model = record(url);
    if (!model) {
        model = std::make_shared<DownloadModel>();
        model->url = url;
        model->fileName = cacheFilePath(url)->filename().string();
        model->fileTitle = fileTitle;
        model->videoAvatarURL = fileAvatar;
        model->vID = videoID;
        model->isid = category;
        records_.push_back(model);
    }
    model->progressBlock = std::move(progress);
    model->stateBlock = std::move(state);
}

void DownloadManager::deleteFile(const std::string& url) {
    if (const auto path = cacheFilePath(url)) {
        std::error_code error;
        std::filesystem::remove(*path, error);
    }
    std::erase_if(records_, [&](const auto& model) { return model->url == url; });
}

std::vector<std::shared_ptr<DownloadModel>> DownloadManager::downloadedArray() const {
    std::vector<std::shared_ptr<DownloadModel>> finished;
    for (const auto& model : records_) {
        if (isCompletion(model->url)) {
            finished.push_back(model);
        }
    }
    return finished;
}

std::vector<std::shared_ptr<DownloadModel>> DownloadManager::downloadingArray() const {
    std::vector<std::shared_ptr<DownloadModel>> unfinished;
    for (const auto& model : records_) {
        if (!isCompletion(model->url)) {
            unfinished.push_back(model);
        }
    }
    return unfinished;
}

void DownloadManager::reset() {
    records_.clear();
    requests_.clear();
    delegate_.reset();
}
