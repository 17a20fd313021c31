/*
 * Tests the local SQLite store that PYDBManage, DBInfo and UserInfo share. The first use copies
 * the shipped file into the documents folder with owner-only permissions, and it replaces a
 * working file that stores another version or that SQLite finds damaged. Without a shipped file,
 * every operation fails. Between cases, harness.relaunch() gives a new launch, so the next first
 * use runs the version and damage checks again. PYDBManage::Session and the startDB/endDB pair
 * take a lock that nests on one thread and blocks other threads; the push-message tests check the
 * stored rows, the count and the observer.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Files.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Paths.h"
#include "platform/sql/Database.h"
#include "store/DBInfo.h"
#include "store/PYDBManage.h"
#include "store/UserInfo.h"
#include "support/Harness.h"
#include "support/TempHome.h"

namespace fs = std::filesystem;
using testing_support::HarnessTest;

namespace {

class LocalDatabase : public HarnessTest {
  protected:
    // The file the app works on; the shipped copy lives under resources with the same name, and
    // the tests compare against it.
    static fs::path workingFile() { return core::Paths::documents() / "Tornivo.db"; }

    // A working file as an earlier launch left it: the shipped copy with a signed-in user, then
    // changed by `script`.
    static void writeWorkingFile(const std::string& script) {
        // fs::copy_file with default options throws when the target exists, so every case removes
        // the working file before calling this.
        fs::copy_file(core::Paths::resources() / "Tornivo.db", workingFile());
        sql::Database db(workingFile());
        ASSERT_TRUE(db.open());
        // Stores user 7, so a kept file shows the user signed in and a replaced one shows nobody.
        ASSERT_TRUE(db.executeUpdate("insert into tbl_userdata(userId, jsonStr) values(?, ?)",
                                     {"7", R"({"userId":7,"uName":"老王"})"}));
        // An empty script skips executeScript and leaves the file as the shipped copy plus the
        // user.
        ASSERT_TRUE(script.empty() || db.executeScript(script)) << db.lastErrorMessage();
    }

    static std::string storedVersion() {
        sql::Database db(workingFile());
        EXPECT_TRUE(db.open());
        auto rows = db.executeQuery("select version from tbl_dbinfo");
        // "(null)" and "(no row)" are markers the cases compare against: a null version column, or
        // an empty tbl_dbinfo.
        return rows.next() ? rows.text("version").value_or("(null)") : "(no row)";
    }

    static unsigned permissions(const fs::path& file) {
        struct stat info {};
        EXPECT_EQ(stat(file.c_str(), &info), 0);
        // Keeps only the permission bits; 0600 is read and write for the owner alone.
        return info.st_mode & 0777;
    }
};

TEST_F(LocalDatabase, FirstUseCopiesTheShippedFileOwnerOnly) {
    ASSERT_FALSE(fs::exists(workingFile()));
    {
        PYDBManage::Session db;
        ASSERT_TRUE(db);
        EXPECT_TRUE(db->isOpen());
        EXPECT_EQ(db->path(), PYDBManage::getDBPath());
        for (const char* table :
             {"tbl_dbinfo", "tbl_userdata", "tbl_pushmsg", "tbl_searchhistory"}) {
            EXPECT_TRUE(db->tableExists(table)) << table;
        }
    }
    // Checked after the session ends, so the copy made at first use is what gets inspected.
    EXPECT_EQ(permissions(workingFile()), 0600u);
    EXPECT_EQ(storedVersion(), "1.0.0");

    // A caller may close the connection; the next session reopens it.
    {
        // Closing the shared connection by hand must not leave later sessions with a dead handle.
        PYDBManage::Session db;
        db->close();
    }
    PYDBManage::Session db;
    ASSERT_TRUE(db);
    EXPECT_TRUE(db->isOpen());
}

TEST_F(LocalDatabase, AWorkingFileOfAnotherVersionIsReplacedAtFirstUse) {
    const struct {
        const char* script;
        bool replaced;
        const char* version;  // stored afterwards
    } cases[] = {
        {"", false, "1.0.0"},
        {"update tbl_dbinfo set version = '0.9.0';", true, "1.0.0"},
        {"update tbl_dbinfo set version = null;", true, "1.0.0"},
        {"delete from tbl_dbinfo;", false, "(no row)"},  // no row reads as the current version
        {"drop table tbl_dbinfo;", false, "1.0.0"},      // made again, with the current version
    };
    // Worked cases: version '0.9.0' is replaced, so checkLogin is false, uID is "" and 1.0.0 is
    // stored; an emptied tbl_dbinfo is kept, so user 7 stays and the version reads "(no row)".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        harness.relaunch();
        fs::remove(workingFile());
        writeWorkingFile(c.script);
        // Loosening to 0644 means the later 0600 shows that first use tightens even a file it
        // keeps.
        fs::permissions(workingFile(), fs::perms(0644));

        // The stored user goes with a replaced file.
        EXPECT_EQ(UserInfo::shareInstance().checkLogin(), !c.replaced);
        EXPECT_EQ(UserInfo::shareInstance().uID(), c.replaced ? "" : "7");
        EXPECT_EQ(storedVersion(), c.version);
        EXPECT_EQ(permissions(workingFile()), 0600u);
    }
}

// A working file SQLite cannot read, or one that fails its quick check, would make every save fail
// and show the user signed out at every launch: it is moved aside and the shipped file copied.
TEST_F(LocalDatabase, ADamagedWorkingFileIsMovedAsideAndCopiedAfresh) {
    // Where the damaged file must end up, byte for byte.
    const fs::path aside = workingFile().string() + ".damaged";
    const struct {
        const char* what;
        std::function<void()> damage;
    } cases[] = {
        {"random bytes",
         [] {
             // Fills 8192 bytes deterministically, so every run damages the file the same way.
             std::string bytes(8192, '\0');
             for (size_t i = 0; i < bytes.size(); ++i) {
                 bytes[i] = static_cast<char>((i * 7919 + 13) % 251);
             }
             ASSERT_TRUE(core::writeFileAtomically(workingFile(), bytes));
         }},
        {"a page overwritten",
         [] {
             // Starts from a valid file, then overwrites 64 bytes at the start of the third
             // 4096-byte block; the size check keeps that block inside the file.
             writeWorkingFile("");
             std::string bytes = core::readFile(workingFile()).value();
             ASSERT_GT(bytes.size(), 4096u * 3);
             std::fill(bytes.begin() + 4096 * 2, bytes.begin() + 4096 * 2 + 64, '\xff');
             ASSERT_TRUE(core::writeFileAtomically(workingFile(), bytes));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        harness.relaunch();
        fs::remove(workingFile());
        c.damage();
        // Read before first use, so it can be compared with the moved-aside copy.
        const std::string damaged = core::readFile(workingFile()).value();

        EXPECT_FALSE(UserInfo::shareInstance().checkLogin());
        // The save must land in the fresh copy; the relaunch then shows that the saved user
        // persisted.
        EXPECT_TRUE(UserInfo::shareInstance().userDataNeedUpdate({{"userId", 8}}, true));
        harness.relaunch();
        EXPECT_EQ(UserInfo::shareInstance().uID(), "8");
        EXPECT_EQ(storedVersion(), "1.0.0");
        // readFile gives an optional, so this holds only when the aside file exists and matches.
        EXPECT_TRUE(core::readFile(aside) == damaged);  // kept as it was
    }
}

TEST_F(LocalDatabase, TheVersionCheckClosesTheConnectionOfTheFileItRemoves) {
    // A newer stored version also counts as "another version" and is replaced.
    writeWorkingFile("update tbl_dbinfo set version = '2.0.0';");
    sql::Database db(workingFile());
    ASSERT_TRUE(db.open());
    // updateDB is handed a connection to the file it removes and must close it and still report
    // success.
    EXPECT_TRUE(PYDBManage::updateDB(db));
    EXPECT_FALSE(db.isOpen());
    EXPECT_EQ(storedVersion(), "1.0.0");
}

TEST_F(LocalDatabase, WithoutAShippedFileNothingOpensAndEveryOperationFails) {
    testing_support::TempDir emptyResources;
    // An empty folder leaves no shipped copy to copy from.
    core::Paths::setResources(emptyResources.path());

    EXPECT_EQ(PYDBManage::startDB(), nullptr);
    PYDBManage::endDB();  // releases nothing
    EXPECT_FALSE(DBInfo::savePushMsg({{"ios", {{"alert", "a"}}}}));
    EXPECT_EQ(DBInfo::selectNewPushmsg(), 0);
    EXPECT_FALSE(DBInfo::deletePushmsg());
    EXPECT_FALSE(UserInfo::shareInstance().checkLogin());
    EXPECT_FALSE(UserInfo::shareInstance().userDataNeedUpdate({{"userId", 1}}, true));
    EXPECT_FALSE(UserInfo::shareInstance().userLoginOut());
    // No working file is created when every attempt fails.
    EXPECT_FALSE(fs::exists(workingFile()));
}

// Sessions nest on one thread; another thread waits until the last level is released, and an
// endDB that no startDB took releases nothing.
TEST_F(LocalDatabase, TheLockIsRecursiveAndReleasedOnlyWhereTaken) {
    // An endDB with no matching startDB must be harmless.
    PYDBManage::endDB();
    ASSERT_NE(PYDBManage::startDB(), nullptr);
    ASSERT_NE(PYDBManage::startDB(), nullptr);
    // Two levels taken and one released, so the main thread still holds the lock.
    PYDBManage::endDB();

    std::atomic<bool> released{false};
    std::atomic<bool> enteredEarly{false};
    std::thread other([&] {
        PYDBManage::endDB();  // this thread holds nothing: must not free the main thread's lock
        sql::Database* db = PYDBManage::startDB();
        // Records whether startDB returned before the main thread released its last level.
        enteredEarly = !released;
        if (db) {
            PYDBManage::endDB();
        }
    });
    // Gives the other thread time to reach startDB and block there.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Set before endDB, so a startDB that waits for the release always reads true.
    released = true;
    PYDBManage::endDB();
    other.join();
    EXPECT_FALSE(enteredEarly);
}

// Two threads open the first sessions of a launch at once and keep nesting sessions: every write
// lands, and (under ThreadSanitizer) the manager's lock and the lock that guards its making are
// always taken in one order.
TEST_F(LocalDatabase, SessionsOfTwoThreadsAtOnce) {
    constexpr int kWrites = 40;
    std::atomic<int> finished{0};
    auto writer = [&finished] {
        for (int i = 0; i < kWrites; ++i) {
            // Each iteration nests two sessions and writes through the inner one; a failed session
            // or write breaks early, so the count comes up short.
            PYDBManage::Session outer;
            PYDBManage::Session inner;
            if (!outer || !inner ||
                !inner->executeUpdate("insert into tbl_pushmsg(pushtype, pushmsgtext) values(?, ?)",
                                      {i, "x"})) {
                break;
            }
        }
        ++finished;
    };
    std::thread first(writer);
    std::thread second(writer);
    // Polls against a deadline instead of joining, so a deadlock fails the test rather than
    // hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (finished < 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (finished < 2) {
        // Detached because returning with joinable threads would call std::terminate.
        first.detach();
        second.detach();
        FAIL() << "the sessions deadlocked";
    }
    first.join();
    second.join();
    // 2 × 40 = 80 rows, one per successful nested write.
    EXPECT_EQ(DBInfo::selectNewPushmsg(), 2 * kWrites);
}

TEST_F(LocalDatabase, PushMessagesAreCountedAndTheObserverSeesTheNewCount) {
    std::vector<long long> seen;
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        DBInfo::kReceivePushMsg, [&](const core::Notification&) {
            seen.push_back(DBInfo::selectNewPushmsg());  // re-enters the held lock
        });

    const struct {
        core::Json payload;
        long long type;
        const char* text;
    } stored[] = {
        {{{"ios", {{"alert", "新评论"}, {"extras", {{"pushType", 3}}}}}}, 3, "新评论"},
        {core::Json::object(), 0, "(null)"},
        {{{"ios", "not a dictionary"}}, 0, "(null)"},
        {{{"ios", {{"alert", "a"}, {"extras", {1, 2}}}}}, 0, "a"},
        {{{"ios", {{"extras", {{"pushType", "7"}}}}}}, 7, "(null)"},
    };
    for (const auto& s : stored) {
        EXPECT_TRUE(DBInfo::savePushMsg(s.payload)) << s.payload;
    }
    // Payloads that are not objects are rejected and notify nobody, so seen ends at five entries.
    for (const core::Json& notADictionary :
         {core::Json::array({1}), core::Json("ios"), core::Json(nullptr), core::Json(42)}) {
        EXPECT_FALSE(DBInfo::savePushMsg(notADictionary)) << notADictionary;
    }
    EXPECT_EQ(seen, (std::vector<long long>{1, 2, 3, 4, 5}));
    {
        PYDBManage::Session db;
        auto rows =
            db->executeQuery("select pushtype, pushmsgtext from tbl_pushmsg order by rowid");
        for (const auto& s : stored) {
            ASSERT_TRUE(rows.next());
            EXPECT_EQ(rows.integer("pushtype"), s.type);
            EXPECT_EQ(rows.text("pushmsgtext"), s.text);
        }
        EXPECT_FALSE(rows.next());
    }

    // The count is read from the file, so it survives the relaunch; deletePushmsg then notifies
    // with 0.
    harness.relaunch();
    EXPECT_EQ(DBInfo::selectNewPushmsg(), 5);  // kept across launches
    EXPECT_TRUE(DBInfo::deletePushmsg());
    EXPECT_EQ(seen.back(), 0);
    EXPECT_EQ(DBInfo::selectNewPushmsg(), 0);
}

}  // namespace
