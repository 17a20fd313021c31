/*
 * Implements Pubilc's helpers on top of a few file-local routines, and nothing is kept between
 * calls. characters splits UTF-8 text so that colour parsing counts characters, not bytes, and
 * component turns a pair of characters into one colour channel. parseLocalTime checks a
 * fixed-shape timestamp before handing it to mktime for changedataFormat. blurryImage runs boxPass
 * twice, first over rows and then over columns, with both passes sharing one table of rounded
 * means. imageCompressForWidth relies on imageData for its JPEG stage, and the other helpers call
 * the platform's view, clock, JSON and image-cache services directly.
 */
#include "base/Pubilc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/Text.h"
#include "platform/services/ImageCache.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"
#include "store/EmptyText.h"

namespace {

// Compares against ASCII only, so neither the locale nor the bytes of multi-byte UTF-8 characters
// can count as digits.
bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

// The text cut into its UTF-8 characters (a stray byte stands alone).
std::vector<std::string_view> characters(std::string_view text) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < text.size()) {
        size_t end = i + 1;
        // Bytes of the form 10xxxxxx join the piece before them, so "é" (0xC3 0xA9) becomes one
        // two-byte piece. A leading 0xA9 still forms a piece of its own, because the byte at i is
        // always taken.
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
            ++end;
        }
        out.push_back(text.substr(i, end - i));
        i = end;
    }
    return out;
}

// A two-character colour component as a hexadecimal scan reads it: the leading hex digits, 0 when
// the first is none.
int component(std::string_view first, std::string_view second) {
    // A multi-byte piece, or hexDigitValue's negative result, counts as no digit. For example,
    // "F0" gives 15*16+0 = 240, "FZ" gives 15 because the scan stops at Z, and "ZF" gives 0.
    const int high = first.size() == 1 ? core::hexDigitValue(first[0]) : -1;
    if (high < 0) {
        return 0;
    }
    const int low = second.size() == 1 ? core::hexDigitValue(second[0]) : -1;
    return low < 0 ? high : high * 16 + low;
}

bool readNumber(std::string_view text, size_t at, size_t digits, int& out) {
    out = 0;
    // The caller must keep at+digits inside the text; parseLocalTime does so by checking the
    // length against the shape first. With four digits at most, out cannot overflow.
    for (size_t i = at; i < at + digits; ++i) {
        if (!isAsciiDigit(text[i])) {
            return false;
        }
        out = out * 10 + (text[i] - '0');
    }
    return true;
}

bool isLeapYear(int year) {
    // Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// "yyyy-MM-dd HH:mm:ss" in the local time zone as seconds since 1970, or nothing.
std::optional<std::time_t> parseLocalTime(std::string_view text) {
    constexpr std::string_view shape = "0000-00-00 00:00:00";
    if (text.size() != shape.size()) {
        return std::nullopt;
    }
    // Positions that are '0' in the shape accept any byte here, and readNumber then demands a
    // digit there. Every other position must be exactly '-', ' ' or ':'.
    for (size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] != '0' && text[i] != shape[i]) {
            return std::nullopt;
        }
    }
    int year, month, day, hour, minute, second;
    if (!readNumber(text, 0, 4, year) || !readNumber(text, 5, 2, month) ||
        !readNumber(text, 8, 2, day) || !readNumber(text, 11, 2, hour) ||
        !readNumber(text, 14, 2, minute) || !readNumber(text, 17, 2, second)) {
        return std::nullopt;
    }
    // The month test comes before daysInMonth in the same ||, which keeps its table index in
    // 1..12. For example, "2023-02-29 10:00:00" fails because 2023 has 28 days in February.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 ||
        minute > 59 || second > 59) {
        return std::nullopt;
    }
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;  // whatever the zone's rule says for that day
    return std::mktime(&local);
}

}  // namespace

bool Pubilc::isNullOrEmpty(const core::Json& value) {
    return isNullOrEmptyValue(value);
}

