/*
 * Splits the log into lines and returns, in order, the six-digit code from each whole line that
 * matches the server's SMS line and names exactly this phone.
 */
#include "support/ServerLog.h"

#include <regex>

namespace testing_support {

std::vector<std::string> smsCodesInLog(std::string_view log, std::string_view phone) {
    static const std::regex kLine(
        "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} "
        "sms to ([0-9]{11}): ([0-9]{6}) \\(valid for 10 minutes\\)");
    std::vector<std::string> codes;
    while (!log.empty()) {
        const auto end = log.find('\n');
        const std::string line(log.substr(0, end));
        // Once no newline remains, the rest is taken as the last line and the view is emptied,
        // which ends the loop.
        log.remove_prefix(end == std::string_view::npos ? log.size() : end + 1);
        std::smatch match;
        if (std::regex_match(line, match, kLine) && match[1].str() == phone) {
            codes.push_back(match[2]);
        }
    }
    return codes;
}

}  // namespace testing_support
