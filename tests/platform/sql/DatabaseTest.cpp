#include "platform/sql/Database.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sqlite3.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <optional>

#include "support/TempHome.h"

using testing::HasSubstr;

namespace {

class DatabaseTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(db.open(file)) << db.lastErrorMessage();
        ASSERT_TRUE(db.executeUpdate("create table t (a, b)"));
    }

    std::int64_t count(std::string_view table = "t") {
        auto rows = db.executeQuery("select count(1) as number from " + std::string(table));
        return rows.next() ? rows.integer("number") : -1;
    }

    testing_support::TempDir dir;
    std::filesystem::path file = dir.path() / "test.db";
    sql::Database db;
};

mode_t permissions(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

TEST_F(DatabaseTest, OpensClosesAndReopensTheSameFile) {
    EXPECT_TRUE(std::filesystem::exists(file));
    ASSERT_TRUE(db.executeUpdate("insert into t(a) values(?)", {"kept"}));
    db.close();
    EXPECT_FALSE(db.isOpen());
    EXPECT_FALSE(db.executeUpdate("insert into t(a) values(?)", {"lost"}));
    EXPECT_EQ(db.lastErrorMessage(), "database is not open");
    EXPECT_FALSE(db.executeQuery("select a from t").next());
    EXPECT_FALSE(db.tableExists("t"));

    ASSERT_TRUE(db.open());  // the remembered file
    EXPECT_TRUE(db.open());  // already open
    auto rows = db.executeQuery("select a from t");
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.text("a"), "kept");
    EXPECT_FALSE(rows.next());

    // A moved database keeps its connection; the one moved from is closed.
    sql::Database moved = std::move(db);
    EXPECT_TRUE(moved.isOpen());
    EXPECT_EQ(moved.path(), file);
    EXPECT_EQ(count(), -1);
    db = std::move(moved);
    EXPECT_EQ(count(), 1);
}

TEST(Database, OpenFailuresAreReported) {
    testing_support::TempDir dir;
    const struct {
        std::filesystem::path path;
        sql::OpenOptions options;
    } cases[] = {
        {dir.path() / "missing.db", {.create = false}},
        {dir.path() / "no-folder" / "x.db", {}},
        {dir.path() / "no-folder" / "x.db", {.ownerOnly = true}},
        {"", {}},
    };
    for (const auto& c : cases) {
        sql::Database db(c.path, c.options);
        EXPECT_FALSE(db.open()) << c.path;
        EXPECT_FALSE(db.isOpen());
        EXPECT_FALSE(db.lastErrorMessage().empty()) << c.path;
        EXPECT_FALSE(std::filesystem::exists(c.path)) << c.path;
    }
}

TEST(Database, OwnerOnlyFilesAreCreatedAndKept0600) {
    testing_support::TempDir dir;
    const mode_t saved = ::umask(0);  // a lax umask must not widen the file
    {
        sql::Database plain(dir.path() / "plain.db");
        ASSERT_TRUE(plain.open());
        EXPECT_NE(permissions(dir.path() / "plain.db") & 077, 0u);

        sql::Database secret(dir.path() / "secret.db", {.ownerOnly = true});
        ASSERT_TRUE(secret.open());
        ASSERT_TRUE(secret.executeUpdate("create table s (code)"));
        EXPECT_EQ(permissions(dir.path() / "secret.db"), 0600u);
        // The journal holds the same data while a write is under way.
        sql::Transaction tx(secret);
        ASSERT_TRUE(secret.executeUpdate("insert into s(code) values(?)", {"a1b2c3"}));
        ASSERT_TRUE(std::filesystem::exists(dir.path() / "secret.db-journal"));
        EXPECT_EQ(permissions(dir.path() / "secret.db-journal"), 0600u);
        ASSERT_TRUE(tx.commit());

        // A file copied in with wider permissions is restricted when opened.
        std::filesystem::copy_file(dir.path() / "plain.db", dir.path() / "copied.db");
        ::chmod((dir.path() / "copied.db").c_str(), 0644);
        sql::Database copied(dir.path() / "copied.db", {.create = false, .ownerOnly = true});
        ASSERT_TRUE(copied.open()) << copied.lastErrorMessage();
        EXPECT_EQ(permissions(dir.path() / "copied.db"), 0600u);
    }
    ::umask(saved);
}

