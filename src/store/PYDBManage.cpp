#include "store/PYDBManage.h"

#include <optional>
#include <string>
#include <system_error>

#include "platform/core/Files.h"
#include "platform/core/Paths.h"

namespace fs = std::filesystem;

namespace {

// The shared object, made inside the first startDB of a launch.
std::mutex sharedMutex;
std::unique_ptr<PYDBManage> sharedManager;
// Levels of the shared object's lock that this thread holds, so that endDB releases only a lock
// that startDB took.
thread_local int heldLevels = 0;

PYDBManage* currentManager() {
    std::lock_guard guard(sharedMutex);
    return sharedManager.get();
}

}  // namespace

PYDBManage::PYDBManage() {
    initDataBase();
}

void PYDBManage::initDataBase() {
    std::lock_guard guard(mLock);
    // prepareDB made the file: a missing one is an error here, not a reason for an empty database.
    // A connection that does not open stays closed: startDB tries once more and gives up then.
    static_cast<void>(mDB.open(getDBPath(), {.create = false, .ownerOnly = true}));
}

sql::Database* PYDBManage::startDB() {
    if (!prepareDB()) {
        return nullptr;
    }
    PYDBManage* manager = nullptr;
    {
        std::lock_guard guard(sharedMutex);
        if (!sharedManager) {
            auto made = std::make_unique<PYDBManage>();
            if (updateDB(made->mDB)) {
                made = std::make_unique<PYDBManage>();  // on the fresh copy
            }
            sharedManager = std::move(made);
        }
        manager = sharedManager.get();
    }
    manager->mLock.lock();
    if (!manager->mDB.isOpen() && !manager->mDB.open()) {
        manager->mLock.unlock();
        return nullptr;
    }
    ++heldLevels;
    return &manager->mDB;
}

void PYDBManage::endDB() {
    if (heldLevels == 0) {
        return;
    }
    PYDBManage* manager = currentManager();
    if (!manager) {
        heldLevels = 0;
        return;
    }
    --heldLevels;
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

bool PYDBManage::updateDB(sql::Database& db) {
    if (!db.tableExists("tbl_dbinfo")) {
        if (!createTable("tbl_dbinfo", "id INTEGER PRIMARY KEY,version varchar(20)", db) ||
            !db.executeUpdate("insert into tbl_dbinfo(version) values(?)", {kVersion})) {
            return false;
        }
    }
    std::string version(kVersion);
    {
        auto rows = db.executeQuery("select * from tbl_dbinfo");
        if (rows.next()) {
            version = rows.text("version").value_or("(null)");
        }
    }
    if (version == kVersion) {
        return false;
    }

    const fs::path path = getDBPath();
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        return false;
    }
    db.close();  // not left open on a removed file; startDB reopens it if it stays
    if (!fs::remove(path, ec) || ec) {
        return false;
    }
    // Journal files of the old file must not be taken for the new copy's.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        fs::remove(fs::path(path.string() + suffix), ec);
    }
    prepareDB();
    return true;
}

void PYDBManage::resetForTests() {
    std::lock_guard guard(sharedMutex);
    sharedManager.reset();
    heldLevels = 0;
}
