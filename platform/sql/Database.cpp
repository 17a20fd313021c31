#include "platform/sql/Database.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <iterator>
#include <type_traits>
#include <utility>

namespace sql {

namespace {

// Enough for every statement the app runs; the least recently used is finalized beyond it.
constexpr std::size_t kStatementCacheSize = 32;

char lowerAscii(char c) noexcept {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

// Whether a statement's text begins a transaction ("begin ...", any case), which SQLite counts
// as reading only.
bool startsTransaction(std::string_view sql) noexcept {
    constexpr std::string_view kBegin = "begin";
    return sql.size() >= kBegin.size() &&
           std::equal(kBegin.begin(), kBegin.end(), sql.begin(),
                      [](char a, char b) { return a == lowerAscii(b); });
}

bool isBlank(const char* text) noexcept {
    for (; *text; ++text) {
        if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r' && *text != '\f') {
            return false;
        }
    }
    return true;
}

}  // namespace

namespace detail {

Statement::Statement(std::string sql, sqlite3_stmt* handle) noexcept
    : sql_(std::move(sql)), handle_(handle) {}

Statement::Statement(Statement&& other) noexcept
    : sql_(std::move(other.sql_)), handle_(std::exchange(other.handle_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        if (handle_) {
            sqlite3_finalize(handle_);
        }
        sql_ = std::move(other.sql_);
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

Statement::~Statement() {
    if (handle_) {
        sqlite3_finalize(handle_);
    }
}

// The state a database shares with its result sets and transaction guards, so that they can tell
// whether the connection they started on is still open. Each open starts a new generation.
struct Connection {
    sqlite3* db = nullptr;
    std::uint64_t generation = 0;
    std::vector<Statement> idle;     // prepared statements not in use; most recently used last
    std::string readOnlyReason;      // of the open file
    bool concurrentWriters = false;  // OpenOptions::concurrentWriters
    std::string lastError;
    int lastErrorCode = 0;
    // Database::afterCommit's work for the open transaction, in order.
    std::vector<std::function<void()>> afterCommit;
    // Whether a transaction begun here (beginTransaction) waits for its commit or rollback. SQLite
    // ends one by itself on some failures (a full disk in the middle of a statement rolls it all
    // back); until its owner ends it too, work queued for it is dropped, never run at once.
    bool begun = false;

    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { close(); }

    void close() noexcept {
        if (!db) {
            return;
        }
        idle.clear();
        afterCommit.clear();
        begun = false;
        // Statements still held by result sets keep the connection alive until they are
        // finalized; sqlite3_close_v2 frees it then.
        sqlite3_close_v2(db);
        db = nullptr;
        readOnlyReason.clear();
        ++generation;
    }

    void fail(int code, std::string message) {
        lastErrorCode = code;
        lastError = std::move(message);
    }
    void failWithSqlite(int code) { fail(code, db ? sqlite3_errmsg(db) : sqlite3_errstr(code)); }

    // A transaction begun: it starts with no work of an earlier one that SQLite ended.
    void began() noexcept {
        afterCommit.clear();
        begun = true;
    }
    // After a commit: the work that waited for it. After a rollback (or a failed commit that
    // ended the transaction): none of it.
    void committed() {
        begun = false;
        auto work = std::exchange(afterCommit, {});
        for (auto& each : work) {
            each();
        }
    }
    void rolledBack() noexcept {
        begun = false;
        afterCommit.clear();
    }
    // Whether SQLite rolled back the transaction begun here before its owner ended it.
    bool endedBySqlite() const noexcept { return begun && db && sqlite3_get_autocommit(db) != 0; }

    // The cached statement for this text, made the most recently used (the last), or null.
    Statement* findIdle(std::string_view sql) {
        for (auto it = idle.rbegin(); it != idle.rend(); ++it) {
            if (it->sql() == sql) {
                std::rotate(std::next(it).base(), it.base(), idle.end());
                return &idle.back();
            }
        }
        return nullptr;
    }

    // A prepared statement for this text, out of the cache: a cached one, or a fresh one. Empty
    // on failure.
    Statement acquire(std::string_view sql) {
        if (Statement* found = findIdle(sql)) {
            Statement taken = std::move(*found);
            idle.pop_back();
            return taken;
        }
        return prepare(sql);
    }

    // A fresh statement for this text; empty on failure.
    Statement prepare(std::string_view sql) {
        if (sql.size() > INT_MAX) {
            fail(SQLITE_TOOBIG, "statement text too long");
            return {};
        }
        sqlite3_stmt* handle = nullptr;
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()),
                                          SQLITE_PREPARE_PERSISTENT, &handle, &tail);
        if (rc != SQLITE_OK) {
            failWithSqlite(rc);
            return {};
        }
        Statement statement(std::string(sql), handle);
        if (!handle) {
            fail(SQLITE_MISUSE, "no statement in \"" + std::string(sql) + "\"");
            return {};
        }
        if (hasAnotherStatement(sql, tail)) {
            fail(SQLITE_MISUSE, "more than one statement in \"" + std::string(sql) + "\"");
            return {};
        }
        return statement;
    }

    // Whether the text after the first statement holds more than blanks, comments and semicolons.
    // A second statement would otherwise be silently skipped.
    bool hasAnotherStatement(std::string_view sql, const char* tail) {
        if (!tail) {
            return false;
        }
        const std::string rest(tail, sql.data() + sql.size());
        const char* at = rest.c_str();
        while (!isBlank(at)) {
            sqlite3_stmt* next = nullptr;
            const char* after = nullptr;
            const int rc = sqlite3_prepare_v2(db, at, -1, &next, &after);
            sqlite3_finalize(next);
            if (rc != SQLITE_OK || next || !after || after == at) {
                return true;
            }
            at = after;
        }
        return false;
    }

    // Resets a statement and keeps it for the next use of its text. Its bindings stay: every use
    // binds every parameter before its first step.
    void release(Statement statement) noexcept {
        sqlite3_stmt* handle = statement.handle();
        if (!handle) {
            return;
        }
        sqlite3_reset(handle);
        if (!db) {
            return;
        }
        if (idle.size() >= kStatementCacheSize) {
            idle.erase(idle.begin());
        }
        idle.push_back(std::move(statement));  // capacity reserved on open: no allocation
    }

    // Binds values to the statement's parameters, in order. Text and bytes are copied by SQLite
    // when `copy`; otherwise they must outlive every step.
    template <typename T>
    bool bind(sqlite3_stmt* handle, std::span<const T> values, bool copy) {
        const int expected = sqlite3_bind_parameter_count(handle);
        if (static_cast<std::size_t>(expected) != values.size()) {
            fail(SQLITE_RANGE, "the statement takes " + std::to_string(expected) + " values, " +
                                   std::to_string(values.size()) + " given");
            return false;
        }
        const sqlite3_destructor_type keep = copy ? SQLITE_TRANSIENT : SQLITE_STATIC;
        for (int i = 0; i < expected; ++i) {
            const T& given = values[static_cast<std::size_t>(i)];
            // A Param as it is; a Value through the Param that borrows from it.
            const Param& value = [&]() -> decltype(auto) {
                if constexpr (std::is_same_v<T, Param>) {
                    return (given);
                } else {
                    return Param(given);
                }
            }();
            const int slot = i + 1;
            int rc = SQLITE_OK;
            switch (value.type()) {
                case Param::Type::Null:
                    rc = sqlite3_bind_null(handle, slot);
                    break;
                case Param::Type::Integer:
                    rc = sqlite3_bind_int64(handle, slot, value.integer());
                    break;
                case Param::Type::Real:
                    rc = sqlite3_bind_double(handle, slot, value.real());
                    break;
                case Param::Type::Text:
                    rc = sqlite3_bind_text64(handle, slot, static_cast<const char*>(value.data()),
                                             value.size(), keep, SQLITE_UTF8);
                    break;
                case Param::Type::Bytes:
                    // An empty blob is bytes, not null (a null pointer would bind null).
                    rc = value.size() == 0
                             ? sqlite3_bind_zeroblob(handle, slot, 0)
                             : sqlite3_bind_blob64(handle, slot, value.data(), value.size(), keep);
                    break;
            }
            if (rc != SQLITE_OK) {
                failWithSqlite(rc);
                return false;
            }
        }
        return true;
    }

    // Whether a statement other than `except` has started and not finished: a read holding its
    // snapshot of the file, outside any transaction.
    bool readOpen(sqlite3_stmt* except) const {
        for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s)) {
            if (s != except && sqlite3_stmt_busy(s)) {
                return true;
            }
        }
        return false;
    }

