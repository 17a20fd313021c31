#include "devserver/Store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <system_error>

namespace devserver {

// The connections of one store, one for each thread that used it.
struct Store::Connections {
    std::filesystem::path file;
    std::mutex mutex;
    std::vector<std::unique_ptr<sql::Database>> open;

    sql::Database* add() {
        auto db = std::make_unique<sql::Database>(file, sql::OpenOptions{
                                                            .create = true,
                                                            .ownerOnly = true,
                                                            .busyTimeoutMs = kBusyTimeoutMs,
                                                            .concurrentWriters = true,
                                                        });
        std::lock_guard lock(mutex);
        open.push_back(std::move(db));
        return open.back().get();
    }

    void remove(const sql::Database* db) {
        std::lock_guard lock(mutex);
        std::erase_if(open, [db](const auto& held) { return held.get() == db; });
    }
};

// What one thread holds: its connection to each store it used, given back when the thread ends
// (and forgotten once that store is gone).
struct Store::Held {
    struct Entry {
        const Connections* key;
        std::weak_ptr<Connections> owner;
        sql::Database* db;
    };
    std::vector<Entry> entries;

    ~Held() {
        for (const auto& entry : entries) {
            if (const auto owner = entry.owner.lock()) {
                owner->remove(entry.db);
            }
        }
    }

    sql::Database* find(const Connections* key) {
        std::erase_if(entries, [](const Entry& entry) { return entry.owner.expired(); });
        for (const auto& entry : entries) {
            if (entry.key == key) {
                return entry.db;
            }
        }
        return nullptr;
    }
};

Store::Store(std::filesystem::path dataDir)
    : dataDir_(std::move(dataDir)), connections_(std::make_shared<Connections>()) {
    connections_->file = file();
}

Store::~Store() = default;

sql::Database& Store::db() {
    thread_local Held held;
    sql::Database* db = held.find(connections_.get());
    if (!db) {
        db = connections_->add();
        held.entries.push_back({connections_.get(), connections_, db});
    }
    // Every connection keeps the references and writes each commit through before it returns;
    // one that cannot is closed, so that it fails rather than runs without them.
    if (!db->isOpen() && db->open() &&
        !db->executeScript("pragma foreign_keys = on; pragma synchronous = full;")) {
        db->close();
    }
    return *db;
}

std::unique_ptr<Store> Store::open(const std::filesystem::path& dataDir, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(dataDir / "files", ec);
    if (ec) {
        error = "cannot make " + dataDir.string() + ": " + ec.message();
        return nullptr;
    }
    std::filesystem::permissions(dataDir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);
    std::unique_ptr<Store> store(new Store(dataDir));
    auto& db = store->db();
    if (!db.isOpen()) {
        error = "cannot open " + db.path().string() + ": " + db.lastErrorMessage();
        return nullptr;
    }
    if (!db.executeScript("pragma journal_mode = wal;")) {
        error = db.lastErrorMessage();
        return nullptr;
    }
    if (!store->migrate(error)) {
        return nullptr;
    }
    store->keepDeletionRoom();
    return store;
}

namespace {

// The rows whose references name no row: a schema step must not add to them. -1 when they cannot
// be counted.
std::int64_t brokenReferences(sql::Database& db) {
    auto rows = db.executeQuery("select count(*) as n from pragma_foreign_key_check");
    return rows.next() ? rows.integer("n") : -1;
}

}  // namespace

bool Store::migrate(std::string& error) {
    auto& db = this->db();
    if (!db.executeScript("create table if not exists schema_migrations("
                          "name text primary key, applied_at text not null "
                          "default (datetime('now')));"
                          "pragma foreign_keys = off;")) {
        error = db.lastErrorMessage();
        return false;
    }
    for (const auto& migration : schemaMigrations()) {
        auto applied =
            db.executeQuery("select 1 from schema_migrations where name = ?", {migration.name});
        const bool done = applied.next();
        applied.close();
        if (done) {
            continue;
        }
        sql::Transaction tx(db);
        std::string why;
        const auto broken = tx ? brokenReferences(db) : -1;
        const bool changed = broken >= 0 && (migration.apply ? migration.apply(db, why)
                                                             : db.executeScript(migration.sql));
        if (changed && why.empty() && brokenReferences(db) != broken) {
            why = "it would leave rows that refer to no row";
        }
        if (!changed || !why.empty() ||
            !db.executeUpdate("insert into schema_migrations(name) values(?)", {migration.name}) ||
            !tx.commit()) {
            error = std::string("schema step ") + migration.name + ": " +
                    (why.empty() ? db.lastErrorMessage() : why);
            return false;
        }
    }
    if (!db.executeScript("pragma foreign_keys = on")) {
        error = db.lastErrorMessage();
        return false;
    }
    return true;
}

bool Store::runDeletion(const std::function<bool(sql::Database&)>& rows) {
    const auto attempt = [&] {
        auto& connection = db();
        sql::Transaction tx(connection);
        return tx && rows(connection) && tx.commit();
    };
    bool deleted = attempt();
    if (!deleted) {
        std::error_code ec;
        std::unique_lock lock(roomMutex_);
        const bool letGo = std::filesystem::remove(deletionRoom(), ec);
        lock.unlock();
        deleted = letGo && attempt();
    }
    keepDeletionRoom();
    return deleted;
}

void Store::keepDeletionRoom() {
    std::lock_guard lock(roomMutex_);
    const int fd = ::open(deletionRoom().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    struct stat held {};
    // Blocks taken for good, not a file that only says its size. A file system may undo a whole
    // allocation that fails (tmpfs keeps nothing of it), so the room is taken a piece at a time:
    // short of room, it keeps what it got and takes the rest at a later call.
    if (::fstat(fd, &held) == 0 &&
        static_cast<std::uintmax_t>(held.st_blocks) * 512 < kDeletionRoomBytes) {
        for (std::uintmax_t at = 0; at < kDeletionRoomBytes; at += kDeletionRoomPiece) {
            if (::posix_fallocate(fd, static_cast<off_t>(at),
                                  static_cast<off_t>(kDeletionRoomPiece)) != 0) {
                break;
            }
        }
    }
    ::close(fd);
}

void Store::removeFile(const std::filesystem::path& path) {
    if (beforeFileRemoval_) {
        beforeFileRemoval_(path);
    }
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

bool runForEachId(sql::Database& db, std::string_view statement,
                  const std::vector<std::int64_t>& ids, std::int64_t userId) {
    sql::Transaction tx(db);
    if (!tx) {
        return false;
    }
    for (const auto id : ids) {
        if (!db.executeUpdate(statement, {id, userId})) {
            return false;
        }
    }
    return tx.commit();
}

}  // namespace devserver
