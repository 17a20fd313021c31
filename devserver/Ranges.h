#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "devserver/HttpServer.h"

namespace devserver {

// Distinct ranges answered in one reply; a request for more gets the whole file.
constexpr std::size_t kMaxRanges = 16;

// Byte ranges as asked for: (first, last), -1 for a missing end; (-1, N) is the last N bytes.
using Ranges = std::vector<std::pair<std::int64_t, std::int64_t>>;

// The ranges of a Range header ("bytes=0-99,200-,-50"); nothing for a header that is not a
// list of byte ranges, which is then ignored.
std::optional<Ranges> parseRanges(std::string_view header);

// Bounds the ranges asked for by the file's length and merges those that overlap or touch, in
// order: a last byte past the end becomes the end, a suffix longer than the file the whole file,
// and a range that cannot be satisfied (it starts past the end) is dropped. False when none is
// left. More than kMaxRanges distinct ranges, or parts that would take more than the file, are
// answered with the whole file (no ranges). So a reply never holds more than the file, however
// many ranges are asked for.
bool boundRanges(Ranges& ranges, std::size_t size);

// The reply to a GET of a stored file of `size` bytes, read through `body` (empty until this
// fills it), as its Range header asks ("" for none): 200 with the whole file, 206 with one range
// or with multipart/byteranges of several, 416 when no range asked for can be satisfied.
HttpReply fileReply(const std::shared_ptr<FileBody>& body, std::size_t size,
                    const std::string& contentType, std::string_view rangeHeader);

}  // namespace devserver
