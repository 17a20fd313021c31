/*
 * Runs the dev server inside the test process for the tests and gives them ways to reach it. Each
 * LocalServer copies seeded data into its temporary folder, starts the server on its own thread
 * with the shared manual clock, and talks to it through an httplib client. The server's log goes
 * to temp_/server.log, which lastSmsCode reads back to finish phone checks. RawConnection sends
 * and reads bare TCP bytes, and olderData builds a data file stopped at an earlier schema step.
 * Calls run in this order: construction copies the data and starts the server, restart stops it
 * and starts a new one, and destruction stops it.
 */
#include "LocalServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "devserver/Files.h"
#include "devserver/Store.h"
#include "platform/core/Files.h"
#include "support/ServerLog.h"

namespace devserver_test {

// The socket is opened in the initializer list. When fromAddress is given it is bound before
// connect, so the server sees that source address. A failed connect is only recorded in connected_
// and does not fail the test.
RawConnection::RawConnection(int port, const std::string& fromAddress)
    : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    if (!fromAddress.empty()) {
        // Value-initialisation leaves sin_port at 0, so bind fixes only the source address and the
        // kernel picks the port.
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, fromAddress.c_str(), &local.sin_addr);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

RawConnection::~RawConnection() {
    ::close(fd_);
}

bool RawConnection::send(std::string_view bytes) {
    // send may write fewer bytes than asked, so the loop resends the rest. MSG_NOSIGNAL turns a
    // write to a closed peer into an error return instead of SIGPIPE, and that error ends the loop
    // with false.
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Bytes that an earlier readReply buffered past its reply are handed out first, so none are lost.
// Returns true on an orderly close (recv gives 0) or on a receive error, and false when the
// deadline passes first.
bool RawConnection::readUntilClosed(double seconds, std::string* received) {
    if (received) {
        *received += pending_;
    }
    pending_.clear();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        // The time left is recomputed on every pass, so the deadline covers all reads together.
        // For example, with 1.0 s and a first read after 300 ms, the next poll waits about 700 ms.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd entry{fd_, POLLIN, 0};
        // A remainder under a millisecond truncates to 0 and counts as timed out. poll returning 0
        // also means a timeout.
        if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0) {
            return false;
        }
        char buffer[16 * 1024];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) {
            return true;
        }
        if (received) {
            received->append(buffer, static_cast<std::size_t>(n));
        }
    }
}

