/*
 * Pins down the text, colour, view and time helpers of Pubilc with tables of inputs and their
 * expected results, including the edge cases each helper must reject or clear. The time tests set
 * the harness wall clock and switch the process time zone through ScopedTimeZone, because both
 * helpers read local time. Each table row reports its input on failure.
 */
#include "base/Pubilc.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/View.h"
#include "support/Harness.h"

using testing_support::HarnessTest;

namespace {

// Sets TZ for one test and puts the old value back.
class ScopedTimeZone {
  public:
    // An unset TZ leaves old_ empty, so the destructor unsets TZ again instead of setting it to an
    // empty zone.
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = getenv("TZ")) {
            old_ = old;
        }
        set(zone);
    }
    ~ScopedTimeZone() { set(old_ ? old_->c_str() : nullptr); }
    void set(const char* zone) {
        if (zone) {
            setenv("TZ", zone, 1);
        } else {
            unsetenv("TZ");
        }
        // tzset makes the C library reread TZ; without it, local-time conversions would keep using
        // the previous zone.
        tzset();
    }

  private:
    std::optional<std::string> old_;
};

// Non-text values such as 42 or an array count as empty, as do whitespace-only text and the
// literal "(null)". Only spaces are trimmed, though: a tab, or text around "(null)", is not empty.
TEST(Pubilc, IsNullOrEmpty) {
    const struct {
        core::Json value;
        bool empty;
    } values[] = {
        {nullptr, true}, {42, true},         {core::Json::array(), true},
        {"", true},      {"   ", true},      {"(null)", true},
        {"0", false},    {"null", false},    {"\t", false},
        {" a ", false},  {" (null)", false},
    };
    for (const auto& v : values) {
        EXPECT_EQ(Pubilc::isNullOrEmpty(v.value), v.empty) << v.value;
        // The string overload must give the same answer as the Json one for every string row.
        if (v.value.is_string()) {
            EXPECT_EQ(Pubilc::isNullOrEmpty(v.value.get<std::string>()), v.empty) << v.value;
        }
    }
    // Null pointers and empty optionals are treated as empty rather than dereferenced.
    EXPECT_TRUE(Pubilc::isNullOrEmpty(static_cast<const char*>(nullptr)));
    EXPECT_TRUE(Pubilc::isNullOrEmpty(std::optional<std::string>()));
}

// Characters legal in a URL, including an existing %20, pass through unchanged, so already-escaped
// URLs are not escaped twice. Spaces, UTF-8 bytes and unsafe characters become %XX.
// Whitespace-only text and "(null)" give an empty string.
TEST(Pubilc, URLEncodedString) {
    const struct {
        const char* text;
        const char* escaped;
    } cases[] = {
        {"http://h/a%20b/c.png?x=1&y=[2]#top", "http://h/a%20b/c.png?x=1&y=[2]#top"},
        {"!$&'()*+,-./:;=?@_~", "!$&'()*+,-./:;=?@_~"},
        {"http://h/a b.png", "http://h/a%20b.png"},
        {"图", "%E5%9B%BE"},
        {"\"<>\\^`{|}\n", "%22%3C%3E%5C%5E%60%7B%7C%7D%0A"},
        {"   ", ""},
        {"(null)", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Pubilc::URLEncodedString(c.text), c.escaped) << c.text;
    }
}

// A phone number here is exactly eleven ASCII digits starting with 1. Surrounding spaces or a
// full-width digit fail it.
TEST(Pubilc, IsPhone) {
    const struct {
        const char* text;
        bool phone;
    } cases[] = {
        {"13800138000", true},   {"10000000000", true},
        {"23800138000", false},  {"1380013800", false},
        {"138001380001", false}, {" 13800138000", false},
        {"1380013800a", false},  {"", false},
        {"1３800138000", false},  // a full-width digit
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Pubilc::isPhone(c.text), c.phone) << c.text;
    }
}

// Surrounding whitespace and a leading #, 0x, 0X or 0x# are stripped. What is left must be exactly
// six characters, or the result is clear.
TEST(Pubilc, ColorWithHexString) {
    const ui::Color orange = ui::Color::rgb(0xFF, 0x88, 0x00);
    for (const char* text : {"FF8800", "ff8800", "#FF8800", "#ff8800", "0xFF8800", "0XFF8800",
                             "0x#ff8800", " #FF8800\n", "\t0xff8800 "}) {
        EXPECT_EQ(Pubilc::colorWithHexString(text), orange) << text;
    }
    for (const char* text : {"", "   ", "#FFF", "FFF", "#FF88001", "FF88001", "0xFF88", "#FF880"}) {
        EXPECT_EQ(Pubilc::colorWithHexString(text), ui::Color::clear()) << text;
    }
    // A pair that is no hexadecimal number reads as 0.
    EXPECT_EQ(Pubilc::colorWithHexString("GG8800"), ui::Color::rgb(0, 0x88, 0));
}

