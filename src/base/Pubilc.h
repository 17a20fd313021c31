#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Json.h"
#include "platform/ui/Geometry.h"

namespace ui {
class Image;
class View;
class ViewController;
}  // namespace ui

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

    // Now in the local time zone as "yyyy-MM-dd HH:mm:ss:SSS" (milliseconds cut, not rounded:
    // 59.9995 s is "59:999").
    static std::string getCurrentTime();

    // Pretty-printed JSON text of an array or a dictionary.
    static std::string willObjectToJSONString(const core::Json& object);
    // The array or dictionary that the text holds; nothing for other text.
    static std::optional<core::Json> willJSONStringToObject(std::string_view text);

    // A server time "yyyy-MM-dd HH:mm:ss" (local time) as the time since it: "刚刚", "5分钟前",
    // "3小时前", "2天前", "11月前", "1年前" (a month is 30 days, a year 360). "刚刚" for a time
    // less than a minute ago, in the future, or that does not parse.
    static std::string changedataFormat(std::string_view time);

    // The picture blurred with a square box filter whose side comes from the level (0.9 gives
    // 89; a level outside 0...1 counts as 0.5); edges repeat the edge pixels. A level too small
    // for a box (below 0.02) gives the picture unchanged. The result has scale 1. It touches
    // nothing but the picture, so it may run off the main loop (a large picture should).
    static std::shared_ptr<ui::Image> blurryImage(const std::shared_ptr<ui::Image>& image,
                                                  double level);
    // "sex_man" for "男", "sex_woman" for "女", none for anything else.
    static std::shared_ptr<ui::Image> getUserSexImage(std::string_view sex);
    // The picture fitted into 480 x 800 (never enlarged), at scale 1, carrying the JPEG
    // compression of imageData.
    static std::shared_ptr<ui::Image> imageCompressForWidth(
        const std::shared_ptr<ui::Image>& image);
    // JPEG bytes: quality 1.0, re-encoded once at 0.7, 0.5 or 0.1 when those bytes pass 200 KiB,
    // 512 KiB or 1 MiB.
    static std::vector<std::uint8_t> imageData(const std::shared_ptr<ui::Image>& image);

    // Empties the image cache's memory and starts emptying its disk cache; returns true at once,
    // before the disk is empty. Cached videos, the database and the programs stay.
    static bool clearCache();

    // Asks the server to send an SMS code to the number (`message_code::kSend` under the
    // loading overlay; "REG" goes along when the registration flag is not isNullOrEmpty). Only a
    // failure shows, on the screen if it is still there (createAlertforFailure: a refused
    // reply's fixed text, a transport failure's). Neither argument is checked: the screens check
    // the number first, the server decides.
    static void sendSMSCode(const std::string& phone, ui::ViewController& viewController,
                            const std::optional<std::string>& settingREG);
    // Asks the server whether the code is right for the number (`message_code::kCheck`). Only
    // when it answers "code" 200 does vaildMethod run, once, with true; failures show as for
    // sendSMSCode and leave the screen as it was.
    static void validSMSCode(const std::string& phone, const std::string& smsCode,
                             std::function<void(bool)> vaildMethod,
                             ui::ViewController& viewController);

    Pubilc() = delete;
};
