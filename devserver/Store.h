#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/Json.h"
#include "platform/sql/Database.h"

namespace devserver {

// One step of the schema, applied once per data file and recorded by name, in one transaction
// with its record: a step is applied whole or not at all. Steps are applied in the order of
// schemaMigrations() (Schema.cpp, the one place the schema is written); a new step goes at the
// end under a new name and never edits an applied one. Steps run with the references between
// tables unchecked, since making a table anew drops the old one, which would otherwise delete
// what refers to it; a step that leaves more rows referring to no row than it found is undone.
struct Migration {
    const char* name;
    const char* sql;
    // A step that reads the schema to change it, in place of `sql`: false with `error` set when
    // it cannot be applied.
    bool (*apply)(sql::Database& db, std::string& error) = nullptr;
};
const std::vector<Migration>& schemaMigrations();

// The server's data: the SQLite file DIR/devserver.db and the files it serves (DIR/files/).
//
// Every thread that uses the data has a connection of its own to the file (db()), so requests on
// different workers read side by side: the file is in WAL mode, where readers never wait for a
// writer nor a writer for readers. Writes are serialized by SQLite: a write waits for another
// connection's (up to kBusyTimeoutMs), and a transaction takes the write lock as it begins, so
// that what it read stays true until it commits. A sequence that checks and then writes (a
// bound, a quota, a unique name) therefore goes in one sql::Transaction.
class Store {
  public:
    // How long a write waits for another connection's before it fails.
    static constexpr int kBusyTimeoutMs = 10'000;

    // Opens the data folder (made when missing, owner-only) and brings the schema up to date.
    // Nothing and `error` set when that fails.
    static std::unique_ptr<Store> open(const std::filesystem::path& dataDir, std::string& error);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // The calling thread's connection, opened on its first use (and again after a failed open).
    // Use it on this thread only; it closes when the thread ends or the store goes.
    sql::Database& db();
    const std::filesystem::path& dataDir() const { return dataDir_; }
    std::filesystem::path file() const { return dataDir_ / "devserver.db"; }
    // Uploaded and seeded files, served under /files/.
    std::filesystem::path filesDir() const { return dataDir_ / "files"; }

    // Runs a deletion: `rows` (which remove stored files with removeStoredFile) in one transaction
    // of the calling thread's connection, committed, and then the files. Its rows must go before
    // its files can make room, so on a disk too full for even that the room kept for deletions is
    // let go and it runs once more; the room is taken again after. Whether it committed.
    bool runDeletion(const std::function<bool(sql::Database&)>& rows);
    // The room kept on the data's disk for deletions (DIR/deletion-room), made or made whole again
    // when the disk has it: at the start and after each deletion.
    static constexpr std::uintmax_t kDeletionRoomBytes = 4 * 1024 * 1024;
    static constexpr std::uintmax_t kDeletionRoomPiece = 64 * 1024;
    void keepDeletionRoom();
    std::filesystem::path deletionRoom() const { return dataDir_ / "deletion-room"; }

    // Removes a file of the data folder that no committed row names (removeStoredFile).
    void removeFile(const std::filesystem::path& path);
    // Tests: called with each file just before removeFile takes it, to see what a server killed at
    // that moment would leave. Set before requests come.
    void setBeforeFileRemoval(std::function<void(const std::filesystem::path&)> look) {
        beforeFileRemoval_ = std::move(look);
    }

  private:
    struct Connections;
    struct Held;

    explicit Store(std::filesystem::path dataDir);
    bool migrate(std::string& error);

    std::filesystem::path dataDir_;
    std::shared_ptr<Connections> connections_;
    std::function<void(const std::filesystem::path&)> beforeFileRemoval_;
    std::mutex roomMutex_;  // the deletion room's file
};

// The rows as a list of records, each made by `entry` from its row; nothing when they cannot all
// be read.
template <typename Entry>
auto rowList(sql::ResultSet rows, Entry&& entry)
    -> std::optional<std::vector<std::decay_t<decltype(entry(rows))>>> {
    std::vector<std::decay_t<decltype(entry(rows))>> list;
    while (rows.next()) {
        list.push_back(entry(rows));
    }
    if (rows.failed()) {
        return std::nullopt;
    }
    return list;
}

// Runs `statement` once for each id, with the id as ?1 and `userId` as ?2, all in one transaction
// (removing a user's entries of a list): false, and nothing changed, when one run fails.
bool runForEachId(sql::Database& db, std::string_view statement,
                  const std::vector<std::int64_t>& ids, std::int64_t userId);

}  // namespace devserver
