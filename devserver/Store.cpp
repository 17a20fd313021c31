#include "devserver/Store.h"

#include <system_error>

namespace devserver {

Store::Store(std::filesystem::path dataDir, sql::Database db)
    : dataDir_(std::move(dataDir)), db_(std::move(db)) {}

std::unique_ptr<Store> Store::open(const std::filesystem::path& dataDir, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(dataDir / "files", ec);
    if (ec) {
        error = "cannot make " + dataDir.string() + ": " + ec.message();
        return nullptr;
    }
    std::filesystem::permissions(dataDir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);
    sql::Database db(dataDir / "devserver.db", {.create = true, .ownerOnly = true});
    if (!db.open()) {
        error = "cannot open " + db.path().string() + ": " + db.lastErrorMessage();
        return nullptr;
    }
    if (!db.executeScript("pragma foreign_keys = on; pragma journal_mode = wal;")) {
        error = db.lastErrorMessage();
        return nullptr;
    }
    std::unique_ptr<Store> store(new Store(dataDir, std::move(db)));
    if (!store->migrate(error)) {
        return nullptr;
    }
    return store;
}

bool Store::migrate(std::string& error) {
    if (!db_.executeScript("create table if not exists schema_migrations("
                           "name text primary key, applied_at text not null "
                           "default (datetime('now')))")) {
        error = db_.lastErrorMessage();
        return false;
    }
    for (const auto& migration : schemaMigrations()) {
        auto applied =
            db_.executeQuery("select 1 from schema_migrations where name = ?", {migration.name});
        const bool done = applied.next();
        applied.close();
        if (done) {
            continue;
        }
        sql::Transaction tx(db_);
        if (!tx || !db_.executeScript(migration.sql) ||
            !db_.executeUpdate("insert into schema_migrations(name) values(?)", {migration.name}) ||
            !tx.commit()) {
            error = std::string("schema step ") + migration.name + ": " + db_.lastErrorMessage();
            return false;
        }
    }
    return true;
}

}  // namespace devserver
