/*
 * Keeps one draft per kind and user as the folder Documents/Drafts/<user>/<kind>, holding
 * fields.json and named files. keep builds a staging folder beside it and swaps it in, moving
 * path-backed files in and giving them back on failure. find reads fields.json back, moveOut takes
 * one file out under a fresh name, and discard removes the folder.
 */
#include "store/Drafts.h"

#include <algorithm>
#include <system_error>

#include "platform/core/Files.h"
#include "platform/core/Paths.h"

namespace drafts {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFieldsFile = "fields.json";

// The folder of a user's draft of a kind; nothing for a user id that could name another folder.
std::optional<fs::path> folderOf(std::string_view kind, std::string_view userId) {
    // Only ASCII letters and digits pass, so an empty id, "..", or one with "/" cannot reach
    // outside Drafts: "u1" is taken, "../x" is refused.
    const bool plain = !userId.empty() && std::all_of(userId.begin(), userId.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
    if (!plain || kind.empty()) {
        return std::nullopt;
    }
    return core::Paths::documents() / "Drafts" / std::string(userId) / std::string(kind);
}

// Moves a file, across file systems too.
bool moveFile(const fs::path& from, const fs::path& to) {
    std::error_code error;
    // rename fails across file systems; copying and then removing the source covers that case.
    fs::rename(from, to, error);
    if (!error) {
        return true;
    }
    error.clear();
    // A partial copy is removed, so a failed move leaves nothing at `to`.
    if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, error) || error) {
        fs::remove(to, error);
        return false;
    }
    fs::remove(from, error);
    return true;
}

}  // namespace

std::optional<fs::path> Draft::file(std::string_view name) const {
    std::error_code error;
    const auto path = folder / std::string(name);
    if (fs::is_regular_file(path, error)) {
        return path;
    }
    return std::nullopt;
}

bool keep(std::string_view kind, std::string_view userId, const core::Json& fields,
          const std::vector<File>& files) {
    const auto folder = folderOf(kind, userId);
    if (!folder) {
        return false;
    }
    // Made beside the draft it replaces and put in its place whole.
    const auto staging = folder->parent_path() / ("." + folder->filename().string() + ".new");
    std::error_code error;
    fs::remove_all(staging, error);
    bool ok = fs::create_directories(staging, error) && !error &&
              core::writeFileAtomically(staging / kFieldsFile, fields.dump());
    for (const auto& file : files) {
        if (const auto* bytes = std::get_if<std::string>(&file.content)) {
            // In-memory contents are written first; once `ok` is false, later writes are skipped
            // by the short-circuit.
            ok = ok && core::writeFileAtomically(staging / file.name, *bytes);
        }
    }
    // The moves come last: a draft that cannot be kept gives its files back.
    std::vector<std::pair<fs::path, fs::path>> moved;
    for (const auto& file : files) {
        // Moves run only while everything so far succeeded, and each one is recorded so that a
        // failure can move it back.
        if (const auto* from = std::get_if<fs::path>(&file.content); ok && from) {
            ok = moveFile(*from, staging / file.name);
            if (ok) {
                moved.emplace_back(*from, staging / file.name);
            }
        }
    }
    if (ok) {
        // fs::rename cannot replace a non-empty directory, so the old draft is removed before the
        // staging folder takes its name.
        fs::remove_all(*folder, error);
        fs::rename(staging, *folder, error);
        ok = !error;
    }
    if (!ok) {
        // Each moved file goes back to the path it came from, then the staging folder is removed.
        for (const auto& [from, to] : moved) {
            moveFile(to, from);
        }
        fs::remove_all(staging, error);
    }
    return ok;
}

std::optional<Draft> find(std::string_view kind, std::string_view userId) {
    const auto folder = folderOf(kind, userId);
    if (!folder) {
        return std::nullopt;
    }
    // A missing, unreadable or non-object fields.json means no draft, whatever files the folder
    // holds.
    const auto text = core::readFile(*folder / kFieldsFile);
    auto fields = text ? core::parseJson(*text) : std::nullopt;
    if (!fields || !fields->is_object()) {
        return std::nullopt;
    }
    return Draft{std::move(*fields), *folder};
}

std::optional<fs::path> moveOut(const Draft& draft, std::string_view name, const fs::path& folder) {
    const auto from = draft.file(name);
    std::error_code error;
    fs::create_directories(folder, error);
    if (!from || error) {
        return std::nullopt;
    }
    // Tries draft-1, draft-2, … keeping the file's extension: for "clip.mov" with draft-1.mov
    // taken, the result is draft-2.mov. A failed move ends the search.
    for (int n = 1; n < 10000; ++n) {
        const auto to = folder / ("draft-" + std::to_string(n) + from->extension().string());
        if (fs::exists(to, error) || error) {
            continue;
        }
        if (moveFile(*from, to)) {
            return to;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

void discard(std::string_view kind, std::string_view userId) {
    if (const auto folder = folderOf(kind, userId)) {
        std::error_code error;
        fs::remove_all(*folder, error);
        // Removing a directory that still holds another kind's draft fails, and the error is
        // ignored, so that folder stays.
        fs::remove(folder->parent_path(), error);  // the user's folder, once it holds no draft
    }
}

}  // namespace drafts