// cutRoundView resets the border that setBorderRaidus set. addRoundView turns clipping off, since
// a clipped layer would hide its own shadow.
TEST(Pubilc, ViewHelpersRoundBorderAndShadow) {
    auto view = ui::make<ui::View>(ui::Rect(0, 0, 100, 50));
    Pubilc::setBorderRaidus(8, 2, ui::Color::white(), view);
    EXPECT_TRUE(view->clipsToBounds());
    EXPECT_EQ(view->cornerRadius(), 8);
    EXPECT_EQ(view->borderWidth(), 2);
    EXPECT_EQ(view->borderColor(), ui::Color::white());

    Pubilc::cutRoundView(view, 13);
    EXPECT_TRUE(view->clipsToBounds());
    EXPECT_EQ(view->cornerRadius(), 13);
    EXPECT_EQ(view->borderWidth(), 0);
    EXPECT_EQ(view->borderColor(), ui::Color::clear());

    Pubilc::addRoundView(view, {2, 3});
    EXPECT_FALSE(view->clipsToBounds());
    EXPECT_EQ(view->shadow().color, ui::Color::black());
    EXPECT_EQ(view->shadow().offset, (ui::Size{2, 3}));
    EXPECT_EQ(view->shadow().opacity, 0.5);

    // Both helpers accept a null view and do nothing with it.
    Pubilc::cutRoundView(static_cast<ui::View*>(nullptr), 4);  // ignored
    Pubilc::addRoundView(static_cast<ui::View*>(nullptr), {1, 1});
}

// Output is pretty-printed with two-space indents. Parsing returns a value only for an array or
// object, so scalars and malformed text give nothing.
TEST(Pubilc, JsonText) {
    EXPECT_EQ(Pubilc::willObjectToJSONString({12, "a"}), "[\n  12,\n  \"a\"\n]");
    const core::Json object = {{"ids", {1, 2}}, {"name", "车"}};
    EXPECT_EQ(Pubilc::willJSONStringToObject(Pubilc::willObjectToJSONString(object)), object);
    for (const char* text : {"3", "\"text\"", "null", "not json", "", "[1,"}) {
        EXPECT_FALSE(Pubilc::willJSONStringToObject(text)) << text;
    }
    // The whole text must be JSON: a NUL byte is not its end.
    using namespace std::string_view_literals;
    // string_view literals keep the embedded NUL in their size, so the parser sees the trailing
    // bytes and must reject them.
    for (const auto text : {"[]\0"sv, "{}\0{}"sv, "[1]\0garbage"sv, "[\"a\0b\"]"sv}) {
        EXPECT_FALSE(Pubilc::willJSONStringToObject(text)) << text.size();
    }
}

using PubilcTime = HarnessTest;

// The format is date, then hours, minutes and seconds, with milliseconds after a third colon, in
// local time. For example, .9999 s gives 999, not a carry into the next second, and -0.0005 gives
// the previous second's 999 because the time is floored.
TEST_F(PubilcTime, GetCurrentTimeIsLocalWithMilliseconds) {
    harness.clock().setWallTime(1'800'000'000.123);  // 2027-01-15 08:00:00.123 UTC
    // In POSIX TZ notation, CST-8 means eight hours ahead of UTC.
    ScopedTimeZone zone("CST-8");
    EXPECT_EQ(Pubilc::getCurrentTime(), "2027-01-15 16:00:00:123");
    zone.set("UTC0");
    EXPECT_EQ(Pubilc::getCurrentTime(), "2027-01-15 08:00:00:123");
    harness.clock().setWallTime(1'800'000'000.007);
    EXPECT_EQ(Pubilc::getCurrentTime(), "2027-01-15 08:00:00:007");
    // The fraction is cut to three digits, never rounded into the next second or minute.
    harness.clock().setWallTime(1'800'000'059.9995);
    EXPECT_EQ(Pubilc::getCurrentTime(), "2027-01-15 08:00:59:999");
    harness.clock().setWallTime(1'800'000'059.9999);
    EXPECT_EQ(Pubilc::getCurrentTime(), "2027-01-15 08:00:59:999");
    harness.clock().setWallTime(-0.0005);  // before 1970 too
    EXPECT_EQ(Pubilc::getCurrentTime(), "1969-12-31 23:59:59:999");
}

// The worked boundaries run as follows. Under 60 s gives the just-now text, then whole minutes up
// to 59, then hours from 3600 s, then days from 24 h. Months come in 30-day steps from day 30, and
// years in 360-day steps. Future times and text that does not parse as a real date with
// space-separated time both fall back to the just-now text.
TEST_F(PubilcTime, ChangedataFormatGivesTheTimeSince) {
    harness.clock().setWallTime(1'800'000'000);  // 2027-01-15 16:00:00 in CST-8
    ScopedTimeZone zone("CST-8");
    const struct {
        const char* time;
        const char* text;
    } cases[] = {
        {"2027-01-15 15:59:01", "刚刚"},     // 59 s
        {"2027-01-15 15:59:00", "1分钟前"},  // 60 s
        {"2027-01-15 15:58:01", "1分钟前"},  // 119 s
        {"2027-01-15 15:00:01", "59分钟前"},
        {"2027-01-15 15:00:00", "1小时前"},
        {"2027-01-14 16:00:01", "23小时前"},
        {"2027-01-14 15:00:00", "1天前"},  // 25 h
        {"2026-12-16 16:00:01", "29天前"},
        {"2026-12-16 16:00:00", "1月前"},   // 30 days
        {"2026-01-21 16:00:00", "11月前"},  // 359 days
        {"2026-01-20 16:00:00", "1年前"},   // 360 days
        {"2016-01-15 16:00:00", "11年前"},
        {"2027-01-15 17:00:00", "刚刚"},  // in the future
        {"2027-02-30 10:00:00", "刚刚"},  // no such day
        {"2027-01-15T15:00:00", "刚刚"},
        {"2027-01-15 15:00", "刚刚"},
        {"yesterday", "刚刚"},
        {"", "刚刚"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Pubilc::changedataFormat(c.time), c.text) << c.time;
    }
    // The server's time is read in the local zone.
    zone.set("UTC0");
    EXPECT_EQ(Pubilc::changedataFormat("2027-01-15 15:00:00"), "刚刚");
    EXPECT_EQ(Pubilc::changedataFormat("2027-01-15 07:00:00"), "1小时前");
}

}  // namespace
