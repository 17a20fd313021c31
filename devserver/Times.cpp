#include "devserver/Times.h"

#include <charconv>
#include <cmath>
#include <ctime>
#include <utility>

namespace devserver {

std::string timeText(double seconds) {
    const auto moment = static_cast<std::time_t>(std::floor(seconds));
    std::tm local{};
    localtime_r(&moment, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::optional<double> parseTimeFlag(std::string_view text) {
    // yyyy-MM-dd HH:mm:ss:SSS
    if (text.size() != 23) {
        return std::nullopt;
    }
    const auto number = [&](size_t at, size_t length) -> std::optional<int> {
        int value = 0;
        const char* begin = text.data() + at;
        const auto [stop, error] = std::from_chars(begin, begin + length, value);
        return error == std::errc() && stop == begin + length ? std::optional(value) : std::nullopt;
    };
    for (const auto& [at, c] :
         {std::pair<size_t, char>{4, '-'}, {7, '-'}, {10, ' '}, {13, ':'}, {16, ':'}, {19, ':'}}) {
        if (text[at] != c) {
            return std::nullopt;
        }
    }
    const auto year = number(0, 4), month = number(5, 2), day = number(8, 2);
    const auto hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    const auto millis = number(20, 3);
    if (!year || !month || !day || !hour || !minute || !second || !millis || *month < 1 ||
        *month > 12 || *day < 1 || *day > 31 || *hour > 23 || *minute > 59 || *second > 60) {
        return std::nullopt;
    }
    std::tm local{};
    local.tm_year = *year - 1900;
    local.tm_mon = *month - 1;
    local.tm_mday = *day;
    local.tm_hour = *hour;
    local.tm_min = *minute;
    local.tm_sec = *second;
    local.tm_isdst = -1;
    const std::time_t moment = std::mktime(&local);
    if (moment == static_cast<std::time_t>(-1)) {
        return std::nullopt;
    }
    return static_cast<double>(moment) + *millis / 1000.0;
}

}  // namespace devserver