bool Pubilc::isNullOrEmpty(std::string_view text) {
    return isNullOrEmptyText(text);
}

std::string Pubilc::URLEncodedString(std::string_view text) {
    if (isNullOrEmpty(text)) {
        return {};
    }
    // These characters pass through, so "%20" stays "%20", while "a b" becomes "a%20b".
    constexpr std::string_view kept = "!$&'()*+,-./:;=?@_~%#[]";
    constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isAsciiDigit(c) ||
                           (byte < 0x80 && kept.find(c) != std::string_view::npos);
        if (plain) {
            out.push_back(c);
        } else {
            out.push_back('%');
            // High nibble, then low nibble: the bytes 0xC3 0xA9 of "é" become "%C3%A9".
            out.push_back(hex[byte >> 4]);
            out.push_back(hex[byte & 0x0F]);
        }
    }
    return out;
}

bool Pubilc::isPhone(std::string_view text) {
    // The size is counted in bytes, so "13812345678" passes, and any non-ASCII byte fails in the
    // digit loop below.
    if (text.size() != 11 || text[0] != '1') {
        return false;
    }
    for (const char c : text) {
        if (!isAsciiDigit(c)) {
            return false;
        }
    }
    return true;
}

ui::Color Pubilc::colorWithHexString(std::string_view text) {
    constexpr std::string_view blanks = " \t\n\r\v\f";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return ui::Color::clear();
    }
    // Trims blanks at both ends; find_last_not_of cannot return npos here, since a non-blank was
    // found.
    std::string upper(text.substr(first, text.find_last_not_of(blanks) - first + 1));
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    std::string_view rest = upper;
    // Counts UTF-8 characters before the prefixes are removed, so "#FFF" (4 characters) is
    // rejected here.
    if (characters(rest).size() < 6) {
        return ui::Color::clear();
    }
    // The text is upper-cased already, so "0x" also matches.
    if (rest.starts_with("0X")) {
        rest.remove_prefix(2);
    }
    if (rest.starts_with("#")) {
        rest.remove_prefix(1);
    }
    const auto chars = characters(rest);
    // Exactly six characters must remain. "#ABCDEF" gives 171, 205, 239, and "#12345G" gives a
    // last channel of 5, because G is no hex digit.
    if (chars.size() != 6) {
        return ui::Color::clear();
    }
    return ui::Color::rgb(component(chars[0], chars[1]), component(chars[2], chars[3]),
                          component(chars[4], chars[5]));
}

void Pubilc::cutRoundView(ui::View* view, double corner) {
    if (view) {
        // A width of 0 and a clear colour leave only the corner clip.
        setBorderRaidus(corner, 0, ui::Color::clear(), view);
    }
}

void Pubilc::setBorderRaidus(double radius, double borderwidth, const ui::Color& bordercolor,
                             ui::View* view) {
    if (!view) {
        return;
    }
    // addRoundView turns clipping off again, so calling it afterwards on the same view undoes the
    // rounded clip.
    view->setClipsToBounds(true);
    view->setCornerRadius(radius);
    view->setBorderColor(bordercolor);
    view->setBorderWidth(borderwidth);
}

void Pubilc::addRoundView(ui::View* view, ui::Size shadow) {
    if (!view) {
        return;
    }
    // A clipping view would cut off a shadow that falls outside its bounds.
    view->setClipsToBounds(false);
    ui::Shadow look = view->shadow();  // keeps the platform's shadow radius
    look.color = ui::Color::black();
    look.offset = shadow;
    look.opacity = 0.5;
    view->setShadow(look);
}

