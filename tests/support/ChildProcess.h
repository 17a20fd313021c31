#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

// A program run for a test: its standard input fed line by line, its standard output and error
// collected together as they come. Every wait is bounded; the program is ended (SIGTERM, then
// SIGKILL) when this object goes.
class ChildProcess {
  public:
    // Starts `argv[0]` with the arguments, the test's environment plus `environment`.
    ChildProcess(const std::vector<std::string>& argv,
                 const std::map<std::string, std::string>& environment);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // Writes one line to its standard input. False once that is closed or the program is gone.
    bool writeLine(const std::string& line);
    // Its standard input ends (it reads end-of-file).
    void closeInput();

    // Everything it has printed so far.
    std::string output() const;
    // Waits until `done(output)` holds; false when `seconds` pass first or the output ended.
    bool waitForOutput(const std::function<bool(const std::string&)>& done, double seconds) const;

    // Waits up to `seconds` for it to exit; its exit status, or -1 when it is still running
    // (128 + N when a signal N ended it).
    int wait(double seconds);
    // Ends it now: SIGTERM, a bounded wait, then SIGKILL. Its exit status.
    int terminate(double seconds = 5);
    // Sends it `signal` (SIGKILL: it gets no chance to tidy up) and waits up to `seconds` for it
    // to end. Its exit status, or -1 when it is still running.
    int sendSignal(int signal, double seconds = 5);

  private:
    void readOutput(int fd);

    pid_t pid_ = -1;
    int input_ = -1;
    int status_ = -1;
    std::thread reader_;
    mutable std::mutex mutex_;
    mutable std::condition_variable grew_;
    std::string output_;
    bool outputEnded_ = false;
};

}  // namespace testing_support
