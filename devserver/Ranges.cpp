/*
 * Turns a Range header into the byte spans of a file reply. parseRanges reads only the header's
 * syntax, and boundRanges fits the result to the file's size, merging and capping it. fileReply
 * then picks the status and headers and queues the spans, with multipart framing for several
 * ranges, into the FileBody that sends the file.
 */
#include "devserver/Ranges.h"

#include <algorithm>
#include <charconv>

#include "devserver/Secrets.h"

namespace devserver {

namespace {

// About what each part of a multipart reply adds (its boundary and headers).
constexpr std::size_t kRangePartFraming = 128;

}  // namespace

std::optional<Ranges> parseRanges(std::string_view header) {
    constexpr std::string_view kUnit = "bytes=";
    // Each header character is lowered with 0x20 before it meets the lowercase unit, so "Bytes="
    // and "BYTES=" pass too.
    if (header.size() < kUnit.size() ||
        !std::equal(kUnit.begin(), kUnit.end(), header.begin(),
                    [](char a, char b) { return a == (b | 0x20) || a == b; })) {
        return std::nullopt;
    }
    header.remove_prefix(kUnit.size());
    // This accepts only a whole non-negative decimal that fills its text, so "", "1x", "+5" and a
    // value past int64 all give nothing.
    const auto number = [](std::string_view text) -> std::optional<std::int64_t> {
        std::int64_t value = 0;
        const char* end = text.data() + text.size();
        const auto [stop, error] = std::from_chars(text.data(), end, value);
        if (text.empty() || error != std::errc() || stop != end || value < 0) {
            return std::nullopt;
        }
        return value;
    };
    Ranges ranges;
    while (!header.empty()) {
        const auto comma = header.find(',');
        std::string_view spec = header.substr(0, comma);
        header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
        while (!spec.empty() && (spec.front() == ' ' || spec.front() == '\t')) {
            spec.remove_prefix(1);
        }
        while (!spec.empty() && (spec.back() == ' ' || spec.back() == '\t')) {
            spec.remove_suffix(1);
        }
        // Empty items, as in "bytes=0-9,,20-29", are skipped; a list made only of them ends up
        // empty and is refused below.
        if (spec.empty()) {
            continue;
        }
        const auto dash = spec.find('-');
        if (dash == std::string_view::npos) {
            return std::nullopt;
        }
        const auto first = spec.substr(0, dash);
        const auto last = spec.substr(dash + 1);
        if (first.empty()) {
            const auto suffix = number(last);
            if (!suffix) {
                return std::nullopt;
            }
            ranges.emplace_back(-1, *suffix);
            continue;
        }
        const auto from = number(first);
        // An open end is kept as -1, so "100-" becomes (100, -1), and a closed range must not end
        // before it starts.
        const auto to = last.empty() ? std::optional<std::int64_t>(-1) : number(last);
        if (!from || !to || (*to >= 0 && *to < *from)) {
            return std::nullopt;
        }
        ranges.emplace_back(*from, *to);
    }
    if (ranges.empty()) {
        return std::nullopt;
    }
    return ranges;
}

bool boundRanges(Ranges& ranges, std::size_t size) {
    if (ranges.empty()) {
        return true;
    }
    const auto length = static_cast<ssize_t>(size);
    Ranges bounded;
    for (const auto& [first, last] : ranges) {
        if (first < 0) {
            if (last > 0 && length > 0) {
                // With 1000 bytes, a suffix of 50 becomes (950, 999) and a suffix of 2000 becomes
                // the whole file, (0, 999); a suffix of 0, or any suffix of an empty file, is
                // dropped.
                bounded.emplace_back(std::max<ssize_t>(length - last, 0), length - 1);
            }
        } else if (first < length && (last < 0 || last >= first)) {
            // With 1000 bytes, "900-5000" becomes (900, 999), while "1000-" starts past the last
            // byte and is dropped.
            bounded.emplace_back(first, last < 0 ? length - 1 : std::min(last, length - 1));
        }
    }
    if (bounded.empty()) {
        return false;
    }
    std::sort(bounded.begin(), bounded.end());
    Ranges merged;
    for (const auto& range : bounded) {
        // After sorting, a range that starts at or before the byte after the previous end joins
        // it, so 0-99 and 100-199 become 0-199.
        if (!merged.empty() && range.first <= merged.back().second + 1) {
            merged.back().second = std::max(merged.back().second, range.second);
        } else {
            merged.push_back(range);
        }
    }
    // Parts whose framing would make the reply larger than the file: the file instead.
    std::size_t answered = 0;
    for (const auto& [first, last] : merged) {
        // Each part of a multipart reply also counts kRangePartFraming, so 0-99 and 500-599 of
        // 1000 bytes come to 456 and stay as ranges.
        answered += static_cast<std::size_t>(last - first + 1) +
                    (merged.size() > 1 ? kRangePartFraming : 0);
    }
    if (merged.size() > kMaxRanges || answered > size) {
        // Returning true with empty ranges tells fileReply to send the whole file with 200.
        merged.clear();
    }
    ranges = std::move(merged);
    return true;
}

HttpReply fileReply(const std::shared_ptr<FileBody>& body, std::size_t size,
                    const std::string& contentType, std::string_view rangeHeader) {
    const std::string total = "/" + std::to_string(size);
    Ranges ranges;
    if (!rangeHeader.empty()) {
        // A header that does not parse is ignored, and the request gets the whole file.
        ranges = parseRanges(rangeHeader).value_or(Ranges());
    }
    if (!boundRanges(ranges, size)) {
        return {.status = 416, .headers = {{"Content-Range", "bytes *" + total}}};
    }
    HttpReply reply{.status = ranges.empty() ? 200 : 206, .file = body};
    const auto span = [](const std::pair<std::int64_t, std::int64_t>& range) {
        return "bytes " + std::to_string(range.first) + "-" + std::to_string(range.second);
    };
    if (ranges.size() > 1) {
        const std::string boundary = secrets::randomHex(12);
        reply.headers = {{"Content-Type", "multipart/byteranges; boundary=" + boundary}};
        for (const auto& range : ranges) {
            // Each part opens with the boundary and its own type and range, such as
            // "Content-Range: bytes 0-99/1000", then carries the file's bytes and a line end; the
            // closing boundary adds "--".
            body->addText("--" + boundary + "\r\nContent-Type: " + contentType +
                          "\r\nContent-Range: " + span(range) + total + "\r\n\r\n");
            body->addSpan(static_cast<std::uint64_t>(range.first),
                          static_cast<std::uint64_t>(range.second - range.first + 1));
            body->addText("\r\n");
        }
        body->addText("--" + boundary + "--\r\n");
        return reply;
    }
    reply.headers = {{"Content-Type", contentType}};
    if (ranges.empty()) {
        body->addSpan(0, size);
    } else {
        reply.headers.emplace_back("Content-Range", span(ranges.front()) + total);
        // The span is inclusive, so range (0, 99) sends 100 bytes from offset 0.
        body->addSpan(static_cast<std::uint64_t>(ranges.front().first),
                      static_cast<std::uint64_t>(ranges.front().second - ranges.front().first + 1));
    }
    return reply;
}

}  // namespace devserver
