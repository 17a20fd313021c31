/*
 * Wraps the JSON library's dump and parse with fixed settings and converts values loosely to text,
 * integers, doubles and booleans. Parsing is guarded by a NUL check and a nesting scan before the
 * library runs, and a failure comes back as nullopt rather than an exception. The conversions
 * never throw: wrong types fall back to 0, false or "(null)", and numbers out of range are
 * clamped.
 */
#include "platform/core/Json.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace core {

std::string toCompactJson(const Json& value) {
    // An indent of -1 gives one line; the replace handler substitutes invalid UTF-8 instead of
    // throwing.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string toPrettyJson(const Json& value) {
    return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

namespace {

// Whether the arrays and objects of a text nest no deeper than `limit` (brackets inside strings do
// not count). Cheaper than the parse it saves, and it needs no stack of its own.
bool nestsWithin(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                // Skips the escaped character, so \" does not end the string.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) {
                return false;
            }
        } else if (c == ']' || c == '}') {
            // An unmatched closer can drive depth below zero; such texts pass here and are left
            // for the parser to reject.
            --depth;
        }
    }
    return true;
}

}  // namespace

std::optional<Json> parseJson(std::string_view text) {
    // The parser takes a NUL byte for the end of the input and would read "[]\0..." as []. No JSON
    // text holds one (in a string it must be written \u0000), so every byte is read only when none
    // is there.
    if (text.find('\0') != std::string_view::npos || !nestsWithin(text, kMaxJsonDepth)) {
        return std::nullopt;
    }
    // False turns exceptions off; a failed parse returns a discarded value.
    Json value = Json::parse(text, nullptr, false);
    if (value.is_discarded()) {
        return std::nullopt;
    }
    return value;
}

namespace {

std::string numberText(double d) {
    // Whole numbers under 1e15 print without a fraction (3.0 gives "3"); others take to_chars'
    // shortest form (0.1 gives "0.1", 1e20 gives "1e+20").
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15) {
        return std::to_string(static_cast<long long>(d));
    }
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, d);
    return std::string(buffer, r.ptr);
}

}  // namespace

std::string valueText(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded:
            return "(null)";
        case Json::value_t::string:
            return value.get_ref<const std::string&>();
        case Json::value_t::boolean:
            return value.get<bool>() ? "1" : "0";
        case Json::value_t::number_integer:
            return std::to_string(value.get<long long>());
        case Json::value_t::number_unsigned:
            return std::to_string(value.get<unsigned long long>());
        case Json::value_t::number_float:
            return numberText(value.get<double>());
        default:
            // Arrays and objects become compact JSON.
            return toCompactJson(value);
    }
}

std::string valueText(const Json* value) {
    return value ? valueText(*value) : "(null)";
}

std::string valueText(const Json& object, std::string_view key) {
    if (!object.is_object()) {
        return "(null)";
    }
    const auto it = object.find(key);
    return it == object.end() ? "(null)" : valueText(*it);
}

long long integerValue(const Json& value) {
    constexpr long long kMax = std::numeric_limits<long long>::max();
    constexpr long long kMin = std::numeric_limits<long long>::min();
    if (value.is_number_unsigned()) {
        const auto number = value.get<unsigned long long>();
        // Unsigned values above the long long range clamp to kMax.
        return number > static_cast<unsigned long long>(kMax) ? kMax
                                                              : static_cast<long long>(number);
    }
    if (value.is_number_integer()) {
        return value.get<long long>();
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (!std::isfinite(d)) {
            return 0;
        }
        // kMax as a double rounds up to 2^63, so >= catches that value before the cast could
        // overflow.
        if (d >= static_cast<double>(kMax)) {
            return kMax;
        }
        if (d <= static_cast<double>(kMin)) {
            return kMin;
        }
        return static_cast<long long>(d);
    }
    if (value.is_boolean()) {
        return value.get<bool>() ? 1 : 0;
    }
    if (value.is_string()) {
        const std::string& s = value.get_ref<const std::string&>();
        // Leading spaces, tabs and newlines are skipped, and a '+' is skipped because from_chars
        // rejects it. Parsing stops at the first non-digit, so "12abc" gives 12, and "abc" leaves
        // result at 0.
        size_t i = s.find_first_not_of(" \t\n");
        if (i == std::string::npos) {
            return 0;
        }
        if (s[i] == '+') {
            ++i;
        }
        long long result = 0;
        const auto [end, error] = std::from_chars(s.data() + i, s.data() + s.size(), result);
        if (error == std::errc::result_out_of_range) {
            // "-99999999999999999999" gives kMin, the same digits without the sign give kMax.
            return s[i] == '-' ? kMin : kMax;
        }
        return result;
    }
    return 0;
}

std::optional<long long> wholeNumber(const Json& value) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<unsigned long long>();
        if (number > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) {
            return std::nullopt;
        }
        return static_cast<long long>(number);
    }
    if (value.is_number_integer()) {
        return value.get<long long>();
    }
    if (value.is_number_float()) {
        // -2^63 <= d < 2^63: the doubles that convert; 2^63 itself does not.
        constexpr double kLimit = 9223372036854775808.0;
        const double d = value.get<double>();
        if (std::isfinite(d) && d == std::trunc(d) && d >= -kLimit && d < kLimit) {
            return static_cast<long long>(d);
        }
    }
    return std::nullopt;
}

double doubleValue(const Json& value) {
    if (value.is_number()) {
        return value.get<double>();
    }
    if (value.is_boolean()) {
        return value.get<bool>() ? 1.0 : 0.0;
    }
    if (value.is_string()) {
        const std::string& s = value.get_ref<const std::string&>();
        const size_t i = s.find_first_not_of(" \t\n");
        double result = 0;
        if (i != std::string::npos) {
            // result stays 0 when from_chars fails, so "x" gives 0.0.
            std::from_chars(s.data() + i, s.data() + s.size(), result);
        }
        return result;
    }
    return 0.0;
}

bool boolValue(const Json& value) {
    if (value.is_boolean()) {
        return value.get<bool>();
    }
    if (value.is_number()) {
        return value.get<double>() != 0;
    }
    if (!value.is_string()) {
        return false;
    }
    const auto& text = value.get_ref<const std::string&>();
    size_t at = text.find_first_not_of(" \t\n");
    if (at == std::string::npos) {
        return false;
    }
    // A sign and then leading zeros are skipped before the first character decides: "-0" and "0.5"
    // are false (nothing left, then '.'), "007" and "yes" are true.
    if (text[at] == '+' || text[at] == '-') {
        ++at;
    }
    while (at < text.size() && text[at] == '0') {
        ++at;
    }
    if (at >= text.size()) {
        return false;
    }
    const char c = text[at];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

}  // namespace core
