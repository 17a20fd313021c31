#pragma once

#include <string>

namespace driver {

// Whether a target's `name` answers to `text` as `tap` takes it: the same text (trimmed, or
// without the spaces put in for looks), or the picture name as the screen text prints it.
bool sameName(const std::string& name, const std::string& text);

}  // namespace driver
