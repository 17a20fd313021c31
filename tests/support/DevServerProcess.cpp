/*
 * Starts the development server on a free port, optionally inside its own user and mount namespace
 * with a size-limited tmpfs as its data folder, and learns its address from the line it prints on
 * start. Tests then reach it over HTTP with post and upload, and read what it did by polling its
 * log file for SMS codes or text. `codesTaken_` counts how many codes per phone have been handed
 * out, so successive waitForSmsCode calls walk through the codes in order.
 */
#include "support/DevServerProcess.h"

#include <httplib.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <regex>
#include <thread>

#include "platform/core/Files.h"
#include "support/ServerLog.h"

namespace testing_support {

namespace {

constexpr double kServerStartSeconds = 30;  // seeding hashes passwords; a loaded machine is slow
// The capture is the base URL, port included.
const std::regex kListening("tornivo-devserver listening on (http://127\\.0\\.0\\.1:[0-9]+)");

// Polls until `found` holds or `seconds` pass.
template <typename F>
bool pollFor(F&& found, double seconds) {
    // The condition is checked before the deadline, so even zero seconds gives one check.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        if (found()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The demo data seeded once for every test's server (TORNIVO_SEEDED_DATA, which
// seed-devserver.sh fills before the tests run), or nothing: the server then seeds its own.
std::optional<std::filesystem::path> seededData() {
    const char* folder = std::getenv("TORNIVO_SEEDED_DATA");
    // Both a non-empty variable and a devserver.db inside the folder are required before the
    // folder counts as seeded.
    if (!folder || !*folder ||
        !std::filesystem::exists(std::filesystem::path(folder) / "devserver.db")) {
        return std::nullopt;
    }
    return std::filesystem::path(folder);
}

nlohmann::json replyOf(const httplib::Result& result) {
    if (!result || result->status != 200) {
        return nullptr;
    }
    auto reply = nlohmann::json::parse(result->body, nullptr, false);
    // Parsing without exceptions marks a bad body as discarded, which becomes null just like a
    // missing reply or a non-200 status.
    return reply.is_discarded() ? nlohmann::json(nullptr) : reply;
}

}  // namespace

DevServerProcess::DevServerProcess(const std::vector<std::string>& moreArguments,
                                   std::size_t dataDiskBytes)
    : dataDir_(temp_.path() / "data"), logFile_(temp_.path() / "devserver.log") {
    // Port 0 lets the system choose a free port, which the server then reports in its listening
    // line.
    std::vector<std::string> arguments{TORNIVO_DEVSERVER_BINARY,
                                       "--port",
                                       "0",
                                       "--data",
                                       dataDir_.string(),
                                       "--log",
                                       logFile_.string(),
                                       "--fast-password-hashing"};
    arguments.insert(arguments.end(), moreArguments.begin(), moreArguments.end());
    std::map<std::string, std::string> environment{
        {"TORNIVO_HOME", (temp_.path() / "home").string()},
        {"TORNIVO_SHARE_QQ_APPKEY", kE2EQQAppKey},
    };
    const auto seeded = seededData();
    ownDisk_ = dataDiskBytes > 0;
    if (ownDisk_) {
        // A memory filesystem of that size over the data folder, seen by the server alone: user
        // and mount namespaces of its own, so that no privilege is needed. The seeded data is
        // copied onto it there.
        std::filesystem::create_directories(dataDir_);
        // The variable is set either way, replacing any inherited value, so the script's -z test
        // alone decides whether to copy.
        environment["TORNIVO_SEEDED_DATA"] = seeded ? seeded->string() : "";
        // The wrapper shell gets dataDir_ as $0 and the server command as "$@": it mounts the
        // tmpfs there, copies the seed, then execs the server.
        arguments.insert(
            arguments.begin(),
            {"/usr/bin/unshare", "--user", "--map-root-user", "--mount", "/bin/sh", "-c",
             "mount -t tmpfs -o size=" + std::to_string(dataDiskBytes) +
                 " tornivo-data \"$0\" && { [ -z \"$TORNIVO_SEEDED_DATA\" ] || "
                 "cp -R \"$TORNIVO_SEEDED_DATA\"/. \"$0\"; } && exec \"$@\"",
             dataDir_.string()});
    } else if (seeded) {
        std::filesystem::copy(*seeded, dataDir_, std::filesystem::copy_options::recursive);
    }
    process_ = std::make_unique<ChildProcess>(arguments, environment);
    std::smatch match;
    if (process_->started() &&
        process_->waitForOutput(
            [](const std::string& out) { return std::regex_search(out, kListening); },
            kServerStartSeconds)) {
        const std::string out = process_->output();
        // The search is repeated on a local copy because `match` refers into the searched string;
        // baseUrl_ stays empty on failure, so started() is false.
        std::regex_search(out, match, kListening);
        baseUrl_ = match[1].str();
    }
}

DevServerProcess::~DevServerProcess() {
    thaw();  // a frozen server would hold its end off until killed
    process_->terminate();
}

std::filesystem::path DevServerProcess::dataPath() const {
    if (!ownDisk_) {
        return dataDir_;
    }
    // Worked example: pid 4242 and dataDir_ /tmp/t/data give /proc/4242/root/tmp/t/data, a path
    // that goes through the server's own mount view.
    return std::filesystem::path("/proc/" + std::to_string(process_->pid()) + "/root") /
           dataDir_.relative_path();
}

void DevServerProcess::freeze() const {
    // Does nothing for a server with its own disk, and does nothing if the spawn failed.
    if (process_->started() && !ownDisk_) {
        ::kill(process_->pid(), SIGSTOP);
    }
}

void DevServerProcess::thaw() const {
    if (process_->started() && !ownDisk_) {
        ::kill(process_->pid(), SIGCONT);
    }
}

bool DevServerProcess::fillDataDisk() {
    std::FILE* filler = std::fopen((dataPath() / "filler").c_str(), "wb");
    if (!filler) {
        return false;
    }
    static const std::string kBlock(64 * 1024, '\0');
    // Writes 64 KiB blocks of zeros until a write falls short.
    while (std::fwrite(kBlock.data(), 1, kBlock.size(), filler) == kBlock.size()) {
    }
    // errno is read before fclose can change it; a short write for any other reason counts as not
    // full, and the filler file stays in place either way.
    const bool full = errno == ENOSPC;
    std::fclose(filler);
    return full;
}

std::string DevServerProcess::log() const {
    return core::readFile(logFile_).value_or("");
}

std::string DevServerProcess::waitForSmsCode(const std::string& phone, double seconds) {
    // operator[] starts an unseen phone at zero, so the first call asks for code index 0.
    const size_t wanted = codesTaken_[phone];
    std::string code;
    pollFor(
        [&] {
            const auto codes = smsCodesInLog(log(), phone);
            if (codes.size() > wanted) {
                code = codes[wanted];
            }
            return !code.empty();
        },
        seconds);
    if (!code.empty()) {
        // The count advances only on success, so a call that timed out does not skip a code.
        ++codesTaken_[phone];
    }
    return code;
}

bool DevServerProcess::waitForLog(const std::string& text, double seconds, size_t times) const {
    return pollFor(
        [&] {
            const std::string held = log();
            size_t found = 0;
            // Counting stops at `times`, and each search resumes past the previous match, so
            // matches never overlap: "ab" occurs twice in "abab".
            for (size_t at = held.find(text); at != std::string::npos && found < times;
                 at = held.find(text, at + text.size())) {
                ++found;
            }
            return found >= times;
        },
        seconds);
}

nlohmann::json DevServerProcess::post(const std::string& script,
                                      const std::map<std::string, std::string>& fields) const {
    // A new client is made per call, with a 20-second read timeout.
    httplib::Client client(baseUrl_);
    client.set_read_timeout(20, 0);
    return replyOf(
        client.Post("/tornivoApp/api/" + script, httplib::Params(fields.begin(), fields.end())));
}

nlohmann::json DevServerProcess::upload(const std::string& script,
                                        const std::map<std::string, std::string>& fields,
                                        const std::string& fileField,
                                        const std::string& bytes) const {
    httplib::Client client(baseUrl_);
    client.set_read_timeout(20, 0);
    httplib::MultipartFormDataItems items;
    for (const auto& [name, value] : fields) {
        // Plain fields go in as parts with no file name or content type.
        items.push_back({name, value, "", ""});
    }
    // The file part uses `fileField` both as its part name and as its file name.
    items.push_back({fileField, bytes, fileField, "application/octet-stream"});
    return replyOf(client.Post("/tornivoApp/api/" + script, items));
}

}  // namespace testing_support
