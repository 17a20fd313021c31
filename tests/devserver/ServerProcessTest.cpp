// The server as a program: killed during an upload, it leaves no file behind for its next start;
// started on a port another one holds, it says so and leaves.
#include <signal.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

#include "LocalServer.h"
#include "devserver/seed/DemoAccount.h"
#include "platform/sql/Database.h"
#include "support/ChildProcess.h"

namespace devserver_test {
namespace {

using namespace std::chrono_literals;

// The one time bound, in seconds, for a program to print its port, for the sign-in reply and for a
// refused program to exit.
constexpr double kStartSeconds = 30;

// A data folder already seeded, so that the program starts without seeding.
std::filesystem::path seededData(const std::filesystem::path& dataDir) {
    copySeededData(dataDir);
    return dataDir;
}

// tornivo-devserver on `dataDir`, and the port it printed (0 when it did not start).
struct Program {
    // Port 0 lets the program pick a free port. TORNIVO_HOME points at a "home" folder beside the
    // data folder, so each test's program gets its own. The constructor waits up to kStartSeconds
    // for the listening line; if it never appears, port stays 0 and the tests print the output.
    explicit Program(const std::filesystem::path& dataDir, int askedPort = 0)
        : process({TORNIVO_DEVSERVER_BINARY, "--port", std::to_string(askedPort), "--data",
                   dataDir.string(), "--fast-password-hashing"},
                  {{"TORNIVO_HOME", (dataDir.parent_path() / "home").string()}}) {
        const std::regex listening("listening on http://127\\.0\\.0\\.1:([0-9]+)");
        std::smatch match;
        if (process.waitForOutput(
                [&](const std::string& out) { return std::regex_search(out, listening); },
                kStartSeconds)) {
            const std::string out = process.output();
            std::regex_search(out, match, listening);
            port = std::stoi(match[1].str());
        }
    }
    testing_support::ChildProcess process;
    int port = 0;
};

// The stored files, as FOLDER/NAME.
std::set<std::string> storedFiles(const std::filesystem::path& dataDir) {
    std::set<std::string> names;
    // Every regular file below files/, at any depth; a missing files folder makes the iterator
    // throw.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dataDir / "files")) {
        if (entry.is_regular_file()) {
            // generic_string writes '/' between parts, so names compare as
            // "videos/u-0123456789ab.mp4" on every platform.
            names.insert(entry.path().lexically_relative(dataDir / "files").generic_string());
        }
    }
    return names;
}

// Polls every 10 ms for up to 10 seconds. It checks done before the deadline, so a condition that
// already holds returns true at once.
bool waitUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// The multipart text parts that sign a request in as the demo account.
std::string demoAccountParts(int port) {
    // Signs in through the form-encoded Login.php type 2 with the demo account's phone and
    // password. The returned access code and user id then go into the upload's own fields.
    const std::string form = std::string("type=2&uMark=") + devserver::demo::kPhone +
                             "&uPsd=" + devserver::demo::kPassword;
    RawConnection signIn(port);
    signIn.send(
        "POST /tornivoApp/api/Login.php HTTP/1.1\r\nHost: x\r\nContent-Type: "
        "application/x-www-form-urlencoded\r\nContent-Length: " +
        std::to_string(form.size()) + "\r\n\r\n" + form);
    // The JSON body is what follows the first blank line of the raw reply. If the sign-in fails,
    // the check records it and the parts carry empty values.
    const std::string reply = signIn.readReply(kStartSeconds);
    const auto data =
        core::parseJson(reply.substr(reply.find("\r\n\r\n") + 4)).value_or(nullptr)["data"];
    EXPECT_TRUE(data.is_object()) << reply;
    std::string parts;
    for (const auto& [name, value] :
         {std::pair<std::string, std::string>{"type", "1"},
          {"access_code", data.value("accessCode", "")},
          {"uId", data.is_object() ? data["userId"].get<std::string>() : ""}}) {
        // Each part opens with the "fence" boundary that the upload's header declares. No closing
        // boundary is written because the video part follows.
        parts += "--fence\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
                 value + "\r\n";
    }
    return parts;
}

TEST(ServerProcess, AKillDuringAnUploadLeavesNoFileForTheNextStart) {
    testing_support::TempDir temp;
    const auto data = seededData(temp.path() / "data");
    Program first(data);
    ASSERT_NE(first.port, 0) << first.process.output();
    const auto seeded = storedFiles(data);

    // An upload under way: its head and a part of its movie.
    RawConnection upload(first.port);
    // The header promises 4,000,000 bytes but only the fields and 500,000 bytes of video are sent,
    // so the server keeps waiting for the rest and the upload stays under way.
    upload.send(
        "POST /tornivoApp/api/Video.php HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; "
        "boundary=fence\r\nContent-Length: 4000000\r\n\r\n" +
        demoAccountParts(first.port) +
        "--fence\r\nContent-Disposition: form-data; name=\"video\"; filename=\"v.mp4\"\r\n\r\n" +
        std::string(500'000, 'v'));
    // Once something appears under incoming, the server has started storing this upload.
    ASSERT_TRUE(waitUntil([&] { return filesUnder(data / "incoming") > 0; }));
    // What a kill between storing a file and committing its row leaves.
    for (const char* name : {"videos/u-0123456789ab.mp4", "covers/c-0123456789ab.png"}) {
        // These two files have no row naming them, as if the program died after writing them and
        // before committing.
        std::ofstream(data / "files" / name) << "never recorded";
    }
    // A child killed by a signal is reported as 128 plus its number, here 137.
    EXPECT_EQ(first.process.sendSignal(SIGKILL), 128 + SIGKILL);
    {
        // The file's own record is written with it: only the operation's row names it for good.
        sql::Database db(data / "devserver.db");
        ASSERT_TRUE(db.open());
        // The video gets a stored_files record of its own while the cover gets none. Both must
        // still go at the next start, along with this record, since no operation's row names
        // either file.
        ASSERT_TRUE(
            db.executeUpdate("insert into stored_files(name, user_id, size) "
                             "values('videos/u-0123456789ab.mp4', 1, 14)"));
    }

    Program second(data);
    ASSERT_NE(second.port, 0) << second.process.output();
    // The next start empties incoming of the killed upload.
    EXPECT_EQ(filesUnder(data / "incoming"), 0u);
    EXPECT_EQ(storedFiles(data), seeded) << "the unrecorded files went, the others stayed";
    EXPECT_NE(second.process.output().find("removed 2 stored files"), std::string::npos)
        << second.process.output();
    sql::Database db(data / "devserver.db");
    ASSERT_TRUE(db.open());
    auto records =
        db.executeQuery("select count(*) as n from stored_files where name like '%0123456789ab%'");
    ASSERT_TRUE(records.next());
    EXPECT_EQ(records.integer("n"), 0) << "their records went with them";
}

TEST(ServerProcess, ASecondServerOnAPortInUseSaysSoAndLeaves) {
    testing_support::TempDir temp;
    Program first(seededData(temp.path() / "data"));
    ASSERT_NE(first.port, 0) << first.process.output();

    // It gets another data folder but the same port, so only the port can stop it. It must exit
    // with status 1 before creating the files/videos folder.
    Program second(temp.path() / "other", first.port);
    EXPECT_EQ(second.process.wait(kStartSeconds), 1);
    EXPECT_NE(second.process.output().find("port " + std::to_string(first.port) + " "),
              std::string::npos)
        << second.process.output();
    EXPECT_FALSE(std::filesystem::exists(temp.path() / "other" / "files" / "videos"))
        << "it left before seeding";

    RawConnection plain(first.port);
    // A plain page request shows that the first program still answers.
    plain.send("GET /ds/123/zcsm.html HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(statusOf(plain.readReply(5)), 200) << "the first one serves on";
}

// A second server on the data folder swept the first one's upload under way as an orphan.
TEST(ServerProcess, ASecondServerOnTheSameDataSaysSoAndTouchesNothing) {
    testing_support::TempDir temp;
    const auto data = seededData(temp.path() / "data");
    Program first(data);
    ASSERT_NE(first.port, 0) << first.process.output();
    RawConnection upload(first.port);
    upload.send(
        "POST /tornivoApp/api/Video.php HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; "
        "boundary=fence\r\nContent-Length: 4000000\r\n\r\n" +
        demoAccountParts(first.port) +
        "--fence\r\nContent-Disposition: form-data; name=\"video\"; filename=\"v.mp4\"\r\n\r\n" +
        std::string(100'000, 'v'));
    ASSERT_TRUE(waitUntil([&] { return filesUnder(data / "incoming") > 0; }));

    // It gets the same data folder and a free port. It must refuse with status 1, and the first
    // program's partial upload must still be the one file under incoming.
    Program second(data);
    EXPECT_EQ(second.process.wait(kStartSeconds), 1);
    EXPECT_NE(second.process.output().find("is in use by another server"), std::string::npos)
        << second.process.output();
    EXPECT_EQ(filesUnder(data / "incoming"), 1u) << "the upload under way stayed";

    RawConnection plain(first.port);
    plain.send("GET /ds/123/zcsm.html HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(statusOf(plain.readReply(5)), 200) << "the first one serves on";
}

}  // namespace
}  // namespace devserver_test
