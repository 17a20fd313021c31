/*
 * Reads back a button's keyed values, giving null for a key never set, and lets a tap area be
 * aimed at by the text it covers while on screen.
 */
#include "video/KeyedButton.h"

#include "platform/ui/ScreenDescription.h"

core::Json KeyedButton::value(const std::string& key) const {
    const auto it = values_.find(key);
    return it == values_.end() ? core::Json() : it->second;
}

void TapArea::describe(ui::ScreenWriter& out, const ui::ScreenPlace& at) const {
    auto& node = out.node(*this, at);
    if (at.onScreen()) {
        ui::ScreenWriter::aim(node, *this, at.visible, {coveredText_}, true, isEnabled());
    }
}
