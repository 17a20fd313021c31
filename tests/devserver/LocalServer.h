#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "devserver/Server.h"
#include "platform/core/Clock.h"
#include "platform/core/Json.h"
#include "support/TempHome.h"

namespace devserver_test {

using Fields = std::map<std::string, std::string>;

inline constexpr const char* kQQKey = "qq-key-for-tests";
inline constexpr const char* kPassword = "lathe-2024";
// A list's "timeFlg" as the app writes it, after every entry the tests write.
inline constexpr const char* kTimeFlag = "2030-01-01 00:00:00:000";
// Where the servers' manual clocks start.
inline constexpr double kTestStartTime = 1'800'000'000.0;

// Fills `dataDir` (a folder not there yet) with the data a server seeds.
void copySeededData(const std::filesystem::path& dataDir);
// Makes the data file of `dataDir` as a server left it whose last schema step was the one before
// `step`: the schema's steps before it, each recorded, and no rows. The data's connection.
sql::Database olderData(const std::filesystem::path& dataDir, std::string_view step);

// Where an operation a test has parked on a worker stands: it says when it has parked, and goes
// on when the test lets it go.
struct Parking {
    std::promise<void> parked;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();

    // Called by the operation on its worker.
    void park() {
        parked.set_value();
        released.wait();
    }
};

// An object's keys, as a set and as a list in the object's (sorted) order.
inline std::set<std::string> keysOf(const core::Json& object) {
    std::set<std::string> keys;
    for (const auto& [key, value] : object.items()) {
        keys.insert(key);
    }
    return keys;
}
inline std::vector<std::string> keyList(const core::Json& object) {
    const auto keys = keysOf(object);
    return {keys.begin(), keys.end()};
}

// A plain TCP connection to 127.0.0.1, for sending what no HTTP client would, from another
// loopback address ("127.0.0.2") when one is given.
class RawConnection {
  public:
    explicit RawConnection(int port, const std::string& fromAddress = "");
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return connected_; }
    // False once the server has closed the connection.
    bool send(std::string_view bytes);
    // Reads what the server sends until it closes the connection or `seconds` pass; whether it
    // closed.
    bool readUntilClosed(double seconds, std::string* received = nullptr);
    // Reads one reply (its head and the body its length announces); "" when none came within
    // `seconds`.
    std::string readReply(double seconds);

  private:
    int fd_;
    bool connected_ = false;
    std::string pending_;
};

// The files in a folder and the folders in it; 0 when there is no such folder.
std::size_t filesUnder(const std::filesystem::path& folder);

// The status of a reply's first line ("HTTP/1.1 413 ..." -> 413), 0 for no reply.
int statusOf(const std::string& reply);

// The server in this process on 127.0.0.1 (a free port) with fresh data, a manual clock, cheap
// password hashes and a QQ key, and an HTTP client for it.
class LocalServer : public ::testing::Test {
  public:
    // `router` must outlive the server (Router::builtIn(), or a test's own static one).
    explicit LocalServer(devserver::ConnectionLimits connections = {},
                         devserver::Bounds bounds = {}, std::size_t fileBytesPerSecond = 0,
                         const devserver::Router& router = devserver::Router::builtIn());
    ~LocalServer() override;

    // A form post to /tornivoApp/api/SCRIPT; the decoded reply (null when there was none). With
    // `fromAddress` ("127.0.0.2") it comes from that loopback address instead of 127.0.0.1, with
    // `headers` it carries them.
    core::Json post(const std::string& script, const Fields& fields,
                    const std::string& fromAddress = "", const httplib::Headers& headers = {});
    // The same as multipart, with one file part under `fileField` when `fileBytes` is given.
    core::Json upload(const std::string& script, const Fields& fields, const std::string& fileField,
                      const std::string& fileBytes);
    httplib::Result get(const std::string& pathOrUrl);

    // The last SMS code the log shows for the phone ("" when none).
    std::string lastSmsCode(const std::string& phone) const;
    // Asks for a code and confirms it (from `fromAddress`, see post), so one guarded request may
    // follow.
    void verifyPhone(const std::string& phone, const std::string& fromAddress = "");
    // Registers a phone account (code check included); its user record with "accessCode".
    core::Json registerUser(const std::string& phone, const std::string& name = "车工新人");
    // Signs in; the reply's data ("accessCode" among it).
    core::Json signIn(const std::string& phone, const std::string& password = kPassword);

    // A second connection to the data file, for looking at what the server keeps.
    sql::Database openData() const;
    std::filesystem::path dataDir() const { return temp_.path() / "data"; }
    // Stops the server and starts another with the same options on `data` (this test's own data
    // folder, or a copy of it taken meanwhile); the client then talks to the new one.
    void restart(const std::filesystem::path& data);
    // From now on the data folder is copied just before each stored file is removed: what a
    // server killed at that moment leaves, since every write is on disk before it returns. The
    // copies' folders go to `copies` in order.
    void copyDataBeforeFileRemovals(std::vector<std::filesystem::path>& copies);

    testing_support::TempDir temp_;
    std::shared_ptr<core::ManualClock> clock_ = std::make_shared<core::ManualClock>(kTestStartTime);
    std::unique_ptr<devserver::Server> server_;
    std::unique_ptr<httplib::Client> client_;

  private:
    void start(const std::filesystem::path& data);
    void stop();

    devserver::ConnectionLimits connections_;
    devserver::Bounds bounds_;
    std::size_t fileBytesPerSecond_;
    const devserver::Router& router_;
    std::thread thread_;
};

// Small bounds, so that the tests reach them quickly: one thread for the connections (so that
// the connection bound is one count), 12 connections, 4 from an address, a second of idleness,
// 16 KB of memory a connection, forms of 64 KB and uploads of 256 KB.
class SmallLimits : public LocalServer {
  protected:
    static constexpr std::size_t kFormBytes = 64 * 1024;
    static constexpr std::size_t kUploadBytes = 256 * 1024;
    SmallLimits()
        : LocalServer({.ioThreads = 1,
                       .connections = 12,
                       .connectionsPerAddress = 4,
                       .idleTime = std::chrono::seconds(1),
                       .connectionMemory = 16 * 1024,
                       .formBytes = kFormBytes,
                       .uploadBytes = kUploadBytes}) {}
};

}  // namespace devserver_test