// Frames one reply out of pending_ and reads more only while the reply is incomplete. Bytes after
// it stay buffered for the next call. Example: with the blank line at offset 100 and
// content-length 5, it waits for 109 bytes and returns exactly those.
std::string RawConnection::readReply(double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        const auto head = pending_.find("\r\n\r\n");
        if (head != std::string::npos) {
            // The search runs only over the head, so a "content-length" in a body is never
            // matched. The leading \r\n makes it match only at the start of a header line, in any
            // letter case.
            const std::regex length("\r\ncontent-length: *([0-9]+)", std::regex::icase);
            std::smatch match;
            const std::string headers = pending_.substr(0, head + 2);
            const std::size_t body =
                std::regex_search(headers, match, length) ? std::stoul(match[1].str()) : 0;
            // head + 4 is the first byte after the blank line. A missing length header means an
            // empty body.
            if (pending_.size() >= head + 4 + body) {
                std::string reply = pending_.substr(0, head + 4 + body);
                pending_.erase(0, reply.size());
                return reply;
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd entry{fd_, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0) {
            return {};
        }
        char buffer[16 * 1024];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        // On close or error this returns "" and leaves any partial bytes in pending_, where
        // readUntilClosed will still hand them out.
        if (n <= 0) {
            return {};
        }
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
}

// Counts only regular files, at any depth. Folders themselves are not counted. A missing folder
// sets ec when the iterator is built, which gives 0, and any error during the walk ends it early.
std::size_t filesUnder(const std::filesystem::path& folder) {
    std::size_t count = 0;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        count += it->is_regular_file(ec) ? 1 : 0;
    }
    return count;
}

int statusOf(const std::string& reply) {
    // In "HTTP/1.1 413 ..." the code starts at offset 9. The length check of 12 makes sure three
    // digits fit, and atoi stops at the following space.
    if (!reply.starts_with("HTTP/1.") || reply.size() < 12) {
        return 0;
    }
    return std::atoi(reply.c_str() + 9);
}

namespace {

// The options of every test's server: its data and log in `folder`.
devserver::ServerOptions testOptions(const std::filesystem::path& folder,
                                     std::shared_ptr<const core::Clock> clock) {
    // The log sits beside the data folder, which is where lastSmsCode looks for it. Fast hashing
    // keeps the account operations cheap in tests.
    return {.dataDir = folder / "data",
            .logFile = folder / "server.log",
            .echo = false,
            .clock = std::move(clock),
            .passwordHashing = devserver::PasswordHashing::Fast,
            .qqTokenKey = kQQKey};
}

// Seeds a server's data into FOLDER/data, on the tests' clock and with their options; whether it
// did.
bool seedInto(const std::filesystem::path& folder) {
    std::string error;
    // Creating the server is what seeds FOLDER/data. The server is dropped at once, because only
    // its non-null result matters. A fresh clock at kTestStartTime gives seeded rows the same time
    // base as each test's own clock.
    const bool ok = devserver::Server::create(
                        testOptions(folder, std::make_shared<core::ManualClock>(kTestStartTime)),
                        devserver::Router::builtIn(), error) != nullptr;
    EXPECT_TRUE(ok) << error;
    return ok;
}

// Seeding draws the pictures and encodes the movies, which takes longer than most tests, so it is
// done once and each test starts from a copy. CTest seeds once for all the program's parts, into
// the folder this names (LocalServerData.Seed); a run without it seeds for itself.
const char* sharedSeedFolder() {
    return std::getenv("TORNIVO_LOCAL_SERVER_DATA");
}

}  // namespace

void copySeededData(const std::filesystem::path& dataDir) {
    // Function-local statics make seeding happen at most once per process, on the first call.
    // `own` is built first, so it is destroyed after `seeded`.
    static testing_support::TempDir own;
    static const std::optional<std::filesystem::path> seeded =
        []() -> std::optional<std::filesystem::path> {
        const char* shared = sharedSeedFolder();
        // The shared folder is used only once it holds devserver.db. Because the Seed test renames
        // whole data into place, that file means the data is complete.
        if (shared && std::filesystem::exists(std::filesystem::path(shared) / "devserver.db")) {
            return std::filesystem::path(shared);
        }
        if (!seedInto(own.path())) {
            // A failed seed is cached as nullopt. Later calls then copy nothing, and the failure
            // was reported once, in seedInto.
            return std::nullopt;
        }
        return own.path() / "data";
    }();
    if (seeded) {
        std::filesystem::copy(*seeded, dataDir, std::filesystem::copy_options::recursive);
    }
}

// Replays the migrations in order up to but not including `step`, and records each in
// schema_migrations as the server does. If `step` names none of them, every migration is applied.
sql::Database olderData(const std::filesystem::path& dataDir, std::string_view step) {
    std::filesystem::create_directories(dataDir);
    sql::Database db(dataDir / "devserver.db");
    EXPECT_TRUE(db.open());
    EXPECT_TRUE(db.executeScript(
        "pragma journal_mode = wal; pragma synchronous = off;"
        "create table schema_migrations(name text primary key, applied_at text not null "
        "default (datetime('now')));"));
    for (const auto& migration : devserver::schemaMigrations()) {
        if (migration.name == step) {
            break;
        }
        std::string error;
        // A migration with an apply function runs it, and one without runs its SQL script.
        EXPECT_TRUE(migration.apply ? migration.apply(db, error) : db.executeScript(migration.sql))
            << migration.name << ": " << error << db.lastErrorMessage();
        EXPECT_TRUE(
            db.executeUpdate("insert into schema_migrations(name) values(?)", {migration.name}));
    }
    return db;
}

// Seeds for the program's parts, into the folder TORNIVO_LOCAL_SERVER_DATA names (beside it first,
// so that the folder holds whole data or none).
TEST(LocalServerData, Seed) {
    const char* folder = sharedSeedFolder();
    if (!folder) {
        GTEST_SKIP() << "TORNIVO_LOCAL_SERVER_DATA names no folder";
    }
    const std::filesystem::path target(folder);
    // Seeds into a sibling folder ending in ".seeding", after removing anything an interrupted run
    // left there.
    const std::filesystem::path work(target.string() + ".seeding");
    std::filesystem::remove_all(work);
    ASSERT_TRUE(seedInto(work));
    // The old target is removed only after seeding has succeeded; a failed ASSERT returns before
    // this and leaves it untouched. The rename then makes the folder appear whole.
    std::filesystem::remove_all(target);
    std::filesystem::rename(work / "data", target);
    std::filesystem::remove_all(work);
}

LocalServer::LocalServer(devserver::ConnectionLimits connections, devserver::Bounds bounds,
                         std::size_t fileBytesPerSecond, const devserver::Router& router)
    : connections_(connections),
      bounds_(bounds),
      fileBytesPerSecond_(fileBytesPerSecond),
      router_(router) {
    // The members are set from the arguments before start reads them. The data is copied before
    // the first start.
    copySeededData(dataDir());
    start(dataDir());
}

LocalServer::~LocalServer() {
    stop();
}

void LocalServer::start(const std::filesystem::path& data) {
    std::string error;
    // Options start from testOptions with temp_ for the log and the fixture's clock_. The data
    // folder is overridden so that restart can point at a copy.
    auto options = testOptions(temp_.path(), clock_);
    options.dataDir = data;
    options.connections = connections_;
    options.fileBytesPerSecond = fileBytesPerSecond_;
    options.bounds = bounds_;
    server_ = devserver::Server::create(std::move(options), router_, error);
    if (!server_) {
        // On failure server_ is null, no thread starts and client_ stays unset.
        ADD_FAILURE() << "the server did not start: " << error;
        return;
    }
    // The thread runs the server loop until stop. The lambda uses `this`, so stop must join the
    // thread before server_ is reset.
    thread_ = std::thread([this] { server_->run(); });
    EXPECT_TRUE(server_->waitUntilRunning(10));
    // The client is made only after waitUntilRunning, so that baseUrl names the live server.
    client_ = std::make_unique<httplib::Client>(server_->baseUrl());
    client_->set_read_timeout(10, 0);
}

void LocalServer::stop() {
    // Checking joinable makes stop a no-op the second time, for example in the destructor after a
    // restart whose start failed.
    if (thread_.joinable()) {
        server_->stop();
        thread_.join();
    }
}

void LocalServer::restart(const std::filesystem::path& data) {
    // Joining first matters because assigning to a still-joinable std::thread in start would call
    // std::terminate. The client is dropped before the server it points at.
    stop();
    client_.reset();
    server_.reset();
    start(data);
}

void LocalServer::copyDataBeforeFileRemovals(std::vector<std::filesystem::path>& copies) {
    auto& store = server_->services().store;
    store.setBeforeFileRemoval(
        [this, &copies, from = store.dataDir()](const std::filesystem::path&) {
            const auto copy = temp_.path() / ("killed-" + std::to_string(copies.size()));
            std::filesystem::copy(from, copy, std::filesystem::copy_options::recursive);
            copies.push_back(copy);
        });
}

core::Json LocalServer::post(const std::string& script, const Fields& fields,
                             const std::string& fromAddress, const httplib::Headers& headers) {
    httplib::Params params(fields.begin(), fields.end());
    std::unique_ptr<httplib::Client> other;
    // A source address needs its own client per call, whose socket callback binds that address
    // before connecting. Without one, the shared client_ is used.
    if (!fromAddress.empty()) {
        other = std::make_unique<httplib::Client>(server_->baseUrl());
        other->set_read_timeout(10, 0);
        other->set_socket_options([fromAddress](int socket) {
            sockaddr_in local{};
            local.sin_family = AF_INET;
            inet_pton(AF_INET, fromAddress.c_str(), &local.sin_addr);
            EXPECT_EQ(bind(socket, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
        });
    }
    const auto result =
        (other ? *other : *client_).Post("/tornivoApp/api/" + script, headers, params);
    // No response, a status other than 200 and a body that is not JSON all come back as a null
    // Json.
    if (!result || result->status != 200) {
        return nullptr;
    }
    return core::parseJson(result->body).value_or(nullptr);
}

core::Json LocalServer::upload(const std::string& script, const Fields& fields,
                               const std::string& fileField, const std::string& fileBytes) {
    httplib::MultipartFormDataItems items;
    for (const auto& [name, value] : fields) {
        // Each field becomes a part with no filename. The file part, named "png" and typed
        // image/png, is added only when fileField is set, whatever bytes it holds.
        items.push_back({name, value, "", ""});
    }
    if (!fileField.empty()) {
        items.push_back({fileField, fileBytes, "png", "image/png"});
    }
    const auto result = client_->Post("/tornivoApp/api/" + script, items);
    if (!result || result->status != 200) {
        return nullptr;
    }
    return core::parseJson(result->body).value_or(nullptr);
}

httplib::Result LocalServer::get(const std::string& pathOrUrl) {
    const std::string base = server_->baseUrl();
    // Absolute URLs from replies lose the server's base. For example, baseUrl + "/files/x.png"
    // becomes "/files/x.png"; anything else passes through unchanged.
    return client_->Get(pathOrUrl.starts_with(base) ? pathOrUrl.substr(base.size()) : pathOrUrl);
}

std::string LocalServer::lastSmsCode(const std::string& phone) const {
    // Reads the whole log on each call. A missing log reads as "", so no code is found and ""
    // comes back.
    const auto codes = testing_support::smsCodesInLog(
        core::readFile(temp_.path() / "server.log").value_or(""), phone);
    return codes.empty() ? std::string() : codes.back();
}

void LocalServer::verifyPhone(const std::string& phone, const std::string& fromAddress) {
    // Type 1 asks for a code and type 2 confirms the code found in the log. A failed ASSERT
    // returns only from this helper, not from the calling test.
    ASSERT_EQ(post("MessageCode.php", {{"type", "1"}, {"pNum", phone}}, fromAddress)["code"], 200);
    ASSERT_EQ(
        post("MessageCode.php", {{"type", "2"}, {"pNum", phone}, {"msgCode", lastSmsCode(phone)}},
             fromAddress)["code"],
        200);
}

core::Json LocalServer::registerUser(const std::string& phone, const std::string& name) {
    verifyPhone(phone);
    // Registration is multipart with a 2×1 PNG avatar built from six bytes of 200. The account
    // uses the default password kPassword.
    const auto reply = upload("Login.php",
                              {{"type", "1"},
                               {"uMark", phone},
                               {"uPsd", kPassword},
                               {"uName", name},
                               {"isuIds", "[\n  7,\n  2\n]"},
                               {"uJGCommonRegId", "push-" + phone},
                               {"uDeviceType", "1"}},
                              "uIcon", devserver::encodePng(2, 1, std::vector<uint8_t>(6, 200)));
    EXPECT_EQ(reply["code"], 200) << reply;
    return reply["data"];
}

core::Json LocalServer::signIn(const std::string& phone, const std::string& password) {
    const auto reply = post("Login.php", {{"type", "2"}, {"uMark", phone}, {"uPsd", password}});
    EXPECT_EQ(reply["code"], 200) << reply;
    return reply["data"];
}

sql::Database LocalServer::openData() const {
    // create = false makes open fail on a missing file instead of creating an empty database.
    sql::Database db(dataDir() / "devserver.db", {.create = false});
    EXPECT_TRUE(db.open());
    return db;
}

}  // namespace devserver_test
