/*
 * Reads form fields as numbers and writes numbers and program lines without the C locale.
 * readField and holdsNumber share decimalPrefix, so a text holds a number exactly when readField
 * finds one in it. appendNumber is the base of appendWordValue, formatNumber and ProgramWriter's
 * numbers. A ProgramWriter built on a sink appends to its current line and hands the line to the
 * sink at endLine; one made by counting keeps no text and throws LineLimitPassed once the count
 * passes its limit. A non-finite number marks the shared sink, and from then on endLine drops
 * every line.
 */
#include "machining/generators/ProgramText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace machining {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Length of the longest decimal-number prefix of text, 0 when there is none.
size_t decimalPrefix(std::string_view text) {
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    size_t digits = 0;
    while (i < text.size() && isDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0) {
        return 0;
    }
    // The exponent is taken only when a digit follows its optional sign: "2e-3x" gives length 4,
    // while "1.5e" and "1.5e+" give 3.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            ++j;
        }
        if (j < text.size() && isDigit(text[j])) {
            while (j < text.size() && isDigit(text[j])) {
                ++j;
            }
            i = j;
        }
    }
    return i;
}

// The text without its leading blanks.
std::string_view skipBlanks(std::string_view text) {
    size_t start = 0;
    while (start < text.size() &&
           (text[start] == ' ' || text[start] == '\t' || text[start] == '\n' ||
            text[start] == '\r' || text[start] == '\v' || text[start] == '\f')) {
        ++start;
    }
    return text.substr(start);
}

}  // namespace

bool holdsNumber(std::string_view text) {
    return decimalPrefix(skipBlanks(text)) > 0;
}

double readField(std::string_view text) {
    text = skipBlanks(text);
    const size_t length = decimalPrefix(text);
    if (length == 0) {
        return 0.0;
    }
    // from_chars takes no leading '+'.
    std::string_view number = text.substr(0, length);
    // The sign is put back after parsing, so "-1e40" reads as negative infinity.
    bool negative = false;
    if (number.front() == '+' || number.front() == '-') {
        negative = number.front() == '-';
        number.remove_prefix(1);
    }
    float value = 0.0f;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value,
                                           std::chars_format::general);
    (void)end;
    // The float overflowed or underflowed, and the double parse decides which: "1e40" fits a
    // double and is at least 1, so it reads as infinity; "1e-50" is below 1, so it reads as 0.
    if (ec == std::errc::result_out_of_range) {
        // Too large becomes infinity and too small zero, as C's strtof does.
        double wide = 0.0;
        const auto parsed = std::from_chars(number.data(), number.data() + number.size(), wide,
                                            std::chars_format::general);
        bool huge = std::fabs(wide) >= 1.0;
        // This is past the double range too, so the exponent's sign decides: "1e400" reads as
        // infinity, "1e-400" as 0, and a long digit string with no exponent as infinity.
        // decimalPrefix keeps an 'e' only with a digit after it, so e + 1 is in range.
        if (parsed.ec == std::errc::result_out_of_range) {
            const size_t e = number.find_first_of("eE");
            huge = e == std::string_view::npos || number[e + 1] != '-';
        }
        value = huge ? std::numeric_limits<float>::infinity() : 0.0f;
    } else if (ec != std::errc()) {
        return 0.0;
    }
    return static_cast<double>(negative ? -value : value);
}

