#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// The SMS codes the local server's log shows for `phone`, oldest first. Only whole lines the
// server wrote count ("2024-05-01 10:00:00 sms to PHONE: CODE (valid for 10 minutes)"): a value
// that a request put into the log is quoted and escaped, so it never forms such a line.
std::vector<std::string> smsCodesInLog(std::string_view log, std::string_view phone);

}  // namespace testing_support
