#include "video/DownloadManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <limits>
#include <ranges>
#include <system_error>
#include <utility>

#include "platform/core/Clock.h"
#include "platform/core/Paths.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Text.h"
#include "platform/core/Weak.h"
#include "platform/services/Sha256.h"
#include "store/ServiceSlot.h"
#include "video/DownloadRecordArchive.h"

namespace {

constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kMiB = kKiB * 1024;
constexpr std::uint64_t kGiB = kMiB * 1024;
constexpr size_t kLongestExtension = 8;

// A download is read, and written, in pieces this large: a quarter of the system calls of curl's
// 16 KiB, and a piece still in the processor's cache when it is written (256 KiB ran a fifth
// slower than bare curl on loopback).
constexpr size_t kReceiveBufferBytes = 64 << 10;
// Real seconds between two progress reports of a transfer: the screens need no more, and each
// report costs the main loop a wake-up.
constexpr double kReportInterval = 0.1;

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

bool isHttpAddress(std::string_view url) {
    const auto colon = url.find("://");
    if (colon == std::string_view::npos) {
        return false;
    }
    std::string scheme(url.substr(0, colon));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme == "http" || scheme == "https";
}

// The size of a file; 0 when there is none.
std::int64_t fileSize(const std::optional<std::filesystem::path>& path) {
    if (!path) {
        return 0;
    }
    struct stat info {};
    if (::stat(path->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return 0;
    }
    return static_cast<std::int64_t>(info.st_size);
}

std::optional<std::int64_t> parseCount(std::string_view text) {
    text = core::trimmed(text);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0) {
        return std::nullopt;
    }
    return value;
}

// "bytes FIRST-LAST/TOTAL" (TOTAL may be "*"): the first byte and the whole length, when the
// range is well formed.
struct ContentRange {
    std::int64_t first = 0;
    std::int64_t last = 0;
    std::optional<std::int64_t> total;
};
std::optional<ContentRange> parseContentRange(std::string_view text) {
    text = core::trimmed(text);
    constexpr std::string_view kUnit = "bytes ";
    if (!text.starts_with(kUnit)) {
        return std::nullopt;
    }
    text.remove_prefix(kUnit.size());
    const auto dash = text.find('-');
    const auto slash = text.find('/');
    if (dash == std::string_view::npos || slash == std::string_view::npos || dash > slash) {
        return std::nullopt;
    }
    const auto first = parseCount(text.substr(0, dash));
    const auto last = parseCount(text.substr(dash + 1, slash - dash - 1));
    if (!first || !last || *last < *first) {
        return std::nullopt;
    }
    ContentRange range{*first, *last, std::nullopt};
    if (const auto totalText = core::trimmed(text.substr(slash + 1)); totalText != "*") {
        range.total = parseCount(totalText);
        if (!range.total || *last >= *range.total) {
            return std::nullopt;
        }
    }
    return range;
}

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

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

// ---- sizes and times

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

std::string DownloadModel::sizeText(std::uint64_t bytes) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %s", calculateFileSizeInUnit(bytes),
                  calculateUnit(bytes).c_str());
    return text;
}

std::string DownloadModel::speedText(std::uint64_t bytesPerSecond) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f%s/s", calculateFileSizeInUnit(bytesPerSecond),
                  calculateUnit(bytesPerSecond).c_str());
    return text;
}

std::string DownloadModel::remainingTimeText(std::int64_t seconds) {
    const int t = static_cast<int>(std::clamp<std::int64_t>(seconds, 0, INT_MAX));
    const int h = t / 3600;
    const int r = t - 3600 * h;
    const int m = r / 60;
    const int s = r - 60 * m;
    std::string text;
    char piece[32];
    if (t >= 3600) {
        std::snprintf(piece, sizeof piece, "%d 小时 ", h);
        text += piece;
    }
    if (r >= 60) {
        std::snprintf(piece, sizeof piece, "%d 分 ", m);
        text += piece;
    }
    if (s >= 1) {
        std::snprintf(piece, sizeof piece, "%d 秒", s);
        text += piece;
    }
    return text;
}

// ---- the engine's state

// A record and the callbacks of whoever follows it now.
struct DownloadManager::Record {
    DownloadModel model;
    DownloadProgressBlock progress;
    DownloadStateBlock state;
};

