/*
 * Reads the head of a reply to a "Range: bytes=OFFSET-" request. parseByteCount reads one
 * non-negative integer, parseContentRange splits a Content-Range into its three counts with it,
 * and placeReply combines the status with Content-Length and Content-Range into where the reply's
 * bytes go. Any malformed piece gives none.
 */
#include "video/download/DownloadReply.h"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "platform/core/Text.h"
#include "platform/net/HttpClient.h"

std::optional<std::int64_t> parseByteCount(std::string_view text) {
    text = core::trimmed(text);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check rejects trailing text such as "12abc"; from_chars accepts a minus sign for a
    // signed type, so "-5" is rejected by value < 0; an overflowing count fails with
    // result_out_of_range.
    if (error != std::errc() || end != text.data() + text.size() || value < 0) {
        return std::nullopt;
    }
    return value;
}

std::optional<ContentRange> parseContentRange(std::string_view text) {
    text = core::trimmed(text);
    constexpr std::string_view kUnit = "bytes ";
    if (!text.starts_with(kUnit)) {
        return std::nullopt;
    }
    text.remove_prefix(kUnit.size());
    const auto dash = text.find('-');
    const auto slash = text.find('/');
    // Rejects a slash before the dash, for example "bytes 5/10-2".
    if (dash == std::string_view::npos || slash == std::string_view::npos || dash > slash) {
        return std::nullopt;
    }
    const auto first = parseByteCount(text.substr(0, dash));
    const auto last = parseByteCount(text.substr(dash + 1, slash - dash - 1));
    if (!first || !last || *last < *first) {
        return std::nullopt;
    }
    ContentRange range{*first, *last, std::nullopt};
    // "*" leaves the total unknown; otherwise the last byte must lie below it: "bytes 0-99/100"
    // passes, "bytes 0-100/100" fails.
    if (const auto totalText = core::trimmed(text.substr(slash + 1)); totalText != "*") {
        range.total = parseByteCount(totalText);
        if (!range.total || *last >= *range.total) {
            return std::nullopt;
        }
    }
    return range;
}

std::optional<ReplyPlacement> placeReply(const net::Response& response, std::int64_t offset) {
    const auto* lengthHeader = response.header("Content-Length");
    const std::optional<std::int64_t> length =
        lengthHeader ? parseByteCount(*lengthHeader) : std::nullopt;
    ReplyPlacement placement;
    if (response.status == 206) {
        // Only the rest of the file this request asked for continues the bytes on disk.
        const auto* rangeHeader = response.header("Content-Range");
        const auto range = rangeHeader ? parseContentRange(*rangeHeader) : std::nullopt;
        if (!range || range->first != offset) {
            return std::nullopt;
        }
        placement.first = offset;
        placement.total = range->total.value_or(offset + length.value_or(0));
        placement.end = range->last + 1;
        if (length) {
            placement.end = std::min(*placement.end, offset + *length);
        }
    } else if (response.status == 200) {
        // The whole file again: it replaces what is on disk.
        placement.total = length.value_or(0);
        placement.end = length;
    } else {
        return std::nullopt;
    }
    return placement;
}
