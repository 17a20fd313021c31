#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/sql/Database.h"

namespace devserver {

// One step of the schema, applied once per data file and recorded by name. Steps are applied in
// the order of schemaMigrations() (Schema.cpp, the one place the schema is written); a new step
// goes at the end under a new name and never edits an applied one.
struct Migration {
    const char* name;
    const char* sql;
};
const std::vector<Migration>& schemaMigrations();

// The server's data: the SQLite file DIR/devserver.db and the files it serves (DIR/files/). Not
// thread-safe: the server uses it from one request at a time.
class Store {
  public:
    // Opens the data folder (made when missing, owner-only) and brings the schema up to date.
    // Nothing and `error` set when that fails.
    static std::unique_ptr<Store> open(const std::filesystem::path& dataDir, std::string& error);

    sql::Database& db() { return db_; }
    const std::filesystem::path& dataDir() const { return dataDir_; }
    // Uploaded and seeded files, served under /files/.
    std::filesystem::path filesDir() const { return dataDir_ / "files"; }

  private:
    Store(std::filesystem::path dataDir, sql::Database db);
    bool migrate(std::string& error);

    std::filesystem::path dataDir_;
    sql::Database db_;
};

}  // namespace devserver
