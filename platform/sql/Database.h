#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/sql/Value.h"

struct sqlite3_stmt;

namespace sql {

namespace detail {

struct Connection;

// A prepared statement and its text, finalized when dropped.
class Statement {
  public:
    Statement() noexcept = default;
    Statement(std::string sql, sqlite3_stmt* handle) noexcept;
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    ~Statement();

    sqlite3_stmt* handle() const noexcept { return handle_; }
    const std::string& sql() const noexcept { return sql_; }

  private:
    std::string sql_;
    sqlite3_stmt* handle_ = nullptr;
};

}  // namespace detail

struct OpenOptions {
    // Make the file when it is missing.
    bool create = true;
    // Keep the file readable and writable by its owner only (0600): a missing file is created so
    // before SQLite writes anything to it, an existing one is restricted. SQLite gives its journal
    // files the same permissions. An existing file whose mode cannot be set (another user's, an
    // immutable one) is opened read-only, so nothing is written where others may read it; see
    // Database::readOnlyReason.
    bool ownerOnly = false;
    // How long a statement waits for another connection's lock on the file before it fails as
    // busy; 0: it fails at once.
    int busyTimeoutMs = 0;
    // Other connections write the file too (in WAL mode). A write whose connection still reads
    // an older state of the file cannot wait for theirs: it fails at once. So transactions take
    // the write lock as they begin (BEGIN IMMEDIATE, waiting up to busyTimeoutMs), not at their
    // first write, and a write outside a transaction while a result set of this connection is
    // still open (holding its read) is refused, every time rather than when another connection
    // happens to write meanwhile.
    bool concurrentWriters = false;
};

struct [[nodiscard]] UpdateResult {
    bool ok = false;
    // Rows the statement inserted, updated or deleted (triggers included); 0 for other statements.
    std::int64_t changes = 0;
    // The row id of the most recent successful insert on this connection.
    std::int64_t lastInsertId = 0;

    explicit operator bool() const noexcept { return ok; }
};

// The rows of one query, read one at a time:
//
//     auto rows = db.executeQuery("select jsonStr from tbl_userdata where userId = ?", {id});
//     while (rows.next()) { use(rows.text("jsonstr")); }
//
// It holds its prepared statement (and the read lock that comes with it) until it is destroyed or
// has stepped past the last row. Columns are found by name without regard to ASCII case, as SQLite
// compares names; an unknown name or index reads as null. When the database is closed while a
// result set lives, the result set ends: next() is false and every column reads as null.
class ResultSet {
  public:
    ResultSet() noexcept = default;
    ResultSet(ResultSet&& other) noexcept { *this = std::move(other); }
    ResultSet& operator=(ResultSet&& other) noexcept;
    ~ResultSet();

    // Moves to the next row. False at the end, on an error (see failed()) and once closed.
    bool next();
    // True when the query could not be prepared or bound, or a step failed.
    bool failed() const noexcept { return failed_; }
    const std::string& errorMessage() const noexcept { return error_; }
    // Lets go of the statement before the result set goes away.
    void close();

    int columnCount() const;
    std::string columnName(int index) const;
    // The index of the column with that name (first match, ASCII case ignored), or -1.
    int columnIndex(std::string_view name) const {
        // Rows are mostly read column after column by the names the statement gives them: the
        // column after the last one found is tried first, here, where a literal name compares fast.
        const int hint = nameHint_;
        if (hint < named_) {
            const ColumnName& column = names_[static_cast<std::size_t>(hint)];
            if (column.original == name) {
                nameHint_ = column.next;
                return hint;
            }
        }
        return findColumn(name);
    }

    bool isNull(int index) const;
    bool isNull(std::string_view name) const { return isNull(columnIndex(name)); }
    // Text of the column as SQLite converts it; nothing for null.
    std::optional<std::string> text(int index) const;
    std::optional<std::string> text(std::string_view name) const { return text(columnIndex(name)); }
    // 0 for null.
    std::int64_t integer(int index) const;
    std::int64_t integer(std::string_view name) const { return integer(columnIndex(name)); }
    double real(int index) const;
    double real(std::string_view name) const { return real(columnIndex(name)); }
    Blob blob(int index) const;
    Blob blob(std::string_view name) const { return blob(columnIndex(name)); }
    // The column as stored, with its own type.
    Value value(int index) const;
    Value value(std::string_view name) const { return value(columnIndex(name)); }

  private:
    friend class Database;

    int findColumn(std::string_view name) const;
    // Whether the connection is open as it was when the query started: each close starts a new
    // generation. Asked at every read, so here, where a read costs a load and a compare.
    bool live() const noexcept { return generationNow_ && *generationNow_ == generation_; }
    bool onRow(int index) const noexcept {
        // On a row, the result set has its connection (next() found it live).
        return onRow_ && static_cast<unsigned>(index) < static_cast<unsigned>(columns_) &&
               *generationNow_ == generation_;
    }
    void fail(std::string message);
    // After the last row (SQLITE_DONE) or a failed step: out of next()'s way, which runs per row.
    [[gnu::noinline]] void end(int rc);
    void release() noexcept;