// One request of a task: the bytes from `offset` on. Its counts are the engine's state (under
// the lock, written only on the main loop); the rest belongs to the main loop, where the file is
// opened, written and closed.
struct DownloadManager::Transfer {
    // Set when made, then read only.
    std::int64_t offset = 0;  // the bytes on disk when it was asked for: its Range
    double startTime = 0;

    // Lock.
    net::HttpClient::RequestId request = 0;
    std::int64_t written = 0;   // bytes the file has
    std::int64_t received = 0;  // bytes this request wrote

    // Main loop.
    int fd = -1;
    std::int64_t first = 0;                // where the reply's bytes begin in the file
    std::int64_t end = 0;                  // the file's length at the most the reply may bring
    std::int64_t reported = -1;            // `written` at the last progress report
    double lastReport = -kReportInterval;  // steady seconds
    bool reportArmed = false;              // a timer reports once the rate allows

    void closeFile() {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~Transfer() { closeFile(); }
};

// The registered task of a cache file, from the download request to its end. Suspending it ends
// its transfer (a paused connection would hold a server's thread for as long as the pause lasts);
// resuming asks for the rest of the file anew.
struct DownloadManager::Task {
    // Set when made, then read only.
    std::uint64_t number = 0;
    std::string fileName;
    std::filesystem::path path;
    std::shared_ptr<Record> record;

