/*
 * Checks, stores and removes user uploads and the seed's generated pictures under the store's
 * files folder, keeping a stored_files row with size and owner per stored file so that quotas can
 * sum them. Names are made by newStoredName and checked by storedPath, both through safeName. A
 * file is put in place first and recorded after, and a failed record deletes it again; removal
 * goes the other way, row first and file after commit, and removeUnnamedFiles clears files no
 * column names.
 */
#include "devserver/Files.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <vector>

#include "devserver/Secrets.h"
#include "devserver/Store.h"
#include "platform/core/Files.h"

namespace devserver {

namespace {

std::uint32_t bigEndian32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

std::uint32_t bigEndian16(std::string_view bytes, std::size_t at) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 8) |
           static_cast<unsigned char>(bytes[at + 1]);
}

std::optional<ImageInfo> pngInfo(std::string_view bytes) {
    static constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
    // 33 bytes hold the 8-byte signature and the whole IHDR chunk (length, type, 13 data bytes,
    // CRC); its data starts at 16 with the width, then the height at 20, both big-endian.
    if (bytes.size() < 33 || !bytes.starts_with(kSignature) || bytes.substr(12, 4) != "IHDR") {
        return std::nullopt;
    }
    return ImageInfo{"png", "image/png", static_cast<int>(bigEndian32(bytes, 16)),
                     static_cast<int>(bigEndian32(bytes, 20))};
}

// Walks the JPEG's segments to its frame header (SOF0 to SOF15, without DHT, JPG and DAC).
std::optional<ImageInfo> jpegInfo(std::string_view bytes) {
    if (bytes.size() < 4 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
        static_cast<unsigned char>(bytes[1]) != 0xD8) {
        return std::nullopt;
    }
    std::size_t at = 2;
    // Each segment is FF, a marker, then a two-byte length that counts itself but not the marker,
    // so the next segment lies 2 + length bytes on.
    while (at + 4 <= bytes.size()) {
        if (static_cast<unsigned char>(bytes[at]) != 0xFF) {
            return std::nullopt;
        }
        const auto marker = static_cast<unsigned char>(bytes[at + 1]);
        if (marker == 0xFF) {
            ++at;  // fill byte
            continue;
        }
        const std::uint32_t length = bigEndian16(bytes, at + 2);
        if (length < 2) {
            return std::nullopt;
        }
        // C4, C8 and CC fall in the SOF range but are not frame headers. A frame header has its
        // height at +5 and width at +7, so nine bytes from the marker must exist.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
            marker != 0xCC) {
            if (at + 9 > bytes.size()) {
                return std::nullopt;
            }
            return ImageInfo{"jpg", "image/jpeg", static_cast<int>(bigEndian16(bytes, at + 7)),
                             static_cast<int>(bigEndian16(bytes, at + 5))};
        }
        if (marker == 0xDA || marker == 0xD9) {
            return std::nullopt;  // image data or the end before any frame header
        }
        at += 2 + length;
    }
    return std::nullopt;
}

bool safeName(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        // Only letters, digits, '-' and '_': no dot or slash, so a part can be neither '..' nor a
        // path.
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// FOLDER/STEM-RANDOM.EXT, or nothing when a part could climb out of the files folder.
std::optional<std::string> newStoredName(std::string_view folder, std::string_view stem,
                                         std::string_view extension) {
    if (!safeName(folder) || !safeName(stem) || !safeName(extension)) {
        return std::nullopt;
    }
    // E.g. folder "avatars", stem "u12", extension "png" give "avatars/u12-", then
    // secrets::randomHex(6), then ".png".
    return std::string(folder) + "/" + std::string(stem) + "-" + secrets::randomHex(6) + "." +
           std::string(extension);
}

bool syncPath(const std::filesystem::path& path, int flags) {
    // O_CLOEXEC keeps the descriptor out of child processes. False when open or fsync fails;
    // close's result is ignored.
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// Records a file just put in place with its size as `ownerId`'s (0: nobody's, as the seeds' are);
// when the record cannot be written the file goes too, so that no quota misses it.
bool recordStoredFile(Store& store, const std::string& name, std::int64_t ownerId,
                      std::int64_t size) {
    const auto owner = ownerId > 0 ? sql::Value(ownerId) : sql::Value();
    if (store.db().executeUpdate("insert into stored_files(name, user_id, size) values(?, ?, ?)",
                                 {name, owner, size})) {
        return true;
    }
    std::error_code ec;
    std::filesystem::remove(store.filesDir() / name, ec);
    return false;
}

void appendChunk(std::string& png, const char* type, std::string_view data) {
    const auto put32 = [&png](std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            png += static_cast<char>((value >> shift) & 0xFF);
        }
    };
    // A chunk is its data length (big-endian, data only), the type, the data, then a CRC-32 over
    // type and data; start marks the type so the CRC skips the length.
    put32(static_cast<std::uint32_t>(data.size()));
    const std::size_t start = png.size();
    png.append(type, 4);
    png.append(data);
    const auto* typed = reinterpret_cast<const Bytef*>(png.data() + start);
    put32(static_cast<std::uint32_t>(crc32(0, typed, static_cast<uInt>(png.size() - start))));
}

}  // namespace