    template <typename T>
    UpdateResult update(std::string_view sql, std::span<const T> values) {
        UpdateResult result;
        // A cached statement runs where it is kept (nothing runs on this connection meanwhile); a
        // fresh one joins the cache after it.
        Statement fresh;
        Statement* statement = findIdle(sql);
        if (!statement) {
            fresh = prepare(sql);
            statement = &fresh;
        }
        sqlite3_stmt* handle = statement->handle();
        if (!handle) {
            return result;
        }
        if (concurrentWriters && sqlite3_get_autocommit(db) &&
            (!sqlite3_stmt_readonly(handle) || startsTransaction(sql)) && readOpen(handle)) {
            fail(SQLITE_MISUSE, "a write while a read of the same connection is still open: \"" +
                                    std::string(sql) + "\"");
            if (statement == &fresh) {
                release(std::move(fresh));
            }
            return result;
        }
        // The values outlive the steps below, so SQLite need not copy them.
        if (bind(handle, values, false)) {
            const sqlite3_int64 before = sqlite3_total_changes64(db);
            int rc;
            while ((rc = sqlite3_step(handle)) == SQLITE_ROW) {
            }
            if (rc == SQLITE_DONE) {
                result.ok = true;
                result.changes = sqlite3_total_changes64(db) - before;
                result.lastInsertId = sqlite3_last_insert_rowid(db);
            } else {
                failWithSqlite(rc);
            }
        }
        if (statement == &fresh) {
            release(std::move(fresh));
        } else {
            sqlite3_reset(handle);
        }
        return result;
    }
};

}  // namespace detail

