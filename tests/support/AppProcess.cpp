/*
 * Drives the app binary over its standard input through a ChildProcess and cuts its collected
 * output into one Step per command. Each command is followed by a numbered marker, an unknown
 * command whose "failed" answer shows that the app has finished everything sent before it.
 * `consumed_` marks how much output has already been handed out, and `syncs_` numbers the markers.
 * Because each answer is searched for only past `consumed_` and carries its own number, a late
 * answer to an earlier marker that timed out is never taken for the current one.
 */
#include "support/AppProcess.h"

#include <csignal>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/core/UserDefaults.h"
#include "platform/sql/Database.h"
#include "support/DevServerProcess.h"

namespace testing_support {

namespace {

// Upper bound on the wait for the first marker's answer, which shows that the app has come up and
// taken input.
constexpr double kStartSeconds = 30;

std::string marker(int n) {
    return "sync-" + std::to_string(n);
}

// The line the host prints for a marker.
std::string markerAnswer(int n) {
    // Worked example: marker 4 is "sync-4", and its answer is the line failed: unknown command
    // "sync-4".
    return "failed: unknown command \"" + marker(n) + "\"";
}

// Whether the text holds a "failed: ..." line that is not a marker's answer.
bool holdsFailure(const std::string& text) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // Marker answers are told apart by their prefix alone, so any unknown command beginning
        // with "sync-" is also passed over.
        if (line.starts_with("failed: ") && !line.starts_with("failed: unknown command \"sync-")) {
            return true;
        }
    }
    return false;
}

}  // namespace

// An empty home gets a TempDir owned by this object, so the folder lives as long as the app runs.
AppProcess::AppProcess(Options options) {
    if (options.home.empty()) {
        ownHome_ = std::make_unique<TempDir>();
        home_ = ownHome_->path();
    } else {
        home_ = options.home;
    }
    std::map<std::string, std::string> environment = {
        {"TORNIVO_PUSH_APPKEY", "0123456789abcdef01234567"},
        {"TORNIVO_ANALYTICS_APPKEY", "76543210fedcba9876543210"},
        {"TORNIVO_SHARE_QQ_APPID", "1104123456"},
        {"TORNIVO_SHARE_QQ_APPKEY", kE2EQQAppKey},
    };
    // Caller settings replace the defaults of the same name and add any others.
    for (const auto& [name, value] : options.environment) {
        environment[name] = value;
    }
    std::vector<std::string> argv = {TORNIVO_APP_BINARY, "--home", home_.string()};
    if (!options.serverUrl.empty()) {
        argv.insert(argv.end(), {"--server", options.serverUrl});
    }
    if (options.manualClock) {
        argv.emplace_back("--manual-clock");
    }
    if (options.settleLimit > 0) {
        argv.insert(argv.end(), {"--settle-limit", std::to_string(options.settleLimit)});
    }
    // If the spawn fails, `started_` stays false and no sync is attempted.
    process_ = std::make_unique<ChildProcess>(argv, environment);
    if (process_->started()) {
        const size_t end = sync(kStartSeconds);
        started_ = end != std::string::npos;
        // `consumed_` stops at the start of this answer, not past it, so the first run's output
        // opens with this answer line, which holdsFailure passes over.
        consumed_ = started_ ? end : 0;
    }
}

// Closing input gives the app end-of-file; after 10 seconds without an exit it gets SIGTERM and
// then SIGKILL.
AppProcess::~AppProcess() {
    process_->closeInput();
    if (process_->wait(10) == -1) {
        process_->terminate();
    }
}

// Returns npos if the marker cannot be written or its answer does not appear within `seconds`,
// including when output ends first.
size_t AppProcess::sync(double seconds) {
    const std::string answer = markerAnswer(++syncs_);
    if (!process_->writeLine(marker(syncs_))) {
        return std::string::npos;
    }
    size_t at = std::string::npos;
    process_->waitForOutput(
        [&](const std::string& out) {
            at = out.find(answer, consumed_);
            return at != std::string::npos;
        },
        seconds);
    return at;
}

AppProcess::Step AppProcess::scrollTo(const std::string& text) {
    // Up a page at a time, then, if the end came first, back down: a picture that arrives
    // meanwhile may have moved the text above what is in sight.
    for (const char* swipe : {"swipe up", "swipe down"}) {
        std::string shown = run("screen").output;
        // The loop stops on a failed swipe, on an unchanged screen, or after 20 swipes.
        for (int i = 0; i < 20 && shown.find(text) == std::string::npos; ++i) {
            if (!run(swipe).ok) {
                break;
            }
            std::string next = run("screen").output;
            if (next == shown) {
                break;  // the end of the list
            }
            shown = std::move(next);
        }
        if (shown.find(text) != std::string::npos) {
            break;
        }
    }
    // The final expect runs even when scrolling never found the text, so the Step carries its
    // failure.
    return run("expect " + text);
}

AppProcess::Step AppProcess::run(const std::string& command, double seconds) {
    Step step;
    // The command is never written here, so `ok` stays false.
    if (!process_->writeLine(command)) {
        step.output = "(the app is not running)";
        return step;
    }
    const size_t end = sync(seconds);
    const std::string out = process_->output();
    if (end == std::string::npos) {
        // `consumed_` is not advanced, so the next step's output repeats this text; min guards
        // against `consumed_` lying past the output.
        step.output = out.substr(std::min(consumed_, out.size())) + "\n(no answer in time)";
        return step;
    }
    step.output = out.substr(consumed_, end - consumed_);
    step.ok = !holdsFailure(step.output);
    // Skips past this step's marker answer so that it never shows up in the next step.
    consumed_ = end + markerAnswer(syncs_).size();
    return step;
}

int AppProcess::quit(double seconds) {
    // The write result is ignored, since the app may already be gone; closing input also ends an
    // app that reads to end-of-file.
    process_->writeLine("quit");
    process_->closeInput();
    return process_->wait(seconds);
}

int AppProcess::kill() {
    return process_->sendSignal(SIGKILL);
}

void AppProcess::storeSignedInUser(const std::filesystem::path& home, const nlohmann::json& record,
                                   const std::string& accessCode) {
    const auto documents = home / "Documents";
    std::filesystem::create_directories(documents);
    // Overwrites any database already in the home, so the home always starts from the shipped
    // copy.
    std::filesystem::copy_file(std::filesystem::path(TORNIVO_TEST_RESOURCES_DIR) / "Tornivo.db",
                               documents / "Tornivo.db",
                               std::filesystem::copy_options::overwrite_existing);
    sql::Database db(documents / "Tornivo.db");
    // ASSERT_TRUE returns from this void function on failure and leaves the rest of the setup
    // undone.
    ASSERT_TRUE(db.open()) << db.lastErrorMessage();
    // A non-string userId is stored as its JSON text, so 42 becomes "42".
    const std::string userId = record.at("userId").is_string()
                                   ? record.at("userId").get<std::string>()
                                   : record.at("userId").dump();
    // Emptying the table first leaves this record as the only user.
    ASSERT_TRUE(db.executeUpdate("delete from tbl_userdata"));
    ASSERT_TRUE(db.executeUpdate("insert into tbl_userdata(userId, jsonStr) values(?, ?)",
                                 {userId, record.dump()}));

    core::UserDefaults defaults(home / "Library" / "Preferences" / "tornivo.defaults.json");
    defaults.setObject(accessCode, "accesscode");
    defaults.synchronize();
}

}  // namespace testing_support
