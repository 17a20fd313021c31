#pragma once

#include <string_view>

#include "platform/core/Json.h"

// The app's one test for a text with nothing in it, which Pubilc::isNullOrEmpty gives the screens.
// It lives at the bottom of the app so that the stored user and the request layer, which sit
// below base, apply the same rule.

// "", "(null)" (what a missing value prints as), or spaces only (U+0020; a tab or a line break is
// content).
bool isNullOrEmptyText(std::string_view text);
// Anything that is not a text with content: null, a number or any other non-string value, or a
// text that isNullOrEmptyText calls empty.
bool isNullOrEmptyValue(const core::Json& value);
