/*
 * Formats colours as hex text and passes the screen size through to the current device.
 */
#include "platform/ui/Geometry.h"

#include <cstdio>

#include "platform/ui/Application.h"

namespace ui {

std::string Color::hex() const {
    char text[32];
    if (alpha >= 1) {
        std::snprintf(text, sizeof text, "#%02X%02X%02X", Color::byte(red), Color::byte(green),
                      Color::byte(blue));
    } else {
        // Two decimals without the C library's locale.
        const int hundredths = static_cast<int>(std::lround(std::clamp(alpha, 0.0, 1.0) * 100));
        std::snprintf(text, sizeof text, "#%02X%02X%02X@%d.%02d", Color::byte(red),
                      Color::byte(green), Color::byte(blue), hundredths / 100, hundredths % 100);
    }
    return text;
}

Size Screen::size() {
    return Device::current().screenSize();
}
void Screen::setSize(Size size) {
    Device::current().setScreenSize(size);
}

}  // namespace ui