// Sets or clears a file's immutable flag (which root needs to have its chmod refused); false when
// the file system or the user cannot.
bool setImmutable(const std::filesystem::path& path, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

// Nothing of the owner's may be written to a file others can read: when its mode cannot be set,
// the file is opened read-only, and says why.
TEST(Database, AFileWhoseModeCannotBeSetIsOpenedReadOnly) {
    testing_support::TempDir dir;
    const auto file = dir.path() / "shared.db";
    {
        sql::Database maker(file);
        ASSERT_TRUE(maker.open());
        ASSERT_TRUE(maker.executeScript("create table s (a); insert into s values ('kept');"));
    }
    ::chmod(file.c_str(), 0644);
    if (!setImmutable(file, true)) {
        GTEST_SKIP() << "cannot make a file whose mode cannot be set here";
    }
    struct Mutable {
        std::filesystem::path file;
        ~Mutable() { setImmutable(file, false); }
    } putBack{file};

    sql::Database db(file, {.create = false, .ownerOnly = true});
    ASSERT_TRUE(db.open()) << db.lastErrorMessage();
    EXPECT_THAT(db.readOnlyReason(), HasSubstr("cannot restrict " + file.string()));
    auto rows = db.executeQuery("select a from s");
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.text(0), "kept");
    rows.close();
    EXPECT_FALSE(db.executeUpdate("insert into s values ('secret')"));
    EXPECT_EQ(db.lastErrorCode() & 0xff, SQLITE_READONLY);
    EXPECT_EQ(permissions(file), 0644u);

    // A file whose mode is set is writable and says nothing.
    sql::Database other(dir.path() / "own.db", {.ownerOnly = true});
    ASSERT_TRUE(other.open());
    EXPECT_EQ(other.readOnlyReason(), "");
}

TEST_F(DatabaseTest, EveryBoundTypeIsStoredAndReadBackAsItself) {
    const sql::Value values[] = {
        nullptr,
        0,
        -7,
        std::numeric_limits<std::int64_t>::max(),
        std::numeric_limits<std::int64_t>::min(),
        true,
        2.5,
        -1e-300,
        "",
        "公制梯形外螺纹",
        std::string("nul\0inside", 10),
        sql::Blob{},
        sql::Blob{0x00, 0xff, 0x10},
        std::optional<std::string>(),
        std::optional<std::string>("set"),
    };
    for (const auto& value : values) {
        SCOPED_TRACE(testing::PrintToString(value.storage().index()));
        // Bound from an argument list (borrowed) and from a list built at run time (owned).
        const sql::UpdateResult results[] = {
            db.executeUpdate("insert into t(a) values(?)", {value}),
            db.executeUpdate("insert into t(a) values(?)", std::vector<sql::Value>{value}),
        };
        for (const auto& inserted : results) {
            ASSERT_TRUE(inserted) << db.lastErrorMessage();
            EXPECT_EQ(inserted.changes, 1);
            auto rows = db.executeQuery("select a from t where rowid = ?", {inserted.lastInsertId});
            ASSERT_TRUE(rows.next());
            EXPECT_EQ(rows.value("a"), value);
            EXPECT_EQ(rows.isNull("a"), value.isNull());
            EXPECT_FALSE(rows.next());
        }
    }
    // Readers convert as SQLite does; null reads as nothing, 0 and empty.
    ASSERT_TRUE(db.executeUpdate("insert into t(a, b) values(?, ?)", {"42", 1.75}));
    auto rows = db.executeQuery("select a, b, null as n from t where a = ?", {"42"});
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.integer("a"), 42);
    EXPECT_EQ(rows.text("b"), "1.75");
    EXPECT_EQ(rows.real(1), 1.75);
    EXPECT_EQ(rows.text("n"), std::nullopt);
    EXPECT_EQ(rows.integer("n"), 0);
    EXPECT_TRUE(rows.blob("n").empty());
}

TEST_F(DatabaseTest, TextThatLooksLikeSqlIsStoredVerbatim) {
    const char* texts[] = {
        "'); drop table t; --", "x' or '1'='1", "\"a\", \"b\"",
        "?; ?1 :name @v $v",    "%@ %s %d",     "\\' ; delete from t",
    };
    for (const char* text : texts) {
        ASSERT_TRUE(db.executeUpdate("insert into t(a, b) values(?, ?)", {text, text}));
    }
    for (const char* text : texts) {
        auto rows = db.executeQuery("select a, b from t where a = ? and b = ?", {text, text});
        ASSERT_TRUE(rows.next()) << text;
        EXPECT_EQ(rows.text("a"), text);
        EXPECT_FALSE(rows.next()) << text;
    }
    EXPECT_EQ(count(), static_cast<std::int64_t>(std::size(texts)));
    // A table name that is an attack is only ever compared, never run.
    EXPECT_FALSE(db.tableExists("t; drop table t"));
    EXPECT_TRUE(db.tableExists("t"));
}

