/*
 * Spawns a program with a socket as its standard input and one pipe carrying both its standard
 * output and standard error. A reader thread appends every chunk to `output_` under `mutex_` and
 * signals `grew_`, so waitForOutput can wake as output arrives and stop once it ends. Exit is
 * detected by polling waitpid. Once the process is reaped, `pid_` becomes -1 and `status_` keeps
 * the result, so later waits, terminates and signals return that same status without touching the
 * process again.
 */
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

// The test's own environment, copied into the child below.
extern char** environ;

namespace testing_support {

namespace {

int statusOf(int raw) {
    if (WIFEXITED(raw)) {
        return WEXITSTATUS(raw);
    }
    // Worked example: exit(3) gives 3, a SIGTERM death gives 128 + 15 = 143, and anything else
    // gives -1.
    return WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : -1;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::map<std::string, std::string>& environment) {
    // A socket for its input, so that writing to a program that has gone fails instead of
    // raising SIGPIPE in the test; a pipe for its output.
    int input[2];
    int output[2];
    // Every early return leaves `pid_` at -1, so started() is false.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input) != 0) {
        return;
    }
    if (pipe2(output, O_CLOEXEC) != 0) {
        close(input[0]);
        close(input[1]);
        return;
    }

    std::vector<std::string> variables;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // A parent entry is dropped when its name is overridden; an entry without '=' is compared
        // as a whole.
        if (!environment.contains(entry.substr(0, entry.find('=')))) {
            variables.push_back(entry);
        }
    }
    for (const auto& [name, value] : environment) {
        variables.push_back(name + "=" + value);
    }
    std::vector<char*> envp;
    for (auto& v : variables) {
        // These pointers refer into `variables`, which must stay unchanged until posix_spawn has
        // returned.
        envp.push_back(v.data());
    }
    envp.push_back(nullptr);
    // A copy is taken because argv is const, while exec needs non-const char pointers.
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (auto& a : args) {
        argp.push_back(a.data());
    }
    argp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    // Both streams share one write end, so their lines interleave in the order the child wrote
    // them.
    posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
    pid_t pid = -1;
    // posix_spawn does no PATH search, so argv[0] must be a path to the binary.
    const int spawned = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(input[1]);
    // The parent closes its copies of the child's ends, or the reader would never see end-of-file
    // after the child exits.
    close(output[1]);
    if (spawned != 0) {
        close(input[0]);
        close(output[0]);
        return;
    }
    pid_ = pid;
    input_ = input[0];
    // The read end is handed to the thread, which also closes it.
    reader_ = std::thread([this, fd = output[0]] { readOutput(fd); });
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        terminate();
    }
    closeInput();
    if (reader_.joinable()) {
        reader_.join();
    }
}

void ChildProcess::readOutput(int fd) {
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        // An interrupted read is retried rather than taken as end of output.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        std::lock_guard lock(mutex_);
        if (got <= 0) {
            // Set on end-of-file or error, so waiters stop waiting for output that will never
            // come.
            outputEnded_ = true;
            grew_.notify_all();
            break;
        }
        output_.append(buffer, static_cast<size_t>(got));
        grew_.notify_all();
    }
    close(fd);
}

bool ChildProcess::writeLine(const std::string& line) {
    if (input_ < 0) {
        return false;
    }
    const std::string text = line + "\n";
    size_t sent = 0;
    while (sent < text.size()) {
        // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising
        // SIGPIPE; a partial send continues from where it stopped.
        const ssize_t n = send(input_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

void ChildProcess::closeInput() {
    if (input_ >= 0) {
        // shutdown delivers end-of-file to the child even if the descriptor were still shared;
        // setting -1 makes later writeLine calls fail.
        shutdown(input_, SHUT_WR);
        close(input_);
        input_ = -1;
    }
}

std::string ChildProcess::output() const {
    std::lock_guard lock(mutex_);
    return output_;
}

bool ChildProcess::waitForOutput(const std::function<bool(const std::string&)>& done,
                                 double seconds) const {
    std::unique_lock lock(mutex_);
    return grew_.wait_for(lock, std::chrono::duration<double>(seconds), [&] {
        // Ended output also wakes the wait, and the second `done` call makes the result false
        // unless the condition really holds.
        return done(output_) || outputEnded_;
    }) && done(output_);
}

int ChildProcess::wait(double seconds) {
    if (pid_ <= 0) {
        return status_;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        int raw = 0;
        const pid_t done = waitpid(pid_, &raw, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            status_ = statusOf(raw);
            return status_;
        }
        // Any error other than EINTR, such as ECHILD, gives up on the child and leaves `status_`
        // unchanged.
        if (done < 0 && errno != EINTR) {
            pid_ = -1;
            return status_;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int ChildProcess::terminate(double seconds) {
    if (pid_ <= 0) {
        return status_;
    }
    kill(pid_, SIGTERM);
    // SIGKILL follows only if the child is still unreaped after the first wait.
    if (wait(seconds) == -1 && pid_ > 0) {
        kill(pid_, SIGKILL);
        wait(seconds);
    }
    return status_;
}

int ChildProcess::sendSignal(int signal, double seconds) {
    if (pid_ <= 0) {
        return status_;
    }
    ::kill(pid_, signal);
    return wait(seconds);
}

}  // namespace testing_support