std::optional<ImageInfo> checkPicture(std::string_view bytes) {
    if (bytes.size() > kMaxPictureBytes) {
        return std::nullopt;
    }
    auto info = pngInfo(bytes);
    if (!info) {
        info = jpegInfo(bytes);
    }
    if (!info || info->width < 1 || info->height < 1 || info->width > kMaxPictureSide ||
        info->height > kMaxPictureSide) {
        return std::nullopt;
    }
    return info;
}

std::optional<std::string> storeFile(Store& store, std::string_view folder, std::string_view stem,
                                     std::string_view extension, std::string_view bytes,
                                     std::int64_t ownerId) {
    auto name = newStoredName(folder, stem, extension);
    // The file is in place before its row is written; when the row fails, recordStoredFile deletes
    // the file again.
    if (!name || !core::writeFileAtomically(store.filesDir() / *name, bytes)) {
        return std::nullopt;
    }
    if (!recordStoredFile(store, *name, ownerId, static_cast<std::int64_t>(bytes.size()))) {
        return std::nullopt;
    }
    return name;
}

std::optional<std::string> storeMovedFile(Store& store, std::string_view folder,
                                          std::string_view stem, std::string_view extension,
                                          const std::filesystem::path& source,
                                          std::int64_t ownerId) {
    auto name = newStoredName(folder, stem, extension);
    if (!name) {
        return std::nullopt;
    }
    const auto target = store.filesDir() / *name;
    std::error_code ec;
    const auto size = std::filesystem::file_size(source, ec);
    if (ec) {
        return std::nullopt;
    }
    // A failed create_directories leaves ec set, which the next test turns into nothing; rename
    // only works within one file system, so a source on another fails rather than being copied.
    std::filesystem::create_directories(target.parent_path(), ec);
    // Synced before it takes its name, and the folder after, as storeFile's files are.
    if (ec || !syncPath(source, O_RDONLY) || ::rename(source.c_str(), target.c_str()) != 0) {
        return std::nullopt;
    }
    syncPath(target.parent_path(), O_RDONLY | O_DIRECTORY);
    if (!recordStoredFile(store, *name, ownerId, static_cast<std::int64_t>(size))) {
        return std::nullopt;
    }
    return name;
}

bool removeStoredFile(Store& store, std::string_view stored) {
    const auto path = storedPath(store, stored);
    // A name storedPath refuses is not one of ours: nothing is deleted and true is returned.
    if (!path) {
        return true;
    }
    auto& db = store.db();
    if (!db.executeUpdate("delete from stored_files where name = ?", {stored})) {
        return false;
    }
    // The path is captured by value but the store by reference, so the store must still exist when
    // the callback runs.
    db.afterCommit([&store, path = *path] { store.removeFile(path); });
    return true;
}

namespace {

bool keptWithin(Services& services, std::int64_t userId, std::int64_t bytes,
                std::string_view replacing) {
    // ?1 is userId used three times and ?2 the replaced name; e.g. 90 MB of files plus 5 MB of
    // programs, replacing 3 MB and adding 8: 100 MB must be within storageQuota. No row counts as
    // not within.
    auto rows = services.store.db().executeQuery(
        "select (select coalesce(sum(size), 0) from stored_files where user_id = ?1) + "
        "(select coalesce(sum(size), 0) from shared_programs where user_id = ?1) - "
        "(select coalesce(sum(size), 0) from stored_files where user_id = ?1 and name = ?2) "
        "as kept",
        {userId, replacing});
    return rows.next() && rows.integer("kept") + bytes <= services.bounds.storageQuota;
}

}  // namespace

bool fitsQuota(Services& services, std::int64_t userId, std::int64_t bytes,
               std::string_view replacing) {
    // A size of zero or less cannot grow what the user keeps, so it fits without a query.
    return bytes <= 0 || keptWithin(services, userId, bytes, replacing);
}

bool withinQuota(Services& services, std::int64_t userId) {
    return keptWithin(services, userId, 0, {});
}

