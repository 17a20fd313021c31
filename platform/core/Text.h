#pragma once

#include <string_view>

namespace core {

// The text without the spaces, tabs and line breaks around it.
std::string_view trimmed(std::string_view text);

}  // namespace core
