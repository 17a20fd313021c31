#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/sql/Database.h"

// The one connection to the local database "Tornivo.db" in Documents/ and the recursive lock that
// serialises its use; the current app context owns it, from the first startDB on. The working file
// is a copy of the one shipped among the resources; a working file of another schema version is
// thrown away and copied again on the first use of a launch.
//
// Use it through a Session, which pairs startDB and endDB:
//
//     PYDBManage::Session db;
//     if (!db) return false;  // no database: nothing was locked
//     db->executeUpdate("delete from tbl_pushmsg");
class PYDBManage {
  public:
    static constexpr std::string_view kVersion = "1.0.0";
    static constexpr std::string_view kFileName = "Tornivo.db";
    // A working file that cannot be read is moved aside to this name + the suffix.
    static constexpr std::string_view kDamagedSuffix = ".damaged";

    // Takes the lock and returns the open connection, or nothing (and no lock) when there is no
    // working file and it cannot be copied or opened. Calls nest on one thread.
    static sql::Database* startDB();
    // Releases one level of the lock, if the calling thread holds it; otherwise does nothing.
    static void endDB();

    static std::filesystem::path getDBPath();
    // True when the working file exists or has now been copied from the resources (owner-only).
    static bool prepareDB();
    // "CREATE TABLE <table> (<arguments>)". Both texts are statement text: constants only.
    static bool createTable(std::string_view table, std::string_view arguments, sql::Database& db);
    // The schema version check. A file of another version is removed; a file that SQLite cannot
    // read, that fails its quick check or whose version cannot be read is damaged and moved aside
    // (kDamagedSuffix). Either way the shipped file is copied again. True when the working file
    // was replaced (the connection is then closed and belongs to the file that went).
    static bool updateDB(sql::Database& db);
    // The version the file records (recorded as the current one when the file has none), or
    // nothing when the file is damaged.
    static std::optional<std::string> storedVersion(sql::Database& db);

    // startDB in its constructor, endDB in its destructor when startDB gave a connection.
    class Session {
      public:
        Session() : db_(startDB()) {}
        ~Session() {
            if (db_) {
                endDB();
            }
        }
        Session(const Session&) = delete;
        Session& operator=(const Session&) = delete;

        explicit operator bool() const { return db_ != nullptr; }
        sql::Database* operator->() const { return db_; }
        sql::Database& operator*() const { return *db_; }

      private:
        sql::Database* db_;
    };

    PYDBManage();  // initDataBase
    PYDBManage(const PYDBManage&) = delete;
    PYDBManage& operator=(const PYDBManage&) = delete;

  private:
    void initDataBase();

    std::recursive_mutex mLock;
    sql::Database mDB;
};