// ResultSet

ResultSet& ResultSet::operator=(ResultSet&& other) noexcept {
    if (this != &other) {
        release();
        connection_ = std::move(other.connection_);
        generationNow_ = std::exchange(other.generationNow_, nullptr);
        generation_ = other.generation_;
        statement_ = std::move(other.statement_);
        names_ = std::move(other.names_);
        named_ = std::exchange(other.named_, 0);
        nameHint_ = other.nameHint_;
        columns_ = other.columns_;
        onRow_ = std::exchange(other.onRow_, false);
        failed_ = other.failed_;
        error_ = std::move(other.error_);
    }
    return *this;
}

ResultSet::~ResultSet() {
    release();
}

void ResultSet::fail(std::string message) {
    failed_ = true;
    error_ = std::move(message);
}

void ResultSet::release() noexcept {
    onRow_ = false;
    names_.clear();
    named_ = 0;
    if (!statement_.handle()) {
        return;
    }
    if (live()) {
        connection_->release(std::move(statement_));
    } else {
        statement_ = detail::Statement();  // finalized; frees a connection closed meanwhile
    }
}

void ResultSet::close() {
    release();
}

bool ResultSet::next() {
    sqlite3_stmt* handle = statement_.handle();
    if (!handle) {
        return false;
    }
    if (!live()) {
        release();
        return false;
    }
    const int rc = sqlite3_step(handle);
    if (rc == SQLITE_ROW) {
        // The first step may have prepared the statement again (a changed schema), with other
        // columns; the rows of one run all have the same.
        if (!onRow_) {
            columns_ = sqlite3_column_count(handle);
            names_.clear();
            named_ = 0;
            onRow_ = true;
        }
        return true;
    }
    end(rc);
    return false;
}

void ResultSet::end(int rc) {
    if (rc != SQLITE_DONE) {
        connection_->failWithSqlite(rc);
        fail(connection_->lastError);
    }
    release();  // ends the read at once, not when the result set goes away
}