TEST_F(DatabaseTest, ColumnsAreFoundByNameWhateverTheirCase) {
    ASSERT_TRUE(db.executeUpdate("create table tbl_userdata (userId, jsonStr)"));
    ASSERT_TRUE(db.executeUpdate("insert into tbl_userdata(userId, jsonStr) values(?, ?)",
                                 {"42", R"({"userId":42})"}));
    auto rows = db.executeQuery("select * from tbl_userdata");
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.columnCount(), 2);
    EXPECT_EQ(rows.columnName(0), "userId");
    for (const char* name : {"userid", "USERID", "userId", "UsErId"}) {
        EXPECT_EQ(rows.columnIndex(name), 0) << name;
        EXPECT_EQ(rows.text(name), "42") << name;
    }
    EXPECT_EQ(rows.text("jsonstr"), R"({"userId":42})");
    EXPECT_EQ(rows.text(1), R"({"userId":42})");
    // Unknown names and indexes read as null.
    for (const char* name : {"user", "userid ", "", "jsonStrX"}) {
        EXPECT_EQ(rows.columnIndex(name), -1) << name;
        EXPECT_EQ(rows.text(name), std::nullopt) << name;
        EXPECT_TRUE(rows.isNull(name)) << name;
    }
    EXPECT_EQ(rows.text(2), std::nullopt);
    EXPECT_EQ(rows.integer(-1), 0);
    EXPECT_FALSE(rows.next());
    EXPECT_EQ(rows.text("userid"), std::nullopt);  // past the last row

    // A name given to several columns finds the first, in whatever order the columns are read.
    auto joined = db.executeQuery("select 1 as a, 2 as A, 3 as b, 4 as a");
    ASSERT_TRUE(joined.next());
    for (const char* name : {"a", "A", "b", "a", "a", "A", "b", "b", "a"}) {
        EXPECT_EQ(joined.integer(name), name[0] == 'b' ? 3 : 1) << name;
    }
}

TEST_F(DatabaseTest, UpdatesReportChangedRowsAndTheLastInsertedId) {
    for (int i = 1; i <= 3; ++i) {
        const auto inserted = db.executeUpdate("insert into t(a) values(?)", {i});
        EXPECT_EQ(inserted.lastInsertId, i);
    }
    EXPECT_EQ(db.executeUpdate("update t set b = ? where a >= ?", {"x", 2}).changes, 2);
    EXPECT_EQ(db.executeUpdate("update t set b = ? where a > ?", {"x", 9}).changes, 0);
    EXPECT_EQ(db.executeUpdate("create table u (c)").changes, 0);
    EXPECT_EQ(db.executeUpdate("delete from t").changes, 3);
}

