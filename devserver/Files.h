#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "devserver/Services.h"

namespace devserver {

class Store;

// The kind and size of a picture, read from its header.
struct ImageInfo {
    const char* extension;    // "png" or "jpg"
    const char* contentType;  // "image/png" or "image/jpeg"
    int width = 0;
    int height = 0;
};

constexpr std::size_t kMaxPictureBytes = 4 * 1024 * 1024;
constexpr int kMaxPictureSide = 8192;

// A PNG or JPEG of at most kMaxPictureBytes whose sides are 1 to kMaxPictureSide; nothing for
// anything else (the app sends its pictures as PNG or JPEG whatever the part's type says).
std::optional<ImageInfo> checkPicture(std::string_view bytes);

// Writes a file under the store's files folder as FOLDER/STEM-RANDOM.EXT and returns that name
// (what the data keeps and Request::fileUrl turns into an address). The file is recorded with its
// size as the user's `ownerId` (0: nobody's, as the seeds' are), whose quota counts it. Nothing on
// failure.
std::optional<std::string> storeFile(Store& store, std::string_view folder, std::string_view stem,
                                     std::string_view extension, std::string_view bytes,
                                     std::int64_t ownerId = 0);
// The same for a file already written (an upload): moved into place, nothing copied.
std::optional<std::string> storeMovedFile(Store& store, std::string_view folder,
                                          std::string_view stem, std::string_view extension,
                                          const std::filesystem::path& source,
                                          std::int64_t ownerId = 0);
// Removes a file that storeFile made: its record at once, the file once that is committed. Within
// a transaction the file waits for the transaction's commit, and stays when it rolls back, so
// that rows and their files go together: a crash before the commit leaves both, one after it a
// file no row names, which removeUnnamedFiles takes at the next start. Outside addresses and ""
// are left alone. False when the record could not be removed (the file then stays).
bool removeStoredFile(Store& store, std::string_view stored);
// Removes the files in the files folder's folders (where storeFile puts them) that no value in
// the data names: those whose row was never committed (the server was killed between storing a
// file and recording it). For the start, before any request. How many went.
std::size_t removeUnnamedFiles(Store& store);

// Whether the user may keep `bytes` more of uploads and shared programs within
// Bounds::storageQuota, the stored file `replacing` (if any) counted as gone. False when what they
// keep cannot be read. Asked early, to refuse before the work; requests of one user at the same
// time may each still fit, so the transaction that records what one keeps asks withinQuota too.
bool fitsQuota(Services& services, std::int64_t userId, std::int64_t bytes,
               std::string_view replacing = {});
// Whether what the user keeps now is within Bounds::storageQuota; false when it cannot be read.
bool withinQuota(Services& services, std::int64_t userId);

// The path of a stored name (FOLDER/NAME.EXT, or NAME.EXT at the top) inside the files folder, or
// nothing when the name could leave it.
std::optional<std::filesystem::path> storedPath(const Store& store, std::string_view stored);

// A PNG of 8-bit RGB pixels (row after row, 3 bytes a pixel), for the seed's pictures.
std::string encodePng(int width, int height, std::span<const std::uint8_t> rgb);

}  // namespace devserver