std::string Pubilc::getCurrentTime() {
    // "SSS" is the fraction of the second cut to three digits, never rounded up into the next
    // second. The cut is made on whole microseconds, so that a time stored as a double just below
    // its millisecond (.123 as .12299999) keeps it.
    const long long micros = std::llround(core::Clock::shared()->wallTime() * 1e6);
    long long seconds = micros / 1'000'000;
    long long micro = micros % 1'000'000;
    // Before 1970, % yields a negative remainder, and borrowing a second keeps micro in 0..999999.
    // For -1.5 s, micros is -1500000, giving seconds -1 and micro -500000, which become -2 and
    // 500000.
    if (micro < 0) {
        micro += 1'000'000;
        --seconds;
    }
    // Truncates, so micro 123999 gives 123.
    const long long milli = micro / 1000;
    const auto moment = static_cast<std::time_t>(seconds);
    std::tm local{};
    tzset();  // follow a changed TZ
    // The reentrant POSIX form, which writes into local rather than a shared buffer.
    localtime_r(&moment, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d:%03lld", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  milli);
    return text;
}

std::string Pubilc::willObjectToJSONString(const core::Json& object) {
    return core::toPrettyJson(object);
}

std::optional<core::Json> Pubilc::willJSONStringToObject(std::string_view text) {
    auto value = core::parseJson(text);
    // Valid JSON that is only a string, number or boolean gives nothing, as does text that fails
    // to parse.
    if (!value || !(value->is_array() || value->is_object())) {
        return std::nullopt;
    }
    return value;
}

std::string Pubilc::changedataFormat(std::string_view time) {
    const auto then = parseLocalTime(time);
    if (!then) {
        return "刚刚";
    }
    // s is negative for a past time. Ninety seconds ago gives s = -90, so m = 1 and the result is
    // "1分钟前".
    const double s = static_cast<double>(*then) - core::Clock::shared()->wallTime();
    if (s > -60) {
        return "刚刚";
    }
    const auto m = static_cast<long long>(s / -60);
    const auto text = [](long long n, const char* unit) { return std::to_string(n) + unit; };
    // The bounds are 60*24-1, 30 days of minutes minus 1, and 360 days minus 1. For example, m =
    // 3000 gives 3000/1440 = 2, so "2天前".
    if (m <= 59) {
        return text(m, "分钟前");
    }
    if (m <= 1439) {
        return text(m / 60, "小时前");
    }
    if (m <= 43199) {
        return text(m / 1440, "天前");
    }
    if (m <= 518399) {
        return text(m / 43200, "月前");
    }
    return text(m / 518400, "年前");
}

namespace {

// One pass of a box filter of odd side `box` along rows (step 4) or columns (step 4 * width),
// edges extended with the edge pixel. `average` holds the rounded mean of every possible sum.
void boxPass(const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out, int count,
             int lines, size_t along, size_t across, int box,
             const std::vector<std::uint8_t>& average) {
    // Because box is odd, the window reaches half pixels on each side; box 5 covers i-2..i+2.
    const int half = box / 2;
    for (int line = 0; line < lines; ++line) {
        // along is the step between pixels in a line, and across is the step between lines. The
        // row pass uses 4 and width*4, and the column pass swaps them.
        const size_t base = static_cast<size_t>(line) * across;
        auto at = [&](int i, int channel) {
            // Indices outside the line read the edge pixel, so the borders are not darkened.
            const int clamped = std::clamp(i, 0, count - 1);
            return static_cast<int>(
                in[base + static_cast<size_t>(clamped) * along + static_cast<size_t>(channel)]);
        };
        // Four bytes per pixel, each filtered on its own, alpha included.
        for (int channel = 0; channel < 4; ++channel) {
            int sum = 0;
            // The first window is centred on pixel 0, with its left half clamped to pixel 0.
            for (int i = -half; i <= half; ++i) {
                sum += at(i, channel);
            }
            for (int i = 0; i < count; ++i) {
                out[base + static_cast<size_t>(i) * along + static_cast<size_t>(channel)] =
                    average[static_cast<size_t>(sum)];
                // Slides the window by adding the pixel that enters and dropping the one that
                // leaves, so each pixel costs two reads whatever the box. The sum stays within
                // 0..box*255, inside average.
                sum += at(i + half + 1, channel) - at(i - half, channel);
            }
        }
    }
}

}  // namespace

std::shared_ptr<ui::Image> Pubilc::blurryImage(const std::shared_ptr<ui::Image>& image,
                                               double level) {
    if (!image || image->isPlaceholder()) {
        return image;
    }
    // Any level outside 0..1 falls back to 0.5.
    if (level > 1 || level < 0) {
        level = 0.5;
    }
    const int n = static_cast<int>(level * 100);
    // The largest odd number below n, with n truncated from level*100. Level 0.9 gives 90 and then
    // 89; 0.89 gives 87. Level 0.02 gives box 1, a pass that changes nothing, while 0.01 gives -1
    // and returns here.
    const int box = n - 1 - (n % 2);
    if (box < 1) {
        return image;
    }
    const int width = image->pixelWidth();
    const int height = image->pixelHeight();
    std::vector<std::uint8_t> rows(image->pixels().size());
    std::vector<std::uint8_t> both(image->pixels().size());
    // A box's sum is at most 255 a pixel: its rounded means, looked up rather than divided.
    std::vector<std::uint8_t> average(static_cast<size_t>(box) * 255 + 1);
    for (size_t sum = 0; sum < average.size(); ++sum) {
        // Rounds to the nearest integer: with box 3, sum 4 gives (4+1)/3 = 1 and sum 5 gives 2.
        average[sum] = static_cast<std::uint8_t>((sum + static_cast<size_t>(box) / 2) /
                                                 static_cast<size_t>(box));
    }
    boxPass(image->pixels(), rows, width, height, 4, static_cast<size_t>(width) * 4, box, average);
    // The box filter is separable, so filtering the rows' result by columns equals one square
    // filter of side box.
    boxPass(rows, both, height, width, static_cast<size_t>(width) * 4, 4, box, average);
    return ui::Image::fromPixels(width, height, std::move(both), 1);
}

std::shared_ptr<ui::Image> Pubilc::getUserSexImage(std::string_view sex) {
    if (sex == "男") {
        return ui::Image::named("sex_man");
    }
    if (sex == "女") {
        return ui::Image::named("sex_woman");
    }
    return nullptr;
}

std::shared_ptr<ui::Image> Pubilc::imageCompressForWidth(const std::shared_ptr<ui::Image>& image) {
    if (!image) {
        return nullptr;
    }
    ui::Size size = image->size();
    if (size.width > 480) {
        // Keeps the aspect ratio: 960×1000 has a ratio of 2 and becomes 480×500.
        size = {480, size.height / (size.width / 480)};
    }
    if (size.height > 800) {
        // A height still above 800 scales both sides: 480×1600 has a factor of 0.5 and becomes
        // 240×800.
        const double factor = 800 / size.height;
        size = {size.width * factor, 800};
    }
    const auto drawn = image->drawnAt(size, 1);
    const auto jpeg = imageData(drawn);
    auto compressed = ui::Image::decode(jpeg, 1);
    // When the JPEG bytes do not decode, the drawn picture is returned without the compression.
    return compressed ? compressed : drawn;
}

std::vector<std::uint8_t> Pubilc::imageData(const std::shared_ptr<ui::Image>& image) {
    if (!image) {
        return {};
    }
    auto data = image->jpegData(1.0);
    const size_t length = data.size();
    // The largest threshold is tested first. The quality is chosen from the size at 1.0, and the
    // re-encoded bytes are returned unchecked: 600 KiB at 1.0 is re-encoded once at 0.5.
    if (length > 1'048'576) {
        return image->jpegData(0.1);
    }
    if (length > 524'288) {
        return image->jpegData(0.5);
    }
    if (length > 204'800) {
        return image->jpegData(0.7);
    }
    return data;
}

bool Pubilc::clearCache() {
    // The HTTP client keeps no cookies and no response cache, so the image cache is all there is.
    auto& cache = svc::ImageCache::shared();
    cache.clearMemory();
    // The empty completion means nothing waits for the disk.
    cache.clearDisk([] {});
    return true;
}