    // Lock.
    std::shared_ptr<Transfer> transfer;  // none while suspended
    bool suspended = false;
    bool deleted = false;  // its record was deleted: it writes nothing more
};

DownloadManager::DownloadManager() = default;
DownloadManager::~DownloadManager() {
    reset();
}

DownloadManager& DownloadManager::sharedInstance() {
    return serviceSlot<DownloadManager>.get(
        "DownloadManager", [] { return std::shared_ptr<DownloadManager>(new DownloadManager()); });
}

net::HttpClient& DownloadManager::client() {
    if (!client_) {
        // Downloads get a client of their own, without a limit per host, so that they never hold
        // up the request layer or each other.
        client_ =
            std::make_unique<net::HttpClient>(net::HttpClient::Options{.maxConnectionsPerHost = 0});
    }
    return *client_;
}

// ---- paths and the archive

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

// ---- state under the lock

namespace {

template <typename Records>
void appendOnce(Records& list, const typename Records::value_type& record) {
    if (std::find(list.begin(), list.end(), record) == list.end()) {
        list.push_back(record);
    }
}

template <typename Records>
std::vector<DownloadModel> copies(const Records& list) {
    std::vector<DownloadModel> models;
    models.reserve(list.size());
    for (const auto& record : list) {
        models.push_back(record->model);
    }
    return models;
}

}  // namespace

void DownloadManager::ensureLoaded() const {
    if (loaded_) {
        return;
    }
    loaded_ = true;
    records_.clear();
    downloaded_.clear();
    downloading_.clear();
    for (auto& model : getSessionModels().value_or(std::vector<DownloadModel>{})) {
        auto record = std::make_shared<Record>();
        record->model = std::move(model);
        records_.push_back(std::move(record));
    }
    for (const auto& record : records_) {
        (completeLocked(record->model.url) ? downloaded_ : downloading_).push_back(record);
    }
}

std::shared_ptr<DownloadManager::Record> DownloadManager::recordLocked(
    const std::string& url) const {
    ensureLoaded();
    const auto it = std::find_if(records_.begin(), records_.end(),
                                 [&](const auto& record) { return record->model.url == url; });
    return it == records_.end() ? nullptr : *it;
}

bool DownloadManager::completeLocked(const std::string& url) const {
    const auto record = recordLocked(url);
    const std::int64_t total = record ? record->model.totalLength : 0;
    return total != 0 && fileSize(cacheFilePath(url)) == total;
}

std::shared_ptr<DownloadManager::Task> DownloadManager::taskLocked(const std::string& url) const {
    const auto path = cacheFilePath(url);
    if (!path) {
        return nullptr;
    }
    const auto it = tasks_.find(path->filename().string());
    return it == tasks_.end() ? nullptr : it->second;
}

void DownloadManager::saveLocked() const {
    archive_.write(archivePath(), copies(records_));
}

void DownloadManager::saveLaterLocked() const {
    archive_.writeLater(archivePath(), copies(records_));
}

void DownloadManager::waitForArchive() const {
    archive_.waitForWrites();
}

std::shared_ptr<DownloadManager::Transfer> DownloadManager::newTransferLocked(Task& task) {
    auto transfer = std::make_shared<Transfer>();
    transfer->offset = fileSize(task.path);
    transfer->written = transfer->offset;
    transfer->startTime = core::Clock::shared()->now();
    task.transfer = transfer;
    return transfer;
}

// ---- what the screens call

void DownloadManager::download(const std::string& url, const std::string& videoID,
                               const core::Json& isuId, const std::string& fileTitle,
                               const std::string& fileAvatar, DownloadProgressBlock progress,
                               DownloadStateBlock state) {
    const auto path = cacheFilePath(url);
    if (!path) {
        return;
    }
    std::unique_lock lock(mutex_);
    if (completeLocked(url)) {
        lock.unlock();
        if (state) {
            state(DownloadState::Completed);
        }
        return;
    }
    if (!isHttpAddress(url)) {
        lock.unlock();
        if (state) {
            state(DownloadState::Failed);
        }
        return;
    }
    if (taskLocked(url)) {
        lock.unlock();
        handle(url);
        return;
    }

    createCacheDirectory();
    // One record per address: an earlier one (a file removed behind the engine's back, a task
    // that failed before its first byte) takes the request; a file without a record (an archive
    // that was lost) is resumed as this address's.
    auto record = recordLocked(url);
    if (!record) {
        record = std::make_shared<Record>();
        record->model.url = url;
        record->model.fileName = path->filename().string();
        record->model.fileTitle = fileTitle;
        record->model.videoAvatarURL = fileAvatar;
        record->model.vID = videoID;
        record->model.isid = core::valueText(isuId);
        records_.push_back(record);
        downloading_.push_back(record);
        saveLocked();
    }
    record->progress = std::move(progress);
    record->state = std::move(state);
    record->model.startTime = core::Clock::shared()->now();
    std::erase(downloaded_, record);  // not complete, as said above
    appendOnce(downloading_, record);

    auto task = std::make_shared<Task>();
    task->number = nextTaskNumber_++;
    task->fileName = path->filename().string();
    task->path = *path;
    task->record = record;
    tasks_[task->fileName] = task;
    sessionModels_[task->number] = task;
    const auto transfer = newTransferLocked(*task);
    lock.unlock();

    send(task, transfer);
    start(url);
}

void DownloadManager::send(const std::shared_ptr<Task>& task,
                           const std::shared_ptr<Transfer>& transfer) {
    char range[48];
    std::snprintf(range, sizeof range, "bytes=%" PRId64 "-", transfer->offset);
    net::Request request = net::Request::get(task->record->model.url, {{"Range", range}});
    // No stream queue: the handlers write where curl hands over the bytes.
    request.onResponse = [this, task, transfer](const net::Response& response) {
        return responseReceived(*task, *transfer, response);
    };
    request.onData = [this, task, transfer](std::string_view data) {
        return dataReceived(task, transfer, data);
    };
    request.receiveBufferBytes = kReceiveBufferBytes;
    const auto id = client().send(std::move(request), [this, task, transfer](net::Result result) {
        transferCompleted(task, transfer, result);
    });
    std::lock_guard lock(mutex_);
    transfer->request = id;
}

void DownloadManager::cancel(const std::shared_ptr<Transfer>& transfer) {
    net::HttpClient::RequestId request = 0;
    {
        std::lock_guard lock(mutex_);
        request = transfer->request;
    }
    client().cancel(request);
}

void DownloadManager::handle(const std::string& url) {
    std::unique_lock lock(mutex_);
    const auto task = taskLocked(url);
    if (!task) {
        return;
    }
    const bool suspended = task->suspended;
    lock.unlock();
    if (suspended) {
        start(url);
    } else {
        pause(url);
    }
}

void DownloadManager::start(const std::string& url) {
    std::unique_lock lock(mutex_);
    const auto task = taskLocked(url);
    if (!task) {
        return;
    }
    std::shared_ptr<Transfer> resumed;
    if (task->suspended) {
        task->suspended = false;
        resumed = newTransferLocked(*task);
    }
    const auto state = task->record->state;
    lock.unlock();
    if (resumed) {
        send(task, resumed);
    }
    if (state) {
        state(DownloadState::Start);
    }
}

void DownloadManager::pause(const std::string& url) {
    std::unique_lock lock(mutex_);
    const auto task = taskLocked(url);
    if (!task) {
        return;
    }
    task->suspended = true;
    const auto stopped = std::exchange(task->transfer, nullptr);
    const auto state = task->record->state;
    lock.unlock();
    if (stopped) {
        cancel(stopped);
    }
    if (state) {
        state(DownloadState::Suspended);
    }
}

bool DownloadManager::isCompletion(const std::string& url) const {
    std::lock_guard lock(mutex_);
    return completeLocked(url);
}

std::int64_t DownloadManager::fileTotalLength(const std::string& url) const {
    std::lock_guard lock(mutex_);
    const auto record = recordLocked(url);
    return record ? record->model.totalLength : 0;
}

double DownloadManager::progress(const std::string& url) const {
    const std::int64_t total = fileTotalLength(url);
    return total == 0
               ? 0.0
               : static_cast<double>(fileSize(cacheFilePath(url))) / static_cast<double>(total);
}

DownloadManager::TaskState DownloadManager::taskState(const std::string& url) const {
    std::lock_guard lock(mutex_);
    const auto task = taskLocked(url);
    return !task ? TaskState::None : task->suspended ? TaskState::Suspended : TaskState::Running;
}

std::vector<std::string> DownloadManager::currentDownloads() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> urls;
    for (const auto& [name, task] : tasks_) {
        urls.push_back(task->record->model.url);
    }
    return urls;
}

