/*
 * Runs a script from a stream one line at a time. Each line loses a trailing carriage return and
 * its leading blanks, and blank lines and lines starting with `#` are skipped. Every other line
 * goes to Driver::execute as one command. With an echo stream it writes the command, its result
 * and, unless told not to, the screen text. The run ends at `quit`, or at the first failure unless
 * the options say to keep going. runFile opens a file and runs it with the default options.
 */
#include "platform/driver/Script.h"

#include <fstream>
#include <istream>
#include <ostream>

namespace driver {

std::string ScriptOutcome::summary() const {
    if (status == 0) {
        return "ok";
    }
    return line > 0 ? "line " + std::to_string(line) + ": " + message : message;
}

ScriptOutcome Script::run(Driver& driver, std::istream& in, std::ostream* echo) {
    return run(driver, in, echo, Options{});
}

ScriptOutcome Script::run(Driver& driver, std::istream& in, std::ostream* echo,
                          const Options& options) {
    ScriptOutcome outcome;
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        ++number;
        // Drops the carriage return of a CRLF line ending, so the command text matches what a
        // Unix-style file would give.
        if (!text.empty() && text.back() == '\r') {
            text.pop_back();
        }
        const auto first = text.find_first_not_of(" \t");
        // A line is skipped when it is all spaces and tabs, or when its first non-blank character
        // is `#`; `#` later in a line is part of the command.
        if (first == std::string::npos || text[first] == '#') {
            continue;
        }
        const std::string command = text.substr(first);
        if (echo) {
            *echo << "> " << command << '\n';
        }
        const Result result = driver.execute(command);
        if (echo) {
            if (!result) {
                *echo << "failed: " << result.message << '\n';
            } else if (!result.message.empty()) {
                *echo << result.message << '\n';
            } else {
                *echo << "ok\n";
            }
            // Once quit is requested the screen is not printed, since the run ends right after.
            if (options.printScreen && !driver.quitRequested()) {
                *echo << driver.screen();
            }
        }
        // Quit is checked before failure, so a command that asks to quit ends the run with status
        // 0 even if its result failed.
        if (driver.quitRequested()) {
            outcome.quit = true;
            return outcome;
        }
        // With continueOnFailure, failures are only echoed and the outcome keeps status 0 to the
        // end.
        if (!result && !options.continueOnFailure) {
            outcome.status = 1;
            outcome.line = number;
            outcome.command = command;
            outcome.message = result.message;
            return outcome;
        }
    }
    return outcome;
}

ScriptOutcome Script::runFile(Driver& driver, const std::filesystem::path& path,
                              std::ostream* echo) {
    std::ifstream in(path);
    if (!in) {
        ScriptOutcome outcome;
        outcome.status = 1;
        outcome.message = "cannot read the script " + path.string();
        return outcome;
    }
    return run(driver, in, echo);
}

}  // namespace driver
