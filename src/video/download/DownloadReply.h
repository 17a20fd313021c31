#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace net {
struct Response;
}

// How the engine reads the head of a reply to its range request.

// A count of bytes as a header gives it: digits only, spaces around them allowed.
std::optional<std::int64_t> parseByteCount(std::string_view text);

// "bytes FIRST-LAST/TOTAL" (TOTAL may be "*"), when it is well formed: FIRST <= LAST < TOTAL.
struct ContentRange {
    std::int64_t first = 0;
    std::int64_t last = 0;
    std::optional<std::int64_t> total;  // none for "*"
};
std::optional<ContentRange> parseContentRange(std::string_view text);

// Where a reply to "Range: bytes=OFFSET-" puts its bytes in the file. Only a 206 whose
// Content-Range starts at OFFSET continues the bytes on disk; a 200 is the whole file again and
// replaces them; any other reply has no place (none) and writes nothing.
struct ReplyPlacement {
    std::int64_t first = 0;           // where the reply's bytes begin in the file
    std::int64_t total = 0;           // the whole file's length; 0 when the reply does not say
    std::optional<std::int64_t> end;  // the file's length once the reply is all in, if announced
};
std::optional<ReplyPlacement> placeReply(const net::Response& response, std::int64_t offset);