    std::shared_ptr<detail::Connection> connection_;
    const std::uint64_t* generationNow_ = nullptr;  // the connection's, which it keeps alive
    std::uint64_t generation_ = 0;
    detail::Statement statement_;
    struct ColumnName {
        std::string original;
        int next = 0;         // the column looked at after this one: the next one not hidden
        bool hidden = false;  // an earlier column has the same name
        std::string lower;
    };
    // Filled on the first read by name; empty while the statement has no row, or none at all.
    mutable std::vector<ColumnName> names_;
    mutable int named_ = 0;     // names_'s size
    mutable int nameHint_ = 0;  // where the next name is looked for first: never a hidden column
    int columns_ = 0;           // of the current row
    bool onRow_ = false;
    bool failed_ = false;
    std::string error_;
};

// One connection to one SQLite file. Every value goes in as a bound parameter; only the caller's
// constant texts (statements, table names, column definitions) are statement text:
//
//     db.executeUpdate("insert into tbl_pushmsg(pushtype, pushmsgtext) values(?, ?)",
//                      {type, text});
//
// Failures never throw: they report false, a failed result set or an empty answer, and keep
// SQLite's message in lastErrorMessage(). Prepared statements are kept in a small cache keyed by
// their text, so a statement run again is not prepared again.
//
// Move-only; closes its file when destroyed. Not thread-safe: one thread at a time.
class Database {
  public:
    Database();
    // Remembers the file; open() opens it.
    explicit Database(std::filesystem::path path, OpenOptions options = {});
    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    ~Database();

    // Opens the remembered file. True when it is open (already or now).
    [[nodiscard]] bool open();
    // Closes any open file, remembers this one and opens it.
    [[nodiscard]] bool open(std::filesystem::path path, OpenOptions options = {});
    // Closes the file; result sets still alive end (see ResultSet). An open transaction rolls back.
    void close();
    bool isOpen() const noexcept;
    const std::filesystem::path& path() const noexcept { return path_; }
    // Why the open file was opened read-only (OpenOptions::ownerOnly), or "" when it is writable.
    const std::string& readOnlyReason() const noexcept;

    // Runs one statement with the values bound to its parameters ("?"), in order. The number of
    // values must match the statement's parameters. A list built at run time can be given as
    // Values.
    UpdateResult executeUpdate(std::string_view sql, std::initializer_list<Param> values = {});
    UpdateResult executeUpdate(std::string_view sql, std::span<const Value> values);
    // Starts one query with its values bound (SQLite keeps its own copies of them); the rows come
    // from the result set.
    [[nodiscard]] ResultSet executeQuery(std::string_view sql,
                                         std::initializer_list<Param> values = {});
    [[nodiscard]] ResultSet executeQuery(std::string_view sql, std::span<const Value> values);
    // Runs several statements of constant text (a schema), none of them with values.
    [[nodiscard]] bool executeScript(std::string_view sql);

    // Whether a table of that name (ASCII case ignored) exists in the file.
    [[nodiscard]] bool tableExists(std::string_view table);

    [[nodiscard]] bool beginTransaction();
    [[nodiscard]] bool commit();
    [[nodiscard]] bool rollback();
    bool inTransaction() const noexcept;
    // Runs `work` once what this connection has written is committed: at once outside a
    // transaction, else as soon as the transaction's commit (commit(), or a Transaction's)
    // succeeds, in the order given. Work of a transaction that rolls back, or whose file closes
    // first, never runs. For what must not happen before the data says so (removing a file that
    // rows still name).
    void afterCommit(std::function<void()> work);

    // The most recent failure's message and extended result code ("" and 0 until one happens).
    const std::string& lastErrorMessage() const noexcept;
    int lastErrorCode() const noexcept;

  private:
    friend class Transaction;

    // The open connection, or none after recording that the database is not open.
    detail::Connection* openConnection();
    template <typename T>
    ResultSet query(std::string_view sql, std::span<const T> values);

    std::filesystem::path path_;
    OpenOptions options_;
    std::shared_ptr<detail::Connection> connection_;
};

// A transaction that rolls back unless committed:
//
//     sql::Transaction tx(db);
//     if (!tx || !db.executeUpdate(...)) return false;  // rolled back on the way out
//     return tx.commit();
class Transaction {
  public:
    // Begins a transaction; test the object to see whether it did.
    explicit Transaction(Database& db);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    bool active() const noexcept { return active_; }
    explicit operator bool() const noexcept { return active_; }
    // True when committed. A failed commit leaves the transaction to roll back.
    [[nodiscard]] bool commit();
    [[nodiscard]] bool rollback();

  private:
    std::shared_ptr<detail::Connection> connection_;
    std::uint64_t generation_ = 0;
    bool active_ = false;
};

}  // namespace sql
