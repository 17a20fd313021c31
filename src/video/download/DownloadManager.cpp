// The engine: its tasks, what the screens call, and the handlers that tie a task to its transfer.
#include "video/download/DownloadManager.h"

#include <algorithm>
#include <cctype>
#include <ranges>
#include <system_error>
#include <utility>

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/core/ServiceSlot.h"
#include "platform/core/Weak.h"
#include "video/download/DownloadReply.h"
#include "video/download/DownloadTransfer.h"

namespace {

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

}  // namespace

// The registered task of a cache file, from the download request to its end. Suspending it ends
// its transfer (a paused connection would hold a server's thread for as long as the pause lasts);
// resuming asks for the rest of the file anew.
struct DownloadManager::Task {
    // Set when made, then read only.
    std::uint64_t number = 0;
    std::string fileName;
    std::filesystem::path path;
    DownloadRecords::Record record;

    std::shared_ptr<DownloadTransfer> transfer;  // none while suspended
    bool suspended = false;
    bool deleted = false;  // its record was deleted: it writes nothing more
};

DownloadManager::DownloadManager() = default;
DownloadManager::~DownloadManager() {
    reset();
}

DownloadManager& DownloadManager::sharedInstance() {
    return core::serviceSlot<DownloadManager>.get(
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

std::shared_ptr<DownloadManager::Task> DownloadManager::taskOf(const std::string& url) const {
    const auto path = cacheFilePath(url);
    if (!path) {
        return nullptr;
    }
    const auto it = tasks_.find(path->filename().string());
    return it == tasks_.end() ? nullptr : it->second;
}

std::shared_ptr<DownloadTransfer> DownloadManager::newTransfer(Task& task) {
    task.transfer = std::make_shared<DownloadTransfer>(cachedBytes(task.record->model.url),
                                                       core::Clock::shared()->now());
    return task.transfer;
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
    if (records_.isComplete(url)) {
        if (state) {
            state(DownloadState::Completed);
        }
        return;
    }
    if (!isHttpAddress(url)) {
        if (state) {
            state(DownloadState::Failed);
        }
        return;
    }
    if (taskOf(url)) {
        handle(url);
        return;
    }

    createCacheDirectory();
    // One record per address: an earlier one (a file removed behind the engine's back, a task
    // that failed before its first byte) takes the request; a file without a record (an archive
    // that was lost) is resumed as this address's.
    auto record = records_.find(url);
    if (!record) {
        record = std::make_shared<DownloadRecord>();
        record->model.url = url;
        record->model.fileName = path->filename().string();
        record->model.fileTitle = fileTitle;
        record->model.videoAvatarURL = fileAvatar;
        record->model.vID = videoID;
        record->model.isid = core::valueText(isuId);
        records_.add(record);
    }
    record->progress = std::move(progress);
    record->state = std::move(state);
    record->model.startTime = core::Clock::shared()->now();
    records_.markUnfinished(record);  // not complete, as said above

    auto task = std::make_shared<Task>();
    task->number = nextTaskNumber_++;
    task->fileName = path->filename().string();
    task->path = *path;
    task->record = record;
    tasks_[task->fileName] = task;
    sessionModels_[task->number] = task;
    send(task, newTransfer(*task));
    start(url);
}

void DownloadManager::send(const std::shared_ptr<Task>& task,
                           const std::shared_ptr<DownloadTransfer>& transfer) {
    net::Request request = transfer->request(task->record->model.url);
    // No stream queue: the handlers write where curl hands over the bytes, on the main loop.
    request.onResponse = [this, task, transfer](const net::Response& response) {
        return responseReceived(*task, *transfer, response);
    };
    request.onData = [this, task, transfer](std::string_view data) {
        return dataReceived(task, transfer, data);
    };
    transfer->id = client().send(std::move(request), [this, task, transfer](net::Result result) {
        transferCompleted(task, transfer, result);
    });
}

void DownloadManager::cancel(const std::shared_ptr<DownloadTransfer>& transfer) {
    client().cancel(transfer->id);
}

void DownloadManager::handle(const std::string& url) {
    const auto task = taskOf(url);
    if (!task) {
        return;
    }
    if (task->suspended) {
        start(url);
    } else {
        pause(url);
    }
}

void DownloadManager::start(const std::string& url) {
    const auto task = taskOf(url);
    if (!task) {
        return;
    }
    if (task->suspended) {
        task->suspended = false;
        send(task, newTransfer(*task));
    }
    if (const auto state = task->record->state) {
        state(DownloadState::Start);
    }
}

void DownloadManager::pause(const std::string& url) {
    const auto task = taskOf(url);
    if (!task) {
        return;
    }
    task->suspended = true;
    if (const auto stopped = std::exchange(task->transfer, nullptr)) {
        cancel(stopped);
    }
    if (const auto state = task->record->state) {
        state(DownloadState::Suspended);
    }
}

bool DownloadManager::isCompletion(const std::string& url) const {
    return records_.isComplete(url);
}

std::int64_t DownloadManager::fileTotalLength(const std::string& url) const {
    const auto record = records_.find(url);
    return record ? record->model.totalLength : 0;
}

double DownloadManager::progress(const std::string& url) const {
    const std::int64_t total = fileTotalLength(url);
    return total == 0 ? 0.0 : static_cast<double>(cachedBytes(url)) / static_cast<double>(total);
}

DownloadManager::TaskState DownloadManager::taskState(const std::string& url) const {
    const auto task = taskOf(url);
    return !task ? TaskState::None : task->suspended ? TaskState::Suspended : TaskState::Running;
}

std::vector<std::string> DownloadManager::currentDownloads() const {
    std::vector<std::string> urls;
    for (const auto& [name, task] : tasks_) {
        urls.push_back(task->record->model.url);
    }
    return urls;
}

std::shared_ptr<DownloadTransfer> DownloadManager::endTask(const std::shared_ptr<Task>& task) {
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
    std::shared_ptr<DownloadTransfer> running;
    if (const auto task = taskOf(url)) {
        running = endTask(task);
    }
    // The task is `deleted` now: a response still to come opens no file.
    std::error_code error;
    std::filesystem::remove(*path, error);
    records_.remove(url);
    if (running) {
        cancel(running);
    }
}

void DownloadManager::deleteAllFile() {
    std::vector<std::shared_ptr<DownloadTransfer>> running;
    for (const auto& task : std::map(tasks_) | std::views::values) {
        if (auto transfer = endTask(task)) {
            running.push_back(std::move(transfer));
        }
    }
    records_.clear();
    std::error_code error;
    std::filesystem::remove_all(cacheDirectory(), error);
    for (const auto& transfer : running) {
        cancel(transfer);
    }
}

bool DownloadManager::setCallbacks(const std::string& url, DownloadProgressBlock progress,
                                   DownloadStateBlock state) {
    return records_.setCallbacks(url, progress, state);
}

bool DownloadManager::isFileDownloadingForUrl(const std::string& url,
                                              DownloadProgressBlock progress) {
    const auto task = taskOf(url);
    if (!task) {
        return false;
    }
    if (progress) {
        task->record->progress = std::move(progress);
    }
    return true;
}

std::vector<DownloadModel> DownloadManager::sessionModelsArray() const {
    return records_.all();
}

std::vector<DownloadModel> DownloadManager::downloadedArray() const {
    return records_.finished();
}

std::vector<DownloadModel> DownloadManager::downloadingArray() const {
    return records_.unfinished();
}

std::shared_ptr<DownloadDelegate> DownloadManager::delegate() const {
    return delegate_.lock();
}

void DownloadManager::setDelegate(std::weak_ptr<DownloadDelegate> delegate) {
    delegate_ = std::move(delegate);
}

std::int64_t DownloadManager::unannouncedLengthLimit() const {
    return unannouncedLengthLimit_;
}

void DownloadManager::setUnannouncedLengthLimit(std::int64_t bytes) {
    unannouncedLengthLimit_ = std::max<std::int64_t>(bytes, 0);
}

void DownloadManager::announceLength(const std::string& url, std::int64_t bytes) {
    const auto path = cacheFilePath(url);
    if (!path) {
        return;
    }
    if (bytes > 0) {
        announcedLengths_[path->filename().string()] = bytes;
    } else {
        announcedLengths_.erase(path->filename().string());
    }
}

// ---- a transfer

bool DownloadManager::responseReceived(Task& task, DownloadTransfer& transfer,
                                       const net::Response& response) {
    const auto placement = placeReply(response, transfer.offset());
    // A reply without a length brings at most the rest of the announced file, or the fixed most.
    std::int64_t unannounced = unannouncedLengthLimit_;
    if (const auto announced = announcedLengths_.find(task.fileName);
        placement && announced != announcedLengths_.end()) {
        unannounced =
            std::clamp<std::int64_t>(announced->second - placement->first, 0, unannounced);
    }
    if (!placement || task.deleted || task.transfer.get() != &transfer ||
        !transfer.open(task.path, *placement, unannounced)) {
        return false;
    }
    DownloadRecord& record = *task.record;
    record.model.totalLength = placement->total;
    record.model.totalSize = DownloadModel::sizeText(static_cast<std::uint64_t>(placement->total));
    records_.markUnfinished(task.record);
    records_.saveLater();
    return true;
}

bool DownloadManager::dataReceived(const std::shared_ptr<Task>& task,
                                   const std::shared_ptr<DownloadTransfer>& transfer,
                                   std::string_view data) {
    if (!transfer->write(data)) {
        return false;
    }
    progressMade(task, transfer);
    return true;
}

void DownloadManager::progressMade(const std::shared_ptr<Task>& task,
                                   const std::shared_ptr<DownloadTransfer>& transfer) {
    // Never inside the transfer's handler: the callbacks may pause or delete the download.
    if (const auto wait = transfer->pacing.arm()) {
        core::RunLoop::main().scheduleRealTime(
            *wait, core::weakCallback(this, [task, transfer](DownloadManager& engine) {
                transfer->pacing.fire();
                engine.reportProgress(task, *transfer);
            }));
    }
}

void DownloadManager::reportProgress(const std::shared_ptr<Task>& task,
                                     DownloadTransfer& transfer) {
    if (task->deleted || task->transfer.get() != &transfer ||
        !transfer.pacing.isNews(transfer.written())) {
        return;
    }
    const std::int64_t written = transfer.written();
    const DownloadModel& model = task->record->model;
    const auto pace =
        measurePace(transfer.received(), core::Clock::shared()->now() - transfer.startTime(),
                    written, model.totalLength);
    if (!pace) {
        return;
    }
    transfer.pacing.told(written);
    // Taken before any is told: a callback may change the record or delete it.
    const std::int64_t total = model.totalLength;
    const std::string totalSize = model.totalSize;
    const auto progress = task->record->progress;
    const auto state = task->record->state;
    const auto delegate = delegate_.lock();
    const std::optional<DownloadModel> copy = delegate ? std::optional(model) : std::nullopt;

    if (state) {
        state(DownloadState::Start);
    }
    if (progress) {
        progress(total > 0 ? static_cast<double>(written) / static_cast<double>(total) : 0.0,
                 DownloadModel::speedText(pace->bytesPerSecond),
                 DownloadModel::remainingTimeText(pace->secondsLeft),
                 DownloadModel::sizeText(static_cast<std::uint64_t>(written)), totalSize);
    }
    if (delegate) {
        delegate->downloadResponse(*copy);
    }
}

void DownloadManager::transferCompleted(const std::shared_ptr<Task>& task,
                                        const std::shared_ptr<DownloadTransfer>& transfer,
                                        const net::Result& result) {
    // The bytes since the last report, before the end is told.
    reportProgress(task, *transfer);
    transfer->closeFile();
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
    const bool complete = !task->deleted && records_.isComplete(record->model.url);
    // Finished before it is reported: whoever hears Completed finds it in the list.
    records_.taskEnded(record, task->deleted || result.failure == net::Failure::Cancelled,
                       complete);
    const std::optional<DownloadState> state = complete ? std::optional(DownloadState::Completed)
                                               : result.ok() ? std::nullopt
                                                             : std::optional(DownloadState::Failed);
    const auto stateBlock = record->state;
    records_.waitForArchive();  // whoever hears the end finds the archive as the response left it
    if (state && stateBlock) {
        stateBlock(*state);
    }
}

void DownloadManager::reset() {
    std::vector<std::shared_ptr<DownloadTransfer>> transfers;
    for (const auto& task : sessionModels_ | std::views::values) {
        task->deleted = true;
        if (task->transfer) {
            transfers.push_back(std::move(task->transfer));
        }
    }
    tasks_.clear();
    sessionModels_.clear();
    records_.unload();
    delegate_.reset();
    unannouncedLengthLimit_ = kDefaultUnannouncedLengthLimit;
    announcedLengths_.clear();
    if (client_) {
        client_->reset();  // delivers no completion
    }
    for (const auto& transfer : transfers) {
        transfer->closeFile();
    }
    records_.waitForArchive();
}