std::shared_ptr<DownloadManager::Transfer> DownloadManager::endTaskLocked(
    const std::shared_ptr<Task>& task) {
    task->deleted = true;
    tasks_.erase(task->fileName);
    if (task->transfer) {
        // Its completion, Cancelled, reports Failed to the record's state callback.
        return task->transfer;
    }
    // Suspended: no transfer will end, so the task ends here.
    sessionModels_.erase(task->number);
    if (auto state = task->record->state) {
        core::RunLoop::main().post([state = std::move(state)] { state(DownloadState::Failed); });
    }
    return nullptr;
}

void DownloadManager::deleteFile(const std::string& url) {
    const auto path = cacheFilePath(url);
    if (!path) {
        return;
    }
    std::unique_lock lock(mutex_);
    ensureLoaded();
    std::shared_ptr<Transfer> running;
    if (const auto task = taskLocked(url)) {
        running = endTaskLocked(task);
    }
    // Under the lock: a response being taken either opened the file before (its bytes then go to
    // the removed file) or sees `deleted` and opens nothing.
    std::error_code error;
    std::filesystem::remove(*path, error);
    const auto matches = [&url](const auto& record) { return record->model.url == url; };
    std::erase_if(records_, matches);
    std::erase_if(downloaded_, matches);
    std::erase_if(downloading_, matches);
    saveLocked();
    lock.unlock();
    if (running) {
        cancel(running);
    }
}

void DownloadManager::deleteAllFile() {
    std::unique_lock lock(mutex_);
    ensureLoaded();
    std::vector<std::shared_ptr<Transfer>> running;
    for (const auto& task : std::map(tasks_) | std::views::values) {
        if (auto transfer = endTaskLocked(task)) {
            running.push_back(std::move(transfer));
        }
    }
    records_.clear();
    downloaded_.clear();
    downloading_.clear();
    std::error_code error;
    std::filesystem::remove_all(cacheDirectory(), error);
    lock.unlock();
    for (const auto& transfer : running) {
        cancel(transfer);
    }
}

bool DownloadManager::setCallbacks(const std::string& url, DownloadProgressBlock progress,
                                   DownloadStateBlock state) {
    std::lock_guard lock(mutex_);
    ensureLoaded();
    bool found = false;
    for (const auto& record : records_) {
        if (record->model.url == url) {
            record->progress = progress;
            record->state = state;
            found = true;
        }
    }
    return found;
}

bool DownloadManager::isFileDownloadingForUrl(const std::string& url,
                                              DownloadProgressBlock progress) {
    std::lock_guard lock(mutex_);
    const auto task = taskLocked(url);
    if (!task) {
        return false;
    }
    if (progress) {
        task->record->progress = std::move(progress);
    }
    return true;
}

std::vector<DownloadModel> DownloadManager::sessionModelsArray() const {
    std::lock_guard lock(mutex_);
    ensureLoaded();
    return copies(records_);
}

