#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

#include "platform/driver/Driver.h"

namespace driver {

// How a script ended: status 0 when every command succeeded (or `quit` ended it), else 1 with
// the number (from 1) and text of the line that failed and the failure.
struct [[nodiscard]] ScriptOutcome {
    int status = 0;
    int line = 0;
    std::string command;
    std::string message;
    bool quit = false;

    // "line 12: cannot tap "登录": covered by alert "提示"", or "ok".
    std::string summary() const;
};

// Runs commands line by line (blank lines and lines starting with `#` are skipped). A script
// stops at the first command that fails (a failed `expect`, an impossible `tap`, a command that
// cannot be done) and at `quit`.
class Script {
  public:
    struct Options {
        // Keep going after a failure (a person at the terminal): the failure is reported and
        // the next line read.
        bool continueOnFailure = false;
        // Print the screen after each command.
        bool printScreen = true;
    };

    // With `echo`, each command is echoed as "> COMMAND", followed by its result ("ok", a note,
    // or "failed: REASON") and the screen text.
    static ScriptOutcome run(Driver& driver, std::istream& in, std::ostream* echo = nullptr);
    static ScriptOutcome run(Driver& driver, std::istream& in, std::ostream* echo,
                             const Options& options);
    // A script file; status 1 with line 0 when it cannot be read.
    static ScriptOutcome runFile(Driver& driver, const std::filesystem::path& path,
                                 std::ostream* echo = nullptr);
};

}  // namespace driver
