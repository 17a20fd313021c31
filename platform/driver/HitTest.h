#pragma once

#include <optional>
#include <string>

#include "platform/driver/Driver.h"
#include "platform/ui/ScreenDescription.h"

namespace driver {

// Whether a target's `name` answers to `text` as `tap` takes it: the same text (trimmed, or
// without the spaces put in for looks), or the picture name as the screen text prints it.
bool sameName(const std::string& name, const std::string& text);

// Where a finger taps a picture or a text: its centre, unless a control lying on it is there (the
// repeat button in the middle of a movie); then a point of it clear of such controls.
ui::Point aimPoint(const ui::ScreenTarget& target);

// Where a finger aims at `area`: its middle, or with `side` (Left or Right) the middle of that
// half, which a swipe along that half runs through (a player's volume or brightness).
ui::Point middleOf(const ui::Rect& area, std::optional<SwipeDirection> side = std::nullopt);

}  // namespace driver