int ResultSet::columnCount() const {
    return statement_.handle() && live() ? sqlite3_column_count(statement_.handle()) : 0;
}

std::string ResultSet::columnName(int index) const {
    if (index < 0 || index >= columnCount()) {
        return {};
    }
    const char* name = sqlite3_column_name(statement_.handle(), index);
    return name ? name : "";
}

int ResultSet::findColumn(std::string_view name) const {
    if (!statement_.handle()) {
        return -1;
    }
    if (names_.empty()) {
        names_.clear();
        for (int i = 0; i < columns_; ++i) {
            const char* original = sqlite3_column_name(statement_.handle(), i);
            ColumnName column;
            column.original = original ? original : "";
            column.lower = column.original;
            for (char& c : column.lower) {
                c = lowerAscii(c);
            }
            column.hidden = std::any_of(
                names_.begin(), names_.end(),
                [&](const ColumnName& earlier) { return earlier.lower == column.lower; });
            names_.push_back(std::move(column));
        }
        // The first column is never hidden: each column's next wraps round to it at the latest.
        for (int i = columns_ - 1, next = 0; i >= 0; --i) {
            names_[static_cast<std::size_t>(i)].next = next;
            if (!names_[static_cast<std::size_t>(i)].hidden) {
                next = i;
            }
        }
        named_ = columns_;
        nameHint_ = 0;
    }
    // Start where the last name was found.
    const int count = static_cast<int>(names_.size());
    for (int n = 0, i = nameHint_; n < count; ++n, i = (i + 1 == count) ? 0 : i + 1) {
        const ColumnName& column = names_[static_cast<std::size_t>(i)];
        if (!column.hidden && column.lower.size() == name.size() &&
            std::equal(name.begin(), name.end(), column.lower.begin(),
                       [](char a, char lower) { return lowerAscii(a) == lower; })) {
            nameHint_ = column.next;
            return i;
        }
    }
    return -1;
}

bool ResultSet::isNull(int index) const {
    return !onRow(index) || sqlite3_column_type(statement_.handle(), index) == SQLITE_NULL;
}

std::optional<std::string> ResultSet::text(int index) const {
    if (!onRow(index)) {
        return std::nullopt;
    }
    sqlite3_stmt* handle = statement_.handle();
    // Null (or no memory to convert the value) gives no pointer; empty text gives "".
    const auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(handle, index));
    if (!chars) {
        return std::nullopt;
    }
    return std::optional<std::string>(
        std::in_place, chars, static_cast<std::size_t>(sqlite3_column_bytes(handle, index)));
}

std::int64_t ResultSet::integer(int index) const {
    return onRow(index) ? sqlite3_column_int64(statement_.handle(), index) : 0;
}

double ResultSet::real(int index) const {
    return onRow(index) ? sqlite3_column_double(statement_.handle(), index) : 0.0;
}

Blob ResultSet::blob(int index) const {
    if (isNull(index)) {
        return {};
    }
    sqlite3_stmt* handle = statement_.handle();
    const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(handle, index));
    const int size = sqlite3_column_bytes(handle, index);
    if (!bytes) {
        return {};
    }
    return Blob(bytes, bytes + size);
}

Value ResultSet::value(int index) const {
    if (!onRow(index)) {
        return {};
    }
    switch (sqlite3_column_type(statement_.handle(), index)) {
        case SQLITE_INTEGER:
            return integer(index);
        case SQLITE_FLOAT:
            return real(index);
        case SQLITE_TEXT:
            return text(index).value_or("");
        case SQLITE_BLOB:
            return blob(index);
        default:
            return {};
    }
}

// Database

Database::Database() : connection_(std::make_shared<detail::Connection>()) {}

Database::Database(std::filesystem::path path, OpenOptions options)
    : path_(std::move(path)),
      options_(options),
      connection_(std::make_shared<detail::Connection>()) {}

Database::Database(Database&& other) noexcept
    : path_(std::move(other.path_)),
      options_(other.options_),
      connection_(std::move(other.connection_)) {}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        close();
        path_ = std::move(other.path_);
        options_ = other.options_;
        connection_ = std::move(other.connection_);
    }
    return *this;
}

