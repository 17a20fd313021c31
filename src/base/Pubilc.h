#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Json.h"
#include "platform/ui/Geometry.h"

namespace ui {
class View;
}

// Stateless helpers that every part of the app calls: the empty-text test, URL escaping, the
// mobile-number check, colours from hexadecimal text, rounded and shadowed views, timestamps,
// JSON text and relative times.
class Pubilc {
  public:
    // True for anything that is not a text with content: null, a number or any other non-string
    // value, "", "(null)", or a text of spaces only (U+0020; a tab or a line break is content).
    static bool isNullOrEmpty(const core::Json& value);
    static bool isNullOrEmpty(std::string_view text);
    static bool isNullOrEmpty(const std::string& text) {
        return isNullOrEmpty(std::string_view(text));
    }
    static bool isNullOrEmpty(const char* text) {
        return !text || isNullOrEmpty(std::string_view(text));
    }
    static bool isNullOrEmpty(const std::optional<std::string>& text) {
        return !text || isNullOrEmpty(std::string_view(*text));
    }

    // Percent-escapes (UTF-8, upper-case hex) every character but ASCII letters and digits and
    // "!$&'()*+,-./:;=?@_~%#[]", so an address that is escaped already passes unchanged. "" for
    // a text that isNullOrEmpty calls empty.
    static std::string URLEncodedString(std::string_view text);

    // A mobile number: "1" and ten more ASCII digits, nothing else.
    static bool isPhone(std::string_view text);

    // "RRGGBB", "#RRGGBB" or "0xRRGGBB" in either case, blanks around it allowed, as an opaque
    // colour; the clear colour for anything else.
    static ui::Color colorWithHexString(std::string_view text);

    // Clips the view to corners of that radius (no border).
    static void cutRoundView(ui::View* view, double corner);
    static void cutRoundView(const std::shared_ptr<ui::View>& view, double corner) {
        cutRoundView(view.get(), corner);
    }
    // Clips the view to rounded corners and gives it a border.
    static void setBorderRaidus(double radius, double borderwidth, const ui::Color& bordercolor,
                                ui::View* view);
    static void setBorderRaidus(double radius, double borderwidth, const ui::Color& bordercolor,
                                const std::shared_ptr<ui::View>& view) {
        setBorderRaidus(radius, borderwidth, bordercolor, view.get());
    }
    // A black shadow of opacity 0.5 at that offset; the view no longer clips.
    static void addRoundView(ui::View* view, ui::Size shadow);
    static void addRoundView(const std::shared_ptr<ui::View>& view, ui::Size shadow) {
        addRoundView(view.get(), shadow);
    }

    // Now in the local time zone as "yyyy-MM-dd HH:mm:ss:SSS".
    static std::string getCurrentTime();

    // Pretty-printed JSON text of an array or a dictionary.
    static std::string willObjectToJSONString(const core::Json& object);
    // The array or dictionary that the text holds; nothing for other text.
    static std::optional<core::Json> willJSONStringToObject(std::string_view text);

    // A server time "yyyy-MM-dd HH:mm:ss" (local time) as the time since it: "刚刚", "5分钟前",
    // "3小时前", "2天前", "11月前", "1年前" (a month is 30 days, a year 360). "刚刚" for a time
    // less than a minute ago, in the future, or that does not parse.
    static std::string changedataFormat(std::string_view time);

    Pubilc() = delete;
};
