#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/Operations.h"

namespace testing_support {

// A real local server on fresh seed data, as the sample recording reaches it.
struct SampleServer {
    std::string baseUrl;  // "http://127.0.0.1:PORT"
    std::string qqKey;    // the key it checks QQ sign-ins with
    // The SMS code it last sent to a phone.
    std::function<std::string(const std::string& phone)> smsCode;
};

// The replies with "code" 200 of the server to every operation of the protocol table, by its entry,
// in the order they came (an operation with two forms, or asked twice, has more than one): the
// requests a person's app sends, by the demo account and by a new account, on the seed's videos,
// posts, comments and users, in an order that leaves the lists they answer not empty. A request
// the server refuses fails the test (and is left out).
using ReplySamples = std::map<const protocol::Operation*, std::vector<nlohmann::json>>;
ReplySamples recordReplySamples(const SampleServer& server);

}  // namespace testing_support
