#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace core {

using Json = nlohmann::json;

// Compact text ("{"a":1}") and pretty text (two-space indents), UTF-8.
std::string toCompactJson(const Json& value);
std::string toPrettyJson(const Json& value);
// Arrays and objects nested deeper than this are not taken for JSON: copying, comparing and
// printing a value recurse once per level, and outside text (replies, pushes, stored records) must
// not choose how deep.
inline constexpr int kMaxJsonDepth = 256;

// The value of a JSON text, or nothing when the whole text is not JSON (a NUL byte ends nothing:
// "[]\0" is not JSON) or nests deeper than kMaxJsonDepth. Every text from outside the program is
// read through here.
std::optional<Json> parseJson(std::string_view text);

// The text form of a value as a "%@" format prints it: a string as itself, a number as its
// decimal text (7, 2.5), true and false as 1 and 0, a missing or null value "(null)", other values
// as compact JSON.
std::string valueText(const Json& value);
std::string valueText(const Json* value);
// The member `key` of an object as valueText prints it ("(null)" when missing or not an object).
std::string valueText(const Json& object, std::string_view key);

// Integer value as an "integerValue" reads it: numbers truncated, numeric strings parsed by their
// leading digits, anything else 0. Values beyond the range of long long saturate at its ends.
long long integerValue(const Json& value);
// A JSON number that is a whole number within the range of long long (500, 500.0), or nothing
// (fractions, numbers out of range such as 1e300 or 2^64 - 1, anything that is not a number).
std::optional<long long> wholeNumber(const Json& value);
double doubleValue(const Json& value);
// A value read as a yes or no as "boolValue" reads one: true, a non-zero number, or a text that
// starts with "Y", "y", "T", "t" or a digit 1 to 9 after blanks, one sign and zeros.
bool boolValue(const Json& value);

}  // namespace core
