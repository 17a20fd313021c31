/*
 * Tests for core's JSON helpers. parseJson must reject trailing text, a raw NUL, and nesting
 * deeper than kMaxJsonDepth. wholeNumber gives a value only for integral numbers inside long
 * long's range. integerValue clamps to long long's limits instead of wrapping.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "platform/core/Json.h"

namespace {

// An array nested `depth` deep: [[[...]]].
std::string nestedArrays(int depth) {
    // For depth 3 this gives "[[[]]]": that many opening brackets, then as many closing ones.
    return std::string(static_cast<size_t>(depth), '[') +
           std::string(static_cast<size_t>(depth), ']');
}

// An object nested `depth` deep: {"a":{"a":...{}}}.
std::string nestedObjects(int depth) {
    // For depth 3 the loop adds two wrappers, which give {"a":{"a":{}}}: three objects, closed by
    // the innermost {} and two more braces.
    std::string text;
    for (int i = 1; i < depth; ++i) {
        text += R"({"a":)";
    }
    return text + "{}" + std::string(static_cast<size_t>(depth - 1), '}');
}

}  // namespace

TEST(Json, TheWholeTextMustBeJson) {
    using namespace std::string_view_literals;
    // The sv literals keep their embedded NUL bytes, which a plain string literal would end at.
    for (const auto text : {"[]\0"sv, "{\"userId\": 9}\0"sv, "1\0 2"sv, "\"a\0\""sv, "[] x"sv}) {
        EXPECT_FALSE(core::parseJson(text)) << text.size();
    }
    EXPECT_EQ(core::parseJson(" [\"a\\u0000b\"] \n"), core::Json::array({std::string("a\0b", 3)}));
}

TEST(Json, TextNestedPastTheLimitIsNotJson) {
    EXPECT_TRUE(core::parseJson(nestedArrays(core::kMaxJsonDepth)));
    EXPECT_TRUE(core::parseJson(nestedObjects(core::kMaxJsonDepth)));
    for (const int depth : {core::kMaxJsonDepth + 1, 5'000, 300'000}) {
        EXPECT_FALSE(core::parseJson(nestedArrays(depth))) << depth;
        EXPECT_FALSE(core::parseJson(nestedObjects(depth))) << depth;
    }
    // Brackets inside strings are text, after escaped quotes and backslashes too.
    const std::string brackets(1'000, '[');
    const auto text = core::parseJson(R"(["\"\\)" + brackets + R"("])");
    ASSERT_TRUE(text);
    EXPECT_EQ((*text)[0], "\"\\" + brackets);
}

TEST(Json, WholeNumbersOnlyWithinTheRangeOfAnInteger) {
    const struct {
        core::Json value;
        std::optional<long long> whole;
    } cases[] = {
        {500, 500},
        {500.0, 500},
        {-1, -1},
        {500.5, std::nullopt},
        {1e300, std::nullopt},
        {-1e300, std::nullopt},
        {9223372036854775808.0, std::nullopt},  // 2^63
        {-9223372036854775808.0, std::numeric_limits<long long>::min()},
        {std::numeric_limits<unsigned long long>::max(), std::nullopt},
        {9223372036854775807u, std::numeric_limits<long long>::max()},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {"500", std::nullopt},
        {nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::wholeNumber(c.value), c.whole) << c.value;
    }
}

TEST(Json, IntegerValuesSaturateInsteadOfWrapping) {
    constexpr long long kMax = std::numeric_limits<long long>::max();
    constexpr long long kMin = std::numeric_limits<long long>::min();
    const struct {
        core::Json value;
        long long integer;
    } cases[] = {
        {9223372036854775808u, kMax},  // 2^63
        {std::numeric_limits<unsigned long long>::max(), kMax},
        {1e300, kMax},
        {-1e300, kMin},
        {"99999999999999999999", kMax},
        {"-99999999999999999999", kMin},
        {" +12abc", 12},
        {"-7", -7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::integerValue(c.value), c.integer) << c.value;
    }
}