Database::~Database() {
    close();
}

namespace {

// Creates a missing file as 0600 before SQLite opens it, so it is never readable by others, and
// restricts an existing one. Exactly 0600 whatever the umask: SQLite must be able to write it.
// False when a missing file cannot be made; `unrestricted` says why an existing file's mode could
// not be set.
bool restrictToOwner(const std::filesystem::path& path, bool create, detail::Connection& c,
                     std::string& unrestricted) {
    if (create) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
        } else if (errno != EEXIST) {
            c.fail(SQLITE_CANTOPEN, "cannot create " + path.string() + ": " + std::strerror(errno));
            return false;
        }
    }
    if (::chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0 && errno != ENOENT) {
        // A missing file is SQLite's to report.
        unrestricted =
            "cannot restrict " + path.string() + " to its owner (" + std::strerror(errno) + ")";
    }
    return true;
}

}  // namespace

bool Database::open() {
    if (!connection_) {
        connection_ = std::make_shared<detail::Connection>();
    }
    detail::Connection& c = *connection_;
    if (c.db) {
        return true;
    }
    const std::string file = path_.string();
    if (file.empty()) {
        c.fail(SQLITE_MISUSE, "no database file given");
        return false;
    }
    std::string unrestricted;
    if (options_.ownerOnly && file != ":memory:" &&
        !restrictToOwner(path_, options_.create, c, unrestricted)) {
        return false;
    }
    sqlite3* db = nullptr;
    // One thread at a time uses a connection (see Database): SQLite's own locking on every call
    // would only cost time.
    const int access = !unrestricted.empty()
                           ? SQLITE_OPEN_READONLY
                           : SQLITE_OPEN_READWRITE | (options_.create ? SQLITE_OPEN_CREATE : 0);
    const int flags = access | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        c.fail(rc, message + ": " + file);
        return false;
    }
    sqlite3_extended_result_codes(db, 1);
    if (options_.busyTimeoutMs > 0) {
        sqlite3_busy_timeout(db, options_.busyTimeoutMs);
    }
    c.idle.reserve(kStatementCacheSize);
    c.db = db;
    c.readOnlyReason = std::move(unrestricted);
    c.concurrentWriters = options_.concurrentWriters;
    return true;
}

bool Database::open(std::filesystem::path path, OpenOptions options) {
    close();
    path_ = std::move(path);
    options_ = options;
    return open();
}

void Database::close() {
    if (connection_) {
        connection_->close();
    }
}

bool Database::isOpen() const noexcept {
    return connection_ && connection_->db;
}

const std::string& Database::readOnlyReason() const noexcept {
    static const std::string none;
    return connection_ ? connection_->readOnlyReason : none;
}

detail::Connection* Database::openConnection() {
    if (!connection_) {
        connection_ = std::make_shared<detail::Connection>();
    }
    if (!connection_->db) {
        connection_->fail(SQLITE_MISUSE, "database is not open");
        return nullptr;
    }
    return connection_.get();
}

namespace {

template <typename T>
std::span<const T> spanOf(std::initializer_list<T> values) {
    return {values.begin(), values.size()};
}

}  // namespace

UpdateResult Database::executeUpdate(std::string_view sql, std::initializer_list<Param> values) {
    detail::Connection* c = openConnection();
    return c ? c->update(sql, spanOf(values)) : UpdateResult{};
}

UpdateResult Database::executeUpdate(std::string_view sql, std::span<const Value> values) {
    detail::Connection* c = openConnection();
    return c ? c->update(sql, values) : UpdateResult{};
}

ResultSet Database::executeQuery(std::string_view sql, std::initializer_list<Param> values) {
    return query(sql, spanOf(values));
}

ResultSet Database::executeQuery(std::string_view sql, std::span<const Value> values) {
    return query(sql, values);
}

