/*
 * Keeps the engine's records as shared pointers in three lists: all_ in order of creation, and
 * finished_ and unfinished_ filled from it, which hold the same record objects, so callbacks set
 * through setCallbacks reach a record in whichever list it sits. Most entries first call
 * ensureLoaded, which fills the lists from DownloadManager's session models once, until unload
 * clears the flag. add and remove write the archive at once through save; saveLater queues the
 * write on the archive's own queue, and waitForArchive waits for it. Readers get copies of the
 * models, never the shared records.
 */
#include "video/download/DownloadRecords.h"

#include <algorithm>

#include "video/download/DownloadManager.h"

namespace {

// Compares shared pointers, so only the same record object counts as present; another record with
// the same URL is still appended.
void appendOnce(std::vector<DownloadRecords::Record>& list, const DownloadRecords::Record& record) {
    if (std::find(list.begin(), list.end(), record) == list.end()) {
        list.push_back(record);
    }
}

// Snapshots each model, so callers and the archive's queue hold values that later changes to the
// records do not touch.
std::vector<DownloadModel> copies(const std::vector<DownloadRecords::Record>& list) {
    std::vector<DownloadModel> models;
    models.reserve(list.size());
    for (const auto& record : list) {
        models.push_back(record->model);
    }
    return models;
}

}  // namespace

void DownloadRecords::ensureLoaded() const {
    if (loaded_) {
        return;
    }
    // Set before loading: the split below calls isComplete, which reaches ensureLoaded through
    // find, and would otherwise reload and clear all_ in the middle of its own loop.
    loaded_ = true;
    all_.clear();
    finished_.clear();
    unfinished_.clear();
    // When there is no session list, nothing is loaded and the lists stay empty.
    for (auto& model : DownloadManager::getSessionModels().value_or(std::vector<DownloadModel>{})) {
        auto record = std::make_shared<DownloadRecord>();
        record->model = std::move(model);
        all_.push_back(std::move(record));
    }
    // Runs only once all_ is full, because isComplete finds the record by URL in all_.
    for (const auto& record : all_) {
        (isComplete(record->model.url) ? finished_ : unfinished_).push_back(record);
    }
}

DownloadRecords::Record DownloadRecords::find(const std::string& url) const {
    ensureLoaded();
    const auto it = std::find_if(all_.begin(), all_.end(),
                                 [&](const auto& record) { return record->model.url == url; });
    // With several records of one URL, the earliest made wins.
    return it == all_.end() ? nullptr : *it;
}

bool DownloadRecords::isComplete(const std::string& url) const {
    const auto record = find(url);
    // An unknown URL or a total of 0 is never complete; otherwise a total of 0 would match an
    // empty cache file of 0 bytes.
    const std::int64_t total = record ? record->model.totalLength : 0;
    return total != 0 && DownloadManager::cachedBytes(url) == total;
}

void DownloadRecords::add(const Record& record) {
    ensureLoaded();
    all_.push_back(record);
    unfinished_.push_back(record);
    save();
}

void DownloadRecords::markUnfinished(const Record& record) {
    ensureLoaded();
    std::erase(finished_, record);
    appendOnce(unfinished_, record);
}

void DownloadRecords::taskEnded(const Record& record, bool cancelled, bool complete) {
    ensureLoaded();
    // Erased first, so a task that ended incomplete goes to the end of the unfinished list; a
    // cancelled one stays only in all_.
    std::erase(unfinished_, record);
    if (!cancelled) {
        appendOnce(complete ? finished_ : unfinished_, record);
    }
}

void DownloadRecords::remove(const std::string& url) {
    ensureLoaded();
    const auto matches = [&url](const auto& record) { return record->model.url == url; };
    // Every record with this URL goes from all three lists, not just the first.
    std::erase_if(all_, matches);
    std::erase_if(finished_, matches);
    std::erase_if(unfinished_, matches);
    save();
}

// Unlike unload, loaded_ stays true, so the next use starts from empty lists instead of reading
// the archive again; nothing is saved.
void DownloadRecords::clear() {
    ensureLoaded();
    all_.clear();
    finished_.clear();
    unfinished_.clear();
}

void DownloadRecords::unload() {
    loaded_ = false;
    all_.clear();
    finished_.clear();
    unfinished_.clear();
}

bool DownloadRecords::setCallbacks(const std::string& url, const DownloadProgressBlock& progress,
                                   const DownloadStateBlock& state) {
    ensureLoaded();
    bool found = false;
    for (const auto& record : all_) {
        if (record->model.url == url) {
            record->progress = progress;
            record->state = state;
            found = true;
        }
    }
    return found;
}

std::vector<DownloadModel> DownloadRecords::all() const {
    ensureLoaded();
    return copies(all_);
}

std::vector<DownloadModel> DownloadRecords::finished() const {
    ensureLoaded();
    return copies(finished_);
}

std::vector<DownloadModel> DownloadRecords::unfinished() const {
    ensureLoaded();
    return copies(unfinished_);
}

void DownloadRecords::save() const {
    // Does not call ensureLoaded itself; add and remove have already loaded the lists.
    archive_.write(DownloadManager::archivePath(), copies(all_));
}

void DownloadRecords::saveLater() const {
    ensureLoaded();
    // The copies are taken here, on the caller's thread, so the queue's thread never reads the
    // lists.
    archive_.writeLater(DownloadManager::archivePath(), copies(all_));
}

void DownloadRecords::waitForArchive() const {
    archive_.waitForWrites();
}