std::size_t removeUnnamedFiles(Store& store) {
    // The names storeFile gives, FOLDER/NAME.EXT; the fixed files at the top (a seed's) stay.
    std::vector<std::string> names;
    std::error_code ec;
    // Only regular files one folder down are gathered; files at the top and in deeper folders
    // never are. Iteration errors end a loop quietly.
    for (const auto& folder : std::filesystem::directory_iterator(store.filesDir(), ec)) {
        std::error_code inner;
        if (!folder.is_directory(inner)) {
            continue;
        }
        for (const auto& file : std::filesystem::directory_iterator(folder.path(), inner)) {
            if (file.is_regular_file(inner)) {
                names.push_back(folder.path().filename().string() + "/" +
                                file.path().filename().string());
            }
        }
    }
    if (names.empty()) {
        return 0;
    }
    // Whatever column names a file keeps it, so that a table added later needs no list here;
    // stored_files, which records every file as it is written, keeps none.
    auto& db = store.db();
    // Without the temp table no later step can run, so nothing is removed.
    if (!db.executeScript("create temp table unnamed_files(name text primary key)")) {
        return 0;
    }
    bool complete = true;
    for (const auto& name : names) {
        // Once one insert fails, && skips the rest, and complete stays false so that nothing is
        // removed from a partial list.
        complete =
            complete &&
            db.executeUpdate("insert or ignore into temp.unnamed_files(name) values(?)", {name});
    }
    std::vector<std::pair<std::string, std::string>> columns;
    // Every column of every table is searched, sqlite's own and stored_files aside; e.g. with
    // avatars/a-1.png and avatars/b-2.png stored and a column holding "avatars/a-1.png", only
    // avatars/b-2.png stays listed.
    auto tables = db.executeQuery(
        "select name from sqlite_master where type = 'table' and name not like 'sqlite_%' "
        "and name != 'stored_files'");
    while (tables.next()) {
        const std::string table = tables.text("name").value_or("");
        auto info = db.executeQuery("select name from pragma_table_info(?)", {table});
        while (info.next()) {
            columns.emplace_back(table, info.text("name").value_or(""));
        }
    }
    tables.close();
    // Doubles each double quote and wraps the identifier in double quotes, so any table or column
    // name can sit in the SQL text.
    const auto quoted = [](const std::string& identifier) {
        std::string out = "\"";
        for (const char c : identifier) {
            out += c == '"' ? std::string("\"\"") : std::string(1, c);
        }
        return out + "\"";
    };
    for (const auto& [table, column] : columns) {
        // A column holding other values simply matches nothing; one failed delete stops all
        // removal, since a name it would have struck off would then look unnamed.
        complete = complete && db.executeUpdate(
                                   "delete from temp.unnamed_files where name in "
                                   "(select " +
                                   quoted(column) + " from " + quoted(table) + ")");
    }
    std::size_t removed = 0;
    if (complete) {
        auto unnamed = db.executeQuery("select name from temp.unnamed_files");
        while (unnamed.next()) {
            removed +=
                std::filesystem::remove(store.filesDir() / unnamed.text("name").value_or("."), ec)
                    ? 1
                    : 0;
        }
        static_cast<void>(db.executeUpdate(
            "delete from stored_files where name in (select name from temp.unnamed_files)"));
    }
    static_cast<void>(db.executeScript("drop table temp.unnamed_files"));
    return removed;
}

std::optional<std::filesystem::path> storedPath(const Store& store, std::string_view stored) {
    // [FOLDER/]NAME.EXT with names as storeFile and the seeds make them: nothing that could climb
    // out.
    const auto slash = stored.find('/');
    const bool inFolder = slash != std::string_view::npos;
    const auto folder = inFolder ? stored.substr(0, slash) : std::string_view();
    const auto file = inFolder ? stored.substr(slash + 1) : stored;
    const auto dot = file.rfind('.');
    if (dot == std::string_view::npos || (inFolder && !safeName(folder)) ||
        !safeName(file.substr(0, dot)) || !safeName(file.substr(dot + 1))) {
        return std::nullopt;
    }
    return store.filesDir() / std::string(folder) / std::string(file);
}

std::string encodePng(int width, int height, std::span<const std::uint8_t> rgb) {
    // Each row starts with a filter byte of 0, so the raw stream is height × (width × 3 + 1)
    // bytes, 7 for a 2×1 picture; rgb must hold width × height × 3 bytes.
    const auto rowBytes = static_cast<std::size_t>(width) * 3;
    std::string raw;
    raw.reserve((rowBytes + 1) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        raw += '\0';  // filter: none
        const auto* row = rgb.data() + static_cast<std::size_t>(y) * rowBytes;
        raw.append(reinterpret_cast<const char*>(row), rowBytes);
    }
    // compressBound gives room for the worst case; packedSize then holds the compressed length,
    // which the string is cut to.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
              reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()), 9);
    packed.resize(packedSize);

    std::string header;
    for (const std::uint32_t value :
         {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)}) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            header += static_cast<char>((value >> shift) & 0xFF);
        }
    }
    header +=
        std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace

    std::string png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", {});
    return png;
}

}  // namespace devserver
