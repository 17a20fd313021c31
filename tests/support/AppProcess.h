#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "support/ChildProcess.h"
#include "support/TempHome.h"

namespace testing_support {

// The real tornivo program for one test, driven through its terminal: each command goes to its
// standard input as a person would type it, and what it prints is collected. A command is done
// when the app has answered a marker sent after it (an unknown command, "sync-N", whose
// "failed: ..." line is not counted as a failure).
//
//     AppProcess app({.serverUrl = server.baseUrl()});
//     ASSERT_TRUE(app.started()) << app.output();
//     EXPECT_TRUE(app.run("tap 登录").ok);
//     EXPECT_TRUE(app.run("expect button \"注册\"").ok) << app.output();
class AppProcess {
  public:
    struct Options {
        std::string serverUrl{};       // --server
        std::filesystem::path home{};  // empty: a fresh temporary home
        // Settings as environment variables, over the defaults: service keys that make push
        // registration and the QQ stand-in work (the QQ key is kE2EQQAppKey).
        std::map<std::string, std::string> environment{};
        // --manual-clock: app time moves only in `wait` and in each command's settle, so a test
        // runs as fast as its work. Off where the app must see real time pass alongside the
        // server (a transfer at the server's --file-rate).
        bool manualClock = true;
        // --settle-limit when above 0: how long a command waits for the app to settle, a reply
        // included. A request a stalled server holds keeps the app from settling.
        double settleLimit = 0;
    };

    // What one command did.
    struct Step {
        bool ok = false;     // it was done and printed no "failed: ..." line
        std::string output;  // what the app printed meanwhile (the screen after it, a failure)
    };

    explicit AppProcess(Options options);
    ~AppProcess();
    AppProcess(const AppProcess&) = delete;
    AppProcess& operator=(const AppProcess&) = delete;

    // Whether it started and showed its first screen within the start-up wait.
    bool started() const { return started_; }
    const std::filesystem::path& home() const { return home_; }
    // Everything it has printed so far.
    std::string output() const { return process_->output(); }
    pid_t pid() const { return process_->pid(); }

    // Sends one command and waits up to `seconds` for the app to have done it. Network replies
    // and timers go on in the app meanwhile; to wait for what they show, send "expect TEXT".
    Step run(const std::string& command, double seconds = 20);
    // Swipes the screen up until `text` shows, as a person scrolls to what they look for, and
    // back down if the end comes first: at most twenty pages each way (a page is what shows
    // between the bars and the keyboard, which may be little). The settled screen is looked
    // at, not waited on, since an `expect` that fails waits out its limit; the last step is an
    // `expect` of the text, whose result this is.
    Step scrollTo(const std::string& text);
    // Sends "quit" and waits for the app to exit; its exit status (-1 when it did not exit).
    int quit(double seconds = 20);
    // Ends it at once, with no chance to tidy up, as the system ends an app it no longer keeps;
    // its exit status (128 + SIGKILL).
    int kill();

    // Makes `home` start signed in: the record stored as the app stores a signed-in user (in a
    // copy of the shipped database) and the access code in the user defaults.
    static void storeSignedInUser(const std::filesystem::path& home, const nlohmann::json& record,
                                  const std::string& accessCode);

  private:
    // Sends a marker and waits for its answer; the output's length before it, or npos.
    size_t sync(double seconds);

    std::unique_ptr<TempDir> ownHome_;
    std::filesystem::path home_;
    std::unique_ptr<ChildProcess> process_;
    bool started_ = false;
    int syncs_ = 0;
    size_t consumed_ = 0;  // output already handed out by run()
};

}  // namespace testing_support
