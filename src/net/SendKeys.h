#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/FormEncoding.h"

// The keys of the sends that would store something again if repeated (protocol::Operation::
// creates), which the request layer sends in protocol::kSendKeyHeader. A send's key is kept for
// its content (its script, its fields but the access code, which carry the caller and "type",
// and its files) until a reply comes: a reply of any code means the server answered that send,
// and the key goes; a lost reply (a transport failure, the time-out) keeps it, so that the
// person's retry of the same send carries the same key and the server answers it with its first
// reply. Main thread only.
class SendKeys {
  public:
    // At most this many kept, the least recently sent dropped first...
    static constexpr std::size_t kKept = 64;
    // ...and each for this long from its first send: a retry after a lost reply comes within
    // minutes, and an SMS code lives 10, so a code asked for later is a new send.
    static constexpr double kKeptForSeconds = 10 * 60;

    // What a send's key is kept for: a digest of its script, fields and file parts.
    static std::string contentOf(std::string_view script, const net::FormFields& fields,
                                 const std::vector<net::FilePart>& files);

    // The key a send of `content` carries: the one kept for it, or a new one (128 random bits in
    // hexadecimal), kept from now.
    std::string keyFor(const std::string& content);
    // The send of `content` was answered: its key goes.
    void answered(const std::string& content);

  private:
    struct Kept {
        std::string content;
        std::string key;
        double since = 0;
    };
    std::deque<Kept> kept_;  // the most recently sent last
};