template <typename T>
ResultSet Database::query(std::string_view sql, std::span<const T> values) {
    ResultSet rows;
    detail::Connection* c = openConnection();
    if (!c) {
        rows.fail(lastErrorMessage());
        return rows;
    }
    rows.connection_ = connection_;
    rows.generationNow_ = &c->generation;
    rows.generation_ = c->generation;
    rows.statement_ = c->acquire(sql);
    if (!rows.statement_.handle()) {
        rows.fail(c->lastError);
        return rows;
    }
    rows.columns_ = sqlite3_column_count(rows.statement_.handle());
    // The rows are stepped after the caller's values are gone: SQLite keeps its own copies.
    if (!c->bind(rows.statement_.handle(), values, true)) {
        rows.fail(c->lastError);
        rows.release();
    }
    return rows;
}

bool Database::executeScript(std::string_view sql) {
    detail::Connection* c = openConnection();
    if (!c) {
        return false;
    }
    const std::string text(sql);
    char* error = nullptr;
    const int rc = sqlite3_exec(c->db, text.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        c->fail(rc, error ? error : sqlite3_errstr(rc));
    }
    sqlite3_free(error);
    return rc == SQLITE_OK;
}

bool Database::tableExists(std::string_view table) {
    ResultSet rows = executeQuery(
        "select 1 from sqlite_master where type = 'table' and name = ? collate nocase", {table});
    return rows.next();
}

bool Database::beginTransaction() {
    const bool ok = executeUpdate(options_.concurrentWriters ? "begin immediate transaction"
                                                             : "begin transaction")
                        .ok;
    if (ok) {
        connection_->began();
    }
    return ok;
}

bool Database::commit() {
    const bool ok = executeUpdate("commit transaction").ok;
    if (ok) {
        connection_->committed();
    } else if (connection_ && !inTransaction()) {
        connection_->rolledBack();
    }
    return ok;
}

bool Database::rollback() {
    if (connection_) {
        connection_->rolledBack();
    }
    return executeUpdate("rollback transaction").ok;
}

void Database::afterCommit(std::function<void()> work) {
    if (inTransaction()) {
        connection_->afterCommit.push_back(std::move(work));
    } else if (connection_ && connection_->endedBySqlite()) {
        // What it waited for was rolled back: it never runs.
        connection_->afterCommit.clear();
    } else {
        work();
    }
}

bool Database::inTransaction() const noexcept {
    return isOpen() && sqlite3_get_autocommit(connection_->db) == 0;
}

const std::string& Database::lastErrorMessage() const noexcept {
    static const std::string none;
    return connection_ ? connection_->lastError : none;
}

int Database::lastErrorCode() const noexcept {
    return connection_ ? connection_->lastErrorCode : 0;
}

// Transaction

Transaction::Transaction(Database& db) : connection_(db.connection_) {
    if (db.beginTransaction()) {
        generation_ = connection_->generation;
        active_ = true;
    }
}

Transaction::~Transaction() {
    // Nobody is left to hear of a failed rollback; closing the connection rolls back what stays.
    static_cast<void>(rollback());
}

bool Transaction::commit() {
    if (!active_) {
        return false;
    }
    detail::Connection& c = *connection_;
    if (!c.db || c.generation != generation_) {
        active_ = false;  // the file was closed, which rolled the transaction back
        return false;
    }
    if (c.update("commit transaction", std::span<const Param>()).ok) {
        active_ = false;
        c.committed();
        return true;
    }
    // Some failures (a busy file) leave the transaction open; the guard rolls it back then.
    active_ = sqlite3_get_autocommit(c.db) == 0;
    if (!active_) {
        c.rolledBack();
    }
    return false;
}

bool Transaction::rollback() {
    if (!active_) {
        return false;
    }
    active_ = false;
    detail::Connection& c = *connection_;
    // Nothing to roll back when the file was closed (which dropped its work) or the caller ended
    // the transaction already.
    if (!c.db || c.generation != generation_) {
        return false;
    }
    if (sqlite3_get_autocommit(c.db) != 0) {
        // SQLite rolled it back itself: its work goes as with any rollback.
        if (c.begun) {
            c.rolledBack();
        }
        return false;
    }
    c.rolledBack();
    return c.update("rollback transaction", std::span<const Param>()).ok;
}

}  // namespace sql
