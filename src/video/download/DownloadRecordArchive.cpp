/*
 * Turns download records into a tagged, versioned JSON document and back, and puts that document
 * on disk. encode and decode touch no files. writeFile and readFile add the file layer: writeFile
 * creates the parent folder first, and readFile tells a missing file apart from an unreadable one.
 * write runs on the caller's thread, while writeLater hands a copy of the records to the private
 * dispatch queue. write first calls waitForWrites, which blocks until a marker queued behind the
 * earlier writes has run.
 */
#include "video/download/DownloadRecordArchive.h"

#include <future>
#include <system_error>
#include <utility>

#include "platform/core/Dispatch.h"
#include "platform/core/Files.h"
#include "platform/core/Json.h"
#include "video/download/DownloadModel.h"

namespace {

// decode rejects any document whose kind or version differs from these two values.
constexpr const char* kArchiveKind = "tornivo.downloads";
constexpr int kArchiveVersion = 1;

}  // namespace

std::string DownloadRecordArchive::encode(const std::vector<DownloadModel>& models) {
    // startTime is not stored, so a decoded record always has startTime 0.
    nlohmann::ordered_json records = nlohmann::ordered_json::array();
    for (const auto& model : models) {
        nlohmann::ordered_json record;
        record["url"] = model.url;
        record["fileName"] = model.fileName;
        record["totalLength"] = model.totalLength;
        record["totalSize"] = model.totalSize;
        record["fileTitle"] = model.fileTitle;
        record["videoAvatarURL"] = model.videoAvatarURL;
        record["vID"] = model.vID;
        record["isid"] = model.isid;
        records.push_back(std::move(record));
    }
    nlohmann::ordered_json root;
    root["archive"] = kArchiveKind;
    root["version"] = kArchiveVersion;
    root["root"] = std::move(records);
    // The replace handler puts a replacement character in place of invalid UTF-8 in a field, so
    // dump does not throw on such bytes.
    return root.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<std::vector<DownloadModel>> DownloadRecordArchive::decode(std::string_view data) {
    const auto root = core::parseJson(data);
    // When any header check fails, the result is none, and readFile turns that into an empty list.
    if (!root || !root->is_object() || root->value("archive", "") != kArchiveKind ||
        core::wholeNumber(root->value("version", core::Json())) != kArchiveVersion ||
        !root->contains("root") || !(*root)["root"].is_array()) {
        return std::nullopt;
    }
    const auto text = [](const core::Json& record, const char* key) {
        const auto it = record.find(key);
        return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    std::vector<DownloadModel> models;
    for (const auto& record : (*root)["root"]) {
        // A single entry that is not an object rejects the whole archive, not only that entry.
        if (!record.is_object()) {
            return std::nullopt;
        }
        DownloadModel model;
        model.url = text(record, "url");
        model.fileName = text(record, "fileName");
        model.totalSize = text(record, "totalSize");
        model.fileTitle = text(record, "fileTitle");
        model.videoAvatarURL = text(record, "videoAvatarURL");
        model.vID = text(record, "vID");
        model.isid = text(record, "isid");
        // When wholeNumber gives no value, or the value is 0 or less, the length is kept as 0,
        // which reads as unknown.
        const auto total = core::wholeNumber(record.value("totalLength", core::Json()));
        model.totalLength = total && *total > 0 ? *total : 0;
        // A record without an address is dropped, since the address is its identity.
        if (!model.url.empty()) {
            models.push_back(std::move(model));
        }
    }
    return models;
}

bool DownloadRecordArchive::writeFile(const std::filesystem::path& file,
                                      const std::vector<DownloadModel>& models) {
    std::error_code error;
    // The error is ignored here; the result comes only from the write that follows.
    std::filesystem::create_directories(file.parent_path(), error);
    return core::writeFileAtomically(file, encode(models));
}

std::optional<std::vector<DownloadModel>> DownloadRecordArchive::readFile(
    const std::filesystem::path& file) {
    std::error_code error;
    // A missing file gives none, while a file that cannot be read or decoded gives an empty list.
    if (!std::filesystem::exists(file, error)) {
        return std::nullopt;
    }
    const auto data = core::readFile(file);
    auto models = data ? decode(*data) : std::nullopt;
    return models ? std::move(*models) : std::vector<DownloadModel>{};
}

DownloadRecordArchive::DownloadRecordArchive() : queue_(std::make_unique<core::DispatchQueue>()) {}
DownloadRecordArchive::~DownloadRecordArchive() = default;

void DownloadRecordArchive::write(const std::filesystem::path& file,
                                  const std::vector<DownloadModel>& models) const {
    waitForWrites();  // an earlier copy must not land after this one
    writeFile(file, models);
}

void DownloadRecordArchive::writeLater(std::filesystem::path file,
                                       std::vector<DownloadModel> models) const {
    // The records are moved into the closure, so the queued write saves the copy taken when
    // writeLater was called.
    queue_->async(
        [file = std::move(file), models = std::move(models)] { writeFile(file, models); });
}

void DownloadRecordArchive::waitForWrites() const {
    std::promise<void> written;
    // The lambda captures `written` on this stack. The wait keeps the frame alive until the lambda
    // has run, so the reference stays valid.
    queue_->async([&written] { written.set_value(); });
    written.get_future().wait();
}
