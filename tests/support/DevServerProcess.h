#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/ChildProcess.h"
#include "support/TempHome.h"

namespace testing_support {

// The QQ key the end-to-end runs share: the server checks QQ sign-ins against it and the app's
// QQ stand-in signs its tokens with it (the setting "share.qq.appKey" of both).
inline constexpr const char* kE2EQQAppKey = "e2eQQkey0Tornivo";

// The real tornivo-devserver for one test: port 0 on 127.0.0.1, a fresh data folder and log,
// cheap password hashes; ended when this object goes. The data folder starts as a copy of the
// demo data TORNIVO_SEEDED_DATA names, when it names a seeded one (CTest seeds it once before the
// tests that start servers); otherwise the server seeds it.
//
//     DevServerProcess server;
//     ASSERT_TRUE(server.started()) << server.output();
//     server.post("MessageCode.php", {{"type", "1"}, {"pNum", "13800001111"}});
//     const std::string code = server.waitForSmsCode("13800001111");
class DevServerProcess {
  public:
    // `moreArguments` go after the test's own ("--file-rate", "40"). With `dataDiskBytes` the
    // data folder is a filesystem of that size of the server's own (it needs user and mount
    // namespaces: `unshare --user --map-root-user --mount`), which a test may fill.
    explicit DevServerProcess(const std::vector<std::string>& moreArguments = {},
                              std::size_t dataDiskBytes = 0);
    ~DevServerProcess();
    DevServerProcess(const DevServerProcess&) = delete;
    DevServerProcess& operator=(const DevServerProcess&) = delete;

    // Whether it is listening (it printed its address within the start-up wait).
    bool started() const { return !baseUrl_.empty(); }
    // "http://127.0.0.1:PORT"
    const std::string& baseUrl() const { return baseUrl_; }
    const std::filesystem::path& dataDir() const { return dataDir_; }
    // The data folder as this process reaches it (through the server's root with a disk of its
    // own).
    std::filesystem::path dataPath() const;
    // Fills the server's own data disk to its last byte; false when it is not full after.
    bool fillDataDisk();
    const std::filesystem::path& logFile() const { return logFile_; }
    // What it printed (its log lines among it), for failure messages.
    std::string output() const { return process_->output(); }
    // The log file's text.
    std::string log() const;

    // The next SMS code sent to `phone`: the first call for a phone gives the first code sent to
    // it, the next call the second, and so on. Waits up to `seconds` for it; "" when none came.
    std::string waitForSmsCode(const std::string& phone, double seconds = 10);
    // Waits until the log holds `text` (for instance "User.php type 14: 200"), `times` times.
    bool waitForLog(const std::string& text, double seconds = 10, size_t times = 1) const;

    // Ends it (SIGTERM) and waits; its exit status, 0 for a clean end. A sanitizer's report makes
    // it non-zero, so a test may check it.
    int stop() {
        thaw();
        return process_->terminate(10);
    }
    // Stops it in its tracks (SIGSTOP) and lets it go on (SIGCONT), as a connection that stalls:
    // requests still reach its socket and wait there, unanswered, until it goes on. Not for a
    // server with a disk of its own, whose process is the namespace's.
    void freeze() const;
    void thaw() const;

    // A form post to /tornivoApp/api/SCRIPT from the test itself; the decoded reply, or null.
    nlohmann::json post(const std::string& script,
                        const std::map<std::string, std::string>& fields) const;
    // The same as multipart, with one file part named `fileField` holding `bytes`.
    nlohmann::json upload(const std::string& script,
                          const std::map<std::string, std::string>& fields,
                          const std::string& fileField, const std::string& bytes) const;

  private:
    TempDir temp_;
    std::filesystem::path dataDir_;
    std::filesystem::path logFile_;
    bool ownDisk_ = false;
    std::unique_ptr<ChildProcess> process_;
    std::string baseUrl_;
    std::map<std::string, size_t> codesTaken_;
};

}  // namespace testing_support
