/*
 * Formats stored seconds as the server's local "yyyy-MM-dd HH:mm:ss" text, and checks that a
 * client's time flag has the exact 23-character shape and names a real calendar moment.
 */
#include "devserver/Times.h"

#include <cmath>
#include <ctime>
#include <utility>

namespace devserver {

std::string timeText(double seconds) {
    // Use floor rather than a cast, so that -0.5 becomes -1, the second it falls in, instead of 0.
    const auto moment = static_cast<std::time_t>(std::floor(seconds));
    std::tm local{};
    localtime_r(&moment, &local);
    char text[32];
    // The 19 characters of a four-digit year plus the terminator fit in 32.
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

bool isTimeFlag(std::string_view text) {
    // yyyy-MM-dd HH:mm:ss:SSS
    if (text.size() != 23) {
        return false;
    }
    // This reads the digits at [at, at + length) as a value, or -1 if any is not a digit, so every
    // range check below also rejects non-digits.
    const auto number = [&](std::size_t at, std::size_t length) {
        int value = 0;
        for (std::size_t i = at; i < at + length; ++i) {
            if (text[i] < '0' || text[i] > '9') {
                return -1;
            }
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    for (const auto& [at, c] : {std::pair<std::size_t, char>{4, '-'},
                                {7, '-'},
                                {10, ' '},
                                {13, ':'},
                                {16, ':'},
                                {19, ':'}}) {
        if (text[at] != c) {
            return false;
        }
    }
    // The separators are already checked, so these spans cover only the digit fields.
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    if (year < 0 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59 || number(20, 3) < 0) {
        return false;
    }
    // Use the Gregorian rule, under which 1900 is not a leap year and 2000 is.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // For example, day 29 of month 2 passes in 2024 (28 + 1) and fails in 2023.
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

}  // namespace devserver