bool appendNumber(std::string& out, double value) {
    if (!std::isfinite(value)) {
        return false;
    }
    // Room for the largest double in fixed notation.
    char buffer[400];
    char* const last = buffer + sizeof buffer;
    auto result = std::to_chars(buffer, last, value, std::chars_format::general, 6);
    // An 'e' in the general text sends the value to fixed notation: 2.98023e-08 gives "0.0000",
    // trimmed to "0"; 1e+06 gives "1000000.0000", trimmed to "1000000".
    if (std::find(buffer, result.ptr, 'e') == result.ptr) {
        out.append(buffer, result.ptr);
        return true;
    }
    result = std::to_chars(buffer, last, value, std::chars_format::fixed, 4);
    // Four decimals always follow the point: drop the trailing zeros, then a bare point.
    char* end = result.ptr;
    // The point stops the trim, so the zeros of a whole part such as 1000000 stay.
    while (end[-1] == '0') {
        --end;
    }
    if (end[-1] == '.') {
        --end;
    }
    const std::string_view text(buffer, static_cast<size_t>(end - buffer));
    out.append(text == "-0" ? std::string_view("0") : text);
    return true;
}

bool appendWordValue(std::string& line, double value) {
    // Only the text before the new number is looked at, past one minus: "W-" and 3 give "W-3.",
    // while "Q" and 180000 give "Q180000".
    std::string_view before = line;
    if (before.ends_with('-')) {
        before.remove_suffix(1);
    }
    const bool pointed = !before.empty() &&
                         std::string_view("XZUWIKRF").find(before.back()) != std::string_view::npos;
    const size_t start = line.size();
    if (!appendNumber(line, value)) {
        return false;
    }
    // The search starts at the new number, so a point earlier on the line doesn't count; 0.5 after
    // X already has its own point.
    if (pointed && line.find('.', start) == std::string::npos) {
        line.push_back('.');
    }
    return true;
}

bool appendFixed3(std::string& out, double value) {
    if (!std::isfinite(value)) {
        return false;
    }
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
    out.append(buffer, result.ptr);
    return true;
}

std::string formatNumber(double value) {
    std::string text;
    appendNumber(text, value);
    return text;
}

std::string formatFixed3(double value) {
    std::string text;
    appendFixed3(text, value);
    return text;
}

long long startCount(double starts) {
    // Zero, negative, NaN and infinite counts all give no starts.
    if (!(starts > 0.0) || !std::isfinite(starts)) {
        return 0;
    }
    if (std::floor(starts) == starts) {
        // Saturates: a form can hold a count no long long can (1e30 reads as a whole number).
        return starts >= 0x1p63 ? std::numeric_limits<long long>::max()
                                : static_cast<long long>(starts);
    }
    const double step = 360.0 / starts;
    long long count = 0;
    // A fractional count sums the step: 2.5 gives a step of 144 and the angles 0, 144 and 288, so
    // 3 starts.
    for (double q = 0.0; q < 360.0; q += step) {
        ++count;
    }
    return count;
}

StartAngles::StartAngles(double starts) : count_(startCount(starts)), step_(360.0 / starts) {}

double Fields::operator[](int row) const {
    return readField(text(row));
}

std::string_view Fields::text(int row) const {
    // Rows count from the page's first tag, so row 2 of the inner page is tag 1003. A missing tag
    // gives an empty text.
    const auto it = texts_.find(first_ + row);
    return it == texts_.end() ? std::string_view() : std::string_view(it->second);
}

// 120.0004 degrees becomes 120000.4, rounded to Q120000. Q is not a dimension address, so no point
// is added.
ProgramWriter& ProgramWriter::startAngle(double degrees) {
    *this << "Q";
    // Adding 0 turns a rounded -0 into 0.
    return *this << std::round(degrees * 1000) + 0.0;
}

void ProgramWriter::endLine() {
    if (!sink_) {
        // When counting, the text was never kept and only the count moves: with a limit of
        // 1000000, the 1000001st endLine throws.
        if (++lines_ > limit_) {
            throw LineLimitPassed{};
        }
        return;
    }
    // After a non-finite number, the unfinished line is discarded and not counted. Nothing here
    // clears the flag, so every later line is dropped too.
    if (sink_->nonFinite_) {
        line_.clear();
        return;
    }
    line_.push_back('\n');
    sink_->write(line_);
    line_.clear();
    ++lines_;
}

}  // namespace machining
