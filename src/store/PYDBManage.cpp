#include "store/PYDBManage.h"

#include <cstdio>
#include <optional>
#include <string>
#include <system_error>

#include "platform/core/Files.h"
#include "platform/core/Paths.h"
#include "platform/core/ServiceSlot.h"

namespace fs = std::filesystem;

namespace {

// Held while the working file is prepared and the current context's manager is made, inside the
// first startDB of a launch. Lock order: a manager's lock may be held while sharedMutex is taken (a
// nested startDB), never the other way round, so nothing locks a manager under sharedMutex.
std::mutex sharedMutex;
// The manager whose lock this thread holds, and how many levels of it, so that endDB releases only
// a lock that startDB took, without asking sharedMutex which manager that was.
thread_local PYDBManage* heldManager = nullptr;
thread_local int heldLevels = 0;

}  // namespace

PYDBManage::PYDBManage() {
    initDataBase();
}

void PYDBManage::initDataBase() {
    // No lock: nobody else sees the object before the constructor returns, and locking it here,
    // under sharedMutex, would invert the lock order that endDB follows.
    // prepareDB made the file: a missing one is an error here, not a reason for an empty database.
    // A connection that does not open stays closed: startDB tries once more and gives up then.
    if (mDB.open(getDBPath(), {.create = false, .ownerOnly = true}) &&
        !mDB.readOnlyReason().empty()) {
        std::fprintf(stderr, "%s: %s, so it is opened read-only and nothing is saved\n",
                     std::string(kFileName).c_str(), mDB.readOnlyReason().c_str());
    }
}

sql::Database* PYDBManage::startDB() {
    PYDBManage* manager = nullptr;
    {
        // One thread at a time copies the shipped file: a second copy renamed over the first
        // would leave the first one's connection on a removed file.
        std::lock_guard guard(sharedMutex);
        if (!prepareDB()) {
            return nullptr;
        }
        manager = &core::serviceSlot<PYDBManage>.get("PYDBManage", [] {
            auto made = std::make_shared<PYDBManage>();
            if (updateDB(made->mDB)) {
                made = std::make_shared<PYDBManage>();  // on the fresh copy
            }
            return made;
        });
    }
    manager->mLock.lock();
    if (!manager->mDB.isOpen() && !manager->mDB.open()) {
        manager->mLock.unlock();
        return nullptr;
    }
    heldManager = manager;
    ++heldLevels;
    return &manager->mDB;
}

void PYDBManage::endDB() {
    if (heldLevels == 0) {
        return;
    }
    PYDBManage* manager = heldManager;
    if (--heldLevels == 0) {
        heldManager = nullptr;
    }
    manager->mLock.unlock();
}

fs::path PYDBManage::getDBPath() {
    return core::Paths::documents() / kFileName;
}

bool PYDBManage::prepareDB() {
    const fs::path path = getDBPath();
    std::error_code ec;
    if (fs::exists(path, ec)) {
        return true;
    }
    // Through a temporary file and a rename: the copy is owner-only from its first byte, and a
    // copy cut short leaves no working file behind.
    const auto shipped = core::readFile(core::Paths::resources() / kFileName);
    return shipped && core::writeFileAtomically(path, *shipped);
}

bool PYDBManage::createTable(std::string_view table, std::string_view arguments,
                             sql::Database& db) {
    std::string statement = "CREATE TABLE ";
    statement.append(table).append(" (").append(arguments).append(")");
    return db.executeUpdate(statement).ok;
}

namespace {

constexpr const char* kJournalSuffixes[] = {"-journal", "-wal", "-shm"};

// Whether SQLite reads the whole file as a database and finds it sound.
bool passesQuickCheck(sql::Database& db) {
    auto rows = db.executeQuery("PRAGMA quick_check");
    return rows.next() && rows.text(0) == "ok";
}

}  // namespace

std::optional<std::string> PYDBManage::storedVersion(sql::Database& db) {
    if (!passesQuickCheck(db)) {
        return std::nullopt;
    }
    auto tables = db.executeQuery(
        "select 1 from sqlite_master where type = 'table' and name = 'tbl_dbinfo' collate nocase");
    const bool hasTable = tables.next();
    if (tables.failed()) {
        return std::nullopt;
    }
    tables.close();
    if (!hasTable) {
        // A file that cannot take the table (opened read-only) is kept as it is.
        if (!createTable("tbl_dbinfo", "id INTEGER PRIMARY KEY,version varchar(20)", db) ||
            !db.executeUpdate("insert into tbl_dbinfo(version) values(?)", {kVersion})) {
            return std::string(kVersion);
        }
    }
    auto rows = db.executeQuery("select * from tbl_dbinfo");
    if (rows.next()) {
        return rows.text("version").value_or("(null)");
    }
    if (rows.failed()) {
        return std::nullopt;
    }
    return std::string(kVersion);  // no row reads as the current version
}

bool PYDBManage::updateDB(sql::Database& db) {
    const auto version = storedVersion(db);
    if (version == kVersion) {
        return false;
    }

    const fs::path path = getDBPath();
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        return false;
    }
    db.close();  // not left open on a removed file; startDB reopens it if it stays
    if (version) {
        // Another schema version: the shipped file of this one replaces it.
        if (!fs::remove(path, ec) || ec) {
            return false;
        }
        // Journal files of the old file must not be taken for the new copy's.
        for (const char* suffix : kJournalSuffixes) {
            fs::remove(fs::path(path.string() + suffix), ec);
        }
    } else {
        // A damaged file is kept beside the fresh copy (the last one only), with its journals.
        const fs::path aside = fs::path(path.string().append(kDamagedSuffix));
        fs::rename(path, aside, ec);
        if (ec) {
            return false;
        }
        for (const char* suffix : kJournalSuffixes) {
            const fs::path journal(path.string() + suffix);
            fs::remove(fs::path(aside.string() + suffix), ec);
            fs::rename(journal, fs::path(aside.string() + suffix), ec);
        }
    }
    prepareDB();
    return true;
}