std::vector<DownloadModel> DownloadManager::downloadedArray() const {
    std::lock_guard lock(mutex_);
    ensureLoaded();
    return copies(downloaded_);
}

std::vector<DownloadModel> DownloadManager::downloadingArray() const {
    std::lock_guard lock(mutex_);
    ensureLoaded();
    return copies(downloading_);
}

std::shared_ptr<DownloadDelegate> DownloadManager::delegate() const {
    std::lock_guard lock(mutex_);
    return delegate_.lock();
}

void DownloadManager::setDelegate(std::weak_ptr<DownloadDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

std::int64_t DownloadManager::unannouncedLengthLimit() const {
    std::lock_guard lock(mutex_);
    return unannouncedLengthLimit_;
}

void DownloadManager::setUnannouncedLengthLimit(std::int64_t bytes) {
    std::lock_guard lock(mutex_);
    unannouncedLengthLimit_ = std::max<std::int64_t>(bytes, 0);
}

// ---- a transfer

bool DownloadManager::responseReceived(Task& task, Transfer& transfer,
                                       const net::Response& response) {
    const auto* lengthHeader = response.header("Content-Length");
    const std::optional<std::int64_t> length =
        lengthHeader ? parseCount(*lengthHeader) : std::nullopt;
    std::int64_t first = 0;
    std::int64_t total = 0;
    std::optional<std::int64_t> end;  // the file's length once the reply is all in, if announced
    if (response.status == 206) {
        // Only the rest of the file this request asked for continues the bytes on disk.
        const auto* rangeHeader = response.header("Content-Range");
        const auto range = rangeHeader ? parseContentRange(*rangeHeader) : std::nullopt;
        if (!range || range->first != transfer.offset) {
            return false;
        }
        first = transfer.offset;
        total = range->total.value_or(transfer.offset + length.value_or(0));
        end = range->last + 1;
        if (length) {
            end = std::min(*end, first + *length);
        }
    } else if (response.status == 200) {
        // The whole file again: it replaces what is on disk.
        total = length.value_or(0);
        end = length;
    } else {
        return false;
    }

    std::lock_guard lock(mutex_);
    if (task.deleted || task.transfer.get() != &transfer) {
        return false;
    }
    const int fd = ::open(task.path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    // A transfer suspended meanwhile may have written past the offset: from `first` on, the
    // file is this reply's.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_size < first || ::ftruncate(fd, first) != 0 ||
        ::lseek(fd, first, SEEK_SET) != first) {
        ::close(fd);
        return false;
    }
    transfer.fd = fd;
    transfer.first = first;
    transfer.end = end.value_or(first + unannouncedLengthLimit_);
    transfer.written = first;
    Record& record = *task.record;
    record.model.totalLength = total;
    record.model.totalSize = DownloadModel::sizeText(static_cast<std::uint64_t>(total));
    appendOnce(downloading_, task.record);
    // Written beside the transfer: a synced write on a busy disk would hold up the bytes.
    saveLaterLocked();
    return true;
}

bool DownloadManager::dataReceived(const std::shared_ptr<Task>& task,
                                   const std::shared_ptr<Transfer>& transfer,
                                   std::string_view data) {
    if (transfer->fd < 0) {
        return false;
    }
    // `written` changes only on the main loop: read here without the lock.
    if (static_cast<std::int64_t>(data.size()) > transfer->end - transfer->written) {
        // More than the headers announced (or than a reply of no announced length may bring):
        // the reply is not the file it claims to be, and none of its bytes are kept.
        [[maybe_unused]] const int truncated = ::ftruncate(transfer->fd, transfer->first);
        std::lock_guard lock(mutex_);
        transfer->written = transfer->first;
        transfer->reported = transfer->first;  // nothing of it to report
        return false;
    }
    if (!writeAll(transfer->fd, data)) {
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        transfer->written += static_cast<std::int64_t>(data.size());
        transfer->received += static_cast<std::int64_t>(data.size());
    }
    progressMade(task, transfer);
    return true;
}

void DownloadManager::progressMade(const std::shared_ptr<Task>& task,
                                   const std::shared_ptr<Transfer>& transfer) {
    if (transfer->reportArmed) {
        return;  // the bytes that arrive meanwhile are reported together
    }
    // Never inside the transfer's handler: the callbacks may pause or delete the download.
    transfer->reportArmed = true;
    const double wait = transfer->lastReport + kReportInterval - steadySeconds();
    core::RunLoop::main().scheduleRealTime(
        std::max(0.0, wait), core::weakCallback(this, [task, transfer](DownloadManager& engine) {
            transfer->reportArmed = false;
            engine.reportProgress(task, *transfer);
        }));
}

void DownloadManager::reportProgress(const std::shared_ptr<Task>& task, Transfer& transfer) {
    std::unique_lock lock(mutex_);
    if (task->deleted || task->transfer.get() != &transfer ||
        transfer.written == transfer.reported) {
        return;
    }
    const double elapsed = core::Clock::shared()->now() - transfer.startTime;
    // This request's bytes over its time: what the network gives now.
    const double rate = elapsed > 0 ? static_cast<double>(transfer.received) / elapsed : 0;
    const auto speed = static_cast<std::uint64_t>(
        std::min(rate, static_cast<double>(std::numeric_limits<std::int64_t>::max())));
    if (speed == 0) {
        return;
    }
    transfer.reported = transfer.written;
    transfer.lastReport = steadySeconds();
    const std::int64_t written = transfer.written;
    const std::int64_t total = task->record->model.totalLength;
    const std::string totalSize = task->record->model.totalSize;
    const auto progress = task->record->progress;
    const auto state = task->record->state;
    const auto delegate = delegate_.lock();
    const std::optional<DownloadModel> model =
        delegate ? std::optional(task->record->model) : std::nullopt;
    lock.unlock();

    const std::int64_t left =
        total > written ? (total - written) / static_cast<std::int64_t>(speed) : 0;
    if (state) {
        state(DownloadState::Start);
    }
    if (progress) {
        progress(total > 0 ? static_cast<double>(written) / static_cast<double>(total) : 0.0,
                 DownloadModel::speedText(speed), DownloadModel::remainingTimeText(left),
                 DownloadModel::sizeText(static_cast<std::uint64_t>(written)), totalSize);
    }
    if (delegate) {
        delegate->downloadResponse(*model);
    }
}

void DownloadManager::transferCompleted(const std::shared_ptr<Task>& task,
                                        const std::shared_ptr<Transfer>& transfer,
                                        const net::Result& result) {
    // The bytes since the last report, before the end is told.
    reportProgress(task, *transfer);
    transfer->closeFile();
    std::unique_lock lock(mutex_);
    const auto it = sessionModels_.find(task->number);
    if (it == sessionModels_.end() || it->second != task || task->transfer != transfer) {
        return;  // a transfer its task suspended, or one of a task that has ended (reset)
    }
    sessionModels_.erase(it);
    task->transfer.reset();
    if (const auto registered = tasks_.find(task->fileName);
        registered != tasks_.end() && registered->second == task) {
        tasks_.erase(registered);
    }
    const auto& record = task->record;
    const bool complete = !task->deleted && completeLocked(record->model.url);
    std::erase(downloading_, record);
    const bool cancelled = task->deleted || result.failure == net::Failure::Cancelled;
    if (!cancelled) {
        // Finished before it is reported: whoever hears Completed finds it in the list.
        appendOnce(complete ? downloaded_ : downloading_, record);
    }
    const std::optional<DownloadState> state = complete ? std::optional(DownloadState::Completed)
                                               : result.ok() ? std::nullopt
                                                             : std::optional(DownloadState::Failed);
    const auto stateBlock = record->state;
    lock.unlock();
    waitForArchive();  // whoever hears the end finds the archive as the response left it
    if (state && stateBlock) {
        stateBlock(*state);
    }
}

void DownloadManager::reset() {
    std::unique_lock lock(mutex_);
    std::vector<std::shared_ptr<Transfer>> transfers;
    for (const auto& task : sessionModels_ | std::views::values) {
        task->deleted = true;
        if (task->transfer) {
            transfers.push_back(std::move(task->transfer));
        }
    }
    tasks_.clear();
    sessionModels_.clear();
    loaded_ = false;
    records_.clear();
    downloaded_.clear();
    downloading_.clear();
    delegate_.reset();
    unannouncedLengthLimit_ = kDefaultUnannouncedLengthLimit;
    lock.unlock();
    if (client_) {
        client_->reset();  // delivers no completion
    }
    for (const auto& transfer : transfers) {
        transfer->closeFile();
    }
    waitForArchive();
}