TEST_F(DatabaseTest, TableExistsIgnoresCaseAndSeesOnlyTables) {
    ASSERT_TRUE(db.executeUpdate("create view v as select a from t"));
    const struct {
        const char* name;
        bool exists;
    } cases[] = {{"t", true}, {"T", true}, {"v", false}, {"missing", false}, {"", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(db.tableExists(c.name), c.exists) << c.name;
    }
}

TEST_F(DatabaseTest, TransactionsCommitAndRollBack) {
    ASSERT_TRUE(db.beginTransaction());
    EXPECT_TRUE(db.inTransaction());
    EXPECT_FALSE(db.beginTransaction());  // no nesting
    ASSERT_TRUE(db.executeUpdate("insert into t(a) values(?)", {1}));
    ASSERT_TRUE(db.commit());
    EXPECT_FALSE(db.inTransaction());

    ASSERT_TRUE(db.beginTransaction());
    ASSERT_TRUE(db.executeUpdate("insert into t(a) values(?)", {2}));
    EXPECT_EQ(count(), 2);  // the connection sees its own writes
    ASSERT_TRUE(db.rollback());
    EXPECT_EQ(count(), 1);

    EXPECT_FALSE(db.commit());
    EXPECT_THAT(db.lastErrorMessage(), HasSubstr("no transaction is active"));
}

TEST_F(DatabaseTest, TransactionGuardRollsBackUnlessCommitted) {
    auto store = [&](int value, bool fail) {
        sql::Transaction tx(db);
        if (!tx || !db.executeUpdate("insert into t(a) values(?)", {value})) {
            return false;
        }
        if (fail) {
            return false;  // early exit: the insert is rolled back
        }
        return tx.commit();
    };
    EXPECT_TRUE(store(1, false));
    EXPECT_FALSE(store(2, true));
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(count(), 1);

    // A guard does nothing after the caller ended the transaction itself or closed the file.
    {
        sql::Transaction tx(db);
        ASSERT_TRUE(tx);
        ASSERT_TRUE(db.executeUpdate("insert into t(a) values(?)", {3}));
        ASSERT_TRUE(db.commit());
    }
    EXPECT_EQ(count(), 2);
    {
        sql::Transaction tx(db);
        ASSERT_TRUE(db.executeUpdate("insert into t(a) values(?)", {4}));
        db.close();
        ASSERT_TRUE(db.open());
        ASSERT_TRUE(db.beginTransaction());  // a transaction the guard does not own
    }
    EXPECT_TRUE(db.inTransaction());
    ASSERT_TRUE(db.commit());
    EXPECT_EQ(count(), 2);

    db.close();
    sql::Transaction closed(db);
    EXPECT_FALSE(closed);
    EXPECT_FALSE(closed.commit());
}

// Work that must wait for the data (a file to remove once no row names it) runs only once the
// transaction has committed, and never for one that rolls back.
TEST_F(DatabaseTest, WorkAfterCommitWaitsForTheCommitAndGoesWithARollback) {
    std::vector<std::string> done;
    const auto note = [&done](std::string what) { return [&done, what] { done.push_back(what); }; };
    db.afterCommit(note("outside"));
    EXPECT_EQ(done, std::vector<std::string>{"outside"}) << "nothing to wait for";

    done.clear();
    {
        sql::Transaction tx(db);
        ASSERT_TRUE(db.executeUpdate("insert into t(a) values(1)"));
        db.afterCommit(note("first"));
        db.afterCommit(note("second"));
        EXPECT_TRUE(done.empty());
        ASSERT_TRUE(tx.commit());
    }
    EXPECT_EQ(done, (std::vector<std::string>{"first", "second"}));

    done.clear();
    {
        sql::Transaction tx(db);
        db.afterCommit(note("dropped by the guard"));
    }
    ASSERT_TRUE(db.beginTransaction());
    db.afterCommit(note("dropped by rollback"));
    ASSERT_TRUE(db.rollback());
    ASSERT_TRUE(db.beginTransaction());
    db.afterCommit(note("dropped by close"));
    db.close();
    ASSERT_TRUE(db.open());
    ASSERT_TRUE(db.beginTransaction());
    db.afterCommit(note("committed by hand"));
    ASSERT_TRUE(db.commit());
    EXPECT_EQ(done, std::vector<std::string>{"committed by hand"});

    // A commit that fails leaves its work waiting for the transaction's end, then drops it.
    done.clear();
    ASSERT_TRUE(
        db.executeScript("create table p (id integer primary key);"
                         "create table c (p integer references p(id) "
                         "deferrable initially deferred);"
                         "pragma foreign_keys = on;"));
    {
        sql::Transaction tx(db);
        ASSERT_TRUE(db.executeUpdate("insert into c(p) values(7)"));
        db.afterCommit(note("never"));
        EXPECT_FALSE(tx.commit());
    }
    EXPECT_TRUE(done.empty());
}

// SQLite ends a transaction by itself when the disk fills in the middle of a statement (here a
// file held to its pages): the work queued for it goes with it, work queued after that does not run
// at once, and none of it runs at a later commit on the connection.
TEST_F(DatabaseTest, WorkOfATransactionSqliteRolledBackNeverRuns) {
    std::vector<std::string> done;
    const auto note = [&done](std::string what) { return [&done, what] { done.push_back(what); }; };
    for (const bool guarded : {true, false}) {
        SCOPED_TRACE(guarded ? "a guard's transaction" : "a transaction begun by hand");
        auto pages = db.executeQuery("pragma page_count");
        ASSERT_TRUE(pages.next());
        const std::string full = "pragma max_page_count = " + std::to_string(pages.integer(0));
        pages.close();
        {
            std::optional<sql::Transaction> tx;
            if (guarded) {
                tx.emplace(db);
            } else {
                ASSERT_TRUE(db.beginTransaction());
            }
            ASSERT_TRUE(db.executeScript(full));
            db.afterCommit(note("queued before the failure"));
            EXPECT_FALSE(db.executeUpdate("insert into t(a) values(zeroblob(1000000))"));
            EXPECT_EQ(db.lastErrorCode() & 0xff, SQLITE_FULL);
            ASSERT_FALSE(db.inTransaction()) << "SQLite rolled the transaction back";
            db.afterCommit(note("queued after the failure"));
            EXPECT_TRUE(done.empty());
        }
        ASSERT_TRUE(db.executeScript("pragma max_page_count = 1000000"));
        sql::Transaction later(db);
        ASSERT_TRUE(db.executeUpdate("insert into t(a) values(1)"));
        ASSERT_TRUE(later.commit());
        EXPECT_TRUE(done.empty());
    }
}

// Two connections writing one file in WAL mode: a transaction that read before another connection
// wrote cannot write any more (waiting would not help: its snapshot is old), unless it took the
// write lock as it began, which makes the other connection wait for it instead.
TEST_F(DatabaseTest, ImmediateTransactionsTakeTheWriteLockAsTheyBegin) {
    ASSERT_TRUE(db.executeScript("pragma journal_mode = wal"));
    for (const bool immediate : {false, true}) {
        SCOPED_TRACE(immediate ? "immediate" : "deferred");
        sql::Database first(file, {.concurrentWriters = immediate});
        sql::Database second(file, {.busyTimeoutMs = 0});
        ASSERT_TRUE(first.open() && second.open());
        sql::Transaction tx(first);
        ASSERT_TRUE(tx);
        auto rows = first.executeQuery("select count(*) from t");
        ASSERT_TRUE(rows.next());
        rows.close();
        // The other connection's write: refused at once while the immediate transaction holds
        // the lock, done before the deferred one writes.
        EXPECT_EQ(static_cast<bool>(second.executeUpdate("insert into t(a) values(1)")),
                  !immediate);
        EXPECT_EQ(static_cast<bool>(first.executeUpdate("insert into t(a) values(2)")), immediate);
        EXPECT_EQ(first.lastErrorCode(), immediate ? 0 : SQLITE_BUSY_SNAPSHOT);
        EXPECT_TRUE(tx.commit());
    }
    EXPECT_EQ(count(), 2);

    // Such a connection refuses to write (or begin) beside a read of its own that is still open,
    // every time; inside a transaction, which holds the lock already, it may.
    sql::Database shared(file, {.concurrentWriters = true});
    ASSERT_TRUE(shared.open());
    auto rows = shared.executeQuery("select a from t");
    ASSERT_TRUE(rows.next());
    EXPECT_FALSE(shared.executeUpdate("insert into t(a) values(3)"));
    EXPECT_THAT(shared.lastErrorMessage(), HasSubstr("a read of the same connection"));
    EXPECT_FALSE(shared.beginTransaction());
    rows.close();
    sql::Transaction tx(shared);
    ASSERT_TRUE(tx);
    rows = shared.executeQuery("select a from t");
    ASSERT_TRUE(rows.next());
    EXPECT_TRUE(shared.executeUpdate("insert into t(a) values(3)"));
    rows.close();
    EXPECT_TRUE(tx.commit());
    EXPECT_EQ(count(), 3);
}

TEST_F(DatabaseTest, FailuresReportFalseAndKeepTheMessage) {
    ASSERT_TRUE(db.executeUpdate("create table k (id integer primary key, name text not null)"));
    const struct {
        const char* sql;
        std::vector<sql::Value> values;
        const char* message;
    } cases[] = {
        {"insert into nowhere(a) values(?)", {1}, "no such table: nowhere"},
        {"insert int t(a) values(?)", {1}, "syntax error"},
        {"insert into t(a) values(?)", {}, "takes 1 values, 0 given"},
        {"insert into t(a) values(?)", {1, 2}, "takes 1 values, 2 given"},
        {"insert into k(name) values(?)", {nullptr}, "NOT NULL constraint failed: k.name"},
        {"insert into t(a) values(?); drop table t", {1}, "more than one statement"},
        {"  -- nothing", {}, "no statement"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(db.executeUpdate(c.sql, c.values)) << c.sql;
        EXPECT_THAT(db.lastErrorMessage(), HasSubstr(c.message)) << c.sql;

        auto rows = db.executeQuery(c.sql, c.values);
        EXPECT_FALSE(rows.next()) << c.sql;
        EXPECT_TRUE(rows.failed()) << c.sql;
        EXPECT_THAT(rows.errorMessage(), HasSubstr(c.message)) << c.sql;
    }
    EXPECT_TRUE(db.tableExists("t"));  // the second statement never ran
    EXPECT_EQ(count(), 0);

    ASSERT_TRUE(db.executeUpdate("insert into k(id, name) values(?, ?)", {1, "a"}));
    EXPECT_FALSE(db.executeUpdate("insert into k(id, name) values(?, ?)", {1, "b"}));
    EXPECT_EQ(db.lastErrorCode(), SQLITE_CONSTRAINT_PRIMARYKEY);
    // The message stays until the next failure, past later successes.
    EXPECT_TRUE(db.executeUpdate("insert into t(a) values(?)", {1}));
    EXPECT_THAT(db.lastErrorMessage(), HasSubstr("UNIQUE constraint failed: k.id"));

    // Trailing semicolons and comments are not a second statement.
    EXPECT_TRUE(db.executeUpdate("insert into t(a) values(?); -- done\n;", {2}));
    // A failure while stepping ends the rows with the message.
    auto rows = db.executeQuery("select abs(?)", {std::numeric_limits<std::int64_t>::min()});
    EXPECT_FALSE(rows.next());
    EXPECT_TRUE(rows.failed());
    EXPECT_THAT(rows.errorMessage(), HasSubstr("integer overflow"));
}

TEST_F(DatabaseTest, ScriptsRunSeveralConstantStatements) {
    EXPECT_TRUE(
        db.executeScript("create table x (a); create table y (b); insert into x values(1);"));
    EXPECT_TRUE(db.tableExists("x"));
    EXPECT_TRUE(db.tableExists("y"));
    EXPECT_EQ(count("x"), 1);
    EXPECT_FALSE(db.executeScript("create table z (a); nonsense;"));
    EXPECT_THAT(db.lastErrorMessage(), HasSubstr("syntax error"));
}

TEST_F(DatabaseTest, ResultSetsOfTheSameQueryAreIndependent) {
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(db.executeUpdate("insert into t(a) values(?)", {i}));
    }
    // The same statement text twice at once, and again once both are done (from the cache).
    for (int round = 0; round < 2; ++round) {
        std::vector<std::int64_t> pairs;
        auto outer = db.executeQuery("select a from t where a >= ? order by a", {2});
        while (outer.next()) {
            auto inner = db.executeQuery("select a from t where a >= ? order by a", {3});
            while (inner.next()) {
                pairs.push_back(outer.integer("a") * 10 + inner.integer("a"));
            }
        }
        EXPECT_EQ(pairs, (std::vector<std::int64_t>{23, 33}));
    }
    // Values bound to a query stay valid after the caller's copies are gone.
    auto rows = db.executeQuery("select ? || a from t where a = ?", {std::string(40, 'p'), 1});
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.text(0), std::string(40, 'p') + "1");
}

TEST_F(DatabaseTest, ClosingTheDatabaseEndsLiveResultSets) {
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(db.executeUpdate("insert into t(a) values(?)", {i}));
    }
    auto rows = db.executeQuery("select a from t order by a");
    ASSERT_TRUE(rows.next());
    db.close();
    EXPECT_EQ(rows.text("a"), std::nullopt);
    EXPECT_FALSE(rows.next());

    // Reopening does not revive a result set of the closed connection.
    ASSERT_TRUE(db.open());
    auto again = db.executeQuery("select a from t order by a");
    ASSERT_TRUE(again.next());
    db.close();
    ASSERT_TRUE(db.open());
    EXPECT_FALSE(again.next());
    EXPECT_EQ(again.integer(0), 0);

    // A result set may outlive its database entirely.
    sql::ResultSet orphan;
    {
        sql::Database other(file);
        ASSERT_TRUE(other.open());
        orphan = other.executeQuery("select a from t");
        ASSERT_TRUE(orphan.next());
    }
    EXPECT_FALSE(orphan.next());
    EXPECT_EQ(count(), 3);  // and the file is not left locked
    EXPECT_TRUE(db.executeUpdate("delete from t"));
}

}  // namespace
